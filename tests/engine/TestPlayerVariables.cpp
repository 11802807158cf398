// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/engine/PlayerFixture.h"

#include "model/ActionKinds.h"
#include "model/DesktopUtils.h"
#include "model/QVXVarFile.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;
using qv::test::PlayerFixture;

namespace {

using Setup = std::function<void(PlayerFixture&, TMacroAction&)>;

// Encodes a 2 by 2 picture of a single colour as PNG. Because the fill is uniform, the tests can
// compare pixel (0, 0) alone after decoding and still know the whole picture.
QByteArray pngOf(QColor colour)
{
    // A QImage built from a size starts with uninitialised pixels, so the fill has to come before
    // the encoding.
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(colour);
    return BitmapToPngBytes(image);
}

} // namespace

// Test table columns travel through QVariant, so this std::function type must be registered as a
// meta-type before addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(Setup)

class TestPlayerVariables : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slot with the _data suffix first to build the table, then calls the slot of
    // the same name once for each row.
    void setVariableSources_data();
    void setVariableSources();
    void modifiers_data();
    void modifiers();
    void fieldBindingsApplyToTheirActionOnly();
    void embeddedFieldBindingsApplyToTheirActionOnly();
    void skippedActionsStillExpireModifiers_data();
    void skippedActionsStillExpireModifiers();
    void stateResetAndKeep();
    void emptyRandomListKeepsItsPosition();
    void saveVariable_data();
    void saveVariable();
    void deletingAPendingIndexOutsideTheListIsHarmless();

private:
    // Shared by the whole test object and removed with it. Files written here outlive a single
    // row, so the tests that use it keep to different names (t.txt, p.png, run.dat).
    QTemporaryDir m_dir;
};

// Each row gives a source, a step that prepares it, and the expected result: text, or bytes for a
// picture. Empty bytes select the text checks, so the empty clipboard and the missing file expect
// a variable that exists with an empty text, not a variable that is absent.
void TestPlayerVariables::setVariableSources_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    // Captured by value below, because the lambdas run in the test function, after this function
    // and its locals are gone.
    const QString dir = m_dir.path();
    // The text field holds name and value separated by "|", so "v|hello" puts hello into v. It
    // replaces the bare "v" the test gave the action.
    QTest::newRow("manual") << int(vsManualInput) << Setup([](PlayerFixture&, TMacroAction& a) {
        a.SetText(u"v|hello"_qs);
    }) << u"hello"_qs << QByteArray();
    QTest::newRow("clipboard text") << int(vsClipboard) << Setup([](PlayerFixture& f, TMacroAction&) {
        f.fake->fakeClipboard().setText(u"clip"_qs);
    }) << u"clip"_qs << QByteArray();
    QTest::newRow("clipboard picture") << int(vsClipboard) << Setup([](PlayerFixture& f, TMacroAction&) {
        f.fake->fakeClipboard().setImage(QImage::fromData(pngOf(Qt::red)));
    }) << QString() << pngOf(Qt::red);
    // Setup() is an empty std::function, and calling one throws. The test therefore checks it
    // before the call.
    QTest::newRow("empty clipboard") << int(vsClipboard) << Setup() << QString() << QByteArray();
    // For a file source the part after "|" is the path. The local QFile is closed, and so flushed,
    // when the lambda ends, which is before the macro plays. A QVERIFY that fails in here leaves
    // only the lambda; the failure is recorded, but the test function goes on.
    QTest::newRow("text file") << int(vsFile) << Setup([dir](PlayerFixture&, TMacroAction& a) {
        QFile file(dir + u"/t.txt"_qs);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("from file");
        a.SetText(u"v|"_qs + file.fileName());
    }) << u"from file"_qs << QByteArray();
    QTest::newRow("picture file") << int(vsFile) << Setup([dir](PlayerFixture&, TMacroAction& a) {
        QFile file(dir + u"/p.png"_qs);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pngOf(Qt::blue));
        a.SetText(u"v|"_qs + file.fileName());
    }) << QString() << pngOf(Qt::blue);
    // Nothing creates none.txt, so the read fails; the variable must still be set, to an empty
    // text.
    QTest::newRow("missing file") << int(vsFile) << Setup([dir](PlayerFixture&, TMacroAction& a) {
        a.SetText(u"v|"_qs + dir + u"/none.txt"_qs);
    }) << QString() << QByteArray();
    QTest::newRow("last OCR text") << int(vsLastOCRMatch) << Setup([](PlayerFixture& f, TMacroAction&) {
        f.player.LastOCRText = u"read"_qs;
    }) << u"read"_qs << QByteArray();
    // The expected text is formatted at run time with the default locale, so the row holds under
    // any locale setting. It needs the playback's clock to stand at 5 January 2026.
    QTest::newRow("date") << int(vsDate) << Setup()
                          << QLocale().toString(QDate(2026, 1, 5), QLocale::ShortFormat) << QByteArray();
    QTest::newRow("date and time") << int(vsDateTime) << Setup()
                                   << QLocale().toString(QDateTime(QDate(2026, 1, 5), QTime(9, 0)), QLocale::ShortFormat)
                                   << QByteArray();
    QTest::newRow("lines left") << int(vsLastLinesCount) << Setup([](PlayerFixture& f, TMacroAction&) {
        f.player.LastLinesCount = 7;
    }) << u"7"_qs << QByteArray();
    // The negative x shows that the sign survives the conversion to text: the point (-3, 4) gives
    // "-3" here and "4" in the next row.
    QTest::newRow("found x") << int(vsLastFoundX) << Setup([](PlayerFixture& f, TMacroAction&) {
        f.player.LastFoundPos = QPoint(-3, 4);
    }) << u"-3"_qs << QByteArray();
    QTest::newRow("found y") << int(vsLastFoundY) << Setup([](PlayerFixture& f, TMacroAction&) {
        f.player.LastFoundPos = QPoint(-3, 4);
    }) << u"4"_qs << QByteArray();
}

