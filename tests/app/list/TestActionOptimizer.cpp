// SPDX-License-Identifier: GPL-3.0-or-later
// Merging recorded input over a listed document: the rules with their edge cases and chains, the guard
// that keeps what the removed action carries (label, comment, variable binding, breakpoint, enabled state,
// group), the dry run that changes nothing, and the rows and undo history after a run.
#include "tests/app/ActionListFixture.h"
#include "tests/app/EditFixture.h"

#include "app/list/ActionOptimizer.h"
#include "engine/record/CombineActions.h"
#include "model/ActionFields.h"

#include <QTest>

#include <algorithm>
#include <utility>

using namespace qv;
using namespace qv::test;

namespace {

// Tokens, one per action: kd40 / ku40 key 40 down / up, kp40 key press, bd0 / bu0 button 0 down / up, c0 click,
// w300 wait (delay and first parameter; w300-500 a random wait up to 500, w3s in seconds (m minutes, h hours),
// w300@900 with a recorded time of 900 that an edit left behind), h3 / H3 vertical / horizontal wheel of 3,
// f1 window change, t:ab text,
// m1 mouse move to (1, 1). Marks behind a token: #n count, L label, C comment, B breakpoint, D disabled,
// G leads a group, R relative move, V a variable binding. A hidden path point reads back with "~".
void addToken(TMacroFile& doc, const QString& token)
{
    // The unread rest of the token. Each reader below strips what it has consumed from the front
    // of t, while token itself stays whole for the later checks of its first letters.
    QString t = token;
    auto a = std::make_unique<TMacroAction>(&doc);
    // Consumes the prefix only on a match, so a failed test in the chain below leaves t untouched
    // for the next one.
    const auto take = [&t](const QString& prefix) {
        if (!t.startsWith(prefix))
            return false;
        t.remove(0, prefix.size());
        return true;
    };
    // Reads an optional minus and the digits after it, then stops at the first other character and
    // leaves that in t. With no digits the result is 0. For "300-500" it returns 300 and leaves
    // "-500", which the wait branch then splits at the dash.
    const auto number = [&t] {
        int n = 0;
        int i = 0;
        const bool negative = t.startsWith(QLatin1Char('-'));
        if (negative)
            ++i;
        for (; i < t.size() && t.at(i).isDigit(); ++i)
            n = n * 10 + t.at(i).digitValue();
        t.remove(0, i);
        return negative ? -n : n;
    };
    if (take(QStringLiteral("t:"))) {
        a->SetActionType(TActionType(10));
        // Only lower-case letters belong to the text, so an upper-case mark or a # ends it: "cd#3"
        // gives the text "cd" and leaves "#3" for the mark loop.
        int end = 0;
        while (end < t.size() && t.at(end).isLower())
            ++end;
        a->SetText(t.left(end));
        t.remove(0, end);
    } else if (take(QStringLiteral("kp"))) {
        a->SetActionType(TActionType(5));
        a->SetParam1(number());
    } else if (take(QStringLiteral("kd")) || take(QStringLiteral("ku"))) {
        // Asked of token, because take() has already removed "kd" or "ku" from t.
        const bool down = token.startsWith(QLatin1String("kd"));
        a->SetActionType(TActionType(4));
        a->SetParam1(number());
        a->SetParam3(down ? 1 : 0);
    } else if (take(QStringLiteral("bd")) || take(QStringLiteral("bu"))) {
        const bool down = token.startsWith(QLatin1String("bd"));
        a->SetActionType(TActionType(1));
        a->SetParam1(number());
        // A button keeps its direction in the second parameter, a key in the third; describe()
        // reads them back from the same places.
        a->SetParam2(down ? 1 : 0);
    } else if (take(QStringLiteral("c"))) {
        a->SetActionType(TActionType(3));
        a->SetParam1(number());
    } else if (take(QStringLiteral("w"))) {
        a->SetActionType(TActionType(7));
        // The parts of a wait are read in a fixed order: time, upper limit, unit, recorded time.
        // "w30-40m" gives first parameter 30, second 40 and unit 2.
        const int time = number();
        a->SetDelay(time);
        a->SetParam1(time);
        if (take(QStringLiteral("-")))
            a->SetParam2(number());
        // The unit letters are lower case and so cannot be mistaken for marks. Without a letter
        // the fifth parameter is left alone, and the time counts as milliseconds.
        for (const auto& [unit, letter] : {std::pair{1, "s"}, {2, "m"}, {3, "h"}})
            if (take(QLatin1String(letter)))
                a->SetParam5(unit);
        // Replaces the delay alone, so that the two fields disagree: "w250@1015" has first
        // parameter 250 and delay 1015.
        if (take(QStringLiteral("@")))
            a->SetDelay(number());
    } else if (take(QStringLiteral("h")) || take(QStringLiteral("H"))) {
        a->SetActionType(TActionType(2));
        a->SetParam1(token.startsWith(QLatin1Char('H')) ? 4096 : 0);
        a->SetParam2(number());
    } else if (take(QStringLiteral("f"))) {
        a->SetActionType(TActionType(8));
        a->SetParam1(number());
    } else if (take(QStringLiteral("m"))) {
        a->SetActionType(TActionType(0));
        const int p = number();
        a->SetParam1(p);
        a->SetParam2(p);
    } else {
        // QFAIL records the failure and returns from this helper only, before the action is added.
        // The fixture's constructor still goes on to the next token.
        QFAIL(qPrintable(QStringLiteral("bad token ") + token));
    }
    // Every pass removes at least the mark itself, and # also its number, so the loop ends. Marks
    // may stand in any order here, but describe() writes them in one fixed order.
    while (!t.isEmpty()) {
        const QChar mark = t.at(0);
        t.remove(0, 1);
        switch (mark.toLatin1()) {
        case '#': a->SetCount(number()); break;
        // The count before this action is added equals its index, so labels within one document
        // differ: a labelled second action is named "L1".
        case 'L': a->SetLabelName(QStringLiteral("L%1").arg(doc.ActionList().Count())); break;
        case 'C': a->SetComment(QStringLiteral("note")); break;
        case 'B': a->SetIsBreakpoint(true); break;
        case 'D': a->SetEnabled(false); break;
        case 'G': a->SetGroup(QStringLiteral("grp")); break;
        // The same parameter holds the unit of a wait, which is why describe() prints R only for
        // other kinds.
        case 'R': a->SetParam5(1); break;
        case 'V': a->VarSubActionForField(Field::Delay, true); break;
        default: QFAIL(qPrintable(QStringLiteral("bad mark in ") + token));
        }
    }
    doc.ActionList().Add(std::move(a));
}

// Writes the document back in the notation of addToken(), so a test can compare one string. Parts
// at their default value are left out. Expected strings must follow the order of the checks below:
// count, L, C, B, D, G, R, V, then "~".
QString describe(const TMacroFile& doc)
{
    QStringList out;
    for (const auto& p : doc.ActionList()) {
        const TMacroAction& a = *p;
        QString s;
        switch (a.ActionType()) {
        case 0: s = QStringLiteral("m%1").arg(a.Param1()); break;
        case 1: s = QStringLiteral("b%1%2").arg(a.Param2() > 0 ? QLatin1Char('d') : QLatin1Char('u')).arg(a.Param1()); break;
        case 2: s = QStringLiteral("%1%2").arg(a.Param1() == 4096 ? QLatin1Char('H') : QLatin1Char('h')).arg(a.Param2()); break;
        case 3: s = QStringLiteral("c%1").arg(a.Param1()); break;
        case 4: s = QStringLiteral("k%1%2").arg(a.Param3() > 0 ? QLatin1Char('d') : QLatin1Char('u')).arg(a.Param1()); break;
        case 5: s = QStringLiteral("kp%1").arg(a.Param1()); break;
        case 7:
            s = QStringLiteral("w%1").arg(a.Param1());
            if (a.Param2() != 0)
                s += QStringLiteral("-%1").arg(a.Param2());
            // Units 1, 2 and 3 pick s, m and h. The clamp keeps a larger value inside the string
            // literal, and index 0 is not reached because of the condition.
            if (a.Param5() > 0)
                s += QString(QLatin1String("?smh")[std::min(a.Param5(), 3)]);
            // Shown only when the delay differs from the first parameter. An expected "w500"
            // therefore also proves that the merge brought the delay to 500, not just the visible
            // time.
            if (a.Delay() != a.Param1())
                s += QStringLiteral("@%1").arg(a.Delay());
            break;
        case 8: s = QStringLiteral("f%1").arg(a.Param1()); break;
        case 10: s = QStringLiteral("t:") + a.Text(); break;
        // An unforeseen kind appears as its bare number, so it makes the comparison fail instead
        // of vanishing from the string.
        default: s = QString::number(a.ActionType()); break;
        }
        if (a.Count() != 1)
            s += QStringLiteral("#%1").arg(a.Count());
        if (!a.LabelName().isEmpty())
            s += QLatin1Char('L');
        if (!a.Comment().isEmpty())
            s += QLatin1Char('C');
        if (a.IsBreakpoint())
            s += QLatin1Char('B');
        if (!a.Enabled())
            s += QLatin1Char('D');
        if (!a.Group().isEmpty())
            s += QLatin1Char('G');
        if (a.Param5() > 0 && a.ActionType() != 7)
            s += QLatin1Char('R');
        if (!a.TrueSubActions().isEmpty())
            s += QLatin1Char('V');
        if (!a.Visible())
            s += QLatin1Char('~');
        out << s;
    }
    return out.join(QLatin1Char(' '));
}

// A document with its undo history, list and recorder host, wired as the merge needs them. The
// member order matters: the list takes pointers to doc and undo, and the host takes references to
// list and undo, so each must be built after what it uses and destroyed before it.
struct OptimizeFixture {
    TMacroFile doc;
    TUndoEngine undo;
    ActionListController list{&doc, &undo};
    ListRecorderHost host{list, undo};

