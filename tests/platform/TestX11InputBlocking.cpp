// SPDX-License-Identifier: GPL-3.0-or-later
// Input blocking on a real X server: with blocking on, what xdotool (the user) types, clicks and scrolls is still
// reported by the hook but never reaches qv-testapp, while the program's own synthesis does. Every case runs bare
// and under a window manager (openbox), on an X server of its own.
#include "engine/input/IO.h"
#include "platform/InputSynth.h"
#include "platform/x11/X11Platform.h"
#include "tests/platform/X11TestApp.h"

#include <QGuiApplication>
#include <QRasterWindow>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

using namespace qv;
using platform::HookBlocking;
using platform::RawEventType;
using platform::RawInputEvent;
using qv::test::TestApp;
using qv::test::xdotool;

namespace {

/// Only reached on a failure or a very busy machine.
constexpr int kPatience = 20000;

#define WAIT_UNTIL(app, condition) QV_WAIT_FOR_APP(app, condition, kPatience)

} // namespace

class TestX11InputBlocking : public QObject
{
    Q_OBJECT

    std::unique_ptr<platform::x11::X11PlatformServices> m_platform;
    std::unique_ptr<TInputUtilities> m_io;
    qv::test::WindowManager m_manager;
    QList<RawInputEvent> m_events;

    platform::IInputHook& hook() { return *m_platform->inputHook; }

    void setManager(bool on)
    {
        if (on)
            QVERIFY(m_manager.start(kPatience));
        else
            m_manager.stop();
    }

    /// Waits until the hook has reported a user (not injected) event of the type, counted from `from`.
    bool hookSaw(RawEventType type, qsizetype from, char16_t character = 0)
    {
        QDeadlineTimer deadline(kPatience);
        while (!deadline.hasExpired()) {
            for (qsizetype i = from; i < m_events.size(); ++i)
                if (m_events[i].type == type && !m_events[i].injected
                    && (character == 0 || m_events[i].character == character))
                    return true;
            QTest::qWait(10);
        }
        return false;
    }

    /// The hook's last events, for the message of a failed hookSaw.
    QString hookTail() const
    {
        QString out = QStringLiteral("the hook's last events (type, injected, character):");
        for (qsizetype i = std::max<qsizetype>(0, m_events.size() - 12); i < m_events.size(); ++i)
            out += QStringLiteral(" (%1, %2, %3)")
                       .arg(int(m_events[i].type))
                       .arg(m_events[i].injected)
                       .arg(m_events[i].character == 0 ? QString() : QString(QChar(m_events[i].character)));
        return m_events.isEmpty() ? out + QStringLiteral(" none") : out;
    }

    /// qv-testapp with an edit line that has the keyboard focus (clicked by our own synthesis).
    std::unique_ptr<TestApp> focusedLine()
    {
        auto app = std::make_unique<TestApp>(QStringList{u"--frame"_qs, u"60,70,500,300"_qs, u"--edit"_qs,
                                                         u"line,20,20,400,40"_qs});
        ownClick(app->widgetPos(u"line"_qs) + QPoint(5, 5));
        [&] { QVERIFY(!app->waitFor(u"release"_qs).isEmpty()); }();
        return app;
    }