// Each source, executed as a set-variable action of a running playback (the state reset at the start runs
// first, so the sources that read playback state are set from inside the macro's own first step).
void TestPlayerVariables::setVariableSources()
{
    QFETCH(int, source);
    QFETCH(Setup, setup);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    PlayerFixture f;
    TMacroAction* act = f.add(ak::SetVariable, [&](TMacroAction& a) {
        a.SetParam1(source);
        a.SetText(u"v"_qs);
    });
    // The setup runs between switching playback on and playing. The values it puts into the
    // player, such as LastLinesCount = 7, have to be still there when the action reads them.
    f.player.SetPlaying(true);
    if (setup)
        setup(f, *act);
    f.player.PlayMacro(0, 0, 1, &f.doc, true, false, false);

    const TVariableStore& store = VariableStore();
    // The store keeps text and pictures apart: a text has an entry in VarValues and no binary
    // value, a picture has no entry in VarValues. Checking both sides shows that one result does
    // not leave traces of the other kind.
    if (bytes.isEmpty()) {
        QCOMPARE(store.GetVariable(u"v"_qs), text);
        QVERIFY(store.VarValues().count(u"v"_qs) == 1);
        QVERIFY(!store.HasBinaryValue(u"v"_qs));
    } else {
        // Pixels are compared, not the PNG bytes, since a picture that was decoded and encoded
        // again may have different bytes for the same content.
        QCOMPARE(QImage::fromData(store.GetVariableBytes(u"v"_qs)).pixelColor(0, 0),
                 QImage::fromData(bytes).pixelColor(0, 0));
        QVERIFY(store.VarValues().count(u"v"_qs) == 0);
    }
    // The store also remembers which action set the variable, even when the source had nothing to
    // give.
    QCOMPARE(store.Setter(u"v"_qs), act);
}

