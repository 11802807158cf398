// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on the fake platform as the desktop reaches it: registered hot keys pressed, notifications
// clicked, the tray icon's picture, hint, animation and clicks, and the overlays of selected actions drawn
// on fake overlays that record what they were asked to show.
#include "tests/app/FakeTrayBackend.h"
#include "tests/app/MainWindowFixture.h"

#include "app/list/ActionListView.h"
#include "app/run/ActionOverlays.h"
#include "app/shell/HintPanel.h"
#include "app/list/MainActionList.h"
#include "app/shell/TrayIcon.h"
#include "app/run/ActionOverlayView.h"
#include "app/shell/TrayEntry.h"
#include "app/update/Updates.h"
#include "dialogs/EditorContext.h"
#include "engine/OverlayHooks.h"
#include "engine/play/Player.h"
#include "engine/ui/ScreenOverlays.h"
#include "platform/InputSynth.h"
#include "platform/dbus/FreedesktopNotifier.h"
#include "tests/support/FakeNotificationServer.h"
#include "tests/support/LogCapture.h"

#include <QLabel>
#include <QMenu>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

using namespace qv;
using namespace qv::test;

namespace {

/// Ctrl+Shift+F9 and its parts as the fake hot-key service is pressed with them.
constexpr uint16_t kF9 = 101;
// A shortcut setting packs modifiers and key code into one word, while the fake service takes them
// apart as kF9 and kCtrlShift. The word and the pair have to name the same keys, or isGrabbed()
// and press() find nothing.
constexpr TExShortcut kCtrlShiftF9 = ExShortcut::Control | ExShortcut::Shift | kF9;
constexpr uint16_t kF10 = 109;
constexpr TExShortcut kCtrlShiftF10 = ExShortcut::Control | ExShortcut::Shift | kF10;
constexpr uint64_t kCtrlShift = platform::ModifierFlag::Control | platform::ModifierFlag::Shift;

using PrefsLog = QList<QPair<int, int>>; // (help index, tab) per opening

/// Overlays that write down every request, one line each.
class RecordingOverlays final : public IScreenOverlays
{
public:
    // Writes into the caller's list, so a test can still read and clear it after the overlays have
    // gone to the window.
    explicit RecordingOverlays(QStringList& log) : m_log(log) {}
    void ShowPixelMarker(int ActPos, const QPoint& P, uint32_t Color, bool AutoHide, TMacroSelectedCallback) override
    {
        // The colour is printed in hex without a prefix and AutoHide as 1 or 0: marker 0 at 70,80
        // in opaque green gives "pixel 0 70,80 ff00ff00 1".
        m_log << QStringLiteral("pixel %1 %2,%3 %4 %5").arg(ActPos).arg(P.x()).arg(P.y()).arg(Color, 0, 16).arg(AutoHide);
    }
    void HidePixelMarker() override { m_log << QStringLiteral("hide pixel"); }
    void ShowClickMarker(int ActPos, const QPoint& P, int Button, int64_t Color, TMacroSelectedCallback) override
    {
        m_log << QStringLiteral("click %1 %2,%3 button %4 colour %5").arg(ActPos).arg(P.x()).arg(P.y()).arg(Button).arg(Color);
    }
    void ShowMousePath(const TMacroAction&, int StartAct, int EndAct, int Button, const QPoint& Offset,
                       TPathMode PathMode, TGetActionPosCallback Points, TMacroSelectedCallback, int MaxSide) override
    {
        // Calls the Points callback for the first action, so the line also proves that the
        // callback handed over gives the right start, such as "from 10,10".
        m_log << QStringLiteral("path %1-%2 button %3 offset %4,%5 mode %6 max %7 from %8,%9")
                     .arg(StartAct).arg(EndAct).arg(Button).arg(Offset.x()).arg(Offset.y()).arg(PathMode).arg(MaxSide)
                     .arg(Points(StartAct, true, nullptr).x()).arg(Points(StartAct, true, nullptr).y());
    }
    void ShowRegionFlash(const QRect& R, bool AutoHide, uint32_t Color, std::function<void()>) override
    {
        m_log << QStringLiteral("region %1,%2 %3x%4 %5 %6").arg(R.x()).arg(R.y()).arg(R.width()).arg(R.height())
                     .arg(Color, 0, 16).arg(AutoHide);
    }
    void FreeAll() override { m_log << QStringLiteral("free"); }

private:
    QStringList& m_log;
};

/// A window whose install step is counted.
struct OverlayWindow {
    WindowFixture f;
    QStringList log;

    OverlayWindow()
    {
        // The factory has to be set before make(), so that the window is given these overlays
        // instead of real ones. What building the window logged is dropped, and tests start from
        // an empty log.
        f.makeOverlays = [this] { return std::make_unique<RecordingOverlays>(log); };
        f.make();
        log.clear();
    }
    TMacroAction* add(int kind, int p1, int p2, int p3, int p4)
    {
        return f.add(kind, [&](TMacroAction& a) {
            a.SetParam1(p1);
            a.SetParam2(p2);
            a.SetParam3(p3);
            a.SetParam4(p4);
        });
    }
    /// The window of another program, "Target" of "TestApp", at bounds.
    int64_t window(const QRect& bounds)
    {
        platform::FakeWindow w;
        w.entry.pid = 31;
        w.entry.owner = u"TestApp"_qs;
        w.entry.title = u"Target"_qs;
        w.entry.bounds = bounds;
        return f.fake->desktop.addWindow(w);
    }
    TMacroAction* windowChange(int x, int y)
    {
        TMacroAction* change = add(ak::WindowChange, x, y, 300, 200);
        // Owner and title are those that window() gives its fake window, so the two match when
        // both are used. With the window missing, as in the "gone" row, the text finds nothing.
        change->SetText(u"TestApp|Target|"_qs);
        return change;
    }
};

} // namespace