    // The spec must yield at least one action, because the undo step at the end refers to the
    // first one. Tokens are separated by spaces.
    explicit OptimizeFixture(const QString& spec, bool countSame = false)
    {
        for (const QString& token : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            addToken(doc, token);
        list.LoadRows();
        // Loading folds moves into the path before them; here every move starts listed, as a move inserted
        // by hand does.
        for (int i = 1; i < doc.ActionList().Count(); ++i) {
            TMacroAction* a = doc.ActionList()[i];
            // Going forward, each hidden move finds the moves before it already listed. The loop
            // starts at 1 because the row is inserted with the index of the preceding action.
            if (a->ActionType() == 0 && !a->Visible()) {
                a->SetVisible(true);
                list.InsertActionRow(a, i - 1);
            }
        }
        host.SetCountSameActions(countSame);
        // A step of an earlier edit, which a merge that removes actions must not leave behind.
        undo.AddUserAction(UserAction::Inserted, -1, 0, doc.ActionList()[0], nullptr);
    }
    // Computed on each call, so after a merge has removed actions it gives the new last index.
    int last() const { return doc.ActionList().Count() - 1; }
};

} // namespace

// Each test builds a fixture from a token string, runs CombineDocumentActions() over a range and
// compares the result through describe(). CHECK_ROWS then checks the list as well.
class TestActionOptimizer : public QObject
{
    Q_OBJECT

private slots:
    void rules_data()
    {
        QTest::addColumn<QString>("doc");
        QTest::addColumn<bool>("countSame");
        QTest::addColumn<int>("from"); // -2: the whole document
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("expected");
        // Merges performed, which is not always the number of actions removed: folding moves
        // counts as merging but leaves them in the document.
        QTest::addColumn<int>("merges");

        // With this value in "from", rules() ignores "to" and takes the range from 0 to the last
        // action.
        const int all = -2;
        QTest::newRow("key down and up") << "kd40 ku40" << false << all << 0 << "kp40" << 1;
        QTest::newRow("another key") << "kd40 ku41" << false << all << 0 << "kd40 ku41" << 0;
        QTest::newRow("button down and up") << "bd0 bu0" << false << all << 0 << "c0" << 1;
        QTest::newRow("another button") << "bd0 bu1" << false << all << 0 << "bd0 bu1" << 0;
        QTest::newRow("waits 300 + 200") << "w300 w200" << false << all << 0 << "w500" << 1;
        // Merging chains: 100 + 200 gives 300, and that wait takes in the next 300 to make 600,
        // hence two merges.
        QTest::newRow("three waits") << "w100 w200 w300" << false << all << 0 << "w600" << 2;
        // Waits add up as the list shows them: their times, not what was recorded before an edit.
        QTest::newRow("edited waits") << "w250@1015 w250@629" << false << all << 0 << "w500" << 1;
        // A fixed wait shifts both limits: 100 + 50 and 200 + 50.
        QTest::newRow("a random wait and a fixed one") << "w100-200 w50" << false << all << 0 << "w150-250" << 1;
        // Lower limits and upper limits add up separately: 100 + 300 and 200 + 400.
        QTest::newRow("two random waits") << "w100-200 w300-400" << false << all << 0 << "w400-600" << 1;
        // An upper limit below the first time does not count as a range, so the wait is taken as a
        // fixed 900 and the sum is 1000 with no second limit.
        QTest::newRow("limits out of order") << "w900-300 w100" << false << all << 0 << "w1000" << 1;
        QTest::newRow("waits in seconds") << "w2s w3s" << false << all << 0 << "w5s" << 1;
        // Different units meet in the smaller one: 2 s becomes 2000 ms, plus 300 gives 2300, and
        // the unit is dropped.
        QTest::newRow("seconds and milliseconds") << "w2s w300" << false << all << 0 << "w2300" << 1;
        // One hour becomes 60 minutes, so the limits are 60 + 30 and 60 + 40, still in minutes.
        QTest::newRow("hours and minutes") << "w1h w30-40m" << false << all << 0 << "w90-100m" << 1;
        // The sum of 2147484000 would exceed the largest 32-bit int, 2147483647, so both waits
        // must stay as they are.
        QTest::newRow("a sum beyond the longest wait") << "w2147483000 w1000" << false << all << 0
                                                       << "w2147483000 w1000" << 0;
        // Turns are added with their sign: 3 + (-1) = 2.
        QTest::newRow("wheel 3 and -1") << "h3 h-1" << false << all << 0 << "h2" << 1;
        QTest::newRow("vertical and horizontal wheel") << "h3 H1" << false << all << 0 << "h3 H1" << 0;
        QTest::newRow("window changes keep the first") << "f1 f2" << false << all << 0 << "f1" << 1;
        QTest::newRow("text joins") << "t:ab t:cd#3" << false << all << 0 << "t:abcd" << 1;
        QTest::newRow("text with a count stays") << "t:ab#2 t:cd" << false << all << 0 << "t:ab#2 t:cd" << 0;
        QTest::newRow("identical clicks count") << "c0 c0 c0" << false << all << 0 << "c0#3" << 2;
        // Clicks above are counted without the option, but repeated key presses need countSame, as
        // the next case shows.
        QTest::newRow("identical key presses stay") << "kp40 kp40" << false << all << 0 << "kp40 kp40" << 0;
        QTest::newRow("key presses counted") << "kp40 kp40" << true << all << 0 << "kp40#2" << 1;
        // Each down and up pair becomes a press. The two presses that result are identical, yet
        // stay apart because countSame is off.
        QTest::newRow("down up down up") << "kd40 ku40 kd40 ku40" << false << all << 0 << "kp40 kp40" << 2;
        // The later moves are only hidden, not removed, so the document keeps three actions and
        // the earlier undo step must survive.
        QTest::newRow("moves fold into a path") << "m1 m2 m3" << false << all << 0 << "m1 m2~ m3~" << 2;
        QTest::newRow("labelled move") << "m1 m2L" << false << all << 0 << "m1 m2L" << 0;
        QTest::newRow("grouped move") << "m1 m2G" << false << all << 0 << "m1 m2G" << 0;
        QTest::newRow("relative move") << "m1 m2R" << false << all << 0 << "m1 m2R" << 0;
        QTest::newRow("another kind between") << "w100 c0 w200" << false << all << 0 << "w100 c0 w200" << 0;
        // Both actions of a pair must lie in the range; with 1 to 1 the wait at index 0 is out of
        // reach.
        QTest::newRow("a range of one") << "w100 w200" << false << 1 << 1 << "w100 w200" << 0;
        // The range covers w100, w200 and c0. The waits at indexes 3 and 4 would merge too, but
        // lie beyond its end.
        QTest::newRow("range ends before the pair") << "w100 w200 c0 w1 w2" << false << 0 << 2 << "w300 c0 w1 w2" << 1;
        // What the removed action carries stays: the pair is left alone.
        QTest::newRow("label on the removed wait") << "w100 w200L" << false << all << 0 << "w100 w200L" << 0;
        QTest::newRow("label on the kept wait") << "w100L w200" << false << all << 0 << "w300L" << 1;
        QTest::newRow("comment on the removed") << "w100 w200C" << false << all << 0 << "w100 w200C" << 0;
        QTest::newRow("binding on the removed") << "w100 w200V" << false << all << 0 << "w100 w200V" << 0;
        QTest::newRow("breakpoint on the removed") << "kd40 ku40B" << false << all << 0 << "kd40 ku40B" << 0;
        // The key down is the action that lives on as the press, so its breakpoint stays with it.
        QTest::newRow("breakpoint on the kept") << "kd40B ku40" << false << all << 0 << "kp40B" << 1;
        QTest::newRow("disabled beside enabled") << "w100 w200D" << false << all << 0 << "w100 w200D" << 0;
        QTest::newRow("both disabled") << "w100D w200D" << false << all << 0 << "w300D" << 1;
        QTest::newRow("removed leads a group") << "w100 w200G" << false << all << 0 << "w100 w200G" << 0;
        // The repeat rule removes the earlier action.
        QTest::newRow("repeat: label on the earlier") << "c0L c0" << false << all << 0 << "c0L c0" << 0;
        QTest::newRow("repeat: label on the later") << "c0 c0L" << false << all << 0 << "c0#2L" << 1;
    }

