// SPDX-License-Identifier: GPL-3.0-or-later
// The rich-text field with variable labels: SetText then GetText gives the text back, labels stand for
// placeholders, pastes make labels, and a label is one character for editing.
#include "model/VariableTokens.h"
#include "model/ui/VarRichEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>

using namespace qv;

namespace {

/// The document as runs: "label:NAME" for a label, "text:..." for plain text between them.
QStringList structure(const VarRichEdit& edit)
{
    QStringList out;
    QString plain;
    const QString all = edit.document()->toPlainText();
    QTextCursor c(edit.document());
    for (int pos = 0; pos < all.size(); ++pos) {
        // A cursor's charFormat() describes the character before it, so the format of the
        // character at pos is read from pos + 1.
        c.setPosition(pos + 1);
        const QTextCharFormat f = c.charFormat();
        // Both conditions matter: a U+FFFC that is part of the user's text has no label format and
        // counts as plain text.
        if (all.at(pos) == QChar::ObjectReplacementCharacter && TVarLabelItemInfo::IsLabel(f)) {
            // Text is written before each label even when it is empty, so the list alternates and
            // both starts and ends with a text entry. Two adjacent labels x and y give "text:",
            // "label:x", "text:", "label:y", "text:".
            out.append(u"text:"_qs + plain);
            plain.clear();
            out.append(u"label:"_qs + f.property(TVarLabelItemInfo::NameProperty).toString());
        } else {
            plain += all.at(pos);
        }
    }
    out.append(u"text:"_qs + plain);
    return out;
}

} // namespace

