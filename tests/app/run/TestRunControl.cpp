// SPDX-License-Identifier: GPL-3.0-or-later
// The run on the fake platform: the run state and its side work (the end of a recording, minimizing, the hot
// keys and input blocking), the play and record commands, the smart recording's badge and the recorder host's
// deletions.
#include "tests/app/MainWindowFixture.h"

#include "app/document/FileCommands.h"
#include "app/list/ListCommands.h"
#include "app/settings/WindowOptions.h"
#include "engine/input/HookClient.h"
#include "engine/record/Recorder.h"
#include "engine/screen/WindowUtils.h"
#include "engine/ui/RecStatusForm.h"
#include "tests/support/LogCapture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using namespace qv;
using namespace qv::test;
using namespace Qt::StringLiterals;

// Drives a main window from the fixture through its run control and checks what the fakes, the
// hook client, the action list and the commands show afterwards. Tests either set the state
// directly with SetRecording(), SetPlayingState() and SetPausedState(), or go through a command,
// which also plays the macro or asks its questions. In tests that play, keys carry their own index
// as code, so the list of pressed keys tells which actions ran and in what order. Slots ending in
// _data supply the rows that the slot of the same name fetches by column name.
Q_DECLARE_METATYPE(TCommand)

class TestRunControl : public QObject
{
    Q_OBJECT

private slots:
    // The columns bits and modified go in; exports, hints and terminates are what the end of the
    // recording must have done. Bits are counted from 0, so bit 5 is 0x20 and bit 6 is 0x40.
    void endOfRecording_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("minimizeOnRecord");
        QTest::addColumn<int>("exports");
        QTest::addColumn<int>("hints");
        QTest::addColumn<bool>("terminates");
        // Bit 5 is set, yet no export is expected: an unmodified document has nothing to export.
        QTest::newRow("nothing recorded") << false << 0x20 << false << 0 << 0 << false;
        QTest::newRow("recorded") << true << 0 << false << 0 << 0 << false;
        QTest::newRow("bit 5 exports") << true << 0x20 << false << 1 << 0 << false;
        QTest::newRow("bit 6 points at the export") << true << 0x40 << false << 0 << 1 << false;
        // 0x60 is 0x20 | 0x40, so both requests are present, and one export with no hint shows
        // that the export excludes the hint.
        QTest::newRow("bit 5 wins over 6") << true << 0x60 << false << 1 << 0 << false;
        QTest::newRow("bit 6, nothing recorded") << false << 0x40 << false << 0 << 0 << false;
        QTest::newRow("bit 0 ends the run") << true << 0x01 << false << 0 << 0 << true;
        QTest::newRow("minimized while recording, restored") << true << 0 << true << 0 << 0 << false;
    }
    // Starts a recording through the command, changes the document by hand when the row asks for
    // it, then ends the recording through the setter and looks at the side work. No input is sent
    // through the hook, so the modification comes from addKeyPress() alone.
    void endOfRecording()
    {
        QFETCH(bool, modified);
        QFETCH(int, bits);
        QFETCH(bool, minimizeOnRecord);
        QFETCH(int, exports);
        QFETCH(int, hints);
        QFETCH(bool, terminates);
        WindowFixture f;
        // Settings are written before make(), so the window starts with them. Tests that pass
        // arguments to the fixture use its window without calling make().
        f.settings([minimizeOnRecord](TAppSettings& s) { s.MinimizeOnRecord = minimizeOnRecord; });
        f.make();
        // The bits have to be there before the recording ends, because that is when they are acted
        // on.
        f.window->startup().CmdExtraData = std::uint16_t(bits);
        f.window->run().RecActExecute();
        QVERIFY(f.window->run().Recording());
        QCOMPARE(f.window->isMinimized(), minimizeOnRecord);
        // The state label shows text 692 with its placeholder filled by U+25CF, a filled circle.
        QCOMPARE(f.window->statusLabel(StatusLabel::State)->text(), FormatUiText(UiText(692), {QString(QChar(0x25CF))}));
        if (modified)
            f.addKeyPress(1);
        // A recording that ends the run is not thrown away unasked: No to the save question.
        f.dialogs.answerButtons({mrNo});
        f.window->run().SetRecording(false);
        QVERIFY(!f.window->run().Recording());
        // The hook client belongs to the recording and must be gone as soon as it ends, otherwise
        // input would still be followed while idle.
        QVERIFY(InstalledHookClient() == nullptr);
        QCOMPARE(f.window->exports, exports);
        QCOMPARE(f.window->exportHints, hints);
        // Holds for every row: a window that was never minimized stays open, and one minimized by
        // the recording is brought back.
        QVERIFY(!f.window->isMinimized());
        // Polled rather than compared once, so a termination that arrives through the event loop
        // is still counted.
        QTRY_COMPARE(f.terminated, terminates ? 1 : 0);
    }

    // Both rows ask for the tray; they differ in whether the system offers one.
    void minimizingIntoTheTray_data()
    {
        QTest::addColumn<bool>("trayAvailable");
        QTest::newRow("with a tray: hidden") << true;
        QTest::newRow("without a tray: minimized") << false;
    }
    // MinimizeToTray is a wish that depends on a tray being there. Without one the window must
    // stay reachable as an ordinary minimized window, since hiding it would leave the user no way
    // back.
    void minimizingIntoTheTray()
    {
        QFETCH(bool, trayAvailable);
        WindowFixture f;
        f.tray.available = trayAvailable;
        f.settings([](TAppSettings& s) {
            s.MinimizeOnRecord = true;
            s.MinimizeToTray = true;
        });
        f.make();
        f.window->run().SetRecording(true);
        // With a tray the window is hidden and minimized at once, without one it is minimized but
        // still visible, so the minimized check below holds in both rows.
        QCOMPARE(f.window->isVisible(), !trayAvailable);
        QVERIFY(f.window->isMinimized());
        // The command that opens the main window must be usable in both cases, as it is a way back
        // while the window is out of sight.
        QVERIFY(f.window->Command(TCommand::OpenMainWnd)->isEnabled());
        f.window->run().SetRecording(false);
        QVERIFY(f.window->isVisible());
        QVERIFY(!f.window->isMinimized());
    }

    // The state setters act on a change and not on the value written. Each second call with true
    // is preceded by showNormal(), so a repeated minimize would be seen.
    void writingTheSameValueTwice()
    {
        WindowFixture f;
        f.settings([](TAppSettings& s) {
            s.MinimizeOnRecord = true;
            s.MinimizeOnPlay = true;
        });
        f.make();
        f.window->run().SetRecording(true);
        QVERIFY(f.window->isMinimized());
        // Start time and hook client are remembered to compare them after the second call; a new
        // start would replace them.
        const QDateTime started = f.window->player().RecStartTime;
        THookClient* hook = InstalledHookClient();
        QVERIFY(hook != nullptr);
        f.window->showNormal();
        // Without moving the fake clock, a start time written again would equal the old one and
        // the comparison below would prove nothing.
        f.fake->fakeClock().advance(5000);
        f.window->run().SetRecording(true);
        QVERIFY2(!f.window->isMinimized(), "no second minimize");
        QCOMPARE(f.window->player().RecStartTime, started);
        // The same pointer means that the hook was neither removed nor installed again.
        QCOMPARE(InstalledHookClient(), hook);
        f.window->run().SetRecording(false);

        f.addKeyPress(1);
        f.window->run().SetPlayingState(true);
        QVERIFY(f.window->isMinimized());
        f.window->showNormal();
        f.window->run().SetPlayingState(true);
        QVERIFY(!f.window->isMinimized());
        // This playback minimized the window, so its end restores it; a window already minimized stays so.
        f.window->showMinimized();
        // The window is minimized at this point, though by the test and not by the playback. It is
        // still restored, because what counts is whether the playback minimized it when it began.
        f.window->run().SetPlayingState(false);
        QVERIFY(!f.window->isMinimized());
        f.window->showMinimized();
        // The window is already minimized when this playback begins, so the playback has nothing
        // to undo and its end leaves the window alone.
        f.window->run().SetPlayingState(true);
        f.window->run().SetPlayingState(false);
        QVERIFY(f.window->isMinimized());
    }

    // Global hot keys are held while idle and while paused, and released while recording or while
    // a playback runs. The number of grabs in the fake follows the state: 2, 0, 2, 0, 2, 2.
    void hotKeysFollowTheState()
    {
        WindowFixture f;
        f.settings([](TAppSettings& s) {
            s.PlayPause = MakeShortcut(96, 0);   // F5
            s.NewRecord = MakeShortcut(97, 0);   // F6
            s.PlaySel = MakeShortcut(98, 0);     // F7: a window shortcut only
            // Zero stands for no key, so this setting adds nothing to the number of grabs.
            s.RecordStartStop = 0;
        });
        f.make();
        platform::FakeHotKeys& keys = f.fake->fakeHotKeys();
        // Three keys are set but two are grabbed, for PlayPause and NewRecord; the one for PlaySel
        // works inside the window alone.
        QCOMPARE(keys.grabbedIds().size(), std::size_t(2));
        f.window->run().SetRecording(true);
        QCOMPARE(keys.grabbedIds().size(), std::size_t(0));
        f.window->run().SetRecording(false);
        QCOMPARE(keys.grabbedIds().size(), std::size_t(2));
        f.addKeyPress(1);
        f.window->run().SetPlayingState(true);
        QCOMPARE(keys.grabbedIds().size(), std::size_t(0));
        f.window->run().SetPausedState(true);
        // A pause gives the hot keys back, so that a paused playback can be continued from another
        // program.
        QCOMPARE(keys.grabbedIds().size(), std::size_t(2));
        f.window->run().SetPlayingState(false);
        QCOMPARE(keys.grabbedIds().size(), std::size_t(2));
        QCOMPARE(f.window->Command(TCommand::Play)->toolTip(), ShortcutToText(MakeShortcut(96, 0)));

        // A combination another program holds: logged, kept, and the command still works.
        LogCapture log;
        // Key code 99 is not used by the settings above, so the failure can come from nothing but
        // the simulated other owner.
        const TExShortcut taken = MakeShortcut(99, 0);
        uint16_t code = 0;
        TLxbShiftState shift = 0;
        // The fake is told about a key code and hook modifiers, while the program works with one
        // combined value, so the shortcut is taken apart and its shift state converted.
        SplitShortcut(taken, code, shift);
        keys.setTakenByOther(code, ShiftStateToHookModifiers(shift), true);
        f.window->run().SetHotkey(RunControl::THotkeyKind::PlayPos, taken);
        QVERIFY(log.copy().contains(QStringLiteral("Hotkey failed to register: %1").arg(taken)));
        QCOMPARE(f.window->run().Hotkey(RunControl::THotkeyKind::PlayPos), taken);
        // The refused key adds no grab, and the two held before are not lost by the failed
        // attempt.
        QCOMPARE(keys.grabbedIds().size(), std::size_t(2));
    }

    void theProgramsKeysAreTakenWhileItRecordsOrPlays()
    {
        // The stop key (and the record keys while recording) reach no other program then; the hook still sees
        // them. When idle the play and record keys are the system's hot keys, shown beside their menu items.
        WindowFixture f;
        // The five keys differ from each other, so each entry in the lists below can be traced to
        // one setting.
        const TExShortcut escape = MakeShortcut(53, 0), f5 = MakeShortcut(96, 0), f6 = MakeShortcut(97, 0),
                          f8 = MakeShortcut(100, 0), f9 = MakeShortcut(101, 0);
        f.settings([&](TAppSettings& s) {
            s.Stop = escape;
            s.PlayPause = f5;
            s.PlayPos = f8;
            s.NewRecord = f6;
            s.RecordStartStop = f9;
        });
        f.make();
        const auto taken = [] {
            // The client exists only during a run. Without one the list is empty, which spares the
            // callers a null check.
            const THookClient* client = InstalledHookClient();
            return client != nullptr ? client->TakenKeys() : std::vector<TExShortcut>{};
        };
        f.window->run().SetRecording(true);
        // The vectors are compared in order: Stop, RecordStartStop, NewRecord. The two play keys
        // are missing because they have no use during a recording.
        QCOMPARE(taken(), (std::vector<TExShortcut>{escape, f9, f6}));
        // The same keys must also reach the platform hook; the client's own list alone would hold
        // nothing back.
        QCOMPARE(f.fake->fakeHook().blocking().keysTaken.size(), std::size_t(3));
        f.window->run().SetRecording(false);
        QVERIFY(InstalledHookClient() == nullptr);

        f.addKeyPress(1);
        f.window->run().SetPlayingState(true);
        // A playback takes the stop key alone. The record and play keys go through to the program
        // that the macro runs in.
        QCOMPARE(taken(), std::vector<TExShortcut>{escape});
        // Asks the fake hook about two raw key events: code 53, the stop key, is held back, and
        // code 0, which is no program key, goes through.
        platform::RawInputEvent key;
        key.type = platform::RawEventType::KeyDown;
        key.keyCode = 53;
        QVERIFY(f.fake->fakeHook().wouldBlock(key));
        key.keyCode = 0;
        QVERIFY(!f.fake->fakeHook().wouldBlock(key));
        f.window->run().SetPausedState(true);
        // The stop key stays taken during a pause, because a paused playback can still be stopped.
        QCOMPARE(taken(), std::vector<TExShortcut>{escape});
        f.window->run().SetPlayingState(false);

        QCOMPARE(f.window->Command(TCommand::Play)->shortcut(), QKeySequence(Qt::Key_F5));
        QCOMPARE(f.window->Command(TCommand::PlayPos)->shortcut(), QKeySequence(Qt::Key_F8));
        // The context menu has an item of its own for playing from the position, so its shortcut
        // has to be followed separately from the command's.
        auto* listPopup = f.window->findChild<QMenu*>(u"ListPopup"_s);
        QVERIFY(listPopup != nullptr);
        auto* playPos = listPopup->findChild<QAction*>(u"PlayPosItem"_s);
        QVERIFY(playPos != nullptr);
        QCOMPARE(playPos->shortcut(), QKeySequence(Qt::Key_F8));
        // Writing 0 clears the key, and the menu item must lose its shortcut without the menu
        // being opened or the UI being refreshed by the test.
        f.window->run().SetHotkey(RunControl::THotkeyKind::PlayPos, 0);
        QVERIFY(playPos->shortcut().isEmpty());
    }

    void inputBlocking_data()
    {
        QTest::addColumn<bool>("blockInput");
        QTest::newRow("BlockInput on") << true;
        QTest::newRow("BlockInput off") << false;
    }
    // Blocking applies to a running playback only. A pause lifts it, so the user can type and
    // scroll, and continuing puts it back to what the setting says.
    void inputBlocking()
    {
        QFETCH(bool, blockInput);
        WindowFixture f;
        f.settings([blockInput](TAppSettings& s) { s.BlockInput = blockInput; });
        f.make();
        f.addKeyPress(1);
        f.window->run().SetPlayingState(true);
        // The client is there in both rows, so a playback has a hook even when it blocks no input;
        // the stop key still needs it.
        QVERIFY(InstalledHookClient() != nullptr);
        QCOMPARE(InstalledHookClient()->BlockKeys(), blockInput);
        QCOMPARE(InstalledHookClient()->BlockMouseWheel(), blockInput);
        f.window->run().SetPausedState(true);
        QVERIFY(!InstalledHookClient()->BlockKeys());
        f.window->run().SetPausedState(false);
        QCOMPARE(InstalledHookClient()->BlockKeys(), blockInput);
        f.window->run().SetPlayingState(false);
        QVERIFY(InstalledHookClient() == nullptr);
    }

    // Deletes a row that stands for more than one action and checks that the list and the rows
    // still agree. The two mouse moves are one path with one visible row.
    void deleteActionRemovesRowsFirst()
    {
        WindowFixture f({QStringLiteral("-hidden")});
        f.addKeyPress(0);
        f.add(ak::MouseMove, [](TMacroAction& a) { a.SetParam1(10); });
        f.add(ak::MouseMove, [](TMacroAction& a) { a.SetParam1(20); }); // a hidden point of the path
        f.addKeyPress(1);
        // Four actions give three rows: the first key, the path, the second key.
        QCOMPARE(f.window->run().RowCount(), 3);
        f.window->actionList().SetSelection({1, 2}, 1);
        f.window->run().DeleteAction(1);
        // Deleting the path takes its hidden point along, so two of the four actions go; a point
        // left behind would turn up as a row nobody recorded.
        QCOMPARE(f.doc().ActionList().Count(), 2);
        QCOMPARE(f.window->run().RowCount(), 2);
        // Row 1 now shows the second key, whose code is 1. A leftover mouse move would give 10 or
        // 20 here.
        QCOMPARE(f.window->run().ActionOfRow(1)->Param1(), 1);
        // The current row keeps its number and so lands on the action that moved up.
        QCOMPARE(f.window->actionList().GridRow(), 1);
    }

    // ---- Commands ----

    void playCommands_data()
    {
        // A TCommand can be a test column because it is declared as a metatype at the top. Every
        // row describes a selection, the keys that must be pressed and, where it matters, the
        // current row afterwards.
        QTest::addColumn<TCommand>("command");
        QTest::addColumn<QList<int>>("selection");
        QTest::addColumn<bool>("grouped"); // row 1 leads a collapsed group of the keys 1 to 3
        QTest::addColumn<int>("docRepeats");
        QTest::addColumn<QList<int>>("played");
        QTest::addColumn<int>("currentAfter"); // -2: not checked
        QTest::newRow("Play, repeated") << TCommand::Play << QList<int>{} << false << 2
                                        << QList<int>{0, 1, 2, 3, 0, 1, 2, 3} << -2;
        // The selection on row 1 must not matter: like Play, this command starts at the first
        // action and follows the document's repeat count.
        QTest::newRow("Play without breakpoints, repeated") << TCommand::PlayNoDebug << QList<int>{1} << false << 2
                                                            << QList<int>{0, 1, 2, 3, 0, 1, 2, 3} << -2;
        // The document asks for two repeats, yet keys 2 and 3 come once: a partial playback
        // ignores the repeat count.
        QTest::newRow("from position") << TCommand::PlayPos << QList<int>{2} << false << 2 << QList<int>{2, 3} << -2;
        QTest::newRow("from position, no current row: disabled") << TCommand::PlayPos << QList<int>{} << false << 1
                                                                 << QList<int>{} << -2;
        // The current row is included, so row 1 gives the keys 0 and 1.
        QTest::newRow("to position") << TCommand::PlayToPos << QList<int>{1} << false << 2 << QList<int>{0, 1}
                                     << -2;
        // After a single selected row the current row moves on to the next one, here from 1 to 2,
        // so triggering the command again steps through the macro.
        QTest::newRow("selection, one row") << TCommand::PlaySel << QList<int>{1} << false << 1 << QList<int>{1}
                                            << 2;
        // The selection is given out of order and with a gap. What plays is the range from the
        // lowest to the highest row, including row 2, which is not selected.
        QTest::newRow("selection, several rows") << TCommand::PlaySel << QList<int>{3, 1} << false << 2
                                                 << QList<int>{1, 2, 3} << -2;
        QTest::newRow("selection, no row") << TCommand::PlaySel << QList<int>{} << false << 1 << QList<int>{} << -2;
        // Row 1 is the collapsed group with the actions 1 to 3. A range that ends on it has to
        // reach the group's last action and not stop at its first.
        QTest::newRow("selection ending on a collapsed group") << TCommand::PlaySel << QList<int>{0, 1} << true << 1
                                                               << QList<int>{0, 1, 2, 3} << -2;
        QTest::newRow("single action") << TCommand::PlaySingle << QList<int>{2} << false << 2 << QList<int>{2}
                                       << 3;
        QTest::newRow("single action, no row") << TCommand::PlaySingle << QList<int>{} << false << 1 << QList<int>{}
                                               << -2;
    }
    // Builds four keys, or five with a group in the middle, selects rows, triggers the command and
    // compares the pressed keys. trigger() returns when the playback is over, so no waiting is
    // needed.
    void playCommands()
    {
        QFETCH(TCommand, command);
        QFETCH(QList<int>, selection);
        QFETCH(bool, grouped);
        QFETCH(int, docRepeats);
        QFETCH(QList<int>, played);
        QFETCH(int, currentAfter);
        WindowFixture f({QStringLiteral("-hidden")});
        for (int code = 0; code < 5; ++code)
            f.addKeyPress(code);
        // With the group, the five keys show as three rows: key 0, the group led by key 1, and key
        // 4. Without it the fifth key is deleted, so row and action numbers are the same.
        if (grouped) {
            MacroActionList& list = f.doc().ActionList();
            list[1]->SetGroup(QStringLiteral("g"));
            list[2]->SetGroupAction(list[1]);
            list[3]->SetGroupAction(list[1]);
            list[1]->SetExpanded(false);
            // The groups were set on the actions directly, behind the back of the list view, so
            // its rows have to be built again before any row number is used.
            f.window->actionList().LoadRows();
            QCOMPARE(f.window->run().RowCount(), 3);
        } else {
            f.doc().ActionList().Delete(4);
        }
        // Playing without breakpoints is offered only while the document has one; it plays through it.
        if (command == TCommand::PlayNoDebug)
            f.doc().ActionList()[0]->SetIsBreakpoint(true);
        f.doc().SetDocRepeatCount(docRepeats);
        // The first entry of the selection becomes the current row, and -1 means there is none.
        // For {3, 1} the current row is therefore 3, the end of the range.
        f.window->actionList().SetSelection(std::vector<int>(selection.begin(), selection.end()),
                                            selection.isEmpty() ? -1 : selection.front());
        f.pressedKeys();
        // Brings the enabled states in line with the new selection; they are read just below.
        f.window->UpdateUI();
        QAction* action = f.window->Command(command);
        // A disabled command is not triggered at all, and its row then expects an empty list of
        // keys.
        if (action->isEnabled())
            action->trigger();
        QCOMPARE(f.pressedKeys(), played);
        QVERIFY(!f.window->run().Playing());
        if (currentAfter != -2)
            QCOMPARE(f.window->actionList().GridRow(), currentAfter);
    }

    /// While a macro plays, paused or not, nothing that changes many rows can be used: Cut, Delete, grouping
    /// (Paste, Undo and Redo follow the same rule, see the command-state table); unpaused, no insert either
    /// (the Programs group too). Afterwards all of them come back.
    void documentCommandsWaitForThePlayback()
    {
        WindowFixture f({QStringLiteral("-hidden")});
        for (int code = 0; code < 4; ++code)
            f.addKeyPress(code);
        f.window->actionList().SetSelection({1, 2}, 2);
        f.window->actionList().SetSelection({1, 2}, 2);
        f.window->UpdateUI();
        const QStringList removing{u"EditCutAct"_s, u"DelAct"_s, u"GroupAct"_s, u"EnDisAct"_s, u"EditDlgAct"_s};
        const QStringList adding{u"InsertClickAct"_s, u"InsertRunAct"_s, u"InsertMacroAct"_s};
        const QStringList groups{u"MouseRibbonBtn"_s, u"AppRibbonBtn"_s, u"MiscRibbonBtn"_s};
        // Looks for an action of that name first and then for a tool button, since the ribbon
        // groups are buttons. A name that is not found counts as disabled.
        const auto enabled = [&f](const QString& name) {
            if (const QAction* a = f.window->findChild<QAction*>(name))
                return a->isEnabled();
            const QToolButton* b = f.window->findChild<QToolButton*>(name);
            return b != nullptr && b->isEnabled();
        };
        // QVERIFY2 leaves only this lambda when it fails, so the test goes on with its next step
        // and may report further failures.
        const auto expect = [&](const QStringList& names, bool on, const char* when) {
            for (const QString& name : names)
                QVERIFY2(enabled(name) == on, qPrintable(name + u' ' + QLatin1String(when)));
        };
        // Also proves that every name exists, without which the later checks for false would pass
        // on a misspelt one.
        expect(removing + adding + groups, true, "before");

        f.window->run().SetPlayingState(true);
        f.window->UpdateUI();
        expect(removing + adding + groups, false, "while playing");
        f.window->run().SetPausedState(true);
        f.window->UpdateUI();
        // A pause separates the two sets: commands that change or remove the selected rows stay
        // off, while inserting is allowed again.
        expect(removing, false, "while paused");
        expect(adding + groups, true, "while paused");
        f.window->run().SetPausedState(false);
        f.window->run().SetPlayingState(false);
        f.window->UpdateUI();
        expect(removing + adding + groups, true, "after");
    }

    // During a pause Play continues and does not start over: with row 2 current, the keys are 2
    // and 3 and not 0 to 3.
    void playWhilePausedResumes()
    {
        WindowFixture f({QStringLiteral("-hidden")});
        for (int code = 0; code < 4; ++code)
            f.addKeyPress(code);
        f.window->actionList().SetSelection({2}, 2);
        f.window->run().SetPlayingState(true);
        f.window->run().SetPausedState(true);
        // The button carries text 449 while paused and text 444 when nothing plays, so its label
        // tells the user what a click will do.
        QCOMPARE(f.window->PlayBtn()->text(), UiText(449));
        f.pressedKeys();
        f.window->run().PlayActExecute();
        QCOMPARE(f.pressedKeys(), QList<int>({2, 3}));
        QCOMPARE(f.window->PlayBtn()->text(), UiText(444));
    }

    void relativePlaybackStartsAtTheDesktopCorner_data()
    {
        // An empty list of recorded displays means the macro is built in memory and has no desktop
        // stored with it.
        QTest::addColumn<QList<QRect>>("recorded"); // the displays the file was saved with; empty: no file
        QTest::addColumn<QList<QRect>>("displays");
        // The place of the first mouse move of the playback. When the desktop's corner is (0, 0)
        // the expected point is (1, 1), one pixel inside it.
        QTest::addColumn<QPoint>("first");
        const QRect primary(0, 0, 1280, 1024);
        QTest::newRow("one display") << QList<QRect>{} << QList<QRect>{primary} << QPoint(1, 1);
        QTest::newRow("a second display to the right")
            << QList<QRect>{} << QList<QRect>{primary, QRect(1280, 0, 1920, 1080)} << QPoint(1, 1);
        // The second display moves the corner of the whole desktop to (-1280, -200), and the start
        // follows it there and not to the primary display's corner.
        QTest::newRow("one to the left and above")
            << QList<QRect>{} << QList<QRect>{primary, QRect(-1280, -200, 1280, 1024)} << QPoint(-1280, -200);
        // Saved with a display left of and above the primary one, played on the primary alone: the offset
        // between the two desktops moves the start.
        QTest::newRow("a file with a stored offset")
            << QList<QRect>{primary, QRect(-640, -100, 640, 480)} << QList<QRect>{primary} << QPoint(640, 100);
    }
    // With RelativeMouseMove a playback first moves the pointer to a known corner. The macro holds
    // just a key press, so any mouse move in the log comes from that start and not from an action.
    void relativePlaybackStartsAtTheDesktopCorner()
    {
        QFETCH(QList<QRect>, recorded);
        QFETCH(QList<QRect>, displays);
        QFETCH(QPoint, first);
        const auto setDisplays = [](WindowFixture& f, const QList<QRect>& rects) {
            std::vector<platform::DisplayInfo> list;
            for (const QRect& r : rects)
                list.push_back(platform::FakeDisplays::makeDisplay(r));
            f.fake->fakeDisplays().setDisplays(std::move(list));
        };
        WindowFixture f;
        f.settings([](TAppSettings& s) { s.RelativeMouseMove = true; });
        f.make();
        // The display information is read through a pointer set for the whole program, which here
        // leads to displays owned by the fixture.
        SetSysInfoDisplays(f.fake->displays.get());
        f.addKeyPress(0);
        if (!recorded.isEmpty()) {
            // Saving takes place under the recorded displays so that the file stores them; the
            // displays for the playback are set afterwards. In the last row the corner goes from
            // (-640, -100) to (0, 0), which gives the start (640, 100).
            setDisplays(f, recorded);
            const QString file = f.home.filePath(QStringLiteral("relative.qvf"));
            QVERIFY(f.doc().SaveToFile(file));
            setDisplays(f, displays);
            // The document was changed by addKeyPress(), so it is marked as unmodified before
            // another one is loaded over it.
            f.window->SetModified(false);
            f.window->files().LoadFromFile(file);
            QCOMPARE(f.doc().ActionList().Count(), 1);
        } else {
            setDisplays(f, displays);
        }
        // Drops events made during the setup, so the first mouse move found below belongs to the
        // playback.
        f.fake->fakeSynth().clearLog();
        f.window->run().PlayActExecute();
        // Reset before the checks that follow: a failed one returns at once, and the pointer would
        // then outlive the displays it leads to.
        SetSysInfoDisplays(nullptr);
        QVERIFY(!f.window->run().Playing());
        // Keeps the first move only; later ones are passed over once a value is held.
        std::optional<QPointF> start;
        for (const platform::SynthEvent& e : f.fake->fakeSynth().log())
            if (e.kind == platform::SynthEvent::MouseMove && !start)
                start = e.pos;
        QVERIFY(start.has_value());
        QCOMPARE(start->toPoint(), first);
    }

    // The window in front at the moment of the pause is remembered and raised again on resume,
    // because the rest of the macro is meant for it and not for the program's own window.
    void resumeRaisesTheWindowThatWasInFront()
    {
        WindowFixture f({QStringLiteral("-hidden")});
        for (int code = 0; code < 4; ++code)
            f.addKeyPress(code);
        platform::FakeWindow editor;
        editor.entry.pid = 77;
        editor.entry.owner = QStringLiteral("Editor");
        editor.entry.title = QStringLiteral("Notes");
        editor.entry.bounds = QRect(100, 100, 400, 300);
        // A window added to the fake desktop becomes the front one, so the editor has to be added
        // before the pause.
        const int64_t editorWid = f.fake->desktop.addWindow(editor);
        f.window->actionList().SetSelection({2}, 2);
        f.window->run().SetPlayingState(true);
        f.window->run().PauseActExecute();
        // The user clicks into our window while paused and presses Resume there.
        platform::FakeWindow own;
        // The program's own process id marks this window as ours, which is how it differs from the
        // editor with its id 77.
        own.entry.pid = f.fake->fakeWindows().currentPid();
        own.entry.owner = QStringLiteral("Quorvel");
        own.entry.title = QStringLiteral("Quorvel");
        own.entry.bounds = QRect(0, 0, 600, 400);
        f.fake->desktop.addWindow(own);
        QCOMPARE(FrontAppWindowInfo(*f.fake->windows).PID, own.entry.pid);
        f.pressedKeys();
        f.window->run().ResumeActExecute();
        // The playback goes on from the current row, so keys 0 and 1 are not pressed.
        QCOMPARE(f.pressedKeys(), QList<int>({2, 3}));
        QVERIFY(f.fake->fakeWindows().calls().contains(QStringLiteral("raise 77 Editor Notes")));
        // The log above shows that a raise was asked for; this shows that it had its effect on the
        // desktop.
        QCOMPARE(FrontAppWindowInfo(*f.fake->windows).WID, editorWid);
    }

    // The counterpart of the resume: once the playback is stopped there is no input left to send,
    // so taking the focus away from the user would serve nothing.
    void stoppingAPausedPlaybackRaisesNothing()
    {
        WindowFixture f({QStringLiteral("-hidden")});
        f.addKeyPress(0);
        platform::FakeWindow editor;
        editor.entry.pid = 77;
        editor.entry.owner = QStringLiteral("Editor");
        editor.entry.title = QStringLiteral("Notes");
        f.fake->desktop.addWindow(editor);
        f.window->run().SetPlayingState(true);
        f.window->run().PauseActExecute();
        f.window->run().StopActExecute();
        QVERIFY(!f.window->run().Playing());
        QVERIFY(f.fake->fakeWindows().calls().isEmpty());
    }

    void playButton_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("disabled");
        QTest::addColumn<QList<int>>("played");
        // The modifier keys that the recorder must leave out while the playback runs, since they
        // are still held down from the click on the button.
        QTest::addColumn<int>("ignoreState");
        const int ctrl = Qt::ControlModifier, alt = Qt::AltModifier, shift = Qt::ShiftModifier;
        QTest::newRow("plain") << int(Qt::LeftButton) << 0 << QStringList{} << QList<int>{0, 1, 2} << 0;
        QTest::newRow("Shift: from position") << int(Qt::LeftButton) << shift << QStringList{} << QList<int>{1, 2}
                                              << int(ssShift);
        QTest::newRow("Control: to position") << int(Qt::LeftButton) << ctrl << QStringList{} << QList<int>{0, 1}
                                              << int(ssCtrl);
        QTest::newRow("Option: selection") << int(Qt::LeftButton) << alt << QStringList{} << QList<int>{1}
                                           << int(ssAlt);
        QTest::newRow("Control+Option: the Variable Explorer")
            << int(Qt::LeftButton) << (ctrl | alt) << QStringList{} << QList<int>{} << 0;
        // Control+Option tries its meanings in turn. With the explorer unavailable the selection
        // is played, and only Option is ignored, as it is the modifier that selected this command.
        QTest::newRow("Control+Option, variables disabled: selection")
            << int(Qt::LeftButton) << (ctrl | alt) << QStringList{u"DebugToggleAct"_qs} << QList<int>{1} << int(ssAlt);
        // When the command behind Shift is disabled the click falls back to plain Play, and then
        // no modifier is ignored.
        QTest::newRow("Shift, from position disabled: Play") << int(Qt::LeftButton) << shift
                                                             << QStringList{u"PlayPosAct"_qs} << QList<int>{0, 1, 2} << 0;
        // One step further down: explorer and selection are both disabled, so Control alone
        // decides and plays keys 0 and 1.
        QTest::newRow("Control+Option, selection disabled: to position")
            << int(Qt::LeftButton) << (ctrl | alt) << QStringList{u"DebugToggleAct"_qs, u"PlaySelAct"_qs} << QList<int>{0, 1}
            << int(ssCtrl);
        QTest::newRow("right button: the menu") << int(Qt::RightButton) << 0 << QStringList{} << QList<int>{} << 0;
    }
    void playButton()
    {
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(QStringList, disabled);
        QFETCH(QList<int>, played);
        QFETCH(int, ignoreState);
        WindowFixture f({QStringLiteral("-hidden")});
        for (int code = 0; code < 3; ++code)
            f.addKeyPress(code);
        f.window->actionList().SetSelection({1}, 1);
        f.window->UpdateUI();
        // Disabled after UpdateUI(), which sets these states itself and would undo an earlier
        // change.
        for (const QString& name : disabled)
            f.window->findChild<QAction*>(name)->setEnabled(false);
        f.pressedKeys();
        // -1 is a value no row expects, so a playback in which the callback never ran cannot pass
        // for one with nothing to ignore.
        int seenIgnoreState = -1;
        // The ignored modifiers are back to 0 when the call returns, so they have to be read from
        // inside the run loop while the macro plays.
        f.fake->fakeRunLoop().setOnTurn([&] {
            if (f.window->run().Playing())
                seenIgnoreState = f.window->recorder().IgnoreState;
        });
        f.window->run().PlayBtnMouseUp(Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers));
        // The callback refers to local variables of this test and must not be called once they are
        // gone.
        f.fake->fakeRunLoop().setOnTurn({});
        QCOMPARE(f.pressedKeys(), played);
        if (!played.isEmpty())
            QCOMPARE(seenIgnoreState, ignoreState);
        // Both bits have to be set, so the comparison is with the whole mask; a plain test for
        // non-zero would accept Control alone.
        const int ctrlAlt = int(Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(f.window->options().ShowVariables(),
                 (modifiers & ctrlAlt) == ctrlAlt && !disabled.contains(u"DebugToggleAct"_qs));
        QCOMPARE(int(f.window->recorder().IgnoreState), 0);
        // The menu is opened without waiting for a choice, so it is still up here and is closed by
        // the test.
        if (button == Qt::RightButton) {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu != nullptr);
            menu->close();
        }
    }

    // Stop does something only during a run. When idle it leaves the extra data untouched; during
    // a playback it reduces them to the two bits that must survive a stop and ends a forced
    // repetition.
    void stopCommand()
    {
        WindowFixture f({QStringLiteral("-hidden")});
        f.addKeyPress(0);
        f.window->startup().CmdExtraData = 0xFFFF;
        f.window->run().StopActExecute();
        QCOMPARE(f.window->startup().CmdExtraData, std::uint16_t(0xFFFF));
        f.window->player().ForceRepeatCount = 5;
        f.window->run().SetPlayingState(true);
        // Set again after the start, so the zero found below is the work of the stop, whatever the
        // start did with the first value.
        f.window->player().ForceRepeatCount = 5;
        f.window->run().StopActExecute();
        QVERIFY(!f.window->run().Playing());
        QCOMPARE(f.window->startup().CmdExtraData, std::uint16_t(CmdBit::QuitAfterRun | CmdBit::ExportAndQuit));
        QCOMPARE(f.window->player().ForceRepeatCount, 0);
    }

    void recordInsert_data()
    {
        QTest::addColumn<bool>("smart");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("inserting");
        QTest::addColumn<int>("recordStart");
        // Four positions for both kinds of recording, eight rows in all. The list has five actions
        // in three rows: a key (0), a path of three moves (1 to 3) and a key (4). Appending starts
        // at 5, behind row 0 it is 1, and behind the path of row 1 it is 4.
        for (const bool smart : {false, true}) {
            const char* kind = smart ? "smart" : "plain";
            QTest::addRow("%s, no row: append", kind) << smart << -1 << false << 5;
            QTest::addRow("%s, last row: append", kind) << smart << 2 << false << 5;
            QTest::addRow("%s, a key: behind it", kind) << smart << 0 << true << 1;
            QTest::addRow("%s, a mouse move: behind its path", kind) << smart << 1 << true << 4;
        }
    }
    // Selects a row, checks that the command's text announces what will happen, and then reads
    // from the recorder where the new actions will go.
    void recordInsert()
    {
        QFETCH(bool, smart);
        QFETCH(int, row);
        QFETCH(bool, inserting);
        QFETCH(int, recordStart);
        WindowFixture f({QStringLiteral("-hidden")});
        f.addKeyPress(0);
        for (int x = 10; x <= 30; x += 10)
            f.add(ak::MouseMove, [x](TMacroAction& a) { a.SetParam1(x); });
        f.addKeyPress(1);
        // Three rows from five actions: row numbers and action numbers part ways after the path,
        // which is what the start positions are tested against.
        QCOMPARE(f.window->run().RowCount(), 3);
        if (row >= 0)
            f.window->actionList().SelectAndShowRow(row);
        f.window->UpdateUI();
        // The text follows the same rule as the data: 463 or 441 when the recording will append,
        // which is the case without a row or on the last one, and 464 or 442 when it will insert.
        QCOMPARE(f.window->Command(smart ? TCommand::RecSmartInsert : TCommand::RecInsert)->text(),
                 UiText(row < 0 || row == 2 ? (smart ? 463 : 441) : (smart ? 464 : 442)));
        f.window->Command(smart ? TCommand::RecSmartInsert : TCommand::RecInsert)->trigger();
        QVERIFY(f.window->run().Recording());
        QCOMPARE(f.window->recorder().SmartRecording, smart);
        QCOMPARE(f.window->recorder().Inserting, inserting);
        QCOMPARE(f.window->recorder().Appending, !inserting);
        QCOMPARE(f.window->recorder().RecordStart, recordStart);
        // The selection is dropped at the start, so the recorded actions do not arrive among rows
        // that are still selected.
        QVERIFY(f.window->actionList().SelectedRows().empty());
        f.window->run().StopActExecute();
        QVERIFY(!f.window->run().Recording());
    }

    // Follows the three smart commands through an empty list, a list with one row and one with
    // two, where the current row decides which of them are shown.
    void smartRecordingCommands()
    {
        WindowFixture f({QStringLiteral("-hidden")});
        QAction* fresh = f.window->Command(TCommand::RecSmart);
        QAction* append = f.window->Command(TCommand::RecSmartAppend);
        QAction* insert = f.window->Command(TCommand::RecSmartInsert);
        // An empty list offers the new smart recording only.
        f.window->UpdateUI();
        QVERIFY(fresh->isVisible() && fresh->isEnabled());
        QVERIFY(!append->isVisible() && !insert->isVisible());
        QVERIFY(f.window->findChild<QMenu*>(QStringLiteral("RecordActPopup"))->actions().contains(fresh));
        fresh->trigger();
        QVERIFY(f.window->run().Recording());
        QVERIFY(f.window->recorder().SmartRecording);
        // A second recording cannot be started on top of a running one.
        QVERIFY(!fresh->isEnabled());
        // The stop command ends it like any recording.
        f.window->Command(TCommand::Stop)->trigger();
        QVERIFY(!f.window->run().Recording());
        // With rows and nothing behind the current row, the insert command appends and says so; the append
        // command would say the same and stays out of the drop-down.
        f.addKeyPress(0);
        f.window->UpdateUI();
        QVERIFY(fresh->isVisible());
        QVERIFY(!append->isVisible() && insert->isVisible());
        QCOMPARE(insert->text(), UiText(463));
        insert->trigger();
        QVERIFY(f.window->run().Recording());
        QVERIFY(f.window->recorder().SmartRecording);
        // The list holds one action, so a recording that appends begins at index 1.
        QCOMPARE(f.window->recorder().RecordStart, 1);
        f.window->run().StopActExecute();
        // A row behind the current one: the append command comes back beside "Insert smart recording".
        f.addKeyPress(0);
        f.window->actionList().SelectAndShowRow(0);
        f.window->UpdateUI();
        QVERIFY(fresh->isVisible() && append->isVisible() && insert->isVisible());
        QCOMPARE(insert->text(), UiText(464));
        append->trigger();
        QVERIFY(f.window->run().Recording());
        QVERIFY(f.window->recorder().SmartRecording);
        // The current row is 0, but the append command goes by the end of the list, which is 2,
        // and not by the row.
        QCOMPARE(f.window->recorder().RecordStart, 2);
        f.window->run().StopActExecute();
        // A plain recording afterwards is no smart one.
        f.window->Command(TCommand::RecAppend)->trigger();
        // The recorder keeps its flag between recordings, so a plain one has to clear what the
        // smart one before it left behind.
        QVERIFY(!f.window->recorder().SmartRecording);
        f.window->run().StopActExecute();
        f.window->SetModified(false);
    }

    void badge_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("image");
        // Whether SetStatus() alone starts the countdown that hides the badge. A finished result
        // does; work in progress must stay in view.
        QTest::addColumn<bool>("timer");
        QTest::newRow("working") << int(TRecStatus::rcWorking) << u"WorkingImg"_s << false;
        QTest::newRow("ok") << int(TRecStatus::rcOK) << u"OKImg"_s << true;
        QTest::newRow("warning") << int(TRecStatus::rcWarn) << u"WarnImg"_s << true;
        QTest::newRow("none") << int(TRecStatus::rcNone) << QString() << false;
    }
    // Checks the badge as a widget of its own, without a window or a recording.
    void badge()
    {
        QFETCH(int, status);
        QFETCH(QString, image);
        QFETCH(bool, timer);
        TRecStatusForm badge;
        QCOMPARE(badge.Status(), TRecStatus::rcWorking);
        QCOMPARE(badge.size(), QSize(32, 32));
        QVERIFY(badge.windowFlags().testFlag(Qt::FramelessWindowHint));
        badge.SetStatus(TRecStatus(status));
        // The badge has not been shown yet, so isVisible() would be false for every label.
        // isVisibleTo() tells whether a label would show together with the badge.
        for (const char* name : {"OKImg", "WarnImg", "WorkingImg"})
            QCOMPARE(badge.findChild<QLabel*>(QLatin1String(name))->isVisibleTo(&badge), image == QLatin1String(name));
        QCOMPARE(badge.CountTimer.isActive(), timer);
        QCOMPARE(badge.CountTimer.interval(), 2000);
        badge.show();
        QVERIFY(badge.CountTimer.isActive()); // shown: the timer runs
        // Called directly instead of waiting out the 2000 ms. It has to hide the badge and stop
        // its own timer.
        badge.CountTimerTimer();
        QVERIFY(!badge.isVisible());
        QVERIFY(!badge.CountTimer.isActive());
    }

    void badgeOfASmartRecording()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        TqvMainFMX& w = *f.window;
        // The two displays lie side by side and differ in size, so the clamping below can be told
        // apart for each of them.
        f.fake->fakeDisplays().setDisplays({platform::FakeDisplays::makeDisplay(QRect(0, 0, 800, 600)),
                                            platform::FakeDisplays::makeDisplay(QRect(800, 0, 640, 480))});
        // An ordinary recording has no badge.
        w.run().RecActExecute();
        QVERIFY(w.run().SmartStatusForm() == nullptr);
        w.run().StopActExecute();
        // The flag is read when the recording starts, so it must be set first; without it no badge
        // is made.
        w.recorder().SmartRecording = true;
        w.run().SetRecording(true);
        TRecStatusForm* badge = w.run().SmartStatusForm();
        QVERIFY(badge != nullptr);
        // The badge exists from the start of the recording but is not shown until a status is
        // given.
        QVERIFY(!w.run().SmartStatusShowing());
        w.run().PlaceSmartStatus(QPoint(100, 200));
        // The badge sits 14 pixels right of and below the given point, so (100, 200) becomes (114,
        // 214).
        QCOMPARE(badge->pos(), QPoint(114, 214));
        w.run().ShowSmartStatus(TRecStatus::rcWorking);
        QVERIFY(w.run().SmartStatusShowing());
        // At the edges of a display the badge stays inside that display.
        w.run().PlaceSmartStatus(QPoint(795, 590));
        // The offset alone would give (809, 604), which is on the neighbouring display. The badge
        // is held inside the display of the point instead: 800 - 32 = 768 and 600 - 32 = 568.
        QCOMPARE(badge->geometry(), QRect(768, 568, 32, 32));
        w.run().PlaceSmartStatus(QPoint(1435, 470));
        // The second display ends at x = 1440 and y = 480, which gives 1408 and 448 for a badge of
        // 32 pixels.
        QCOMPARE(badge->geometry(), QRect(1408, 448, 32, 32));
        w.run().ShowSmartStatus(TRecStatus::rcOK);
        QVERIFY(badge->CountTimer.isActive());
        badge->CountTimerTimer();
        QVERIFY(!w.run().SmartStatusShowing());
        w.run().SetRecording(false);
        // The form goes away with the recording, so the pointer taken above must not be used from
        // here on.
        QVERIFY(w.run().SmartStatusForm() == nullptr);
        QVERIFY(!w.run().SmartStatusShowing());
        w.recorder().SmartRecording = false;
    }

    // A new recording replaces the document, so one with changes brings up a question first.
    // Cancel leaves both the document and the idle state as they were, while No gives up the
    // changes and starts.
    void newRecordingAsksFirst()
    {
        WindowFixture f({QStringLiteral("-hidden")});
        f.addKeyPress(0);
        f.dialogs.answerButtons({mrCancel});
        f.window->run().RecActExecute();
        QVERIFY(!f.window->run().Recording());
        QCOMPARE(f.doc().ActionList().Count(), 1);
        f.dialogs.answerButtons({mrNo});
        f.window->run().RecActExecute();
        QVERIFY(f.window->run().Recording());
        // Looks for the old key press and does not count the actions, since starting the recording
        // may itself have put some into the new document.
        for (const auto& action : f.doc().ActionList())
            QVERIFY(action->ActionType() != ak::KeyPress);
        f.window->run().StopActExecute();
    }

    // ---- Preferences and help ----
};

// Supplies main() with the application object that the widgets need and runs the private slots as
// tests.
QTEST_MAIN(TestRunControl)
#include "TestRunControl.moc"