class TestMainWindowDesktop : public QObject
{
    Q_OBJECT

private slots:
    // ---- Hot keys ----

    void registeredKeysRunTheirCommands()
    {
        WindowFixture f;
        f.settings([](TAppSettings& s) {
            s.PlayPause = kCtrlShiftF9;
            s.NewRecord = kCtrlShiftF10;
        });
        f.make();
        f.addKeyPress(0);
        f.addKeyPress(1);
        f.window->SetModified(false);
        // Read and dropped, so that the later comparison sees just the keys that the hot key's
        // playback presses.
        f.pressedKeys();
        QVERIFY(f.fake->fakeHotKeys().isGrabbed(kF9, kCtrlShift));
        QVERIFY(f.fake->fakeHotKeys().press(kF9, kCtrlShift));
        // No waiting is needed: press() returns after the whole playback has run, so both keys are
        // there and Playing() is false again.
        QCOMPARE(f.pressedKeys(), (QList<int>{0, 1}));
        QVERIFY(!f.window->run().Playing());

        // The new-recording key starts a recording; while it runs the keys are not registered.
        QVERIFY(f.fake->fakeHotKeys().press(kF10, kCtrlShift));
        QVERIFY(f.window->run().Recording());
        QVERIFY(!f.fake->fakeHotKeys().isGrabbed(kF9, kCtrlShift));
        f.window->run().StopActExecute();
        QVERIFY(f.fake->fakeHotKeys().isGrabbed(kF9, kCtrlShift));
    }

    void playKeyWaitsForTheModifiers_data()
    {
        QTest::addColumn<int>("releaseAfterMs"); // -1: held on
        QTest::addColumn<int>("playedAfterMs");
        // With 0 the modifiers are never down. Held for 300 ms they delay the playback by exactly
        // that long, and held on they delay it until the 1000 ms limit, after which it starts
        // anyway.
        QTest::newRow("released at once") << 0 << 0;
        QTest::newRow("held 300 ms") << 300 << 300;
        QTest::newRow("held on") << -1 << 1000;
    }
    void playKeyWaitsForTheModifiers()
    {
        QFETCH(int, releaseAfterMs);
        QFETCH(int, playedAfterMs);
        WindowFixture f;
        f.settings([](TAppSettings& s) { s.PlayPause = kCtrlShiftF9; });
        f.make();
        f.addKeyPress(7);
        f.window->SetModified(false);
        f.pressedKeys();
        platform::FakeInputSynth& synth = f.fake->fakeSynth();
        platform::FakeClock& clock = f.fake->fakeClock();
        const int64_t pressed = clock.monoMs();
        if (releaseAfterMs != 0)
            synth.setUserModifierFlags(kCtrlShift);
        // The release is scheduled before the key is pressed, since press() does not return until
        // the playback is over; the fake clock runs it while the program waits.
        if (releaseAfterMs > 0)
            clock.callAt(pressed + releaseAfterMs, [&synth] { synth.setUserModifierFlags(0); });
        int64_t playedAt = -1;
        // Keeps the time of the first update that finds the playback running; -1 marks that none
        // came yet, and later updates leave the value alone. A playback that never starts leaves
        // -1, and the comparison below fails.
        QObject::connect(f.window.get(), &TqvMainFMX::uiUpdated, f.window.get(), [&] {
            if (playedAt < 0 && f.window->run().Playing())
                playedAt = clock.monoMs();
        });
        QVERIFY(f.fake->fakeHotKeys().press(kF9, kCtrlShift));
        QCOMPARE(playedAt - pressed, int64_t(playedAfterMs));
        QCOMPARE(f.pressedKeys(), QList<int>{7});
        synth.setUserModifierFlags(0);
    }

    void openPreferencesTakeTheKey()
    {
        WindowFixture f;
        f.settings([](TAppSettings& s) { s.PlayPause = kCtrlShiftF9; });
        f.make();
        f.addKeyPress(3);
        f.window->SetModified(false);
        f.pressedKeys();
        f.prefs.answer = false;
        // The key has to come while the preferences are open, so it is pressed from this callback
        // inside DoShowPrefs(), and the callback is set before that call.
        f.prefs.whileShown = [&] { QVERIFY(f.fake->fakeHotKeys().press(kF9, kCtrlShift)); };
        f.window->preferences().DoShowPrefs(0, 0);
        QCOMPARE(f.prefs.hotkeys, QList<TExShortcut>{kCtrlShiftF9});
        QCOMPARE(f.pressedKeys(), QList<int>());
    }

    // ---- Notification clicks ----