    void ownClick(QPoint at)
    {
        m_io->SimulateMouseMove(at.x(), at.y(), false);
        m_io->SimulateMouseButton(0, true, true);
        m_io->SimulateMouseButton(0, false, true);
    }

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<bool>("withManager");
        QTest::newRow("bare") << false;
        QTest::newRow("openbox") << true;
    }

    void initTestCase()
    {
        if (!xdotool({u"version"_qs}))
            QSKIP("xdotool is not installed");
        QVERIFY(!qv::test::windowManagerRunning()); // this test's own server starts bare
        m_platform = platform::x11::createX11Platform();
        m_io = std::make_unique<TInputUtilities>(*m_platform);
    }

    void init()
    {
        QFETCH_GLOBAL(bool, withManager);
        if (withManager && QStandardPaths::findExecutable(u"openbox"_qs).isEmpty())
            QSKIP("openbox is not installed");
        setManager(withManager);
        const QString stuck = platform::x11::stuckInput();
        QVERIFY2(stuck.isEmpty(), qPrintable(u"before the case: "_qs + stuck));
        m_events.clear();
        QVERIFY(hook().install([this](const RawInputEvent& e) { m_events.append(e); }));
    }

    void cleanup()
    {
        hook().setBlocking({});
        hook().remove();
        // Whatever the case did, and however it ended, blocking leaves every device free for the user.
        QTRY_VERIFY2_WITH_TIMEOUT(platform::x11::stuckInput().isEmpty(),
                                  qPrintable(u"after the case: "_qs + platform::x11::stuckInput()), kPatience);
    }

    void cleanupTestCase() { setManager(false); }

    void blockedTypingIsReportedButOwnTypingArrives()
    {
        const std::unique_ptr<TestApp> line = focusedLine();
        TestApp& app = *line;
        QVERIFY(xdotool({u"type"_qs, u"q"_qs}));
        WAIT_UNTIL(app, app.lastText() == u"q"_qs);

        hook().setBlocking({true, false, false, false, {}});
        qsizetype from = m_events.size();
        QVERIFY(xdotool({u"type"_qs, u"aB"_qs}));
        QVERIFY2(hookSaw(RawEventType::KeyDown, from, u'B'), qPrintable(hookTail())); // reported, with the Shift the user held
        m_io->TypeText(u"xY"_qs);
        WAIT_UNTIL(app, app.lastText() == u"qxY"_qs);

        // Blocking off: the user types again.
        hook().setBlocking({});
        QVERIFY(xdotool({u"type"_qs, u"z"_qs}));
        WAIT_UNTIL(app, app.lastText() == u"qxYz"_qs);
        for (const QJsonObject& press : app.named(u"keypress"_qs))
            QVERIFY2(press[u"text"].toString() != u"a" && press[u"text"].toString() != u"B",
                     qPrintable(press[u"text"].toString()));
    }

    void hotKeysFireWhileKeysAreBlocked()
    {
        // One hot key grabbed before blocking starts, one while it is on; both fire, the typing stays blocked.
        const std::unique_ptr<TestApp> line = focusedLine();
        platform::IHotKeys& hotKeys = *m_platform->hotKeys;
        QList<uint32_t> fired;
        hotKeys.setPressedHandler([&fired](uint32_t id) { fired.append(id); });
        const auto ungrab = qScopeGuard([&hotKeys] {
            hotKeys.ungrab(1);
            hotKeys.ungrab(2);
            hotKeys.setPressedHandler(nullptr);
        });
        const uint64_t controlOption = platform::ModifierFlag::Control | platform::ModifierFlag::Option;
        QVERIFY(hotKeys.grab(1, 38 /* J */, controlOption));
        hook().setBlocking({true, false, false, false, {}});
        QVERIFY(hotKeys.grab(2, 40 /* K */, controlOption));
        QVERIFY(xdotool({u"key"_qs, u"ctrl+alt+j"_qs, u"ctrl+alt+k"_qs}));
        QTRY_COMPARE_WITH_TIMEOUT(fired, QList<uint32_t>({1, 2}), kPatience);
        const qsizetype from = m_events.size();
        QVERIFY(xdotool({u"type"_qs, u"jk"_qs})); // the hot keys' keys without their modifiers
        QVERIFY2(hookSaw(RawEventType::KeyUp, from, u'k'), qPrintable(hookTail()));
        m_io->TypeText(u"x"_qs);
        WAIT_UNTIL(*line, line->lastText() == u"x"_qs);
    }

    void takenKeysReachNoProgramButOwnPressesDo_data()
    {
        QTest::addColumn<bool>("keysBlocked");
        QTest::newRow("alone") << false;
        QTest::newRow("with the keys blocked") << true;
    }
    void takenKeysReachNoProgramButOwnPressesDo()
    {
        // The user's Escape and Control+F12 are reported and reach no program; other keys, F12 without
        // Control among them, do; the program's own Escape does.
        QFETCH(bool, keysBlocked);
        const std::unique_ptr<TestApp> line = focusedLine();
        TestApp& app = *line;
        const platform::KeyCombination escape{53, 0}, controlF12{111, platform::ModifierFlag::Control};
        hook().setBlocking({keysBlocked, false, false, false, {escape, controlF12}});
        const qsizetype from = m_events.size();
        QVERIFY(xdotool({u"key"_qs, u"Escape"_qs, u"ctrl+F12"_qs}));
        QVERIFY2(hookSaw(RawEventType::KeyUp, from), qPrintable(hookTail()));
        const auto pressesOf = [&app](int key) {
            qsizetype n = 0;
            for (const QJsonObject& press : app.named(u"keypress"_qs))
                n += press[u"key"].toInt() == key ? 1 : 0;
            return n;
        };
        if (!keysBlocked) {
            QVERIFY(xdotool({u"key"_qs, u"F12"_qs, u"a"_qs}));
            WAIT_UNTIL(app, app.lastText() == u"a"_qs);
            QCOMPARE(pressesOf(Qt::Key_F12), qsizetype(1)); // without Control
        }
        QCOMPARE(pressesOf(Qt::Key_Escape), qsizetype(0));
        m_io->SimulateKey(53, true);
        m_io->SimulateKey(53, false);
        WAIT_UNTIL(app, pressesOf(Qt::Key_Escape) == 1);
        // Taking nothing any more: the user's Escape arrives again.
        hook().setBlocking({});
        QVERIFY(xdotool({u"key"_qs, u"Escape"_qs}));
        WAIT_UNTIL(app, pressesOf(Qt::Key_Escape) == 2);
    }

    void pressThatEndsTheTakingReachesNoProgram()
    {
        // A recording ends at its stop key's press and lets go of the key then: the press stays the program's
        // however late the blocker comes to answer it (on a busy machine, after the change that ends the
        // taking has reached it). Seen as an Escape reaching the program the user recorded in. The user's
        // press is made by another client, and the taking ends as soon as the server has it.
        const std::unique_ptr<TestApp> line = focusedLine();
        TestApp& app = *line;
        for (int round = 0; round < 20; ++round) {
            hook().setBlocking({false, false, false, false, {platform::KeyCombination{53, 0}}});
            const qsizetype from = m_events.size();
            QVERIFY(platform::x11::pressKeyAsAnotherClient("Escape", true));
            hook().setBlocking({});
            QVERIFY(platform::x11::pressKeyAsAnotherClient("Escape", false));
            QVERIFY2(hookSaw(RawEventType::KeyUp, from), qPrintable(hookTail()));
        }
        // What was typed after the last round arrives, and no Escape before it did.
        QVERIFY(xdotool({u"type"_qs, u"a"_qs}));
        WAIT_UNTIL(app, app.lastText() == u"a"_qs);
        qsizetype escapes = 0;
        for (const QJsonObject& press : app.named(u"keypress"_qs))
            escapes += press[u"key"].toInt() == Qt::Key_Escape ? 1 : 0;
        QCOMPARE(escapes, qsizetype(0));
    }

    void togglingAndRemovingNeverLeaveInputStuck()
    {
        const std::unique_ptr<TestApp> line = focusedLine();
        for (int i = 0; i < 1000; ++i)
            hook().setBlocking({i % 2 == 0, i % 3 == 0, i % 5 == 0, false, {}});
        hook().setBlocking({true, true, true, false, {}});
        const qsizetype from = m_events.size();
        QVERIFY(xdotool({u"type"_qs, u"a"_qs}));
        QVERIFY2(hookSaw(RawEventType::KeyUp, from, u'a'), qPrintable(hookTail()));
        m_io->TypeText(u"x"_qs);
        WAIT_UNTIL(*line, line->lastText() == u"x"_qs);
        // Removing the hook ends blocking at once; a new hook starts without it.
        hook().remove();
        QVERIFY(xdotool({u"type"_qs, u"b"_qs}));
        WAIT_UNTIL(*line, line->lastText() == u"xb"_qs);
        QVERIFY(hook().install([this](const RawInputEvent& e) { m_events.append(e); }));
        QVERIFY(xdotool({u"type"_qs, u"c"_qs}));
        WAIT_UNTIL(*line, line->lastText() == u"xbc"_qs);
    }

    void ownTypingThenOwnClickLeaveNothingFrozen()
    {
        // Our click right after our typing, keys and buttons blocked: every key and every click arrives, and the
        // keyboard is free afterwards. The click goes past the text's end, so it never moves the cursor into it, and
        // each one lands apart from the last, so that no two make a double click (which selects the text).
        const std::unique_ptr<TestApp> line = focusedLine();
        const QPoint end = line->widgetPos(u"line"_qs) + QPoint(360, 20);
        const qsizetype releases = line->named(u"release"_qs).size();
        hook().setBlocking({true, true, false, false, {}});
        QString expect;
        for (int round = 0; round < 5; ++round) {
            m_io->TypeText(u"abcdefgh"_qs);
            ownClick(end + QPoint(round % 2 * 30, 0));
            expect += u"abcdefgh"_qs;
            WAIT_UNTIL(*line, line->lastText() == expect);
            WAIT_UNTIL(*line, line->named(u"release"_qs).size() == releases + round + 1);
        }
        m_io->TypeText(u"xy"_qs);
        WAIT_UNTIL(*line, line->lastText() == expect + u"xy"_qs);
        hook().setBlocking({});
        QVERIFY(xdotool({u"type"_qs, u"z"_qs}));
        WAIT_UNTIL(*line, line->lastText() == expect + u"xyz"_qs);
    }

    void ownLastKeyBeforeRemoveArrives()
    {
        const std::unique_ptr<TestApp> line = focusedLine();
        QString expect;
        for (char16_t key = u'a'; key <= u'j'; ++key) {
            hook().setBlocking({true, false, false, false, {}});
            m_io->TypeText(QString(QChar(key)));
            hook().remove();
            expect += QChar(key);
            WAIT_UNTIL(*line, line->lastText() == expect);
            QVERIFY(hook().install([this](const RawInputEvent& e) { m_events.append(e); }));
        }
    }

    void ownClickWhileTheUserHoldsAButton()
    {
        // The user's held button keeps the pointer grabbed: our press arrives, our release does not (a known gap);
        // once the user lets go nothing stays stuck.
        TestApp app({u"--frame"_qs, u"60,70,500,300"_qs, u"--button"_qs, u"go,120,80,200,60,Go"_qs});
        const QPoint button = app.widgetPos(u"go"_qs) + QPoint(30, 20);
        QVERIFY(xdotool({u"mousemove"_qs, QString::number(button.x()), QString::number(button.y())}));
        QTRY_COMPARE_WITH_TIMEOUT(m_io->GetMousePos(), button, kPatience);
        hook().setBlocking({false, true, false, false, {}});
        const qsizetype from = m_events.size();
        QVERIFY(xdotool({u"mousedown"_qs, u"3"_qs}));
        // Let go on every way out: a button the user still held would hold the next cases' clicks too.
        auto letGo = qScopeGuard([] { xdotool({u"mouseup"_qs, u"3"_qs}); });
        QVERIFY2(hookSaw(RawEventType::RightDown, from), qPrintable(hookTail()));
        ownClick(button);
        WAIT_UNTIL(app, app.named(u"press"_qs).size() == qsizetype(1));
        QTest::qWait(500);
        QEXPECT_FAIL("", "the release of our click under the user's held button does not reach the window", Continue);
        QCOMPARE(app.named(u"release"_qs).size(), qsizetype(1));
        letGo.dismiss();
        QVERIFY(xdotool({u"mouseup"_qs, u"3"_qs}));
        QVERIFY2(hookSaw(RawEventType::RightUp, from), qPrintable(hookTail()));
        hook().setBlocking({});
        const qsizetype releases = app.named(u"release"_qs).size();
        QVERIFY(xdotool({u"click"_qs, u"1"_qs}));
        WAIT_UNTIL(app, app.named(u"release"_qs).size() == releases + 1);
        for (const QJsonObject& press : app.named(u"press"_qs))
            QCOMPARE(press[u"button"].toInt(), int(Qt::LeftButton)); // the user's right button never arrived
    }

    /// Presses held only for their capture: the user's clicks on two buttons and a double click all reach
    /// qv-testapp, in order and once each, the double click as a double click; each capture is of its own
    /// press, taken before the button saw it (the button's pressed look is not in it).
    void capturedPressesArriveInOrder()
    {
        TestApp app({u"--frame"_qs, u"60,70,500,300"_qs, u"--button"_qs, u"a,40,80,160,60,A"_qs, u"--button"_qs,
                     u"b,260,80,160,60,B"_qs});
        const QPoint a = app.widgetPos(u"a"_qs) + QPoint(30, 20), b = app.widgetPos(u"b"_qs) + QPoint(30, 20);
        const auto moveTo = [&](QPoint p) {
            QVERIFY(xdotool({u"mousemove"_qs, QString::number(p.x()), QString::number(p.y())}));
            QTRY_COMPARE_WITH_TIMEOUT(m_io->GetMousePos(), p, kPatience);
        };
        hook().setBlocking({false, true, false, false, {}, true});
        moveTo(a);
        QTest::qWait(300); // the button's hover look is painted
        const QRect buttonA(app.widgetPos(u"a"_qs), QSize(160, 60));
        const QImage hovered = m_platform->screenCapture->capture(buttonA);
        // Each click arrives before the pointer moves on, as a hand's would: xdotool warps the pointer, which
        // a press still held for its capture would otherwise see released at the pointer's new place.
        QVERIFY(xdotool({u"click"_qs, u"1"_qs}));
        WAIT_UNTIL(app, app.named(u"release"_qs).size() == 1);
        moveTo(b);
        QVERIFY(xdotool({u"click"_qs, u"1"_qs}));
        WAIT_UNTIL(app, app.named(u"release"_qs).size() == 2);
        moveTo(a);
        QVERIFY(xdotool({u"click"_qs, u"--repeat"_qs, u"2"_qs, u"--delay"_qs, u"80"_qs, u"1"_qs}));
        WAIT_UNTIL(app, app.named(u"release"_qs).size() == 4);

        QList<QPoint> presses;
        for (const QJsonObject& press : app.named(u"press"_qs))
            presses.append(QPoint(press[u"gx"].toInt(), press[u"gy"].toInt()));
        QCOMPARE(presses, QList<QPoint>({a, b, a})); // the second press of a double click comes as "dblclick"
        QCOMPARE(app.named(u"dblclick"_qs).size(), 1);
        QCOMPARE(app.named(u"clicked"_qs).size(), 4);

        const std::vector<platform::PressCapture> captures = hook().takePressCaptures();
        QList<QPoint> captured;
        for (const platform::PressCapture& c : captures) {
            captured.append(c.pos.toPoint());
            QCOMPARE(c.button, 0);
            QVERIFY(!c.screen.isNull());
        }
        QCOMPARE(captured, QList<QPoint>({a, b, a, a}));
        QCOMPARE(captures.front().screen.copy(buttonA), hovered);
        QVERIFY(hook().takePressCaptures().empty());
    }

    /// Blocked buttons spare this program's own windows (a picker's own buttons keep working), while the
    /// same click on qv-testapp is swallowed.
    void ownWindowsKeepTheirClicks()
    {
        struct OwnWindow : QRasterWindow {
            int presses = 0;
            void mousePressEvent(QMouseEvent*) override { ++presses; }
            void paintEvent(QPaintEvent*) override {}
        };
        OwnWindow own;
        own.setGeometry(700, 100, 200, 150);
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own, kPatience));
        TestApp app({u"--frame"_qs, u"60,70,500,300"_qs, u"--button"_qs, u"go,120,80,200,60,Go"_qs});
        const QPoint button = app.widgetPos(u"go"_qs) + QPoint(30, 20);
        hook().setBlocking({false, true, false, false, {}});
        const QPoint inside = own.mapToGlobal(QPoint(100, 75));
        QVERIFY(xdotool({u"mousemove"_qs, QString::number(inside.x()), QString::number(inside.y()), u"click"_qs, u"1"_qs}));
        QTRY_COMPARE_WITH_TIMEOUT(own.presses, 1, kPatience);
        const qsizetype from = m_events.size();
        QVERIFY(xdotool({u"mousemove"_qs, QString::number(button.x()), QString::number(button.y()), u"click"_qs, u"1"_qs}));
        QVERIFY2(hookSaw(RawEventType::LeftUp, from), qPrintable(hookTail()));
        ownClick(button); // arrives, and marks where the user's click would have
        WAIT_UNTIL(app, !app.named(u"clicked"_qs).isEmpty());
        QTest::qWait(200);
        QCOMPARE(app.named(u"press"_qs).size(), 1);
        QCOMPARE(own.presses, 1);
    }

    void blockedClicksAndWheel_data()
    {
        QTest::addColumn<bool>("blockButtons");
        QTest::addColumn<bool>("blockWheel");
        QTest::newRow("buttons") << true << false;
        QTest::newRow("wheel") << false << true;
        QTest::newRow("both") << true << true;
    }
    void blockedClicksAndWheel()
    {
        QFETCH(bool, blockButtons);
        QFETCH(bool, blockWheel);
        TestApp app({u"--frame"_qs, u"60,70,500,300"_qs, u"--button"_qs, u"go,120,80,200,60,Go"_qs});
        const QPoint button = app.widgetPos(u"go"_qs) + QPoint(30, 20);
        QVERIFY(xdotool({u"mousemove"_qs, QString::number(button.x()), QString::number(button.y())}));
        QTRY_COMPARE_WITH_TIMEOUT(m_io->GetMousePos(), button, kPatience);
        hook().setBlocking({false, blockButtons, blockWheel, false, {}});

        const qsizetype from = m_events.size();
        QVERIFY(xdotool({u"click"_qs, u"1"_qs}));
        QVERIFY(xdotool({u"click"_qs, u"5"_qs}));
        QVERIFY2(hookSaw(RawEventType::LeftUp, from), qPrintable(hookTail()));
        QVERIFY2(hookSaw(RawEventType::ScrollWheel, from), qPrintable(hookTail()));
        // The program's own click and scroll always arrive; they also mark where the user's would have.
        ownClick(button);
        m_io->SimulateMouseWheel(2048, 1); // one step up
        WAIT_UNTIL(app, !app.named(u"clicked"_qs).isEmpty());
        WAIT_UNTIL(app, !app.named(u"wheel"_qs).isEmpty() && app.named(u"wheel"_qs).last()[u"dy"].toInt() > 0);
        QTest::qWait(200);
        // Two clicks in a row make a double click: count the releases and the buttons' clicks.
        QCOMPARE(app.named(u"release"_qs).size(), blockButtons ? 1 : 2);
        QCOMPARE(app.named(u"clicked"_qs).size(), blockButtons ? 1 : 2);
        qsizetype down = 0;
        for (const QJsonObject& wheel : app.named(u"wheel"_qs))
            down += wheel[u"dy"].toInt() < 0 ? 1 : 0;
        QCOMPARE(down, blockWheel ? 0 : 1);
    }
};

QTEST_MAIN(TestX11InputBlocking)
#include "TestX11InputBlocking.moc"
