// SPDX-License-Identifier: GPL-3.0-or-later
// The web extraction editor: enabling, the separator and expression in one text, the ready-made expressions,
// the refused separator and the documentation link.
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/MacroDlg.h"
#include "model/MacroActions.h"
#include "model/VariableStore.h"
#include "model/ui/VarRichEdit.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/FakeDialogService.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

// The action type passed to ExecuteNewActionDialog to open the web extraction editor, and the kind
// expected in the saved action.
constexpr int kWeb = 42;

// The caller names the widget class W. Object name and class must both match what the editor
// builds, because findChild returns null otherwise and the callers use the pointer at once.
template <typename W>
W* child(const TMacroDlg& editor, const char* name)
{
    return editor.findChild<W*>(QLatin1String(name));
}

// Builds an action as if it had been saved earlier, without opening an editor. The mode goes to
// Param1, the all-values flag (0 or 1) to Param2, and `stored` is the joined text, for example
// ",|//a" for separator "," and expression "//a". The target "page" is fixed, so a test can tell
// that an edit left it alone.
std::unique_ptr<TMacroAction> webAction(int mode, int allValues, const QString& stored)
{
    auto action = std::make_unique<TMacroAction>();
    action->SetActionType(kWeb);
    action->SetText(u"https://example.test/"_qs);
    action->SetParam1(mode);
    action->SetParam2(allValues);
    action->SetTimeoutLabel(stored);
    action->SetTargetLabel(u"page"_qs);
    return action;
}

// The position in this array is the stored mode: 0 entire document, 1 XPath, 2 regular expression.
// The tests index it with the same number they expect in Param1, so the order must not change.
const char* const kModeRadios[] = {"DocRadio", "XPathRadio", "RegExRadio"};

/// Chooses entry `row` of a combo's list the way a user does: opens the list and clicks the entry.
void choose(QComboBox* combo, int row)
{
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    // The entry's rectangle is only useful for a click once the list is on screen, hence the wait
    // before it is measured.
    QTRY_VERIFY(view->isVisible());
    // visualRect answers in viewport coordinates, so the click below is sent to the viewport and
    // not to the view itself.
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    // Returning only after the list has closed lets the caller read the combo's text with the
    // choice completed.
    QTRY_VERIFY(!view->isVisible());
}

} // namespace

// Drives the real editor through scripts. A test queues a script with the harness first, then
// makes the call that opens the editor; the script changes widgets, copies what it sees into
// locals and closes the editor with OK or Cancel. The checks on those locals and on the action
// come after the call has returned, so the order of script, call and checks matters.
class TestHTTPReqDlg : public QObject
{
    Q_OBJECT

private:
    // Collects the messages the editor raises, so tests can count and read them. The editor
    // context holds its address, which stays the same when init() assigns a new value to it.
    FakeDialogService m_dialogs;

private slots:
    // Qt Test runs this before each test function and again before each data row, so message
    // counts start at zero for every row. The dialog service is set after the context reset, which
    // would otherwise come on top of it.
    void init()
    {
        ResetEditorContext();
        ResetVariableStore();
        m_dialogs = FakeDialogService();
        EditorContext().DialogService = &m_dialogs;
    }

