// SPDX-License-Identifier: GPL-3.0-or-later
// The command states as a pure function of the window's state: one scenario per row, each checking only the
// targets it concerns ("Name=e1" enabled, "Name=e0" disabled, "Name=v1"/"v0" visible, "Name=c1" checked,
// "Name=t<id>" caption text, "Name=g<id>" tag, "Name=r<command>" the command a button runs).
#include "app/list/CommandStates.h"

#include <QTest>

using namespace qv;
using namespace Qt::StringLiterals;

// Feeds hand-built window states to ComputeCommandStates and compares the returned target states
// with short text expectations. A scenario starts from withRows, changes the fields it is about
// and lists its expectations; scenarios() runs them through check() and collects the failures. Two
// further tests look at the result from other sides: which smart recording items show together,
// and whether the insert commands all have a state. No window is involved and nothing is shared
// between rows. The declaration on this line lets a state travel through a QTest data column,
// which stores its values by metatype.
Q_DECLARE_METATYPE(qv::TCommandStateInput)

namespace {

// Rows count from 0 and -1 means no current row, so withRows(3, 1, 1) is three rows with the
// middle one current and one row selected. The numbers are taken as given; nothing checks that the
// selection and the current row fit the row count.
TCommandStateInput withRows(int rows, int current = -1, int selected = 0)
{
    TCommandStateInput in;
    // IsEmpty is worked out here once, so a scenario that changes Rows afterwards has to change
    // IsEmpty with it.
    in.IsEmpty = rows == 0;
    in.Rows = rows;
    in.CurrentRow = current;
    in.Selected = selected;
    // Row 0 counts as a current row, hence the comparison with 0. The current action starts out
    // enabled whenever there is one.
    in.HasCurrentAction = current >= 0;
    in.CurrentActionEnabled = current >= 0;
    return in;
}

/// The expectation that fails, as text; empty when it holds.
QString check(const std::vector<TTargetState>& states, const QString& expectation)
{
    // The text is split at its first "=": "RecInsertAct=t441" gives the name RecInsertAct, the
    // letter t and the value 441. The second part runs to the end of the text, so a value may
    // itself contain "=".
    const QString name = expectation.section(u'=', 0, 0);
    const QString want = expectation.section(u'=', 1);
    const TTargetState* s = FindTargetState(states, name);
    // A target without a state fails even when "disabled" or "hidden" was expected, so a mistyped
    // name cannot pass as e0 or v0.
    if (s == nullptr)
        return name + u" has no state"_s;
    // At least one character has to follow the "=", because at(0) needs a non-empty string.
    const QChar what = want.at(0);
    const QString value = want.mid(1);
    QString got;
    // A flag the rules left alone reads "unset", which matches neither 0 nor 1. Expecting e0
    // therefore demands that the rules disabled the target explicitly.
    if (what == u'e')
        got = s->Enabled ? QString::number(int(*s->Enabled)) : u"unset"_s;
    else if (what == u'v')
        got = s->Visible ? QString::number(int(*s->Visible)) : u"unset"_s;
    else if (what == u'c')
        got = s->Checked ? QString::number(int(*s->Checked)) : u"unset"_s;
    else if (what == u't')
        got = QString::number(s->CaptionId);
    else if (what == u'g')
        got = QString::number(s->Tag);
    else if (what == u'r')
        got = s->Runs;
    else if (what == u'o')
        got = s->CaptionOf;
    // Both sides are compared as text. An expected "DelAct=e1" on a disabled target returns
    // "DelAct=e1 but got 0".
    return got == value ? QString() : expectation + u" but got "_s + got;
}

} // namespace

