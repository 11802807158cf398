// SPDX-License-Identifier: GPL-3.0-or-later
// The input hook on a real X server: xdotool plays the user, the program's own synthesis must come back marked.
#include "engine/input/HookClient.h"
#include "engine/input/IO.h"
#include "platform/InputHook.h"
#include "platform/Platform.h"
#include "platform/x11/X11Platform.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <X11/Xlib.h>

#include <thread>

using namespace qv;
using platform::RawEventType;
using platform::RawInputEvent;

/// How long to wait for the server and the other programs (only reached on a failure or a very busy machine).
constexpr int kPatience = 20000;

namespace {

bool xdotool(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

/// One hook event as "kind,p1,p2,p3,p4" plus ",i" when injected.
struct HookLog {
    QStringList events;
    THookCallback callback()
    {
        return [this](THookActionType a, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t p4, bool injected) {
            const QString s = QStringLiteral("%1,%2,%3,%4,%5").arg(int(a)).arg(p1).arg(p2).arg(p3).arg(p4);
            events.append(injected ? s + QStringLiteral(",i") : s);
        };
    }
    /// The events whose text starts with prefix ("1," for buttons), in order.
    QStringList of(const QString& prefix) const { return events.filter(QRegularExpression(u'^' + prefix)); }
};

} // namespace

class TestX11InputHook : public QObject
{
    Q_OBJECT

    std::unique_ptr<platform::x11::X11PlatformServices> m_platform;
    QList<RawInputEvent> m_events;

    /// Waits for an event of the type; returns its index or -1.
    qsizetype waitFor(RawEventType type, qsizetype from = 0)
    {
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            for (qsizetype i = from; i < m_events.size(); ++i)
                if (m_events[i].type == type)
                    return i;
            QTest::qWait(10);
        }
        return -1;
    }

private slots:
    void initTestCase()
    {
        if (QProcess::execute(QStringLiteral("xdotool"), {u"version"_qs}) != 0)
            QSKIP("xdotool is not installed");
        m_platform = platform::x11::createX11Platform();
        QVERIFY(m_platform->inputHook->install([this](const RawInputEvent& e) { m_events.append(e); }));
        QVERIFY(m_platform->inputHook->installed());
    }

    void otherClientsCountAsTheUser()
    {
        m_events.clear();
        QVERIFY(xdotool({u"key"_qs, u"a"_qs}));
        const qsizetype down = waitFor(RawEventType::KeyDown);
        QVERIFY(down >= 0);
        QCOMPARE(m_events[down].keyCode, uint16_t(0)); // the A key
        QCOMPARE(m_events[down].character, u'a');
        QVERIFY(!m_events[down].injected);
        const qsizetype up = waitFor(RawEventType::KeyUp, down);
        QVERIFY(up > down);
        QVERIFY(!m_events[up].injected);

        QVERIFY(xdotool({u"click"_qs, u"1"_qs}));
        const qsizetype press = waitFor(RawEventType::LeftDown);
        QVERIFY(press >= 0);
        QVERIFY(!m_events[press].injected);
        QVERIFY(waitFor(RawEventType::LeftUp, press) > press);
    }

    void ownSynthesisIsMarked()
    {
        m_events.clear();
        m_platform->inputSynth->postKey(0, true, 0, 0);
        m_platform->inputSynth->postKey(0, false, 0, 0);
        m_platform->inputSynth->postWheel(1, 0);
        const qsizetype down = waitFor(RawEventType::KeyDown);
        QVERIFY(down >= 0);
        QVERIFY(m_events[down].injected);
        const qsizetype wheel = waitFor(RawEventType::ScrollWheel);
        QVERIFY(wheel >= 0);
        QVERIFY(m_events[wheel].injected);
        QCOMPARE(m_events[wheel].wheelVertical, 1);
    }