// Every modifier kind, queued before a set-variable action whose value field it modifies; the variable shows
// what the field read. Random draws are scripted.
void TestPlayerVariables::modifiers_data()
{
    QTest::addColumn<QString>("macro");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("values");

    // Builds the setup for one modifier: aimed at the value field, with a range that ends at E,
    // plus the settings from `more`, which run last. Both captures are copies because the setup is
    // called after this function has returned.
    const auto modifier = [](int kind, std::function<void(TMacroAction&)> more) {
        return Setup([kind, more](PlayerFixture& f, TMacroAction&) {
            TMacroAction* m = f.add(kind, [&](TMacroAction& a) {
                a.SetParam5(Field::Value);
                a.SetTargetLabel(u"E"_qs);
                more(a);
            });
            // add() appends, but a modifier has to be played before the actions it changes, so it
            // is moved to the front.
            f.doc.ActionList().Move(m->ListIndex(), 0);
        });
    };
    // Each modifier's range ends at the label E: it applies to the first two actions, not to the third.
    const QString macro = u"set v=0 | E: set v=0 | set v=0"_qs;
    // The bounds are given the wrong way round and must act like 2..5. Both actions in the range
    // show the same 3.
    QTest::newRow("randomize 5..2") << macro << modifier(21, [](TMacroAction& a) {
        a.SetParam1(5);
        a.SetParam2(2);
    }) << QStringList{u"3"_qs, u"3"_qs, u"0"_qs}; // draw 1 of 0..3: 2 + 1
    // Both actions show 10 + 4 = 14: the step is added to the value each action holds and does not
    // build up to 18 within the range.
    QTest::newRow("increment by 4") << u"set v=10 | E: set v=10 | set v=10"_qs << modifier(22, [](TMacroAction& a) {
        a.SetParam1(4);
    }) << QStringList{u"14"_qs, u"14"_qs, u"10"_qs};
    // The list's lines are separated by carriage returns. Both actions read the first line, so the
    // list does not advance between two reads in one range.
    QTest::newRow("list, in order") << macro << modifier(23, [](TMacroAction& a) {
        a.SetText(u"7\r8\r9"_qs);
    }) << QStringList{u"7"_qs, u"7"_qs, u"0"_qs};
    // Param3 = 2 switches from reading in order to a random line. The draw counts from 0, so 1
    // selects "8".
    QTest::newRow("list, random line") << macro << modifier(23, [](TMacroAction& a) {
        a.SetText(u"7\r8\r9"_qs);
        a.SetParam3(2);
    }) << QStringList{u"8"_qs, u"8"_qs, u"0"_qs}; // draw 1: line 2
    QTest::newRow("variable list") << macro << modifier(43, [](TMacroAction& a) {
        a.SetText(u"x\ry"_qs);
    }) << QStringList{u"x"_qs, u"x"_qs, u"0"_qs};
    // Needs two extra actions in front. The modifier goes to index 0, then the action that sets
    // src is put before it, which gives the order: set src, modifier, three times set v. With the
    // modifier alone in front, src would have no value to read. The line for src is logged too,
    // hence four expected values.
    QTest::newRow("value from variable") << macro << Setup([](PlayerFixture& f, TMacroAction&) {
        TMacroAction* m = f.add(ak::ValueFromVariable, [](TMacroAction& a) {
            a.SetParam5(Field::Value);
            a.SetText(u"src"_qs);
            a.SetTargetLabel(u"E"_qs);
        });
        f.doc.ActionList().Move(m->ListIndex(), 0);
        f.add(ak::SetVariable, [](TMacroAction& a) {
            a.SetParam1(vsManualInput);
            a.SetText(u"src|abc"_qs);
        });
        f.doc.ActionList().Move(f.count() - 1, 0);
    }) << QStringList{u"abc"_qs, u"abc"_qs, u"abc"_qs, u"0"_qs};
}

void TestPlayerVariables::modifiers()
{
    QFETCH(QString, macro);
    QFETCH(Setup, setup);
    QFETCH(QStringList, values);

    PlayerFixture f;
    f.addMacro(macro);
    // The setup comes after addMacro so that it can move its modifier ahead of actions that are
    // already in the list. The action passed here only fills the parameter; these setups ignore
    // it.
    setup(f, *f.doc.ActionList().Items(0));
    // Must be scripted before playing; the expected values of the two random rows rest on this
    // draw.
    f.fake->fakeRandom().script({1});
    f.play();
    QStringList seen;
    // Collects the values from the host's log in playing order: "set v=" is 6 characters long and
    // "set src=" is 8, so mid() leaves just the value.
    for (const QString& line : f.host.lines) {
        if (line.startsWith(u"set v="))
            seen.append(line.mid(6));
        else if (line.startsWith(u"set src="))
            seen.append(line.mid(8));
    }
    QCOMPARE(seen, values);
    QCOMPARE(PendingModifiers().Count(), 0);
}

// A field binding (a modifier in the action's own sub-actions) reads the variable for that action and
// expires right after it ("$THIS").
void TestPlayerVariables::fieldBindingsApplyToTheirActionOnly()
{
    PlayerFixture f;
    f.addMacro(u"set src=42 | set v=1 | set w=1"_qs);
    TMacroAction* bound = f.doc.ActionList().Items(1);
    // The action was just made from text and has no binding yet; with true the call hands back one
    // that can be filled in.
    TMacroAction* binding = bound->VarSubActionForField(Field::Value, true);
    QVERIFY(binding != nullptr);
    binding->SetText(u"src"_qs);
    binding->SetTargetLabel(QString(kTargetThis));
    TMacroAction* other = f.doc.ActionList().Items(2);
    TMacroAction* otherBinding = other->VarSubActionForField(Field::Value, true);
    otherBinding->SetText(u"missing"_qs);
    otherBinding->SetTargetLabel(QString(kTargetThis));
    f.play();
    // The action's own value 1 must be replaced by the 42 from src, in one line only.
    QCOMPARE(f.linesStarting(u"set v=42"_qs).size(), 1);
    QCOMPARE(f.linesStarting(u"set w=1"_qs).size(), 1); // a variable that does not exist leaves the value
    QCOMPARE(PendingModifiers().Count(), 0);
}

