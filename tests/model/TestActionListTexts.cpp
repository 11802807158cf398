// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ActionListTexts.h"
#include "model/MacroActions.h"

#include <QTest>

#include <array>

using namespace qv;

namespace {

/// Sets the kind (none outside the table), then fParam1..fParam5, fCount, fDelay and fText.
void fill(TMacroAction& a, int kind, const std::array<int, 5>& params, int count, int delay, const QString& text)
{
    // Qt Test rows can hold a number beyond the table, such as 100 in "no such kind"; it becomes
    // kActionTypeNone here, so no out-of-table value reaches the text functions. Only the upper
    // end is checked, so rows keep kind at 0 or above.
    a.SetActionType(TActionType(kind <= kMaxActionType ? kind : kActionTypeNone));
    a.SetParam1(params[0]);
    a.SetParam2(params[1]);
    a.SetParam3(params[2]);
    a.SetParam4(params[3]);
    a.SetParam5(params[4]);
    a.SetCount(count);
    a.SetDelay(delay);
    a.SetText(text);
}

} // namespace

// Qt Test finds these slots by name: texts_data() fills the table that texts() then runs through
// once per row, and valueColumns_data() does the same for valueColumns(). Renaming one of a pair
// breaks the link.
class TestActionListTexts : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void valueColumns_data();
    void valueColumns();
    void variableBindings();
    void keyTexts();
};

void TestActionListTexts::texts_data()
{
    // texts() reads the columns back by these exact names and types. The members list skips
    // fParam4, so index 3 is fParam5 here, unlike in valueColumns_data().
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("members"); // fParam1, fParam2, fParam3, fParam5, fCount, fDelay
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("longDescription");
    QTest::addColumn<QString>("wait");

    // fCount is 1 rather than 0, the count of a single action; the double click row below raises
    // it to 2.
    const QList<int> none{0, 0, 0, 0, 1, 0};
    QTest::newRow("move") << 0 << none << "" << "Mouse move" << "Mouse move" << "%ds";
    QTest::newRow("right button down") << 1 << QList<int>{1, 1, 0, 0, 1, 0} << "" << "Right mouse button Down"
                                       << "Right mouse button Down" << "%ds";
    // fParam1 picks the wheel and the sign of fParam2 the direction: 4096 with -120 reads as
    // horizontal Left, 2048 with 120 as plain up.
    QTest::newRow("horizontal wheel left") << 2 << QList<int>{4096, -120, 0, 0, 1, 0} << ""
                                           << "Mouse horizontal wheel Left" << "Mouse horizontal wheel Left" << "%ds";
    QTest::newRow("wheel up") << 2 << QList<int>{2048, 120, 0, 0, 1, 0} << "" << "Mouse wheel up" << "Mouse wheel up"
                              << "%ds";
    QTest::newRow("left double click") << 3 << QList<int>{0, 0, 0, 0, 2, 0} << "" << "Mouse left double click"
                                       << "Mouse left double click" << "%ds";
    QTest::newRow("right click") << 3 << QList<int>{1, 0, 0, 0, 1, 0} << "" << "Mouse right click"
                                 << "Mouse right click" << "%ds";
    QTest::newRow("key up") << 4 << QList<int>{0, 0, 0, 0, 1, 0} << "" << "Key Up" << "Key Up" << "%ds";
    QTest::newRow("wait") << 7 << none << "" << "Wait" << "Wait" << "Wait %d seconds";
    QTest::newRow("repeat times") << 12 << QList<int>{1, 0, 0, 0, 1, 5} << "" << "Repeat from label for 5 times"
                                  << "Repeat from label for 5 times" << "Repeat from label for %d times";
    // With fParam1 at 3, fDelay is shown as a clock time: 3661 = 3600 + 60 + 1 gives 01:01:01.
    // With 1, as in the row above, the same member is a number of repeats. The wait text keeps its
    // %d unfilled in both cases.
    QTest::newRow("repeat until time") << 12 << QList<int>{3, 0, 0, 0, 1, 3661} << ""
                                       << "Repeat from label until 01:01:01" << "Repeat from label until 01:01:01"
                                       << "Repeat from label for %d seconds";
    // A kind inside the table may still have no description; the result matches that of an unknown
    // kind.
    QTest::newRow("hot-key press") << 13 << none << "" << "" << "" << "%ds";
    QTest::newRow("text input") << 15 << none << "hello" << "Wait for text input" << "Wait for text input"
                                << "Wait for \"hello\"  (%ds left)";
    // Here the double click comes from fParam2 = 2 while fCount stays 1, whereas kind 3 takes it
    // from fCount.
    QTest::newRow("double SmartClick") << 18 << QList<int>{1, 2, 0, 0, 1, 0} << "" << "Mouse right double click"
                                       << "Mouse right double click" << "Searching for image (%ds left)";
    // The short and long descriptions part ways here, so a change to one function must not be
    // copied blindly to the other.
    QTest::newRow("middle SmartClick") << 18 << QList<int>{2, 0, 0, 0, 1, 0} << "" << "Middle SmartClick"
                                       << "Mouse middle click" << "Searching for image (%ds left)";
    // The wait text shows the file name without its folders.
    QTest::newRow("file wait") << 19 << none << "/tmp/folder/report.txt" << "Wait for file change"
                               << "Wait for file change" << "Waiting for file \"report.txt\" (%ds left)";
    QTest::newRow("randomize delay") << 21 << QList<int>{0, 0, 0, 5, 1, 0} << "" << "Randomize parameter (Delay / Timeout)"
                                     << "Randomize parameter Delay / Timeout" << "%ds";
    // fParam5 = 10 selects X and fParam1 = 3 is the amount; only the long description names them.
    QTest::newRow("increment") << 22 << QList<int>{3, 0, 0, 10, 1, 0} << "" << "Increment parameter"
                               << "Increment parameter X with 3" << "%ds";
    QTest::newRow("manual variable") << 24 << QList<int>{-1, 0, 0, 0, 1, 0} << "Name|Value" << "Set variable"
                                     << "Save Manual input in variable Name" << "%ds";
    QTest::newRow("barcode") << 29 << none << "" << "Get barcode QR Code" << "Get barcode QR Code"
                             << "Waiting %ds for QR or Barcode...";
    QTest::newRow("wait until time") << 45 << none << "" << "Wait until time" << "Wait until time"
                                     << "Wait %d seconds";
    QTest::newRow("no such kind") << 100 << none << "" << "" << "" << "%ds";
}

