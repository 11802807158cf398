// SPDX-License-Identifier: GPL-3.0-or-later
// The pixel, screen-change, hot-key, text and file waits on the fake desktop with its virtual clock: how each
// ends, what it shows, its time-out choices and what it gives back on every way out.
#include "tests/engine/PlayerFixture.h"

#include "engine/OverlayHooks.h"
#include "engine/input/HookClient.h"
#include "engine/input/KeyBd.h"
#include "engine/record/DocumentRecorderHost.h"
#include "engine/record/Recorder.h"
#include "model/ActionListTexts.h"
#include "platform/InputHook.h"
#include "platform/InputSynth.h"
#include "tests/support/LogCapture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <thread>

using namespace qv;
using qv::test::PlayerFixture;
using platform::RawEventType;
using platform::RawInputEvent;

namespace {

/// Logs what the waits ask of the overlays.
class RecordingOverlays final : public IScreenOverlays
{
public:
    // Calls in the order they came, so a test can compare the whole list or its last entry. Only
    // the two pixel marker methods write here; the other overrides do nothing.
    QStringList calls;
    void ShowPixelMarker(int ActPos, const QPoint& Point, uint32_t Color, bool AutoHide,
                         TMacroSelectedCallback) override
    {
        // The colour is padded to eight hex digits, so opaque red at (100, 100) on row 0 with
        // AutoHide false reads "pixel 0 100,100 ffff0000 blinking".
        calls.append(QStringLiteral("pixel %1 %2,%3 %4 %5")
                         .arg(ActPos)
                         .arg(Point.x())
                         .arg(Point.y())
                         .arg(Color, 8, 16, QLatin1Char('0'))
                         .arg(AutoHide ? u"steady" : u"blinking"));
    }
    void HidePixelMarker() override { calls.append(QStringLiteral("hide pixel")); }
    void ShowClickMarker(int, const QPoint&, int, int64_t, TMacroSelectedCallback) override {}
    void ShowMousePath(const TMacroAction&, int, int, int, const QPoint&, TPathMode, TGetActionPosCallback,
                       TMacroSelectedCallback, int) override
    {
    }
    void ShowRegionFlash(const QRect&, bool, uint32_t, std::function<void()>) override {}
    void FreeAll() override {}
};

// Alpha is in the top byte, and the value equals an opaque Qt::red window, so a wait with
// tolerance 0 can match it.
constexpr uint32_t kRed = 0xFFFF0000u;

/// Choices of the high half of fDelay.
enum Choice : uint16_t { Next = 1, Restart = 2, Stop = 3, TimeoutLabel = 4 };

struct Waits : PlayerFixture {
    RecordingOverlays overlays;
    Waits() { player.SetScreenOverlays(&overlays); }
    // The hook is reached through free functions rather than through the fixture. Removing it here
    // also covers a test that a failed QCOMPARE leaves early, which would otherwise hand its hook
    // to the next test.
    ~Waits() { RemoveInputHook(); }