// QTest runs a test once for each row its _data function adds, and fetches the columns by the
// names given there. A renamed column has to be renamed in both functions.
class TestCommandStates : public QObject
{
    Q_OBJECT

private slots:
    void scenarios_data()
    {
        // Streaming a value into a row copies it. That is why the blocks below can change the same
        // input after one row and use it again for the next without touching the earlier row.
        QTest::addColumn<TCommandStateInput>("in");
        QTest::addColumn<QStringList>("expect");

        // RecBtn is checked twice because the command it runs (r) and the command it takes its
        // caption from (o) are separate fields of the state.
        QTest::newRow("empty") << withRows(0)
                               << QStringList{u"PlayAct=e0"_s, u"SaveAct=e0"_s, u"SaveAsAct=e0"_s, u"ExportAct=e0"_s,
                                              u"FindReplaceAct=e0"_s, u"RecBtn=rRecAct"_s, u"RecBtn=oRecAct"_s,
                                              u"RecBtn2=oRecAct"_s, u"RecSmartAct=v1"_s,
                                              u"RecSmartInsertAct=v0"_s, u"RecSmartAppendAct=v0"_s,
                                              u"DelAct=e0"_s, u"GoToLineAct=v0"_s, u"InsertClickAct=e1"_s,
                                              u"RecInsertAct=t441"_s};
        {
            // Row 1 of 3 has a row after it, so recording at it inserts: the record button runs
            // RecInsertAct, and that command has caption 442 instead of the 441 of the empty
            // document.
            TCommandStateInput in = withRows(3, 1, 1);
            in.Modified = true;
            QTest::newRow("one selected") << in
                                          << QStringList{u"DelAct=e1"_s, u"EditDlgAct=e1"_s, u"EditSelDlgAct=v0"_s,
                                                         u"ToggleBreakpointAct=v1"_s, u"ToggleBreakpointAct=t1416"_s,
                                                         u"SaveAct=e1"_s, u"RecBtn=rRecInsertAct"_s,
                                                         u"RecBtn=oRecInsertAct"_s, u"RecBtn2=oRecInsertAct"_s,
                                                         u"RecInsertAct=t442"_s, u"EditActBtn=rEditDlgAct"_s,
                                                         u"PlayPosAct=e1"_s, u"InsertActItem=v1"_s,
                                                         u"EnDisAct=c1"_s, u"GroupAct=v0"_s, u"GoToLineAct=e1"_s};
        }
        // Row 2 is the last of three, so the insert caption is 441 again, as in the empty
        // document, although there is a current row.
        QTest::newRow("two selected") << withRows(3, 2, 2)
                                      << QStringList{u"EditSelDlgAct=v1"_s, u"EditActBtn=rEditSelDlgAct"_s,
                                                     u"ToggleBreakpointAct=v0"_s, u"PlayPosItem=v0"_s,
                                                     u"PlayToPosItem=v0"_s, u"InsertActItem=v0"_s, u"GroupAct=v1"_s,
                                                     u"RecInsertAct=t441"_s};
        // Every command that changes the document, with a history and actions on the clipboard to act on.
        const QStringList documentUnchangeable{
            u"DelAct=e0"_s,         u"EditDlgAct=e0"_s,     u"InsertClickAct=e0"_s, u"InsertOCRAct=e0"_s,
            u"InsertRunAct=e0"_s,   u"EnDisAct=e0"_s,       u"EnDisGroupAct=e0"_s,  u"MouseRibbonBtn=e0"_s,
            u"AppRibbonBtn=e0"_s,   u"MiscRibbonBtn=e0"_s,  u"EditCutAct=e0"_s,     u"EditPasteAct=e0"_s,
            u"UndoAct=e0"_s,        u"RedoAct=e0"_s,        u"GroupAct=e0"_s,       u"UngroupAct=e0"_s,
            u"GroupColorItem=e0"_s, u"WndColorItem=e0"_s,   u"RecAct=e0"_s,         u"SettingsAct=e0"_s};
        // The three flags are the only difference between the rows built from this, so a command
        // that is enabled when idle and disabled in another row was switched off by recording or
        // playing.
        const auto editable = [](bool recording, bool playing, bool paused) {
            TCommandStateInput in = withRows(3, 0, 1);
            in.Recording = recording;
            in.Playing = playing;
            in.Paused = paused;
            in.ClipboardHasActions = true;
            in.CanUndo = in.CanRedo = true;
            return in;
        };
        // The counterpart of the rows below: with the same history and clipboard these commands
        // are enabled, so their e0 further down does not come from a lack of something to act on.
        QTest::newRow("idle with a history") << editable(false, false, false)
                                             << QStringList{u"UndoAct=e1"_s, u"RedoAct=e1"_s, u"EditCutAct=e1"_s,
                                                            u"EditPasteAct=e1"_s, u"AppRibbonBtn=e1"_s,
                                                            u"GroupAct=e1"_s, u"EnDisAct=e1"_s};
        QTest::newRow("recording") << editable(true, false, false)
                                   << documentUnchangeable + QStringList{u"StopAct=e1"_s, u"PlayAct=e0"_s};
        QTest::newRow("playing") << editable(false, true, false)
                                 << documentUnchangeable + QStringList{u"PlayAct=e0"_s, u"StopAct=e1"_s};
        // A pause lets the user insert one action where the player stands; nothing is removed under it.
        QTest::newRow("paused") << editable(false, true, true)
                                << QStringList{u"PlayAct=e1"_s, u"StopAct=e1"_s, u"InsertClickAct=e1"_s,
                                               u"InsertSoundAct=e1"_s, u"AppRibbonBtn=e1"_s,
                                               u"EditPasteAct=e0"_s, u"DelAct=e0"_s, u"EditCutAct=e0"_s,
                                               u"UndoAct=e0"_s, u"RedoAct=e0"_s, u"GroupAct=e0"_s,
                                               u"PlayPosAct=e1"_s};
        {
            // Modified is set so that there is something to save; the SaveAct=e0 below then comes
            // from the missing recording right.
            TCommandStateInput in = withRows(3, 0, 1);
            in.CanRecord = false;
            in.Modified = true;
            QTest::newRow("-norec") << in
                                    << QStringList{u"SaveAct=e0"_s, u"RecAct=e0"_s, u"DelAct=e0"_s,
                                                   u"EditCutAct=e0"_s, u"EditPasteAct=e0"_s, u"InsertClickAct=e0"_s,
                                                   u"InsertMacroAct=e0"_s, u"NewFileAct=v0"_s,
                                                   u"MouseActsItem=v0"_s, u"KeyActsItem=v0"_s, u"EditCopyAct=e1"_s,
                                                   u"PlayAct=e1"_s, u"EnDisAct=v0"_s};
            // Export-exit mode gives the recording rights back: the window passes CanRecord true then.
            in.CanRecord = true;
            // The input still carries Modified from the row before, so SaveAct turns from e0 to e1
            // through the two fields changed here.
            in.ExportExitMode = true;
            QTest::newRow("-norec with export-exit") << in
                                                     << QStringList{u"SaveAct=e1"_s, u"RecAct=e1"_s,
                                                                    u"NewFileAct=v1"_s, u"ExportLxbAct=t434"_s};
        }
        {
            TCommandStateInput in = withRows(2);
            in.Hidden = true;
            QTest::newRow("-hidden with rows") << in << QStringList{u"GenCmdLineAct=v1"_s, u"ScheduleAct=v1"_s,
                                                                    u"FileSepMenuItem1=v1"_s,
                                                                    u"GenShortcutAct=v0"_s};
            // Rows and IsEmpty have to change together; setting only one would describe a state
            // withRows never builds.
            in.Rows = 0;
            in.IsEmpty = true;
            QTest::newRow("-hidden without rows") << in << QStringList{u"GenCmdLineAct=v0"_s,
                                                                       u"FileSepMenuItem1=v0"_s};
        }
        {
            // The toggle caption is 1417 here because the current row has a breakpoint; the "one
            // selected" row above, without one, expects 1416.
            TCommandStateInput in = withRows(3, 0, 2);
            in.HasBreakpoints = true;
            in.SelectionHasBreakpoint = true;
            in.CurrentIsBreakpoint = true;
            QTest::newRow("breakpoints") << in
                                         << QStringList{u"PlayNoDebugAct=v1"_s, u"RemAllBreaksAct=v1"_s,
                                                        u"ToggleBreakpointAct=t1417"_s};
            // The same rows and selection with the breakpoint fields at their defaults, so the
            // visibility change comes from those fields alone.
            QTest::newRow("no breakpoints") << withRows(3, 0, 2)
                                            << QStringList{u"PlayNoDebugAct=v0"_s, u"RemAllBreaksAct=v0"_s};
        }
        {
            TCommandStateInput in = withRows(3, 0, 1);
            in.CurrentIsCollapsedLeader = true;
            in.CurrentRowInGroup = true;
            in.SelectionInOneGroup = true;
            QTest::newRow("current row a collapsed leader")
                << in << QStringList{u"EnDisAct=v0"_s, u"EnDisGroupAct=v1"_s, u"UngroupAct=v1"_s,
                                     u"GroupColorItem=v1"_s, u"Sep2Item=v1"_s, u"EnDisGroupAct=t1870"_s};
            // This is a different field from CurrentActionEnabled, which withRows sets. Changing
            // it alone moves the group caption from 1870 to 1871.
            in.CurrentRowEnabled = false;
            QTest::newRow("a disabled group") << in << QStringList{u"EnDisGroupAct=t1871"_s};
        }
        {
            TCommandStateInput in = withRows(3, 0, 1);
            in.ClipboardHasActions = true;
            QTest::newRow("clipboard with actions") << in << QStringList{u"EditPasteAct=e1"_s};
            QTest::newRow("clipboard without") << withRows(3, 0, 1) << QStringList{u"EditPasteAct=e0"_s};
        }
        {
            // Caption and tag become 495 only with both fields set: export-exit mode without a
            // known folder keeps caption 434 (the "-norec with export-exit" row), and a known
            // folder without the mode keeps tag 434 (the next row).
            TCommandStateInput in = withRows(3, 0, 1);
            in.ExportFolderKnown = true;
            in.ExportExitMode = true;
            QTest::newRow("export folder in export-exit mode")
                << in << QStringList{u"ExportLxbAct=t495"_s, u"ExportLxbAct=g495"_s, u"ExportLxbBtn=g495"_s};
            in.ExportExitMode = false;
            QTest::newRow("export folder, ordinary mode") << in << QStringList{u"ExportLxbAct=g434"_s};
        }
        {
            TCommandStateInput in = withRows(3, 0, 2);
            in.CanOptimizeSelection = true;
            QTest::newRow("something to merge") << in << QStringList{u"OptimizeAct=v1"_s, u"Sep1Item=v1"_s};
            in.ShowDepActs = true;
            QTest::newRow("deprecated inserts shown")
                << in << QStringList{u"InsertRandomAct=v1"_s, u"ParamMenuItem=v1"_s, u"ParamSepItem=v1"_s};
            QTest::newRow("deprecated inserts hidden")
                << withRows(3) << QStringList{u"InsertRandomAct=v0"_s, u"InsertGetVarAct=v0"_s,
                                              u"ParamMenuItem=v0"_s, u"InsertCalcAct=v1"_s};
        }
    }
    void scenarios()
    {
        QFETCH(TCommandStateInput, in);
        QFETCH(QStringList, expect);
        const std::vector<TTargetState> states = ComputeCommandStates(in);
        QStringList failures;
        // Failures are gathered instead of stopping at the first one, so a single run names all
        // the wrong targets of a scenario.
        for (const QString& e : expect)
            if (const QString f = check(states, e); !f.isEmpty())
                failures << f;
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u"; "_s)));
    }

    // The smart items of the record drop-down, in its order, by the captions they show: each once, "New smart
    // recording" always, and "Insert" only where the insert command would not append.
    void smartRecordItemsEachOnce_data()
    {
        QTest::addColumn<TCommandStateInput>("in");
        QTest::addColumn<QStringList>("captions");
        // This has to stay the same text as the table caption of RecSmartAct in the test below,
        // because the two are compared as strings.
        const QString fresh = u"New smart recording"_s;
        QTest::newRow("no rows") << withRows(0) << QStringList{fresh};
        QTest::newRow("rows, none current") << withRows(3) << QStringList{fresh, u"463"_s};
        // Row 2 is the last of three, so inserting there would be appending and only 463 shows.
        // With row 1 current the two differ, and 464 joins it.
        QTest::newRow("the last row current") << withRows(3, 2, 1) << QStringList{fresh, u"463"_s};
        QTest::newRow("a middle row current") << withRows(3, 1, 1) << QStringList{fresh, u"463"_s, u"464"_s};
    }
    void smartRecordItemsEachOnce()
    {
        QFETCH(TCommandStateInput, in);
        QFETCH(QStringList, captions);
        const std::vector<TTargetState> states = ComputeCommandStates(in);
        // The captions of the command table where the rules leave them.
        const std::pair<const char*, QString> items[] = {{"RecSmartAct", u"New smart recording"_s},
                                                         {"RecSmartAppendAct", u"463"_s},
                                                         {"RecSmartInsertAct", u"464"_s}};
        QStringList shown;
        // The captions are collected in array order and compared as a list, so a wrong order or a
        // caption shown twice fails as well.
        for (const auto& [name, tableCaption] : items) {
            const TTargetState* s = FindTargetState(states, QLatin1String(name));
            // This returns from the test when the state or its visibility is missing, which is
            // what allows the dereference in the next step.
            QVERIFY2(s != nullptr && s->Visible, name);
            // Caption id 0 means the rules set no caption of their own; the text from the command
            // table stands in for it.
            if (*s->Visible)
                shown << (s->CaptionId != 0 ? QString::number(s->CaptionId) : tableCaption);
        }
        QCOMPARE(shown, captions);
    }

    void everyInsertCommandHasAState()
    {
        const std::vector<TTargetState> states = ComputeCommandStates(withRows(1));
        // The fixed count catches a command dropped from the table, which the loop alone would not
        // notice. Adding or removing an insert command means changing this number too.
        QCOMPARE(InsertCommands().size(), std::size_t(42));
        for (const TInsertCommand& c : InsertCommands())
            QVERIFY2(FindTargetState(states, QLatin1String(c.Name)) != nullptr, c.Name);
    }
};

// The rules need no widgets or display, so a core application is enough and the test runs without
// an X server.
QTEST_GUILESS_MAIN(TestCommandStates)
#include "TestCommandStates.moc"