void TestActionListTexts::texts()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, members);
    QFETCH(QString, text);
    QFETCH(QString, description);
    QFETCH(QString, longDescription);
    QFETCH(QString, wait);
    TMacroAction a(nullptr);
    // The literal 0 fills fParam4, which the rows leave out, and members[3] moves on to fParam5.
    fill(a, kind, {members[0], members[1], members[2], 0, members[3]}, members[4], members[5], text);
    // QCOMPARE leaves the function at the first mismatch, so a wrong description hides the results
    // of the two checks after it for that row.
    QCOMPARE(ActionDescription(a), description);
    QCOMPARE(ActionLongDescription(a), longDescription);
    QCOMPARE(ActionWaitDescription(a), wait);
}

void TestActionListTexts::valueColumns_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("members"); // fParam1, fParam2, fParam3, fParam4, fParam5, fDelay
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label"); // fTargetLabel and fTimeoutLabel
    QTest::addColumn<QString>("param1");
    QTest::addColumn<QString>("param2");

    // There is no fCount in this list; index 3 is fParam4 and index 5 is fDelay.
    const QList<int> none{0, 0, 0, 0, 0, 0};
    // Two characters over the limit: the row "long text cut" expects the first 128 followed by an
    // ellipsis.
    const QString longText = QString(130, u'a');
    QTest::newRow("move") << 0 << QList<int>{10, 20, 30, 40, 0, 0} << "" << "" << "10, 20" << "30, 40";
    // fParam5 = 1 turns the same two numbers from a position into offsets, and signs are kept.
    QTest::newRow("relative move") << 0 << QList<int>{-5, 7, 0, 0, 1, 0} << "" << "" << "ΔX: -5, ΔY: 7" << "0, 0";
    QTest::newRow("click at") << 3 << QList<int>{0, 0, 3, 4, 0, 0} << "" << "" << "3, 4" << "";
    QTest::newRow("wheel") << 2 << QList<int>{2048, -120, 0, 0, 0, 0} << "" << "" << "-120" << "";
    // Key codes are the program's own numbering, not ASCII: 65 is "Num Del" here, while A is 0 in
    // keyTexts().
    QTest::newRow("key by its name") << 5 << QList<int>{65, 0, 0, 0, 0, 0} << "" << "" << "Num Del" << "";
    // fParam5 chooses the unit, 1 for s and 0 for ms; a non-zero fParam2, as in the next row,
    // makes it a range.
    QTest::newRow("wait") << 7 << QList<int>{2, 0, 0, 0, 1, 0} << "" << "" << "2 s" << "";
    QTest::newRow("wait range") << 7 << QList<int>{2, 5, 0, 0, 0, 0} << "" << "" << "2 - 5 ms" << "";
    QTest::newRow("window with title") << 8 << QList<int>{1, 2, 3, 4, 0, 0} << "app|Title|x" << "" << "app, Title"
                                       << "1,2 3,4";
    // A title of one space counts as empty, so no comma follows the first part.
    QTest::newRow("window blank title") << 8 << none << "app| |x" << "" << "app" << "0,0 0,0";
    QTest::newRow("pixel") << 9 << QList<int>{5, 6, 0xAB12, 0, 0, 0} << "" << "" << "5, 6" << "0000AB12";
    QTest::newRow("jump start") << 11 << none << "$START" << "" << "Start" << "";
    QTest::newRow("two parts") << 16 << none << "one|two" << "" << "one" << "two";
    QTest::newRow("one part") << 16 << none << "one" << "" << "one" << "";
    QTest::newRow("randomize") << 21 << QList<int>{1, 9, 0, 0, 0, 0} << "" << "" << "1 - 9" << "";
    QTest::newRow("long text cut") << 23 << none << longText << "" << QString(128, u'a') + u"…" << "";
    QTest::newRow("manual value") << 24 << QList<int>{-1, 0, 0, 0, 0, 0} << "Name|Value" << ""
                                  << "\"Value\" -> {#get Name}" << "";
    // Without a name before the bar there is nothing to assign to, and the value is not shown
    // either.
    QTest::newRow("manual no name") << 24 << QList<int>{-1, 0, 0, 0, 0, 0} << "|Value" << "" << "" << "";
    QTest::newRow("file source") << 24 << QList<int>{1, 0, 0, 0, 0, 0} << "Path|x" << "" << "File -> {#get Path}"
                                 << "";
    QTest::newRow("date source") << 24 << QList<int>{3, 0, 0, 0, 0, 0} << "When" << "" << "Date -> {#get When}"
                                 << "";
    QTest::newRow("ocr result") << 27 << none << "" << "Result" << "Result" << "";
    // Kind 33 joins the first and third parts and drops the middle one; kind 44 shows the first
    // part alone.
    QTest::newRow("prompt with extra") << 33 << none << "Ask|b|more" << "" << "Ask more" << "";
    QTest::newRow("prompt kind 44") << 44 << none << "Ask|b|more" << "" << "Ask" << "";
    // Kind 38 takes its prompt from a label, not from fText. The first part already ends in a
    // space, and the result still has just one.
    QTest::newRow("prompt in settings") << 38 << none << "" << "Say |x|this" << "Say this" << "";
    // A "|" the user typed into the prompt shows as typed.
    QTest::newRow("prompt with a bar") << 33 << none << "a ~pipe~ b|x|more" << "" << "a | b more" << "";
    // The split at "|" has to come before ~pipe~ is turned back into a bar; the other way round,
    // "a~pipe~b|x" would be cut after a.
    QTest::newRow("prompt with a bar, kind 44") << 44 << none << "a~pipe~b|x" << "" << "a|b" << "";
    QTest::newRow("prompt with a bar in settings") << 40 << none << "" << "x~pipe~y|s" << "x|y" << "";
    QTest::newRow("clipboard") << 39 << QList<int>{1, 0, 0, 0, 0, 0} << "t" << "L" << "Clipboard" << "L";
    QTest::newRow("until time") << 45 << QList<int>{0, 0, 0, 0, 0, 3661} << "" << "" << "01:01:01" << "";
    QTest::newRow("hot-key press") << 13 << none << "x" << "" << "" << "";
}

