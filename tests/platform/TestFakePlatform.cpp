// SPDX-License-Identifier: GPL-3.0-or-later
// The fake desktop that engine tests run on, and the null backend's promise not to crash.
#include "platform/fake/FakePlatform.h"
#include "platform/null/NullPlatform.h"

#include <QGuiApplication>
#include <QTest>

using namespace qv::platform;

// Checks that the simulated platform behaves predictably: sleeping moves its clock by the exact
// amount, fed input waits for a turn of the run loop, and screen captures are painted from a list
// of windows. Each test creates a platform of its own, so clock, hook and windows start fresh. The
// tests act through the general interfaces and use the fake accessors to feed input and set up
// displays.
class TestFakePlatform : public QObject
{
    Q_OBJECT

private slots:
    void sleepsAdvanceTimeAndRunDueCallbacksInOrder()
    {
        auto p = createFakePlatform();
        FakeClock& clock = p->fakeClock();
        const int64_t start = clock.monoMs();
        const QDateTime wall = clock.now();
        QList<int64_t> seen;
        clock.callAfter(30, [&] { seen.append(clock.monoMs() - start); });
        clock.callAfter(10, [&] {
            seen.append(clock.monoMs() - start);
            // Scheduled from inside a callback at 10, this one is due at 15. That still lies
            // within the 20 ms sleep, so it runs in the same call, and the clock shows its due
            // time, not the end of the sleep.
            clock.callAfter(5, [&] { seen.append(clock.monoMs() - start); });
        });
        clock.sleepMs(20);
        QCOMPARE(seen, (QList<int64_t>{10, 15}));
        QCOMPARE(clock.monoMs() - start, 20);
        // 600 hours are 2,160,000,000 ms, more than a 32-bit int holds, hence the LL. The callback
        // due at 30 still sees 30 and not the end of the long sleep.
        clock.sleepMs(600LL * 3600 * 1000);
        QCOMPARE(seen, (QList<int64_t>{10, 15, 30}));
        QCOMPARE(clock.now(), wall.addMSecs(20 + 600LL * 3600 * 1000));
    }

    void hookDeliversOnTheNextTurnAndDropsEventsOfAReplacedSink()
    {
        auto p = createFakePlatform();
        QList<int> first, second;
        p->inputHook->install([&](const RawInputEvent& e) { first.append(e.keyCode); });
        RawInputEvent key;
        key.type = RawEventType::KeyDown;
        key.keyCode = 3;
        p->fakeHook().feed(key);
        QVERIFY(first.isEmpty());
        p->runLoop->processEvents(1);
        QCOMPARE(first, QList<int>{3});
        p->fakeHook().feed(key);
        // The event was fed while the first sink was installed but not yet delivered. Replacing
        // the sink discards it, so neither list grows.
        p->inputHook->install([&](const RawInputEvent& e) { second.append(e.keyCode); });
        p->runLoop->processEvents(1);
        QCOMPARE(first, QList<int>{3});
        QVERIFY(second.isEmpty());

        HookBlocking keysOnly;
        keysOnly.keys = true;
        p->inputHook->setBlocking(keysOnly);
        QVERIFY(p->fakeHook().wouldBlock(key));
        RawInputEvent shift;
        shift.type = RawEventType::FlagsChanged;
        // A change of modifier keys counts as a key event for blocking, although it has a type of
        // its own.
        QVERIFY(p->fakeHook().wouldBlock(shift));
        // Injected events pass even while keys are blocked, so blocking the user's keys does not
        // stop synthesised ones.
        key.injected = true;
        QVERIFY(!p->fakeHook().wouldBlock(key));
    }