    void ownSynthesisIsMarkedHoweverLateTheServerTakesIt()
    {
        // A busy server (one client reading the whole screen, another the resources of every client) takes our
        // requests late; the events are still ours. Here another client holds the server for longer than the
        // server ever needs when idle, while our key is on its way.
        Display* busy = XOpenDisplay(nullptr);
        QVERIFY(busy != nullptr);
        m_events.clear();
        XGrabServer(busy);
        XSync(busy, False);
        m_platform->inputSynth->postKey(0, true, 0, 0);
        m_platform->inputSynth->postKey(0, false, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        XUngrabServer(busy);
        XCloseDisplay(busy);
        const qsizetype down = waitFor(RawEventType::KeyDown);
        QVERIFY(down >= 0);
        QVERIFY(m_events[down].injected);
        const qsizetype up = waitFor(RawEventType::KeyUp, down);
        QVERIFY(up > down);
        QVERIFY(m_events[up].injected);
    }

    void replacingAndRemovingStopDelivery()
    {
        // A replaced sink gets no more events; later ones go to the new sink.
        m_events.clear();
        QVERIFY(xdotool({u"key"_qs, u"b"_qs}));
        QTest::qWait(0);
        QList<RawInputEvent> second;
        QVERIFY(m_platform->inputHook->install([&second](const RawInputEvent& e) { second.append(e); }));
        QVERIFY(xdotool({u"key"_qs, u"c"_qs}));
        QTRY_VERIFY(!second.isEmpty());
        const qsizetype first = m_events.size();
        QVERIFY(xdotool({u"key"_qs, u"e"_qs}));
        QTRY_VERIFY(second.size() >= 4);
        QCOMPARE(m_events.size(), first);

        QElapsedTimer timer;
        timer.start();
        m_platform->inputHook->remove();
        QVERIFY(timer.elapsed() < 1000);
        QVERIFY(!m_platform->inputHook->installed());
        const qsizetype before = second.size();
        QVERIFY(xdotool({u"key"_qs, u"d"_qs}));
        QTest::qWait(200);
        QCOMPARE(second.size(), before);
    }

    // ---- the engine's hook client on the X11 hook ----

    void cleanup() { RemoveInputHook(); }

    void userInputReachesTheHookClient()
    {
        HookLog log;
        QVERIFY(InstallInputHook(*m_platform, log.callback()));
        QVERIFY(xdotool({u"mousemove"_qs, u"321"_qs, u"234"_qs}));
        QTRY_VERIFY_WITH_TIMEOUT(log.events.contains(u"0,321,234,0,0"_qs), kPatience);
        QVERIFY(xdotool({u"click"_qs, u"1"_qs}));
        QTRY_COMPARE_WITH_TIMEOUT(log.of(u"1,"_qs), QStringList({u"1,0,321,234,1"_qs, u"1,0,321,234,0"_qs}), kPatience);
        QVERIFY(xdotool({u"type"_qs, u"ab"_qs}));
        const QStringList keys{u"3,0,0,97,1"_qs, u"3,0,0,97,0"_qs, u"3,11,0,98,1"_qs, u"3,11,0,98,0"_qs};
        QTRY_COMPARE_WITH_TIMEOUT(log.of(u"3,"_qs), keys, kPatience);
    }

    void ownMoveAndClickAreMarkedInjected()
    {
        HookLog log;
        QVERIFY(InstallInputHook(*m_platform, log.callback()));
        TInputUtilities io(*m_platform);
        io.SimulateMouseMove(401, 303, false);
        io.SimulateMouseButton(0, true, true);
        io.SimulateMouseButton(0, false, true);
        QTRY_COMPARE_WITH_TIMEOUT(log.of(u"1,"_qs), QStringList({u"1,0,401,303,1,i"_qs, u"1,0,401,303,0,i"_qs}), kPatience);
        QCOMPARE(log.of(u"0,"_qs), QStringList({u"0,401,303,0,0,i"_qs})); // reported before the click
    }

    void typedCharactersAsTheyWereTyped()
    {
        // Capitals come with Shift released before their letter (as xdotool types them); the characters that
        // the layout lacks come on a spare key that xdotool maps for a moment: each comes as its character,
        // released with the same character, though the key types nothing once it is mapped back.
        HookLog log;
        QVERIFY(InstallInputHook(*m_platform, log.callback()));
        QVERIFY(xdotool({u"type"_qs, u"--delay"_qs, u"40"_qs, u"G\u00FC\u00DF!"_qs}));
        const auto code = [](int key, char16_t ch, bool down) {
            return QStringLiteral("3,%1,0,%2,%3").arg(key).arg(int(ch)).arg(down ? 1 : 0);
        };
        const int unplaced = platform::kUnplacedKeyCode;
        const QStringList keys{code(56, 0, true),         code(5, u'G', true),       code(56, 0, false),
                               code(5, u'g', false),      code(unplaced, u'\u00FC', true),
                               code(unplaced, u'\u00FC', false), code(unplaced, u'\u00DF', true),
                               code(unplaced, u'\u00DF', false), code(56, 0, true), code(18, u'!', true),
                               code(56, 0, false),        code(18, u'1', false)};
        QTRY_COMPARE_WITH_TIMEOUT(log.of(u"3,"_qs), keys, kPatience);
    }

    void shiftPressAndRelease()
    {
        HookLog log;
        QVERIFY(InstallInputHook(*m_platform, log.callback()));
        QVERIFY(xdotool({u"key"_qs, u"shift"_qs}));
        const QStringList expected{u"3,56,0,0,1"_qs, u"4,2,0,0,0"_qs, u"3,56,0,0,0"_qs, u"4,0,0,0,0"_qs};
        QTRY_COMPARE_WITH_TIMEOUT(log.of(u"[34],"_qs), expected, kPatience);
    }

    void replacedCallbackGetsNoneOfTheOldEvents()
    {
        HookLog first, second;
        QVERIFY(InstallInputHook(*m_platform, first.callback()));
        // Typed while the main thread does not run its event loop: the events wait in its queue.
        QVERIFY(xdotool({u"key"_qs, u"a"_qs, u"b"_qs, u"c"_qs}));
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // lets the hook thread queue them
        QVERIFY(InstallInputHook(*m_platform, second.callback()));
        QVERIFY(xdotool({u"key"_qs, u"z"_qs}));
        QTRY_VERIFY_WITH_TIMEOUT(second.events.contains(u"3,6,0,122,0"_qs), kPatience);
        QVERIFY(first.events.isEmpty());
        QCOMPARE(second.of(u"3,"_qs), QStringList({u"3,6,0,122,1"_qs, u"3,6,0,122,0"_qs}));
    }

    void installAndRemoveAThousandTimes()
    {
        HookLog log;
        for (int i = 0; i < 1000; ++i) {
            InstallInputHook(*m_platform, log.callback());
            if (i % 2 == 0)
                RemoveInputHook(); // else the next install replaces it
        }
        QVERIFY(InstallInputHook(*m_platform, log.callback()));
        QVERIFY(xdotool({u"key"_qs, u"z"_qs}));
        QTRY_VERIFY_WITH_TIMEOUT(log.events.contains(u"3,6,0,122,0"_qs), kPatience);
        RemoveInputHook();
        QVERIFY(!m_platform->inputHook->installed());
    }
};

QTEST_MAIN(TestX11InputHook)
#include "TestX11InputHook.moc"