    void notificationClick_data()
    {
        // Each row states all three outcomes, opened preferences, install and web page, so a kind
        // that wrongly does a second thing fails as well.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("updateWaits");
        QTest::addColumn<QString>("page");
        QTest::addColumn<PrefsLog>("prefsOpened");
        QTest::addColumn<int>("installs");
        QTest::addColumn<QStringList>("urls");
        using Prefs = PrefsLog;
        const Prefs none;
        const QString page = u"https://example.org/download"_qs;
        QTest::newRow("key paused") << int(TBubbleType::btKeyPaused) << false << page << Prefs{{2, 1}} << 0 << QStringList();
        QTest::newRow("mouse paused") << int(TBubbleType::btMousePaused) << false << page << Prefs{{2, 1}} << 0 << QStringList();
        QTest::newRow("elevated") << int(TBubbleType::btElevated) << false << page << none << 0 << QStringList();
        QTest::newRow("bad window") << int(TBubbleType::btBadWnd) << false << page << none << 0 << QStringList();
        // A waiting install file takes precedence: the page is set as well, yet the click installs
        // once and opens nothing.
        QTest::newRow("update waits") << int(TBubbleType::btInstallUpdate) << true << page << none << 1 << QStringList();
        QTest::newRow("update page") << int(TBubbleType::btInstallUpdate) << false << page << none << 0 << QStringList{page};
        QTest::newRow("update page over http") << int(TBubbleType::btInstallUpdate) << false
                                               << u"http://example.org/download"_qs << none << 0 << QStringList();
        QTest::newRow("update page of another scheme") << int(TBubbleType::btInstallUpdate) << false
                                                       << u"file:///etc/passwd"_qs << none << 0 << QStringList();
        QTest::newRow("no update page") << int(TBubbleType::btInstallUpdate) << false << QString() << none << 0
                                        << QStringList();
    }
    void notificationClick()
    {
        QFETCH(int, kind);
        QFETCH(bool, updateWaits);
        QFETCH(QString, page);
        QFETCH(PrefsLog, prefsOpened);
        QFETCH(int, installs);
        QFETCH(QStringList, urls);
        WindowFixture f;
        f.make();
        QTemporaryFile update;
        // open() creates the file on disk, and the object keeps it there until the test ends, so
        // InstallFilePath names a real file when the click is handled.
        if (updateWaits) {
            QVERIFY(update.open());
            f.window->settings().InstallFilePath = update.fileName();
        }
        f.window->updates().UpdateWebPage = page;
        f.window->hide();
        f.window->player().ShowNotification(u"Something happened"_qs, TBubbleType(kind), {});
        f.fake->fakeNotifier().respond(QString(kPlayerNotificationId), true);
        // The answer may be handled after respond() returns, so the test waits until the
        // notification is withdrawn before it looks at what was opened.
        QTRY_VERIFY(f.fake->fakeNotifier().withdrawn().contains(QString(kPlayerNotificationId)));
        QCOMPARE(f.prefs.opened, prefsOpened);
        QCOMPARE(f.window->isVisible(), !prefsOpened.isEmpty()); // the pause notifications open the window
        QCOMPARE(f.window->installs, installs);
        QStringList opened;
        for (const QUrl& url : f.fake->fakeWorkspace().openedUrls)
            opened << url.toString();
        QCOMPARE(opened, urls);
    }

    void longWaitQuestion_data()
    {
        // The two inputs act apart: the tick alone decides about later tips, the answer alone
        // decides about the page. "ticked, yes" therefore turns the tips off and still opens the
        // page.
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("tipsAfter");
        QTest::addColumn<bool>("pageOpened");
        QTest::newRow("yes") << false << int(mrYes) << true << true;
        QTest::newRow("no") << false << int(mrNo) << true << false;
        QTest::newRow("ticked, yes") << true << int(mrYes) << false << true;
        QTest::newRow("ticked, no") << true << int(mrNo) << false << false;
    }
    void longWaitQuestion()
    {
        QFETCH(bool, ticked);
        QFETCH(int, answer);
        QFETCH(bool, tipsAfter);
        QFETCH(bool, pageOpened);
        WindowFixture f;
        f.make();
        // The playback waits for a window.
        f.window->player().BubbleAction = f.add(8);
        // Queued before the notification is answered, because the question opens while that answer
        // is handled and takes its reply from here.
        f.dialogs.answerCheckBox({CheckBoxDlgAnswer{TModalResult(answer), ticked}});
        f.window->player().ShowNotification(u"Waiting long"_qs, TBubbleType::btWaitLong, {});
        f.fake->fakeNotifier().respond(QString(kPlayerNotificationId), false);
        QTRY_COMPARE(f.dialogs.checkBoxDialogs().size(), size_t(1));
        const CheckBoxDlgRequest& asked = f.dialogs.checkBoxDialogs().front();
        QCOMPARE(asked.Caption, UiText(21));
        QCOMPARE(asked.Text, UiText(116));
        QCOMPARE(asked.CheckText, UiText(26));
        QVERIFY(!asked.CheckState);
        QCOMPARE(asked.ButtonNames, (QStringList{UiText(12), UiText(13)}));
        QCOMPARE(asked.DefaultResult, mrNo);
        // The choice has to reach both the running player and the settings; with one of them
        // missed, the two would disagree about the next tip.
        QCOMPARE(f.window->player().fShowHelpTipps, tipsAfter);
        QCOMPARE(f.window->settings().ShowWaitTipps, tipsAfter);
        QCOMPARE(f.fake->fakeWorkspace().openedUrls.size(), qsizetype(pageOpened ? 1 : 0));
        if (pageOpened) // the troubleshooting page of window waits
            QVERIFY(f.fake->fakeWorkspace().openedUrls.front().path().endsWith(u"ts_window"_qs));
        QCOMPARE(f.window->player().BubbleType, TBubbleType::btNone);
        f.window->SetModified(false);
    }