    void synthesisEchoesToTheHookAsInjected()
    {
        auto p = createFakePlatform();
        // With the echo on, posted input comes back through the hook, marked as injected; it still
        // takes a turn of the run loop to arrive.
        p->fakeSynth().setEchoToHook(true);
        QList<RawInputEvent> seen;
        p->inputHook->install([&](const RawInputEvent& e) { seen.append(e); });
        p->inputSynth->postMouseMove(QPointF(40, 50), {}, 1, 1);
        p->runLoop->processEvents(1);
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen[0].injected);
        QCOMPARE(seen[0].type, RawEventType::RightDragged);
        QCOMPARE(seen[0].pos, QPointF(40, 50));
        QCOMPARE(p->inputSynth->pointerPos(), QPointF(40, 50));
    }

    void capturesComposeWindowsFrontToBack()
    {
        auto p = createFakePlatform();
        // A scale of 2 makes the 200 x 100 display a capture of 400 x 200 pixels. Window bounds
        // and capture areas stay in unscaled units.
        p->fakeDisplays().setDisplays({FakeDisplays::makeDisplay(QRect(0, 0, 200, 100), 2.0)});
        auto window = [](int64_t pid, const QRect& bounds, QColor fill) {
            FakeWindow w;
            w.entry.pid = pid;
            w.entry.bounds = bounds;
            w.fill = fill;
            return w;
        };
        const int64_t backWid = p->desktop.addWindow(window(7, QRect(0, 0, 100, 50), Qt::red));
        // The window added last lies in front. The two overlap from (50, 25) to (99, 49), and blue
        // wins there.
        p->desktop.addWindow(window(8, QRect(50, 25, 100, 50), Qt::blue));

        const QImage all = p->screenCapture->capture({}, 0);
        QCOMPARE(all.size(), QSize(400, 200));
        QCOMPARE(all.pixel(10, 10), qRgb(255, 0, 0));
        // Image pixel (150, 60) is point (75, 30), inside the overlap; (390, 10) is point (195,
        // 5), where no window lies and the background is white.
        QCOMPARE(all.pixel(150, 60), qRgb(0, 0, 255));
        QCOMPARE(all.pixel(390, 10), qRgb(255, 255, 255));
        QCOMPARE(p->screenCapture->capture(QRect(60, 30, 10, 10), 0).size(), QSize(20, 20));
        // Unlike the image above, this takes unscaled coordinates. A point off the display has no
        // colour, as the next check shows.
        QCOMPARE(p->screenCapture->pixel(60, 30), std::optional<uint32_t>(qRgb(0, 0, 255)));
        QCOMPARE(p->screenCapture->pixel(500, 30), std::nullopt);

        QCOMPARE(p->windows->frontmostAppPid(), 8);
        // Activating process 7 returns 0 and brings its window to the front, so the same point
        // turns from blue to red.
        QCOMPARE(p->windows->activateProcess(7), 0);
        QCOMPARE(p->windows->windowsFrontToBack().front().wid, backWid);
        QCOMPARE(p->screenCapture->pixel(60, 30), std::optional<uint32_t>(qRgb(255, 0, 0)));
        QCOMPARE(p->windows->activateProcess(99), -600);
    }

    void nullBackendFailsQuietly()
    {
        auto p = createNullPlatform();
        QCOMPARE(p->backendName, QStringLiteral("null"));
        QVERIFY(!p->inputHook->install([](const RawInputEvent&) {}));
        QVERIFY(!p->inputSynth->available());
        // There is no result to check: the call just has to return without a crash.
        p->inputSynth->postKey(0, true, 0, 0);
        QVERIFY(!p->hotKeys->grab(1, 96, ModifierFlag::Control));
        QVERIFY(p->screenCapture->capture({}, 0).isNull());
        QVERIFY(p->windows->windowsFrontToBack().empty());
        QVERIFY(!p->notifier->post(QStringLiteral("n"), {}, {}, {}));
        QVERIFY(p->clock->monoMs() >= 0);
        // Zero leaves no number to choose from, and the answer has to be 0 instead of a division
        // by zero.
        QCOMPARE(p->random->below(0), 0);
    }
};

QTEST_MAIN(TestFakePlatform)
#include "TestFakePlatform.moc"