    void enabling_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("allValues");
        QTest::addColumn<bool>("xPath");
        QTest::addColumn<bool>("regEx");
        QTest::addColumn<bool>("allValsEnabled");
        QTest::addColumn<bool>("separator");
        QTest::newRow("document") << 0 << false << false << false << false << false;
        // A ticked all-values box must not enable the separator by itself: in document mode the
        // box is disabled, and setChecked still ticks a disabled box, so this row covers tick
        // without mode.
        QTest::newRow("document, all ticked") << 0 << true << false << false << false << false;
        QTest::newRow("xpath") << 1 << false << true << false << true << false;
        QTest::newRow("xpath, all") << 1 << true << true << false << true << true;
        QTest::newRow("regex") << 2 << false << false << true << true << false;
        QTest::newRow("regex, all") << 2 << true << false << true << true << true;
    }

    void enabling()
    {
        QFETCH(int, mode);
        QFETCH(bool, allValues);
        QFETCH(bool, xPath);
        QFETCH(bool, regEx);
        QFETCH(bool, allValsEnabled);
        QFETCH(bool, separator);
        EditorHarness harness;
        QList<bool> seen;
        harness.script([&](TMacroDlg& editor) {
            child<QRadioButton>(editor, kModeRadios[mode])->setChecked(true);
            child<QCheckBox>(editor, "AllValsCheck")->setChecked(allValues);
            seen = {child<QComboBox>(editor, "XPathEdit")->isEnabled(), child<QComboBox>(editor, "RegExEdit")->isEnabled(),
                    child<QCheckBox>(editor, "AllValsCheck")->isEnabled(), child<QLineEdit>(editor, "SepEdit")->isEnabled(),
                    child<QLabel>(editor, "SepLbl")->isEnabled()};
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        // The script ends with Cancel, and a cancelled new-action dialog returns no action.
        QVERIFY(!ExecuteNewActionDialog(kWeb, multi, false));
        // The order is that of `seen`: XPath combo, RegEx combo, all-values box, separator field,
        // separator label. `separator` stands twice because the label must be enabled and disabled
        // together with its field.
        QCOMPARE(seen, (QList<bool>{xPath, regEx, allValsEnabled, separator, separator}));
    }

    void separatorAndExpression_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("stored");
        QTest::newRow("xpath") << 1 << u","_qs << u"//a"_qs << u",|//a"_qs;
        // An empty separator still leaves its bar in the stored text, so the expression is found
        // behind the first "|" in this case too.
        QTest::newRow("regex without separator") << 2 << QString() << u"a+"_qs << u"|a+"_qs;
        // Shows why the first bar counts: ";|(cat|dog)s?" splits into ";" and "(cat|dog)s?",
        // whereas the last bar would give ";|(cat" and "dog)s?".
        QTest::newRow("expression with |") << 2 << u";"_qs << u"(cat|dog)s?"_qs << u";|(cat|dog)s?"_qs;
        // Blanks are a valid separator. Trimming on save or load would turn the two spaces into an
        // empty text and fail this row.
        QTest::newRow("separator of blanks") << 1 << u"  "_qs << u"//p"_qs << u"  |//p"_qs;
    }

    /// The separator and the expression share fTimeoutLabel and come back apart, split at the first "|".
    void separatorAndExpression()
    {
        QFETCH(int, mode);
        QFETCH(QString, separator);
        QFETCH(QString, expression);
        QFETCH(QString, stored);
        // The rows use modes 1 and 2 only, so anything other than 1 means the regular expression
        // combo.
        const char* combo = mode == 1 ? "XPathEdit" : "RegExEdit";
        EditorHarness harness;
        harness.script([&](TMacroDlg& editor) {
            // Done before fillAndClose, because that step also closes the editor. The braces are
            // part of the text, which must survive saving and loading unchanged.
            child<VarRichEdit>(editor, "URLEdit")->SetText(u"https://example.test/{#get page}"_qs);
            // The mode and the all-values tick are listed ahead of the separator and the
            // expression, since those two fields are enabled by them.
            EditorHarness::fillAndClose({{QLatin1String(kModeRadios[mode]), true},
                                         {u"AllValsCheck"_qs, true},
                                         {u"SepEdit"_qs, separator},
                                         {QLatin1String(combo), expression},
                                         {u"VarCombo"_qs, u"result"_qs}})(editor);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(kWeb, multi, false);
        QVERIFY(action);
        // mismatches() describes the differences as text, so an empty string means a full match
        // and a failure prints what differs. In the parameters, `mode` is followed by 1 for the
        // ticked all-values box, and the rest stay 0.
        QCOMPARE(harness.mismatches(*action, {{u"kind"_qs, kWeb},
                                              {u"text"_qs, u"https://example.test/{#get page}"_qs},
                                              {u"params"_qs, ints({mode, 1, 0, 0, 0, 0})},
                                              {u"timeoutLabel"_qs, stored},
                                              {u"targetLabel"_qs, u"result"_qs},
                                              {u"count"_qs, 1}}),
                 QString());
        // init() has reset the store, so "result" can only be known here because the editor
        // registered the typed target variable.
        QVERIFY(VariableStore().VarNames().count(u"result"_qs));

        QString seenSeparator, seenExpression, seenUrl;
        bool seenAll = false;
        // Second pass on the saved action: the script only reads and presses OK. Loading and
        // saving without an edit must give the same stored text again.
        harness.script([&](TMacroDlg& editor) {
            seenSeparator = child<QLineEdit>(editor, "SepEdit")->text();
            seenExpression = child<QComboBox>(editor, combo)->currentText();
            seenAll = child<QCheckBox>(editor, "AllValsCheck")->isChecked();
            seenUrl = child<VarRichEdit>(editor, "URLEdit")->GetText();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(seenSeparator, separator);
        QCOMPARE(seenExpression, expression);
        QVERIFY(seenAll);
        QCOMPARE(seenUrl, u"https://example.test/{#get page}"_qs);
        QCOMPARE(action->TimeoutLabel(), stored);
    }

    /// A stored text without "|" is the whole expression, and the separator keeps what it shows.
    void expressionWithoutSeparatorMark()
    {
        const auto action = webAction(1, 0, u"//title"_qs);
        EditorHarness harness;
        QString expression, separator;
        harness.script([&](TMacroDlg& editor) {
            expression = child<QComboBox>(editor, "XPathEdit")->currentText();
            separator = child<QLineEdit>(editor, "SepEdit")->text();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(expression, u"//title"_qs);
        QCOMPARE(separator, QString());
        // Pressing OK without an edit already writes the joined form: "//title" becomes
        // "|//title", an empty separator followed by the expression.
        QCOMPARE(action->TimeoutLabel(), u"|//title"_qs);
        QCOMPARE(action->Param2(), 0);
    }

    // Starts from a fully filled regular expression action and changes nothing but the mode.
    // Saving must then set mode and all-values flag to 0 and empty the joined text, while the
    // target variable "page" stays.
    void entireDocumentClears()
    {
        const auto action = webAction(2, 1, u",|a+"_qs);
        EditorHarness harness;
        QVERIFY(harness.runEdit(*action, {{u"DocRadio"_qs, true}}));
        QCOMPARE(harness.mismatches(*action, {{u"params"_qs, ints({0, 0, 0, 0, 0, 0})},
                                              {u"timeoutLabel"_qs, QString()},
                                              {u"targetLabel"_qs, u"page"_qs}}),
                 QString());
    }

    void readyMadeExpressions_data()
    {
        // `entry` is the row in that combo's own list, counted from 0 for each combo, so
        // reordering a list in the editor means changing these rows.
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("combo");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("expression");
        QTest::newRow("title by regex") << u"RegExRadio"_qs << u"RegExEdit"_qs << 0
                                        << u"(?<=<title>).*?(?=<\\/title>)"_qs;
        QTest::newRow("email") << u"RegExRadio"_qs << u"RegExEdit"_qs << 1
                               << u"[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}"_qs;
        QTest::newRow("hyperlinks") << u"RegExRadio"_qs << u"RegExEdit"_qs << 2
                                    << u"(?<=href=[\"'])[^\\s\"']+(?=[\"'])"_qs;
        QTest::newRow("title by xpath") << u"XPathRadio"_qs << u"XPathEdit"_qs << 0 << u"//title"_qs;
        QTest::newRow("first h1") << u"XPathRadio"_qs << u"XPathEdit"_qs << 1 << u"/body/h1[1]"_qs;
    }

    /// Choosing an entry fills its expression; typing over it keeps what was typed.
    void readyMadeExpressions()
    {
        QFETCH(QString, radio);
        QFETCH(QString, combo);
        QFETCH(int, entry);
        QFETCH(QString, expression);
        EditorHarness harness;
        QString filled;
        // The lambda is called on the spot, which lets `chosen` be const and keeps `multi` local
        // to this first pass.
        const std::unique_ptr<TMacroAction> chosen = [&] {
            harness.script([&](TMacroDlg& editor) {
                // The mode is chosen first because the combo is enabled only in its own mode and
                // has to accept the mouse click.
                EditorHarness::apply(editor, {radio, true});
                choose(editor.findChild<QComboBox*>(combo), entry);
                // Taken before OK, so a failure shows whether the choice or the saving went wrong.
                filled = editor.findChild<QComboBox*>(combo)->currentText();
                EditorHarness::click(editor, u"OKBtn"_qs);
            });
            bool multi = false;
            return ExecuteNewActionDialog(kWeb, multi, false);
        }();
        QVERIFY(chosen);
        QCOMPARE(filled, expression);
        QCOMPARE(chosen->TimeoutLabel(), u"|"_qs + expression);

        harness.script([&](TMacroDlg& editor) {
            auto* edit = editor.findChild<QComboBox*>(combo)->lineEdit();
            edit->setFocus();
            // With everything selected the keystrokes replace the ready-made expression; otherwise
            // "//h2" would be inserted into it.
            edit->selectAll();
            QTest::keyClicks(edit, u"//h2"_qs);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(*chosen, QString(), false));
        QCOMPARE(chosen->TimeoutLabel(), u"|//h2"_qs);
    }

    /// A separator holding "|" would read back split in the wrong place: OK refuses it and the editor stays.
    void separatorWithBarRefused()
    {
        const auto action = webAction(1, 1, u",|//a"_qs);
        EditorHarness harness;
        bool openAfterOk = false;
        harness.script([&](TMacroDlg& editor) {
            // Stored as it is, this would give "a|b|//a", which reads back as separator "a" and
            // expression "b|//a".
            EditorHarness::apply(editor, {u"SepEdit"_qs, u"a|b"_qs});
            EditorHarness::click(editor, u"OKBtn"_qs);
            QTRY_COMPARE(m_dialogs.buttonsDialogs().size(), std::size_t(1));
            // An editor that is about to close could still be visible right after the message, so
            // the pause makes the visibility check meaningful.
            QTest::qWait(150);
            openAfterOk = editor.isVisible();
            EditorHarness::apply(editor, {u"SepEdit"_qs, u"a;b"_qs});
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(*action, QString(), false));
        QVERIFY(openAfterOk);
        QVERIFY(m_dialogs.buttonsDialogs().front().Text.contains(u"\"|\""_qs));
        QCOMPARE(action->TimeoutLabel(), u"a;b|//a"_qs);
        // Still one message: the corrected separator "a;b" passed the second OK silently.
        QCOMPARE(m_dialogs.buttonsDialogs().size(), std::size_t(1));

        // The entire document saves no separator, so nothing is refused.
        harness.script([](TMacroDlg& editor) {
            // The bar is entered while the action is still in XPath mode with all values on,
            // before the switch to the entire document.
            EditorHarness::apply(editor, {u"SepEdit"_qs, u"a|b"_qs});
            EditorHarness::fillAndClose({{u"DocRadio"_qs, true}})(editor);
        });
        QVERIFY(ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(action->TimeoutLabel(), QString());

        // With all values off the separator is unused and cannot be reached: nothing is refused, and the
        // bar that would not read back is not stored.
        const auto single = webAction(1, 1, u",|//a"_qs);
        harness.script([](TMacroDlg& editor) {
            EditorHarness::apply(editor, {u"SepEdit"_qs, u"a|b"_qs});
            EditorHarness::fillAndClose({{u"AllValsCheck"_qs, false}})(editor);
        });
        QVERIFY(ExecuteEditActionDialog(*single, QString(), false));
        // The "," the action came with is gone as well: with all values off the part before the
        // bar is saved empty.
        QCOMPARE(single->TimeoutLabel(), u"|//a"_qs);
        QCOMPARE(single->Param2(), 0);
        QCOMPARE(m_dialogs.buttonsDialogs().size(), std::size_t(1));
    }

    /// An XPath expression with a part the extractor does not understand is refused on OK with a message that
    /// names the part; a stored one opens as it stands, and what it understands passes.
    void unreadablePathRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("part"); // empty: accepted
        QTest::newRow("attribute test") << u"//td[@class='price']"_qs << QString();
        QTest::newRow("test and position") << u"//tr/td[@class='price'][2]"_qs << QString();
        // The message is expected to name the whole bracketed test, not just the function; for the
        // trailing slash below it is the "/" alone.
        QTest::newRow("function") << u"//td[contains(@class,'price')]"_qs << u"[contains(@class,'price')]"_qs;
        QTest::newRow("text()") << u"//td/text()"_qs << u"text()"_qs;
        QTest::newRow("trailing slash") << u"//td/"_qs << u"/"_qs;
    }
    void unreadablePathRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, part);
        const auto action = webAction(1, 0, u"|//td[last()]"_qs);
        EditorHarness harness;
        bool openAfterOk = false;
        QString shown;
        harness.script([&](TMacroDlg& editor) {
            shown = child<QComboBox>(editor, "XPathEdit")->currentText();
            child<QComboBox>(editor, "XPathEdit")->setEditText(typed);
            EditorHarness::click(editor, u"OKBtn"_qs);
            // An accepted expression has closed the editor with the OK above, so there is no
            // message to wait for and nothing left to cancel.
            if (part.isEmpty())
                return;
            QTRY_COMPARE(m_dialogs.buttonsDialogs().size(), std::size_t(1));
            QTest::qWait(150);
            openAfterOk = editor.isVisible();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        // The call returns true after OK and false after Cancel, so the expected result follows
        // directly from whether the row names a refused part.
        QCOMPARE(ExecuteEditActionDialog(*action, QString(), false), part.isEmpty());
        QCOMPARE(shown, u"//td[last()]"_qs);
        if (part.isEmpty()) {
            QCOMPARE(action->TimeoutLabel(), u"|"_qs + typed);
            QCOMPARE(m_dialogs.buttonsDialogs().size(), std::size_t(0));
            return;
        }
        QVERIFY(openAfterOk);
        // The part is looked for with its quotes, so the row for "/" is not satisfied by some
        // other slash in the message.
        QVERIFY2(m_dialogs.buttonsDialogs().front().Text.contains(u'"' + part + u'"'),
                 qPrintable(m_dialogs.buttonsDialogs().front().Text));
        // The refused text must not have reached the action before Cancel.
        QCOMPARE(action->TimeoutLabel(), u"|//td[last()]"_qs);
    }

    void infoImagesOpenTheDocs()
    {
        QStringList pages;
        // Replaces the documentation hook by one that notes the page name. Both pictures lead to
        // the same page, hence "httpreq" twice, and the final Cancel only works if neither click
        // has closed the editor.
        EditorContext().OpenDocsPage = [&pages](const QString& page) { pages << page; };
        EditorHarness harness;
        harness.script([](TMacroDlg& editor) {
            EditorHarness::click(editor, u"XPathInfoImg"_qs);
            EditorHarness::click(editor, u"RegExInfoImg"_qs);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(kWeb, multi, false));
        QCOMPARE(pages, (QStringList{u"httpreq"_qs, u"httpreq"_qs}));
    }
};

QTEST_MAIN(TestHTTPReqDlg)
#include "TestHTTPReqDlg.moc"