    void rules()
    {
        QFETCH(QString, doc);
        QFETCH(bool, countSame);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, expected);
        QFETCH(int, merges);
        OptimizeFixture f(doc, countSame);
        if (from == -2) {
            from = 0;
            to = f.last();
        }
        // The dry run agrees and changes nothing, rows included.
        const QByteArray before = actionBytes(f.doc);
        const QList<int> rowsBefore = rowIndexes(f.list);
        // The later index is passed before the earlier one. The dry run answers only whether
        // anything would merge, so its result is 1 even where the real run makes two merges.
        QCOMPARE(CombineDocumentActions(f.host, to, from, true), merges > 0 ? 1 : 0);
        QCOMPARE(actionBytes(f.doc), before);
        QCOMPARE(rowIndexes(f.list), rowsBefore);
        // The step added by the fixture must still be there, since a dry run may not clear the
        // history.
        QVERIFY(f.undo.CanUndo());

        QCOMPARE(CombineDocumentActions(f.host, to, from, false), merges);
        QCOMPARE(describe(f.doc), expected);
        CHECK_ROWS(f.list);
        // Here doc is the token string, so its number of tokens is the number of actions at the
        // start. This relies on single spaces in the test data, as empty parts are not skipped.
        const bool removed = f.doc.ActionList().Count() < int(doc.split(QLatin1Char(' ')).size());
        // Removing actions must empty the undo history. For "w100 w200" two tokens leave one
        // action, so undo is gone; for "m1 m2 m3" all three remain and undo is still possible.
        QCOMPARE(f.undo.CanUndo(), !removed);
    }