// Most tests put text in through SetText, a paste or key presses and then compare GetText, the
// stored form with its escapes. Where the stored form alone could hide a mistake, structure()
// shows whether a placeholder really became a label or stayed text.
class TestVarRichEdit : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const auto same = [](const char* name, const QString& text) { QTest::newRow(name) << text << text; };
        same("plain words", u"Hello world, twice."_qs);
        same("empty", QString());
        same("placeholder", u"Dear {#get name}!"_qs);
        // The next four rows cover both parities of the backslash run. An odd run makes the opener
        // literal and an even run leaves a placeholder, but in each case the text must come back
        // with the same number of backslashes.
        same("one backslash before an opener", u"a\\{#get x}b"_qs);
        same("two backslashes before an opener", u"a\\\\{#get x}b"_qs);
        same("three backslashes before an opener", u"a\\\\\\{#get x}b"_qs);
        same("four backslashes before an opener", u"a\\\\\\\\{#get x}b"_qs);
        same("path before the label of DIR", u"C:\\data\\\\{#get DIR}"_qs);
        same("opener without closer", u"a {#get x and more"_qs);
        same("closer outside", u"a } b {#get x} }"_qs);
        // A placeholder without a name cannot become a label, yet the two backslashes in front of
        // it must survive as well.
        same("placeholder without a name", u"a\\\\{#get }b{#get x}"_qs);
        same("escaped closer in a name", u"{#get a\\}b}"_qs);
        same("two labels side by side", u"{#get x}{#get x}{#get y}"_qs);
        same("label at both ends", u"{#get x} middle {#get y}"_qs);
        QString base64;
        for (int i = 0; i < 20000; ++i)
            base64 += QChar(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[i % 64]);
        same("20,000 characters on one line", base64);
        // Line breaks are the exception to an unchanged round trip: CR, LF and CR LF all come back
        // as CR LF, so these rows state the expected text separately.
        QTest::newRow("CR") << u"one\rtwo"_qs << u"one\r\ntwo"_qs;
        QTest::newRow("LF") << u"one\ntwo"_qs << u"one\r\ntwo"_qs;
        QTest::newRow("CR LF") << u"one\r\ntwo"_qs << u"one\r\ntwo"_qs;
        QTest::newRow("empty line") << u"one\n\ntwo\n"_qs << u"one\r\n\r\ntwo\r\n"_qs;
        // The break stands between the backslashes and the opener, so they are not an escape and
        // stay two.
        QTest::newRow("break before a label") << u"one\\\\\n{#get x}"_qs << u"one\\\\\r\n{#get x}"_qs;
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        VarRichEdit edit;
        edit.SetText(text);
        QCOMPARE(edit.GetText(), expected);
    }

    void pathShownWithOneBackslashAndExpandedWithOne()
    {
        VarRichEdit edit;
        const QString stored = u"C:\\data\\\\{#get DIR}"_qs;
        edit.SetText(stored);
        QCOMPARE(structure(edit), (QStringList{u"text:C:\\data\\"_qs, u"label:DIR"_qs, u"text:"_qs}));
        QCOMPARE(ExpandVariableTokens(edit.GetText(), [](const QString&) { return u"D"_qs; }), u"C:\\data\\D"_qs);
    }

    void randomTextsComeBackUnchanged()
    {
        // Fragments of openers, closers and backslash runs combine into valid, broken and escaped
        // placeholders. CR and LF are left out because they would come back as CR LF and break the
        // exact comparison.
        const QStringList pieces{u"{#get "_qs, u"}"_qs, u"\\"_qs, u"\\\\"_qs, u"{#"_qs, u"a"_qs, u"x}"_qs,
                                 u" "_qs, u"\u00e9"_qs, u"\u2028"_qs, u"\t"_qs, u"\uFFFC"_qs};
        // A fixed seed repeats the same texts on each run, so a failing round can be reproduced.
        QRandomGenerator random(20261215);
        VarRichEdit edit;
        for (int round = 0; round < 400; ++round) {
            QString text;
            const int count = random.bounded(30);
            for (int i = 0; i < count; ++i)
                text += pieces[random.bounded(pieces.size())];
            edit.SetText(text);
            QCOMPARE(edit.GetText(), text);
            // Inserting more anywhere must not break the field either.
            QTextCursor c = edit.textCursor();
            // characterCount() includes the final paragraph end and is 1 for an empty document, so
            // the bound is never 0 and each position drawn is valid.
            c.setPosition(random.bounded(edit.document()->characterCount()));
            edit.setTextCursor(c);
            edit.InsertTextWithVariables(text);
            // The insertion may split an opener or change which backslashes count as escapes, so
            // there is no simple expected text; the check is only that the field did not get
            // shorter. The next round's SetText must replace all of it.
            QVERIFY(edit.GetText().size() >= text.size());
        }
    }

    void pasteMakesLabels()
    {
        VarRichEdit edit;
        QApplication::clipboard()->setText(u"Hi {#get first}, and {#get second}."_qs);
        edit.paste();
        QCOMPARE(structure(edit), (QStringList{u"text:Hi "_qs, u"label:first"_qs, u"text:, and "_qs,
                                               u"label:second"_qs, u"text:."_qs}));
        QCOMPARE(edit.GetText(), u"Hi {#get first}, and {#get second}."_qs);
        edit.undo();
        QCOMPARE(edit.GetText(), QString()); // the paste was one step
    }

    void insertVariableRefusesATokenWithoutName()
    {
        VarRichEdit edit;
        QVERIFY(!edit.InsertVariable(u"{#get }"_qs));
        // An empty document still counts its final paragraph end, so 1 means that nothing was
        // inserted.
        QCOMPARE(edit.document()->characterCount(), 1);
        QVERIFY(edit.InsertVariable(u"{#get x}"_qs));
        QCOMPARE(edit.document()->toPlainText(), QString(QChar::ObjectReplacementCharacter));
        QCOMPARE(edit.GetText(), u"{#get x}"_qs);
    }

    void labelIsOneCharacter()
    {
        VarRichEdit edit;
        edit.SetText(u"a{#get long_name}b"_qs);
        edit.moveCursor(QTextCursor::Start);
        QTest::keyClick(&edit, Qt::Key_Right);
        QTest::keyClick(&edit, Qt::Key_Right);
        // The "a" takes positions 0 to 1 and the label 1 to 2, so two steps to the right end
        // behind the label however long its name is.
        QCOMPARE(edit.textCursor().position(), 2);
        QTest::keyClick(&edit, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), u"{#get long_name}"_qs); // a copy carries the token

        // Moving to the start also drops the selection; one step right then puts the cursor
        // directly before the label, where a single Delete must remove it whole.
        edit.moveCursor(QTextCursor::Start);
        QTest::keyClick(&edit, Qt::Key_Right);
        QTest::keyClick(&edit, Qt::Key_Delete);
        QCOMPARE(edit.GetText(), u"ab"_qs);
        edit.undo();
        QCOMPARE(edit.GetText(), u"a{#get long_name}b"_qs);

        // Text typed right after a label is text in the field's style, not part of the label.
        edit.moveCursor(QTextCursor::Start);
        QTest::keyClick(&edit, Qt::Key_Right);
        QTest::keyClick(&edit, Qt::Key_Right);
        QTest::keyClicks(&edit, u"\\z"_qs);
        QCOMPARE(edit.GetText(), u"a{#get long_name}\\zb"_qs);
        QCOMPARE(structure(edit), (QStringList{u"text:a"_qs, u"label:long_name"_qs, u"text:\\zb"_qs}));
    }

    void readOnlyFieldTakesText()
    {
        VarRichEdit edit;
        edit.setReadOnly(true);
        // Read-only blocks the user's edits, not the program's, and setting the text must not
        // switch the flag off.
        edit.SetText(u"x {#get y}"_qs);
        QVERIFY(edit.isReadOnly());
        QCOMPARE(edit.GetText(), u"x {#get y}"_qs);
    }

    void singleLineRefusesLineBreaks()
    {
        VarRichEdit edit;
        edit.SetSingleLine(true);
        QTest::keyClicks(&edit, u"ab"_qs);
        // Return, keypad Enter and Shift+Return are tried separately, since an ordinary text field
        // turns each of them into a break.
        QTest::keyClick(&edit, Qt::Key_Return);
        QTest::keyClick(&edit, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(&edit, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(&edit, u"cd"_qs);
        QApplication::clipboard()->setText(u"1\r\n2\n3\r{#get v}\u2029"_qs);
        edit.paste();
        // The pasted breaks CR LF, LF, CR and U+2029 are dropped without a space in their place,
        // so 1, 2 and 3 close up to "123". The block count shows that no empty paragraph is left
        // at the end.
        QCOMPARE(edit.GetText(), u"abcd123{#get v}"_qs);
        QCOMPARE(edit.document()->blockCount(), 1);
    }

    void labelTakesColourAndStyleOfItsTime()
    {
        VarRichEdit edit;
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        edit.setCurrentCharFormat(bold);
        SetVarLabelColor(QColor(10, 20, 30));
        edit.InsertVariable(u"{#get x}"_qs);
        // Changing the colour after the insertion shows that a label carries its own colour in its
        // format and does not look up the current one.
        SetVarLabelColor(QColor(166, 202, 240));
        QTextCursor c(edit.document());
        c.setPosition(1);
        QCOMPARE(c.charFormat().property(TVarLabelItemInfo::ColorProperty).value<QColor>(), QColor(10, 20, 30));
        QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
        const QSizeF size = edit.LabelHandler()->intrinsicSize(edit.document(), 0, c.charFormat());
        // Wider than the spacing on both sides together, so there is room left for the label
        // itself.
        QVERIFY(size.width() > 2 * edit.LabelHandler()->OuterSpacing());
        QVERIFY(size.height() > 0);
    }
};

// Widgets, key events and the clipboard need a full QApplication, so the GUI-less main will not do
// here.
QTEST_MAIN(TestVarRichEdit)
#include "TestVarRichEdit.moc"