    /// [0] the wait (set up by `setup`, time-out `seconds` with `choice`), [1] a beep, [2] "found", [3] "late".
    TMacroAction* macro(int kind, int seconds, uint16_t choice, const Setup& setup)
    {
        // The setup runs last and can therefore override the delay and labels set before it. The
        // returned action lets a test call a wait method directly or describe the row.
        TMacroAction* wait = add(kind, [&](TMacroAction& a) {
            // The low half holds the seconds and the high half the choice: 2 s with TimeoutLabel
            // is 0x00040002. The cast limits the seconds to 65535.
            a.SetDelay(MakeLong(uint16_t(seconds), choice));
            a.SetFieldValueText(Field::TargetLabel, u"found"_qs);
            a.SetFieldValueText(Field::TimeoutLabel, u"late"_qs);
            if (setup)
                setup(a);
        });
        // This row tells the outcomes apart, because a jump to either label skips it. Playback
        // runs on to the end after a jump, so "found" gives "0 2 3", the time-out label "0 3" and
        // Next "0 1 2 3".
        add(ak::Beep);
        addLabelled(ak::Beep, u"found"_qs);
        addLabelled(ak::Beep, u"late"_qs);
        return wait;
    }
    /// The rows played, in order ("0 2" for the wait and then "found").
    QString played() const
    {
        QStringList rows;
        // Each line is the word "select" and a row index; section() from field 1 on drops the word
        // and keeps the index, which counts from 0.
        for (const QString& line : linesStarting(u"select"_qs))
            rows.append(line.section(u' ', 1));
        return rows.join(u' ');
    }
    /// A key the user presses (and releases) at virtual time now + ms.
    void keyAt(int64_t ms, uint16_t keyCode, char16_t ch, uint64_t flags = 0)
    {
        // The arguments are captured by value because the lambda runs during the later playback,
        // when this call has long returned. Press and release are fed one after the other in the
        // same callback.
        postAt(ms, [this, keyCode, ch, flags] {
            for (RawEventType type : {RawEventType::KeyDown, RawEventType::KeyUp}) {
                RawInputEvent e;
                e.type = type;
                e.keyCode = keyCode;
                e.character = ch;
                e.flags = flags;
                fake->fakeHook().feed(e);
            }
        });
    }
    // Reports a change of the modifier keys alone, with no key code or character. The flags stay
    // as given, since nothing here feeds a release.
    void flagsAt(int64_t ms, uint64_t flags)
    {
        postAt(ms, [this, flags] {
            RawInputEvent e;
            e.type = RawEventType::FlagsChanged;
            e.flags = flags;
            fake->fakeHook().feed(e);
        });
    }
    /// Turns of the message loop take a millisecond of real time, so the pixel poll thread (which sleeps in
    /// real time) looks many times before virtual time reaches a time-out.
    void pace() { fake->fakeRunLoop().setOnTurn([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }); }
};

void setPixelWait(TMacroAction& a, QPoint at, uint32_t colour, int tolerance)
{
    a.SetParam1(at.x());
    a.SetParam2(at.y());
    // Opaque colours exceed the int32_t range, so the parameter becomes negative (0xFFFF0000 is
    // -65536) while its bits stay the same.
    a.SetParam3(int32_t(colour));
    a.SetParam4(tolerance);
}

} // namespace

class TestPlayerScreenWaits : public QObject
{
    Q_OBJECT

private slots:
    void pixelAlreadyShowingTheColour_data()
    {
        QTest::addColumn<uint32_t>("colour");
        QTest::addColumn<int>("tolerance");
        QTest::newRow("exact") << 0xFFFFFFFFu << 0;
        // Each channel is 250 against 255 of the white desktop. That is 5 levels, or about 2 % of
        // the range, and the row expects a tolerance of 3 to cover it.
        QTest::newRow("within the tolerance") << 0xFFFAFAFAu << 3;
    }
    void pixelAlreadyShowingTheColour()
    {
        QFETCH(uint32_t, colour);
        QFETCH(int, tolerance);
        Waits f; // the desktop is white
        // With Next as the choice a time-out would also play row 1, so "0 2 3" can only come from
        // a match.
        f.macro(ak::WaitPixel, 5, Next, [&](TMacroAction& a) { setPixelWait(a, {100, 100}, colour, tolerance); });
        const int64_t start = f.now();
        f.play();
        QCOMPARE(f.played(), u"0 2 3"_qs);
        QVERIFY(f.overlays.calls.isEmpty()); // no marker, no thread
        QVERIFY(f.now() - start < 50);
    }

    void pixelWaitEndsWhenTheColourComes()
    {
        Waits f;
        f.pace();
        f.macro(ak::WaitPixel, 60, TimeoutLabel, [](TMacroAction& a) { setPixelWait(a, {100, 100}, kRed, 0); });
        // The window covers 95 to 104 both ways and so includes the watched point (100, 100). It
        // must be scheduled before play(), which does not return until the macro has ended.
        f.fake->fakeClock().callAfter(300, [&f] {
            f.fake->desktop.addWindow({{1, 0, u"app"_qs, u"red"_qs, QRect(95, 95, 10, 10), 0}, QColor(Qt::red), {}});
        });
        const int64_t start = f.now();
        f.play();
        QCOMPARE(f.played(), u"0 2 3"_qs);
        // The upper bound is loose because the poll thread sleeps in real time, so the virtual
        // moment at which it sees the red is not fixed. It only has to come before the 60 s
        // time-out.
        QVERIFY2(f.now() - start >= 300 && f.now() - start < 60000, qPrintable(QString::number(f.now() - start)));
        // The marker stands at the action's own point (the window shift of the host is none here).
        QCOMPARE(f.overlays.calls, QStringList({u"pixel 0 100,100 ffff0000 blinking"_qs, u"hide pixel"_qs}));
    }