    // Presses made by one run can be counted by a later one once the option is switched on: 4 key
    // actions become 2 presses, then 1 press with count 2. The wait at the end stays untouched.
    void secondRunCountsPresses()
    {
        OptimizeFixture f(QStringLiteral("kd40 ku40 kd40 ku40 w10"));
        QCOMPARE(CombineDocumentActions(f.host, f.last(), 0, false), 2);
        QCOMPARE(describe(f.doc), QStringLiteral("kp40 kp40 w10"));
        f.host.SetCountSameActions(true);
        // The last index is asked for again, because the first run shrank the document from five
        // actions to three.
        QCOMPARE(CombineDocumentActions(f.host, f.last(), 0, false), 1);
        QCOMPARE(describe(f.doc), QStringLiteral("kp40#2 w10"));
        CHECK_ROWS(f.list);
    }

    void selectionFollowsSurvivors()
    {
        // A selected range keeps its surviving actions selected; the removed rows leave it.
        OptimizeFixture f(QStringLiteral("c0 w100 w200 w300 c1"));
        f.list.SelectRange(0, 4);
        QCOMPARE(CombineDocumentActions(f.host, f.last(), 0, false), 2);
        QCOMPARE(describe(f.doc), QStringLiteral("c0 w600 c1"));
        // Rows 1 to 3 collapse into the one wait at row 1, and the last click moves up from row 4
        // to row 2. All three survivors are selected, with no stale row numbers left over.
        QCOMPARE(f.list.SelectedRows(), (std::vector<int>{0, 1, 2}));
        CHECK_ROWS(f.list);
    }
};

// Runs with a QCoreApplication and no GUI, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestActionOptimizer)
#include "TestActionOptimizer.moc"