void TestActionListTexts::valueColumns()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, members);
    QFETCH(QString, text);
    QFETCH(QString, label);
    QFETCH(QString, param1);
    QFETCH(QString, param2);
    TMacroAction a(nullptr);
    fill(a, kind, {members[0], members[1], members[2], members[3], members[4]}, 1, members[5], text);
    // Both labels get the same string, so these rows cannot tell which of the two a column reads.
    a.SetTargetLabel(label);
    a.SetTimeoutLabel(label);
    QCOMPARE(Param1String(a), param1);
    QCOMPARE(Param2String(a), param2);
}

void TestActionListTexts::variableBindings()
{
    TMacroAction move(nullptr);
    move.SetActionType(TActionType(0));
    move.SetParam1(10);
    move.SetParam2(20);
    // The bound variable replaces only the X number, 10, and the unbound Y still shows as 20. The
    // returned object is used at once, so the call with true must not give null.
    move.VarSubActionForField(Field::X, true)->SetText(u"posX"_qs);
    QCOMPARE(Param1String(move), u"{#get posX}, 20"_qs);

    TMacroAction list(nullptr);
    list.SetActionType(TActionType(23));
    list.SetParam5(MakeLong(0, 1));
    // Checked before the binding exists, since the next step changes the text for good.
    QCOMPARE(ActionLongDescription(list), u"Set variable from list"_qs);
    list.SetVarSubActionForSource(-1, true)->SetText(u"picked"_qs);
    QCOMPARE(ActionLongDescription(list), u"Set {#get picked} from list"_qs);
}

void TestActionListTexts::keyTexts()
{
    TMacroAction key(nullptr);
    key.SetActionType(TActionType(4));
    key.SetParam1(0); // the key code of A
    QCOMPARE(Param1String(key), u"A"_qs);

    TMacroAction shortcut(nullptr);
    shortcut.SetActionType(TActionType(14));
    shortcut.SetParam1(0x10000); // only the low 16 bits hold the shortcut
    // 0x10000 leaves 0 in the low 16 bits, and a shortcut of 0 means none, although key code 0
    // alone is A. With a modifier bit set, as in 0x0400 below, the same code 0 does read as A.
    QCOMPARE(Param1String(shortcut), u"None"_qs);
    QCOMPARE(ActionWaitDescription(shortcut), u"Wait for \"None\"  (%ds left)"_qs);
    shortcut.SetParam1(0x0400);
    QCOMPARE(Param1String(shortcut), u"Ctrl-A"_qs);
}

// The guiless main creates only a QCoreApplication, so this test runs without a display and the
// text functions must not need widgets.
QTEST_GUILESS_MAIN(TestActionListTexts)
#include "TestActionListTexts.moc"