// The same inside an embedded macro: the actions after the bound one, in the embedded macro and in the outer
// one, keep their own values.
void TestPlayerVariables::embeddedFieldBindingsApplyToTheirActionOnly()
{
    QTemporaryDir dir;
    PlayerFixture f;
    // Adds a set-variable action to the macro `into`, or to the fixture's own document when `into`
    // is null.
    const auto setVariable = [&f](const QString& nameAndValue, TMacroFile* into) {
        return f.add(
            ak::SetVariable,
            [&](TMacroAction& a) {
                a.SetParam1(vsManualInput);
                a.SetText(nameAndValue);
            },
            into);
    };
    {
        // The inner macro exists only inside this block. Playback has to load it from the file, so
        // the binding must also survive being saved.
        TMacroFile inner;
        setVariable(u"src|42"_qs, &inner);
        TMacroAction* binding = setVariable(u"v|1"_qs, &inner)->VarSubActionForField(Field::Value, true);
        binding->SetText(u"src"_qs);
        binding->SetTargetLabel(QString(kTargetThis));
        setVariable(u"v|2"_qs, &inner);
        QVERIFY(inner.SaveToFile(dir.filePath(u"inner.qvf"_qs)));
    }
    // The outer macro is never saved, but it needs a file name in the same directory so that the
    // bare name "inner.qvf" can be found beside it.
    f.doc.fFileName = dir.filePath(u"outer.qvf"_qs);
    f.add(ak::EmbedMacro, [](TMacroAction& a) { a.SetText(u"inner.qvf"_qs); });
    setVariable(u"v|3"_qs, nullptr);
    f.play();
    QCOMPARE(f.linesStarting(u"set"_qs), (QStringList{u"set src=42"_qs, u"set v=42"_qs, u"set v=2"_qs,
                                                      u"set v=3"_qs}));
    QCOMPARE(PendingModifiers().Count(), 0);
}

// `between` is macro text placed before "set v=0". The value is 1 when the increment reaches that
// action and 0 when a skipped action has already used up the range.
void TestPlayerVariables::skippedActionsStillExpireModifiers_data()
{
    QTest::addColumn<QString>("between");
    QTest::addColumn<bool>("filter");
    QTest::addColumn<QString>("value");
    QTest::newRow("nothing between") << "" << false << "1";
    QTest::newRow("a disabled action between") << "-kind 34 | " << false << "0";
    QTest::newRow("a filtered-out action between") << "kind 34 | " << true << "0";
}

// An increment whose range is the next action only: an action that is skipped still is that action.
void TestPlayerVariables::skippedActionsStillExpireModifiers()
{
    QFETCH(QString, between);
    QFETCH(bool, filter);
    QFETCH(QString, value);
    PlayerFixture f;
    // Added before addMacro so that the increment is at index 0 and its next action is whatever
    // `between` starts with.
    f.add(ak::IncrementParam, [](TMacroAction& a) {
        a.SetParam1(1);
        a.SetParam5(Field::Value);
        a.SetTargetLabel(QString(kTargetNext));
    });
    f.addMacro(between + u"set v=0"_qs);
    // Clears a single bit, so the other kinds, the set-variable action among them, still play.
    if (filter)
        f.doc.SetActiveActions(f.doc.ActiveActions() & ~kindBit(ak::Beep));
    f.play();
    QCOMPARE(f.linesStarting(u"set"_qs), QStringList{u"set v="_qs + value});
}

// Play resets variables, loop counters and pending modifiers; a resumed run (KeepState) keeps them, and the
// ".dat" file of a run started by the sibling is read at the start and written at the end.
void TestPlayerVariables::stateResetAndKeep()
{
    PlayerFixture f;
    const QString macroFile = m_dir.filePath(u"run.qvf"_qs);
    // Written before the run with in=5. The macro sets out=7, so finding both in the file
    // afterwards shows that it was read at the start as well as written at the end.
    QVERIFY(SaveVarFile(m_dir.filePath(u"run.dat"_qs), {{u"in"_qs, u"5"_qs}}));
    f.addMacro(u"set out=7"_qs);
    VariableStore().SetVariable(u"old"_qs, u"x"_qs);
    f.player.IsRunningFromLxb = true;
    // The variable file is looked for under the macro's name with the extension changed: run.qvf
    // leads to run.dat.
    f.player.fCurrentFileName = macroFile;
    f.play();
    QCOMPARE(VariableStore().GetVariable(u"old"_qs), QString());
    std::map<QString, QString> written;
    LoadVarFile(m_dir.filePath(u"run.dat"_qs), [&](const QString& n, const QString& v) { written[n] = v; });
    QCOMPARE(written[u"in"_qs], u"5"_qs);
    QCOMPARE(written[u"out"_qs], u"7"_qs);
    QVERIFY(!f.player.IsRunningFromLxb); // cleared when the playback ends

    // This run calls PlayMacro directly, not through play(), and a variable set before it must
    // still be there afterwards.
    VariableStore().SetVariable(u"kept"_qs, u"y"_qs);
    f.player.SetPlaying(true);
    f.player.PlayMacro(0, 0, 1, &f.doc, true, false, false);
    QCOMPARE(VariableStore().GetVariable(u"kept"_qs), u"y"_qs);
}