    void clickedNotificationOnTheSessionBus()
    {
        NotificationBus bus;
        QVERIFY(bus.isValid());
        WindowFixture f;
        // The notifier is replaced before make(), so the window talks over the bus from the start.
        // The click then travels as an ActionInvoked signal instead of through respond().
        f.fake->notifier = platform::makeFreedesktopNotifier(bus.client());
        f.make();
        f.window->hide();
        f.window->player().ShowNotification(u"Playback paused"_qs, TBubbleType::btKeyPaused, {});
        QTRY_COMPARE(bus.server().calls().size(), qsizetype(1));
        // The signal has to carry the id that the server gave out for this notification; that is
        // how the notifier knows it as its own.
        QVERIFY(bus.emitActionInvoked(bus.server().calls().front().id));
        QTRY_COMPARE(f.prefs.opened, (PrefsLog{{2, 1}}));
        QVERIFY(f.window->isVisible());
        QTRY_COMPARE(bus.server().closed().size(), qsizetype(1));
    }

    // ---- Failures on a desktop without notifications ----

    // A failure that no notification shows reaches the user all the same: the hint panel of a window that
    // shows, a message box when the window is out of sight and nothing plays; the log always.
    void failureWithoutNotificationsReachesTheUser_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("hideWindow");
        QTest::addColumn<QString>("expected"); // what the user reads
        QTest::addColumn<bool>("messageBox");
        QTest::newRow("embedded macro missing, window shown")
            << u"embed"_qs << false << u"B.qvf: "_qs << false;
        QTest::newRow("lock refused, window shown")
            << u"lock"_qs << false << u"The after-playback action \"Lock computer\" failed: no logind"_qs << false;
        QTest::newRow("lock refused, window in the tray")
            << u"lock"_qs << true << u"The after-playback action \"Lock computer\" failed: no logind"_qs << true;
    }
    void failureWithoutNotificationsReachesTheUser()
    {
        QFETCH(QString, failure);
        QFETCH(bool, hideWindow);
        QFETCH(QString, expected);
        QFETCH(bool, messageBox);
        WindowFixture f;
        // Refused permission stands for a desktop without notifications; the last check confirms
        // that none was posted, so the user depends on the panel or the box.
        f.fake->fakeNotifier().setAuthorized(false);
        f.fake->fakePower().setResult(false, u"no logind"_qs);
        f.make({});
        if (failure == u"embed") {
            // The macro named here is not created by the test, so embedding it fails; the message
            // names the file without its folder.
            f.add(ak::EmbedMacro, [&](TMacroAction& a) { a.SetText(f.home.path() + u"/B.qvf"_qs); });
        } else {
            // Bit 12 gives the document the after-playback action that the rows call "Lock
            // computer". The fake power service refuses it with "no logind", which ends up in the
            // message.
            f.doc().SetCmdExtraData(uint16_t(1u << 12));
            f.add(ak::Beep);
        }
        if (hideWindow)
            f.window->hide();
        LogCapture log;
        f.window->run().PlayNoDebugActExecute();
        QTRY_VERIFY(!f.window->run().Playing());
        const auto& boxes = f.dialogs.buttonsDialogs();
        // Tests both ways: a box with the text must appear for the hidden window, and none may
        // when the hint panel shows it. The empty check comes first because back() needs an
        // element.
        QCOMPARE(!boxes.empty() && boxes.back().Text.startsWith(expected), messageBox);
        if (!messageBox) {
            QCOMPARE(f.window->hintPanel().HintTag(), kFailureHintTag);
            QVERIFY(f.window->hintPanel().isVisible());
            QVERIFY2(f.window->hintPanel().HintLbl->text().startsWith(expected),
                     qPrintable(f.window->hintPanel().HintLbl->text()));
        }
        QVERIFY(!log.copy().filter(u"Playback failure: "_qs + expected).isEmpty());
        QVERIFY(f.fake->fakeNotifier().posted().empty());
        f.window->SetModified(false);
    }

    // A run that quits after the playback: no one may look at the window, so the failure also goes to
    // standard error (and not into a box that would keep the program from ending).
    void playAndQuitFailureGoesToStandardError()
    {
        WindowFixture f;
        f.make();
        f.window->hide();
        f.window->startup().CmdExtraData |= CmdBit::QuitAfterRun;
        QTemporaryFile captured;
        QVERIFY(captured.open());
        // Flushed before the switch, so text already buffered goes to the real standard error and
        // not into the file; the flush after ShowFailure() is its counterpart, pushing the message
        // out before the descriptor is restored.
        std::fflush(stderr);
        const int saved = ::dup(STDERR_FILENO);
        // Redirects the descriptor itself, which catches output whether it is written through
        // stdio or straight to the descriptor. The copy in saved keeps the original open, so it
        // can be put back.
        QVERIFY(::dup2(captured.handle(), STDERR_FILENO) >= 0);
        f.window->run().ShowFailure(u"B.qvf: No such file or directory"_qs);
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        // Descriptors joined by dup2 share one file position, so the message has moved it to the
        // end and reading must start over at 0.
        captured.seek(0);
        QCOMPARE(QString::fromUtf8(captured.readAll()), u"Quorvel: B.qvf: No such file or directory\n"_qs);
        QVERIFY(f.dialogs.buttonsDialogs().empty());
        f.window->startup().CmdExtraData &= uint16_t(~CmdBit::QuitAfterRun);
    }

    // ---- Tray icon ----

    void trayIconByState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("picture");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("animating");
        QTest::newRow("idle") << u"idle"_qs << 0 << QString() << false; // the window's caption
        QTest::newRow("recording") << u"recording"_qs << 1 << UiText(700) << true;
        QTest::newRow("temporary recording") << u"temporary"_qs << 1 << UiText(700) << true;
        QTest::newRow("elevated in front") << u"elevated"_qs << 4 << UiText(98) << false;
        // An elevated application in front wins over a recording: picture 4 with text 98 and no
        // animation, even though the recording goes on.
        QTest::newRow("elevated while recording") << u"elevated recording"_qs << 4 << UiText(98) << false;
    }
    void trayIconByState()
    {
        QFETCH(QString, state);
        QFETCH(int, picture);
        QFETCH(QString, hint);
        QFETCH(bool, animating);
        WindowFixture f;
        // Timers follow the fake clock, which this test does not advance, so the recording's
        // animation cannot swap picture 1 away before the check.
        f.virtualTimers = true;
        f.make();
        if (state.contains(u"recording"))
            f.window->run().RecActExecute();
        if (state == u"temporary")
            f.window->run().SetTempRecording(true);
        if (state.startsWith(u"elevated")) {
            // Setting the field does not redraw anything by itself, so UpdateUI() has to follow;
            // the run commands above need no such call.
            f.window->player().fElevatedAppFocused = true;
            f.window->UpdateUI();
        }
        QCOMPARE(f.window->tray()->icon().ImageIndex(), picture);
        QCOMPARE(f.tray.toolTip, hint.isEmpty() ? f.window->shell().GetBaseCaption() : hint);
        QCOMPARE(f.window->tray()->TrayAnimating(), animating);
        // Cleared before the recording stops, so the refresh that follows finds no state left and
        // shows picture 0.
        f.window->player().fElevatedAppFocused = false;
        f.window->run().SetTempRecording(false);
        f.window->run().StopActExecute();
        QCOMPARE(f.window->tray()->icon().ImageIndex(), 0);
        QVERIFY(!f.window->tray()->TrayAnimating());
    }

    void trayIconWhilePlayingAndPaused()
    {
        WindowFixture f;
        f.make();
        f.add(ak::Wait, [](TMacroAction& a) {
            a.SetParam1(1000);
            a.SetParam2(1000);
        });
        f.window->SetModified(false);
        platform::FakeClock& clock = f.fake->fakeClock();
        const int64_t start = clock.monoMs();
        QList<QPair<int, QString>> seen;
        const auto look = [&] { seen.append({f.window->tray()->icon().ImageIndex(), f.tray.toolTip}); };
        // PlayActExecute() keeps control until the pause, so the look and the pause are scheduled
        // first and run inside it, 100 and 200 ms into a wait of 1000 ms.
        clock.callAt(start + 100, look);
        clock.callAt(start + 200, [&] { f.window->run().PauseActExecute(); });
        f.window->run().PlayActExecute(); // returns paused
        QVERIFY(f.window->run().Paused());
        // The second look is taken after the return, with the playback paused. Expected are
        // picture 2 with text 702 while playing, then picture 3 with text 701.
        look();
        f.window->run().ResumeActExecute();
        QTRY_VERIFY(!f.window->run().Playing());
        QCOMPARE(seen, (QList<QPair<int, QString>>{{2, UiText(702)}, {3, UiText(701)}}));
        QCOMPARE(f.window->tray()->icon().ImageIndex(), 0);
    }

    void waitsCountDownInTheirRow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("midWait");
        QTest::newRow("picture search") << int(ak::SearchImage) << u"Searching for image (2s left)"_qs;
        QTest::newRow("wait") << int(ak::Wait) << u"Wait 2 seconds"_qs;
    }

    /// A wait of three seconds shows its countdown in its row while it runs, and its own description after.
    void waitsCountDownInTheirRow()
    {
        QFETCH(int, kind);
        QFETCH(QString, midWait);
        WindowFixture f;
        f.make();
        TMacroAction* act = f.add(kind, [kind](TMacroAction& a) {
            if (kind == ak::Wait) {
                a.SetParam1(3000);
                a.SetDelay(3000);
                return;
            }
            QImage needle(8, 8, QImage::Format_ARGB32);
            needle.fill(QColor(255, 0, 254)); // on no window of the fake desktop
            a.SetImageData(needle);
            a.SetExtraData(3); // a small rectangle of the desktop: one cheap capture a try
            a.SetParam3(16);
            a.SetParam4(16);
            a.SetDelay(MakeLong(3, 1));    // three seconds, then the next action
        });
        f.window->SetModified(false);
        // A small desktop: every try of the search captures it anew.
        f.fake->fakeDisplays().setDisplays({platform::FakeDisplays::makeDisplay(QRect(0, 0, 64, 64))});
        const QAbstractItemModel* rows = f.window->actionList().ListView().model();
        platform::FakeClock& clock = f.fake->fakeClock();
        QString seen;
        // Row 0, column 2 holds the action's text. It is read from a clock callback because
        // PlayActExecute() may not return before the wait is over; at 1000 of 3000 ms, two seconds
        // are left.
        clock.callAt(clock.monoMs() + 1000, [&] { seen = rows->index(0, 2).data().toString(); });
        f.window->run().PlayActExecute();
        QTRY_VERIFY(!f.window->run().Playing());
        QCOMPARE(seen, midWait);
        QCOMPARE(rows->index(0, 2).data().toString(), ActionDescription(*act));
    }

    void recordingAnimationAlternates()
    {
        WindowFixture f;
        f.virtualTimers = true;
        f.make();
        f.window->run().RecActExecute();
        QList<int> frames{f.window->tray()->icon().ImageIndex()};
        for (int i = 0; i < 4; ++i) {
            // Splitting each second into 999 and 1 ms pins the period: a swap that comes early
            // fails the first check, one that comes late gives a wrong frame in the list.
            f.fake->fakeClock().advance(999);
            QCOMPARE(f.window->tray()->icon().ImageIndex(), frames.back()); // not before the second is full
            f.fake->fakeClock().advance(1);
            frames << f.window->tray()->icon().ImageIndex();
        }
        QCOMPARE(frames, (QList<int>{1, 0, 1, 0, 1}));
        f.window->run().StopActExecute();
        // Three more periods: a timer left running would swap the idle picture 0 to 1, 0 and 1
        // again.
        f.fake->fakeClock().advance(3000);
        QCOMPARE(f.window->tray()->icon().ImageIndex(), 0);
    }

    void themeChangeReloadsTheTrayPictures()
    {
        WindowFixture f;
        f.make();
        f.window->run().RecActExecute();
        const int drawn = f.tray.iconsSet;
        // Flips whatever the fixture starts with, so there is a real change with either default.
        f.theme.SetOSLight(!f.theme.OSLight());
        QVERIFY(f.tray.iconsSet > drawn); // the state's picture is drawn again from the other set
        QCOMPARE(f.window->tray()->icon().ImageIndex(), 1);
        f.window->run().StopActExecute();
    }

    void trayClick_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<bool>("recordingAfter");
        QTest::addColumn<bool>("visibleAfter");
        QTest::addColumn<bool>("minimizedAfter");
        QTest::newRow("recording: stop") << u"recording"_qs << false << false << true << false;
        QTest::newRow("idle, shown: activate") << u"shown"_qs << false << false << true << false;
        QTest::newRow("idle, hidden: open") << u"hidden"_qs << false << false << true << false;
        QTest::newRow("idle, minimized: open") << u"minimized"_qs << false << false << true << false;
        QTest::newRow("double click, minimized: open") << u"minimized"_qs << true << false << true << false;
        QTest::newRow("double click, hidden: open") << u"hidden"_qs << true << false << true << false;
        QTest::newRow("double click, shown: nothing") << u"shown"_qs << true << false << true << false;
    }
    void trayClick()
    {
        QFETCH(QString, state);
        QFETCH(bool, doubleClick);
        QFETCH(bool, recordingAfter);
        QFETCH(bool, visibleAfter);
        QFETCH(bool, minimizedAfter);
        WindowFixture f;
        f.make({});
        QVERIFY(f.window->isVisible());
        if (state == u"recording")
            f.window->run().RecActExecute();
        if (state == u"hidden")
            f.window->hide();
        if (state == u"minimized")
            f.window->setWindowState(Qt::WindowMinimized);
        click(f.tray, doubleClick ? QSystemTrayIcon::DoubleClick : QSystemTrayIcon::Trigger);
        QCOMPARE(f.window->run().Recording(), recordingAfter);
        QCOMPARE(f.window->isVisible(), visibleAfter);
        QCOMPARE(f.window->isMinimized(), minimizedAfter);
    }

    // Minimized, or hidden in the tray as "minimize to tray" does: the menu's "Show window" can run at once
    // and brings the window back, raised and focused; then it cannot run until the window goes again.
    void showWindowFromTheTrayMenu_data()
    {
        QTest::addColumn<bool>("hide");
        QTest::newRow("minimized") << false;
        QTest::newRow("hidden in the tray") << true;
    }
    void showWindowFromTheTrayMenu()
    {
        QFETCH(bool, hide);
        WindowFixture f;
        f.make({});
        QAction* entry = nullptr;
        // The entry is found by its text, with the '&' mnemonic taken out of the command's text,
        // as the menu shows it without.
        for (QAction* candidate : f.tray.menu->actions())
            if (candidate->text() == f.window->Command(TCommand::OpenMainWnd)->text().remove(u'&'))
                entry = candidate;
        QVERIFY(entry != nullptr);
        QVERIFY(!entry->isEnabled());
        f.window->setWindowState(Qt::WindowMinimized);
        // Hiding comes on top of the minimized state, so showing alone is not enough: the entry
        // also has to undo the minimizing, which the two checks after the trigger test.
        if (hide)
            f.window->hide();
        // Read at once, without turning the event loop: the entry has to be up to date the moment
        // the window goes.
        QVERIFY(entry->isEnabled());
        entry->trigger();
        QVERIFY(f.window->isVisible());
        QVERIFY(!f.window->isMinimized());
        QTRY_VERIFY(QApplication::activeWindow() == f.window.get());
        QVERIFY(!entry->isEnabled());
    }

    void trayMenuDefaultIsOpenWindow()
    {
        WindowFixture f;
        f.make();
        QVERIFY(f.tray.menu->defaultAction() != nullptr);
        QCOMPARE(f.tray.menu->defaultAction()->text(), f.window->Command(TCommand::OpenMainWnd)->text().remove(u'&'));
    }

    // What the window list cannot show as ours, for the playback's abort guard: the icon in the panel and an
    // open menu.
    void ownsTheTrayIconAndOpenMenus()
    {
        WindowFixture f;
        // The icon covers x 1200 to 1223 and y 0 to 23, so 1210,10 is on it and 1190,10 is 10
        // points left of it.
        f.tray.geometry = QRect(1200, 0, 24, 24);
        f.make();
        QVERIFY(f.tray.visible);
        QVERIFY(f.window->run().OwnsScreenPoint(QPoint(1210, 10)));
        QVERIFY(!f.window->run().OwnsScreenPoint(QPoint(1190, 10)));
        f.tray.menu->popup(QPoint(300, 300));
        // The popup is waited for, as its frame decides the next points: the centre is ours, while
        // 290,290 lies outside a menu opened at 300,300.
        QTRY_VERIFY(QApplication::activePopupWidget() == f.tray.menu);
        QVERIFY(f.window->run().OwnsScreenPoint(f.tray.menu->frameGeometry().center()));
        QVERIFY(!f.window->run().OwnsScreenPoint(QPoint(290, 290)));
        f.tray.menu->close();
        // The geometry outlives the closing, so this asks about the same point: a closed menu must
        // no longer claim it.
        QVERIFY(!f.window->run().OwnsScreenPoint(f.tray.menu->frameGeometry().center()));
    }

    // ---- Action overlays ----

    void overlayOfTheSelectedAction_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("calls");
        // Each list starts with "free": the old overlays go before a new one is asked for, and the
        // rows that show nothing still clear the screen.
        QTest::newRow("click") << u"click"_qs << QStringList{u"free"_qs, u"click 0 300,120 button 1 colour -1"_qs};
        QTest::newRow("button") << u"button"_qs << QStringList{u"free"_qs, u"click 0 30,40 button 2 colour -1"_qs};
        // The recorded window stood at 100,50 and is now at 200,50, so the click moves by 100
        // points: x 300 becomes 400, y 120 stays. Its index is 1 because the window change is row
        // 0.
        QTest::newRow("click in a moved window")
            << u"moved"_qs << QStringList{u"free"_qs, u"click 1 400,120 button 1 colour -1"_qs};
        // The window is at 200,50 here too, but a window change that is filtered out does not
        // count, so the click stays at 300,120.
        QTest::newRow("click, window changes filtered")
            << u"filtered"_qs << QStringList{u"free"_qs, u"click 1 300,120 button 1 colour -1"_qs};
        QTest::newRow("click, window gone") << u"gone"_qs << QStringList{u"free"_qs, u"click 1 300,120 button 1 colour -1"_qs};
        // The path is row 1 alone. Its button 1 comes from the button action in row 0, as a move
        // carries no button itself.
        QTest::newRow("path") << u"path"_qs
                              << QStringList{u"free"_qs, u"path 1-1 button 1 offset 0,0 mode 0 max 3840 from 10,10"_qs};
        // Start and end are equal, so there is no line to draw; a click marker at that point with
        // button -1 takes its place.
        QTest::newRow("zero-length path") << u"still"_qs << QStringList{u"free"_qs, u"click 0 50,60 button -1 colour -1"_qs};
        QTest::newRow("pixel") << u"pixel"_qs << QStringList{u"free"_qs, u"pixel 0 70,80 ff00ff00 1"_qs};
        QTest::newRow("screen region") << u"region"_qs << QStringList{u"free"_qs, u"region 10,20 40x30 ff87ceeb 1"_qs};
        QTest::newRow("region of an own window") << u"own region"_qs << QStringList{u"free"_qs};
        QTest::newRow("key hides all, shows none") << u"key"_qs << QStringList{u"free"_qs};
        QTest::newRow("overlays switched off") << u"off"_qs << QStringList{u"free"_qs};
    }
    void overlayOfTheSelectedAction()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, calls);
        OverlayWindow o;
        if (setup == u"click" || setup == u"off")
            o.add(ak::MouseClick, 1, 1, 300, 120);
        else if (setup == u"button")
            o.add(ak::MouseButton, 2, 1, 30, 40);
        else if (setup == u"moved" || setup == u"filtered" || setup == u"gone") {
            if (setup != u"gone")
                o.window(QRect(200, 50, 300, 200));
            o.windowChange(100, 50);
            o.add(ak::MouseClick, 1, 1, 300, 120);
            // Each action type is one bit in a 64-bit set; the 1 is widened before the shift,
            // because shifting a plain int by 32 or more is undefined.
            if (setup == u"filtered")
                o.f.doc().SetActiveActions(o.f.doc().ActiveActions() & ~(uint64_t(1) << ak::WindowChange));
        } else if (setup == u"path") {
            o.add(ak::MouseButton, 1, 1, 10, 10);
            o.add(ak::MouseMove, 10, 10, 200, 100);
        } else if (setup == u"still") {
            o.add(ak::MouseMove, 50, 60, 50, 60);
        } else if (setup == u"pixel") {
            o.add(ak::WaitPixel, 70, 80, int(0xFF00FF00u), 0);
        } else if (setup == u"region") {
            o.add(ak::SearchImage, 10, 20, 40, 30)->SetExtraData(3);
        } else if (setup == u"own region") {
            platform::FakeWindow own;
            own.entry.pid = o.f.fake->windows->currentPid();
            own.entry.owner = u"Quorvel"_qs;
            own.entry.title = u"Quorvel"_qs;
            own.entry.bounds = QRect(0, 0, 400, 300);
            o.f.fake->desktop.addWindow(own);
            o.add(ak::SearchImage, 10, 20, 40, 30)->SetExtraData(2);
        } else {
            o.f.addKeyPress(4);
        }
        if (setup == u"off")
            o.f.window->player().fShowOverlayVis = false;
        // Adding actions may have drawn something already. From here on a single "free" is
        // expected, so selecting the row and the preview must together clear once.
        o.log.clear();
        o.f.window->run().SelectAndShowRow(o.f.window->run().RowCount() - 1);
        o.f.window->overlayView().PreviewSelectedAction();
        QCOMPARE(o.log, calls);
    }

    void noOverlayWhileBusyOrEditing_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("recording") << u"recording"_qs;
        QTest::newRow("playing") << u"playing"_qs;
        QTest::newRow("cell editor open") << u"editing"_qs;
        QTest::newRow("no action") << u"none"_qs;
    }
    void noOverlayWhileBusyOrEditing()
    {
        QFETCH(QString, state);
        OverlayWindow o;
        TMacroAction* click = o.add(ak::MouseClick, 1, 1, 300, 120);
        if (state == u"playing") {
            o.f.add(ak::Wait, [](TMacroAction& a) { a.SetParam1(500); });
            // PlayActExecute() keeps control while it plays, so the overlay is asked for from a
            // callback 100 ms in, while the 500 ms wait runs. The log is compared there, since the
            // playback may have ended by the time the call returns.
            o.f.fake->fakeClock().callAt(o.f.fake->fakeClock().monoMs() + 100, [&] {
                o.log.clear();
                o.f.window->overlayView().ShowActionOverlay(click);
                QCOMPARE(o.log, QStringList());
            });
            o.f.window->run().PlayActExecute();
            return;
        }
        o.f.window->show();
        o.f.window->SetModified(false);
        if (state == u"recording") {
            o.f.window->run().RecActExecute();
            QVERIFY(o.f.window->run().Recording());
        }
        if (state == u"editing") {
            ActionListView& view = o.f.window->actionList().ListView();
            o.f.window->run().SelectAndShowRow(0);
            // Opens the editor of a cell in row 0. The open editor is what must hold the overlay
            // back, so IsEditing() is checked first; without it the test would look at the wrong
            // state.
            view.edit(view.model()->index(0, 4));
            QVERIFY(view.IsEditing());
        }
        o.log.clear();
        // An empty log also rules out "free": while busy, and for a null action, the call returns
        // before it clears what is shown.
        o.f.window->overlayView().ShowActionOverlay(state == u"none" ? nullptr : click);
        QCOMPARE(o.log, QStringList());
        o.f.window->run().StopActExecute();
    }

    void pathBeyond3840PointsShowsNothing_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("shown");
        // A straight path's form reaches 24 points beyond either end.
        QTest::newRow("3840 wide") << 3840 - 48 << true;
        // One point decides: 3792 plus 48 is 3840 and shows, 3793 plus 48 is 3841 and does not.
        QTest::newRow("3841 wide") << 3841 - 48 << false;
    }
    void pathBeyond3840PointsShowsNothing()
    {
        QFETCH(int, width);
        QFETCH(bool, shown);
        WindowFixture f;
        f.make();
        f.doc().SetPathMode(kPathModeLinear);
        f.add(ak::MouseMove, [&](TMacroAction& a) {
            a.SetParam1(0);
            a.SetParam2(100);
            a.SetParam3(width);
            a.SetParam4(100);
        });
        f.window->run().SelectAndShowRow(0);
        f.window->overlayView().PreviewSelectedAction();
        // This fixture sets no overlay factory, so the window holds the real TScreenOverlays,
        // which the cast relies on; with RecordingOverlays it would be wrong.
        auto& overlays = static_cast<TScreenOverlays&>(f.window->overlayView().overlays());
        QVERIFY(overlays.MousePath() != nullptr);
        QCOMPARE(overlays.MousePath()->width(), width + 48);
        QCOMPARE(overlays.MousePath()->isVisible(), shown);
    }

    void pointerOverTheRowKeepsTheMarker()
    {
        OverlayWindow o;
        o.f.window->show();
        // Row rectangles and global positions depend on a window that is laid out on screen, so
        // the test waits for that before it places the pointer.
        QVERIFY(QTest::qWaitForWindowExposed(o.f.window.get()));
        o.add(ak::MouseClick, 1, 1, 300, 120);
        o.add(ak::MouseClick, 1, 1, 310, 130);
        ActionListView& view = o.f.window->actionList().ListView();
        const QRect row1 = view.visualRect(view.model()->index(1, 2));
        o.f.fake->fakeSynth().setPointerPos(view.viewport()->mapToGlobal(row1.center()));
        QVERIFY(o.f.window->overlayView().IsPointerOverActionRow(1, nullptr));
        QVERIFY(!o.f.window->overlayView().IsPointerOverActionRow(0, nullptr));
        // The list has rows 0 and 1, so 2 asks past its end and has to answer no.
        QVERIFY(!o.f.window->overlayView().IsPointerOverActionRow(2, nullptr));
        // Level with row 1 but 5 pixels left of the view: the height alone must not count as being
        // over the row.
        o.f.fake->fakeSynth().setPointerPos(view.viewport()->mapToGlobal(QPoint(-5, row1.center().y())));
        QVERIFY(!o.f.window->overlayView().IsPointerOverActionRow(1, nullptr));
    }

    void editorsShowTheirWorkingAction()
    {
        OverlayWindow o;
        TMacroAction working(&o.f.doc()); // an editor's copy: in no list, so no shift and no keep-alive index
        working.SetActionType(TActionType(ak::MouseClick));
        working.SetParam1(0);
        working.SetParam3(11);
        working.SetParam4(12);
        // The hook is there once the window is made, with no editor open; calling an empty
        // function would fail, so this is checked first.
        QVERIFY(EditorContext().OnShowActionOverlay);
        EditorContext().OnShowActionOverlay(working);
        // Index -1 says the action is in no list, the point 11,12 comes from parameters 3 and 4,
        // and button 0 from parameter 1.
        QCOMPARE(o.log, (QStringList{u"free"_qs, u"click -1 11,12 button 0 colour -1"_qs}));
    }
};

QTEST_MAIN(TestMainWindowDesktop)
#include "TestMainWindowDesktop.moc"