    void pixelWaitTimeOutChoices_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("played");
        QTest::addColumn<bool>("told"); // the window says which row waited, for what and how long
        QTest::newRow("next") << int(Next) << false << u"0 1 2 3"_qs << false;
        QTest::newRow("stop") << int(Stop) << false << u"0"_qs << true;
        QTest::newRow("stop in a silent run: the log only") << int(Stop) << true << u"0"_qs << false;
        QTest::newRow("time-out label") << int(TimeoutLabel) << false << u"0 3"_qs << false;
    }
    void pixelWaitTimeOutChoices()
    {
        QFETCH(int, choice);
        QFETCH(bool, silent);
        QFETCH(QString, played);
        QFETCH(bool, told);
        // Declared before the fixture so that it is destroyed after it and captures for the
        // fixture's whole life.
        test::LogCapture log;
        Waits f;
        f.player.fSilentStart = silent;
        TMacroAction* wait = f.macro(ak::WaitPixel, 2, uint16_t(choice), [](TMacroAction& a) {
            setPixelWait(a, {100, 100}, kRed, 10);
        });
        const int64_t start = f.now();
        f.play();
        QCOMPARE(f.played(), played);
        // The message counts rows from 1, while played() counts from 0, so the wait at index 0 is
        // "Row 1".
        const QString text = u"Row 1 waited 2 s in vain for: %1. The playback stopped."_qs.arg(ActionDescription(*wait));
        QCOMPARE(f.linesStarting(u"hint %1"_qs.arg(kFailureHintTag)),
                 told ? QStringList{u"hint %1 %2 | "_qs.arg(kFailureHintTag).arg(text)} : QStringList());
        // The log gets the text for Stop in both kinds of run; a silent run drops only the hint.
        // The other choices leave it out of the log.
        QCOMPARE(log.copy().contains(text), choice == int(Stop));
        QVERIFY(f.now() - start >= 2000);
        // One show and one hide, whichever choice ends the wait, so no marker is left on the
        // screen.
        QCOMPARE(f.overlays.calls.size(), 2);
        QCOMPARE(f.overlays.calls.last(), u"hide pixel"_qs);
    }

    void pixelWaitPausedStaysAtTheWait()
    {
        Waits f;
        TMacroAction* wait = f.macro(ak::WaitPixel, 60, TimeoutLabel, [](TMacroAction& a) {
            setPixelWait(a, {100, 100}, kRed, 0);
        });
        // The wait is called directly instead of through play(), so the playing state is set by
        // hand before it and cleared after it.
        f.player.SetPlaying(true);
        f.pauseAfter(200);
        // The wait takes the index by reference and can move it to another row. The time-out label
        // would make it 3, so an unchanged 0 shows that the pause was not treated as a time-out.
        int index = 0;
        QCOMPARE(f.player.DoWaitForPixel(wait, index), TWaitCheckResult::wcrOK); // no failure to report
        QCOMPARE(index, 0);                                                       // resuming waits again
        QCOMPARE(f.overlays.calls.last(), u"hide pixel"_qs);
        f.player.SetPlaying(false);
    }

    void findScreenChange_data()
    {
        QTest::addColumn<QImage>("current");
        QTest::addColumn<QPoint>("change"); // (-1, -1): none
        QImage base(8, 6, QImage::Format_ARGB32);
        base.fill(Qt::white);
        // QImage shares its pixels until one copy is written to, so the setPixel calls below leave
        // base white.
        QImage lowerRight = base;
        // (6, 4) must win over (2, 5) although it lies further right: the search goes row by row
        // from the top.
        lowerRight.setPixel(6, 4, 0xFF000000u);
        lowerRight.setPixel(2, 5, 0xFF000000u);
        QImage sameRowTwice = base;
        // The right pixel is set first, but the order of setting does not matter; within row 2 the
        // smaller x is expected.
        sameRowTwice.setPixel(5, 2, 0xFF000000u);
        sameRowTwice.setPixel(3, 2, 0xFF000000u);
        QImage bigger(9, 6, QImage::Format_ARGB32);
        bigger.fill(Qt::white);
        QTest::newRow("equal") << base << QPoint(-1, -1);
        QTest::newRow("the upper row first") << lowerRight << QPoint(6, 4);
        QTest::newRow("the left pixel first") << sameRowTwice << QPoint(3, 2);
        // All its pixels are white like the reference, so only the width of 9 against 8 makes the
        // difference, reported as (0, 0).
        QTest::newRow("another size counts as a change") << bigger << QPoint(0, 0);
        // A null image also differs in size from the 8 by 6 reference, so FindScreenChange must
        // treat it as a case of its own, ahead of the size rule.
        QTest::newRow("nothing captured is no change") << QImage() << QPoint(-1, -1);
    }
    void findScreenChange()
    {
        QFETCH(QImage, current);
        QFETCH(QPoint, change);
        QImage reference(8, 6, QImage::Format_ARGB32);
        reference.fill(Qt::white);
        const std::optional<QPoint> found = Player::FindScreenChange(reference, current);
        // No pixel has negative coordinates, so (-1, -1) can stand for an empty result.
        QCOMPARE(found.value_or(QPoint(-1, -1)), change);
    }

    void screenChangeMovesAndClicksAtTheFirstChangedPixel()
    {
        Waits f;
        f.macro(ak::WaitScreenChange, 60, TimeoutLabel, [](TMacroAction& a) {
            a.SetExtraData(int32_t(TFindPictureSource::ScreenRect));
            a.SetParam1(100);
            a.SetParam2(100);
            a.SetParam3(200);
            a.SetParam4(100);
            // The low half 1 asks for the move. In the high half the upper byte is the button and
            // the lower byte the number of clicks, so the whole value is 0x00020001.
            a.SetCount(MakeLong(1, uint16_t((0 << 8) | 2))); // move there, two clicks of button 0
        });
        f.fake->fakeClock().callAfter(300, [&f] {
            // The window lies inside the watched rectangle. Its top left corner is the first
            // changed pixel in row order, which is why the move, the clicks and LastFoundPos are
            // all expected at (150, 120).
            f.fake->desktop.addWindow({{1, 0, u"app"_qs, u"box"_qs, QRect(150, 120, 20, 20), 0}, QColor(Qt::red), {}});
        });
        const int64_t start = f.now();
        f.play();
        QCOMPARE(f.played(), u"0 2 3"_qs);
        QVERIFY2(f.now() - start >= 300 && f.now() - start < 1000, qPrintable(QString::number(f.now() - start)));
        const QStringList events = f.synthesised();
        QVERIFY2(events.contains(u"move 150,120"_qs), qPrintable(events.join(u", ")));
        QCOMPARE(events.filter(u"down0 150,120"_qs).size(), 2);
        QCOMPARE(f.player.LastFoundPos, QPoint(150, 120));
    }

    void screenChangeTimesOut()
    {
        Waits f;
        f.macro(ak::WaitScreenChange, 2, TimeoutLabel, [](TMacroAction& a) {
            a.SetExtraData(int32_t(TFindPictureSource::Desktop));
        });
        const int64_t start = f.now();
        f.play();
        QCOMPARE(f.played(), u"0 3"_qs);
        QVERIFY(f.now() - start >= 2000);
        // A time-out has no changed pixel to go to, so no button may be pressed.
        QVERIFY(f.synthesised().filter(u"down"_qs).isEmpty());
    }

    void hotKeyEndsTheWait_data()
    {
        QTest::addColumn<bool>("recorderHook");
        QTest::newRow("the wait's own hook") << false;
        // During a playback the recorder owns the input hook; the wait takes its key events from there.
        QTest::newRow("the recorder's hook") << true;
    }
    void hotKeyEndsTheWait()
    {
        QFETCH(bool, recorderHook);
        Waits f;
        DocumentRecorderHost recorderHost(f.doc);
        // Declared after the fixture and the host it refers to, so it is destroyed before both.
        Recorder recorder(*f.fake, f.player.Input(), recorderHost);
        if (recorderHook) {
            recorder.AttachPlayer(&f.player);
            recorder.StartInputHook();
            QVERIFY(InstalledHookClient() != nullptr);
        }
        // Taken before playback as the state to come back to: the recorder's client in one row,
        // and whatever was installed before the wait in the other. The comparison after play()
        // needs this earlier value.
        const THookClient* hook = InstalledHookClient();
        f.macro(ak::WaitHotkey, 5, TimeoutLabel, [](TMacroAction& a) {
            a.SetParam1(MakeShortcut(96, LxbShift::Control)); // Control+F5
        });
        // If F5 alone were accepted, the wait would end at 100 ms and miss the lower bound of 300
        // ms checked below.
        f.keyAt(100, 96, 0); // F5 alone is not the shortcut
        // Control goes down as a separate event before F5, as on a real keyboard, and the F5 event
        // then carries the same flag.
        f.flagsAt(200, platform::ModifierFlag::Control);
        f.keyAt(300, 96, 0, platform::ModifierFlag::Control);
        const int64_t start = f.now();
        f.play();
        QCOMPARE(f.played(), u"0 2 3"_qs);
        QVERIFY(f.now() - start >= 300 && f.now() - start < 400);
        QCOMPARE(InstalledHookClient(), hook); // the wait's own hook is gone, the recorder's stays
        // -1 is the value for no awaited key; it must be back once the wait has ended.
        QCOMPARE(f.player.WaitForKey, -1);
        QVERIFY(!f.player.WaitActionRunning);
    }

    void typedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("played");
        // The text may follow other input: "lo" comes first, and the wait ends when the last two
        // characters are "ok".
        QTest::newRow("ends with the text") << u"look"_qs << u"0 2 3"_qs;
        QTest::newRow("case counts") << u"loOK"_qs << u"0 3"_qs;
        // Both letters arrive in the right order, but the x between them breaks the run, so the
        // wait goes on to its time-out.
        QTest::newRow("interrupted") << u"oxk"_qs << u"0 3"_qs;
    }
    void typedText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, played);
        Waits f;
        f.macro(ak::WaitTextInput, 2, TimeoutLabel, [](TMacroAction& a) { a.SetFieldValueText(Field::Text, u"ok"_qs); });
        // Keys come 50 ms apart from 100 ms on, so "look" is complete at 250 ms, well within the 2
        // s. The key codes just count up, giving the two o's different codes, so a match has to
        // come from the characters.
        for (qsizetype i = 0; i < typed.size(); ++i)
            f.keyAt(100 + 50 * i, uint16_t(30 + i), typed[i].unicode());
        f.play();
        QCOMPARE(f.played(), played);
        // Checked for matches and time-outs alike: text left in either member could affect a later
        // wait.
        QVERIFY(f.player.WaitForText.isEmpty());
        QVERIFY(f.player.UserInputBuffer.isEmpty());
    }

    void pausingAHotKeyWaitTakesTheTimeOutChoice()
    {
        Waits f;
        TMacroAction* wait = f.macro(ak::WaitHotkey, 5, TimeoutLabel, [](TMacroAction& a) {
            a.SetParam1(MakeShortcut(96, 0));
        });
        f.player.SetPlaying(true);
        f.pauseAfter(100);
        int index = 0;
        // Unlike the pixel wait, which reports wcrOK and keeps its row when paused, this wait
        // reports a time-out and moves the index to the label's row.
        QCOMPARE(f.player.WaitForInputOrTime(wait, index), TWaitCheckResult::wcrTimeout);
        QCOMPARE(index, 3); // the time-out label
        // The wait installs its own hook when there is none, and must remove it on a pause too.
        QVERIFY(InstalledHookClient() == nullptr);
        f.player.SetPlaying(false);
    }

    void fileChangeEndsTheWait()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"watched.txt"_qs);
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("a");
        // QFile buffers its writes, so without the flush the file would still be empty on disk.
        // The wait has to start from a size of 1 byte for the later growth to 3 to be the change.
        out.flush();
        Waits f;
        f.macro(ak::WaitFileChange, 5, TimeoutLabel, [&](TMacroAction& a) {
            a.SetFieldValueText(Field::AppOrFile, file);
            a.SetParam1(int32_t(TFileChange::Size));
        });
        // This check comes before the write and must not end the wait; if it did, the lower bound
        // of 400 ms would fail.
        f.postAt(200, [&f] { f.player.FileMonitor().Check(); }); // a tick of the monitor, nothing changed
        // The captured file and fixture outlive the callback, because play() runs it before this
        // method returns. Calling Check() right after the flush ties the end of the wait to 400 ms
        // of virtual time.
        f.postAt(400, [&] {
            out.write("bc");
            out.flush();
            f.player.FileMonitor().Check();
        });
        const int64_t start = f.now();
        f.play();
        QCOMPARE(f.played(), u"0 2 3"_qs);
        QVERIFY(f.now() - start >= 400 && f.now() - start < 500);
        // A finished wait must take its entry out of the monitor, and with no entries left the
        // timer must stop as well.
        QVERIFY(f.player.FileMonitor().Entries().empty());
        QVERIFY(!f.player.FileMonitor().IsTimerActive());
    }

    void fileWaitTimesOutAndStopsWatching()
    {
        QTemporaryDir dir;
        Waits f;
        f.macro(ak::WaitFileChange, 1, Next, [&](TMacroAction& a) {
            // Nothing creates this file, so the check at 500 ms finds no change and the wait runs
            // its full second. Next then carries on with row 1.
            a.SetFieldValueText(Field::AppOrFile, dir.filePath(u"never.txt"_qs));
            a.SetParam1(int32_t(TFileChange::Exists));
        });
        f.postAt(500, [&f] { f.player.FileMonitor().Check(); });
        f.play();
        QCOMPARE(f.played(), u"0 1 2 3"_qs);
        QVERIFY(f.player.FileMonitor().Entries().empty());
    }
};

// Runs the tests on a QCoreApplication without a GUI, which is enough for QImage and the fake
// desktop. The moc include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestPlayerScreenWaits)
#include "TestPlayerScreenWaits.moc"