// A random line of an empty list keeps the position (no draw from an empty range).
void TestPlayerVariables::emptyRandomListKeepsItsPosition()
{
    PlayerFixture f;
    // No text is set, so the list has no lines, while Param3 = 2 asks for a random one.
    TMacroAction* list = f.add(ak::ParamFromList, [](TMacroAction& a) {
        a.SetParam3(2);
        a.SetParam5(Field::Value);
    });
    f.add(ak::Beep);
    f.play();
    QCOMPARE(list->Count(), 2); // 1, advanced once when it expired
    QCOMPARE(f.player.LastLinesCount, -1);
    QCOMPARE(f.player.LastTotalLinesCount, 0);
}

// `file` is the name given to the action and `written` the one expected on disk: a name without
// extension gets ".txt" for text and ".png" for a picture.
void TestPlayerVariables::saveVariable_data()
{
    QTest::addColumn<bool>("binary");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("append");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("text") << false << "a.txt" << false << "a.txt" << QByteArray("hello");
    QTest::newRow("text, no extension") << false << "a" << false << "a.txt" << QByteArray("hello");
    QTest::newRow("text, appended") << false << "b.txt" << true << "b.txt" << QByteArray("oldhello");
    QTest::newRow("picture, no extension") << true << "p" << false << "p.png" << pngOf(Qt::green);
}

void TestPlayerVariables::saveVariable()
{
    QFETCH(bool, binary);
    QFETCH(QString, file);
    QFETCH(bool, append);
    QFETCH(QString, written);
    QFETCH(QByteArray, contents);
    QTemporaryDir dir;
    {
        // Written for every row, though only the appending one uses it: "old" plus "hello" gives
        // "oldhello". The block closes the file, so its contents are on disk before the action
        // appends.
        QFile old(dir.filePath(u"b.txt"_qs));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    PlayerFixture f;
    if (binary)
        VariableStore().SetVariableBytes(u"v"_qs, pngOf(Qt::green));
    else
        VariableStore().SetVariable(u"v"_qs, u"hello"_qs);
    // Belongs to the document but is not in its action list; the save is called directly, without
    // a playback.
    TMacroAction act(&f.doc);
    act.SetActionType(TActionType(ak::SaveVariable));
    act.SetTargetLabel(u"v"_qs);
    act.SetText(dir.filePath(file));
    act.SetParam2(append ? 1 : 0);
    f.player.SaveVariableToFile(&act);
    QFile out(dir.filePath(written));
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), contents);

    // The same action now writes to the clipboard; its file name is left as it was.
    act.SetParam1(1); // to the clipboard
    f.player.SaveVariableToFile(&act);
    // The clipboard's text is optional; value_or turns a missing text into an empty one, so the
    // comparison fails with a readable message.
    if (binary)
        QCOMPARE(f.fake->fakeClipboard().image().pixelColor(0, 0), QColor(Qt::green));
    else
        QCOMPARE(f.fake->fakeClipboard().text().value_or(QString()), u"hello"_qs);
}

// With one entry the only valid index is 0. Deleting at -1 and at 1, the nearest indexes on either
// side, must leave the list as it is.
void TestPlayerVariables::deletingAPendingIndexOutsideTheListIsHarmless()
{
    TPendingModifiers list;
    TMacroAction act(nullptr);
    list.Add(&act);
    list.Delete(-1);
    list.Delete(1);
    QCOMPARE(list.Count(), 1);
    list.Delete(0);
    QCOMPARE(list.Count(), 0);
}

// Creates a QCoreApplication only, so the test needs no display. QImage works without a GUI
// application, and the clipboard is the fixture's fake.
QTEST_GUILESS_MAIN(TestPlayerVariables)
#include "TestPlayerVariables.moc"
