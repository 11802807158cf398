// SPDX-License-Identifier: GPL-3.0-or-later
// Synthesis and hot keys on a real X server, checked by what another program receives: qv-testapp logs every
// input event, xdotool plays the user pressing keys.
#include "engine/input/Hotkey.h"
#include "engine/input/IO.h"
#include "platform/Platform.h"
#include "platform/x11/X11Parts.h"
#include "platform/x11/X11Platform.h"
#include "tests/platform/X11TestApp.h"

#include <QGuiApplication>
#include <QTest>

#include <csignal>
#include <thread>

using namespace qv;
using qv::test::TestApp;
using qv::test::xdotool;

namespace {
/// How long to wait for the other programs and the server (only reached on a failure or a very busy machine).
constexpr int kPatience = 20000;
} // namespace

class TestX11Input : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<platform::PlatformServices> m_platform;
    std::unique_ptr<TInputUtilities> m_io;

    void click(QPoint at)
    {
        m_io->SimulateMouseMove(at.x(), at.y(), false);
        m_io->SimulateMouseButton(0, true, true);
        m_io->SimulateMouseButton(0, false, true);
    }

private slots:
    void initTestCase()
    {
        m_platform = platform::createPlatform();
        QCOMPARE(m_platform->backendName, QStringLiteral("x11"));
        QVERIFY(m_platform->inputSynth->available());
        m_io = std::make_unique<TInputUtilities>(*m_platform);
    }

    void clickLandsAtTheLocalPosition()
    {
        TestApp app({u"--frame"_qs, u"60,70,500,300"_qs, u"--button"_qs, u"go,120,80,200,60,Go"_qs});
        const QPoint button = app.widgetPos(u"go"_qs);
        QVERIFY(!button.isNull());
        click(button + QPoint(37, 21));
        const QJsonObject press = app.waitFor(u"press"_qs);
        QCOMPARE(press[u"widget"].toString(), u"go"_qs);
        QCOMPARE(press[u"x"].toInt(), 37);
        QCOMPARE(press[u"y"].toInt(), 21);
        QCOMPARE(press[u"button"].toInt(), int(Qt::LeftButton));
        QVERIFY(!app.waitFor(u"clicked"_qs).isEmpty());
        QCOMPARE(m_io->GetMousePos(), button + QPoint(37, 21));
    }

    void twoQuickClicksMakeADoubleClick()
    {
        TestApp app({u"--frame"_qs, u"60,70,500,300"_qs, u"--button"_qs, u"go,120,80,200,60,Go"_qs});
        const QPoint at = app.widgetPos(u"go"_qs) + QPoint(10, 10);
        click(at);
        QTest::qWait(50);
        click(at);
        QVERIFY(!app.waitFor(u"dblclick"_qs).isEmpty());
        QCOMPARE(app.named(u"press"_qs).size(), 1);
    }

    void typedTextArrivesExactly()
    {
        TestApp app({u"--frame"_qs, u"60,70,500,300"_qs, u"--edit"_qs, u"line,20,20,400,40"_qs});
        click(app.widgetPos(u"line"_qs) + QPoint(5, 5));
        app.waitFor(u"release"_qs);
        const QString text = u"Grüße €1 ÆØ"_qs;
        m_io->TypeText(text);
        QV_WAIT_FOR_APP(app, app.lastText() == text, kPatience);
        QCOMPARE(m_platform->inputSynth->systemModifierFlags(), uint64_t(0));
    }

    void typedTextSurvivesTheTypistLeavingFirst()
    {
        // Characters missing from the keymap are typed on spare key codes mapped to them for the purpose.
        // A receiver translates a key code when it handles the key, with the map it fetched on the mapping
        // change: here it is paused until the typist is already gone, as a busy program would be.
        TestApp app({u"--frame"_qs, u"60,70,500,300"_qs, u"--edit"_qs, u"line,20,20,400,40"_qs});
        click(app.widgetPos(u"line"_qs) + QPoint(5, 5));
        QVERIFY(!app.waitFor(u"release"_qs).isEmpty());
        const pid_t receiver = pid_t(app.processId());
        QVERIFY(receiver > 0);
        const QString text = u"x\u0109\u015D\u0175y"_qs; // none of them typed before in this test run
        {
            const auto typist = platform::x11::createX11Platform();
            TInputUtilities io(*typist);
            QCOMPARE(::kill(receiver, SIGSTOP), 0);
            io.TypeText(text);
            QCOMPARE(::kill(receiver, SIGCONT), 0);
        }
        QV_WAIT_FOR_APP(app, app.lastText() == text, kPatience);
    }

    void pasteShortcutPastes()
    {
        TestApp app({u"--frame"_qs, u"60,70,500,300"_qs, u"--edit"_qs, u"line,20,20,400,40"_qs});
        m_platform->clipboard->setText(u"pasted here"_qs);
        click(app.widgetPos(u"line"_qs) + QPoint(5, 5));
        app.waitFor(u"release"_qs);
        m_io->SimulatePasteShortcut();
        const QJsonObject changed = app.waitFor(u"text"_qs);
        QCOMPARE(changed[u"text"].toString(), u"pasted here"_qs);
    }

    void hotKeyFiresOnceAndNotAfterUnregistering()
    {
        // The server's default keymap binds Ctrl+Alt+F1..F12 to switching terminals, which swallows the key
        // before any client sees it; turn that off on this test server, as a user can with their keymap.
        QProcess keymap;
        keymap.start(u"sh"_qs, {u"-c"_qs, u"xkbcomp -w0 -xkb \"$DISPLAY\" - | sed 's/SwitchScreen([^)]*)/NoAction()/g'"
                                          u" | xkbcomp -w0 - \"$DISPLAY\""_qs});
        QVERIFY(keymap.waitForFinished(kPatience));
        QCOMPARE(keymap.exitCode(), 0);

        QList<TExShortcut> pressed;
        THotkeyHelper helper(*m_platform->hotKeys, [&](TExShortcut w) { pressed.append(w); });
        const TExShortcut ctrlAltF5 = ExShortcut::Control | ExShortcut::Option | 96;
        const TExShortcut ctrlAltF7 = ExShortcut::Control | ExShortcut::Option | 98;
        QVERIFY(helper.HotKeyRegister(ctrlAltF5));
        QVERIFY(xdotool({u"key"_qs, u"ctrl+alt+F5"_qs}));
        QTRY_COMPARE_WITH_TIMEOUT(pressed, QList<TExShortcut>{ctrlAltF5}, kPatience);
        QVERIFY(xdotool({u"key"_qs, u"ctrl+alt+F6"_qs}));
        helper.HotKeyUnRegister(ctrlAltF5);
        QVERIFY(!helper.IsRegistered(ctrlAltF5));
        QVERIFY(xdotool({u"key"_qs, u"ctrl+alt+F5"_qs}));
        // The server delivers keys in order: once a key pressed afterwards has come, the unregistered one
        // (and F6, never registered) would have come before it.
        QVERIFY(helper.HotKeyRegister(ctrlAltF7));
        QVERIFY(xdotool({u"key"_qs, u"ctrl+alt+F7"_qs}));
        QTRY_COMPARE_WITH_TIMEOUT(pressed.size(), qsizetype(2), kPatience);
        QCOMPARE(pressed, (QList<TExShortcut>{ctrlAltF5, ctrlAltF7}));
        helper.HotKeyUnRegister(ctrlAltF7);
    }

    void hotKeyHeldByAnotherClientIsRefused()
    {
        auto other = platform::x11::createX11Platform(); // its own connection: another client
        QVERIFY(other->hotKeys->grab(1, 97, platform::ModifierFlag::Control | platform::ModifierFlag::Shift));
        THotkeyHelper helper(*m_platform->hotKeys, {});
        const TExShortcut ctrlShiftF6 = ExShortcut::Control | ExShortcut::Shift | 97;
        QVERIFY(!helper.HotKeyRegister(ctrlShiftF6));
        QVERIFY(other->hotKeys->ungrab(1));
        QVERIFY(helper.HotKeyRegister(ctrlShiftF6));
        helper.HotKeyUnRegister(ctrlShiftF6);
    }

    // A window manager that raises on click holds the pointer frozen on a press until it answers. The pointer
    // moving on at once (the next action, or back to where playback started) must not take the release with it.
    void clickFrozenByAnotherClientStaysAClick()
    {
        TestApp app({u"--frame"_qs, u"60,70,500,300"_qs, u"--button"_qs, u"go,120,80,200,60,Go"_qs});
        const QPoint at = app.widgetPos(u"go"_qs) + QPoint(30, 20);
        {
            platform::x11::FrozenPressGrab manager(200);
            QVERIFY(manager.ok());
            click(at);
            m_io->SimulateMouseMove(5, 5, false);
        }
        const QJsonObject release = app.waitFor(u"release"_qs);
        QCOMPARE(QPoint(release[u"gx"].toInt(), release[u"gy"].toInt()), at);
        QVERIFY(!app.waitFor(u"clicked"_qs).isEmpty());
    }

    // The synthesis talks over the connection of the thread that made it. A platform kept in a static
    // outlives the main thread's own connection at exit; here the thread simply ends first. Its end still
    // releases the modifiers over a connection that is open.
    void synthesisOutlivesTheThreadThatMadeIt()
    {
        std::unique_ptr<platform::IInputSynth> synth;
        std::thread([&synth] {
            synth = platform::x11::makeX11InputSynth(std::make_shared<platform::x11::InjectionLedger>());
        }).join();
        QVERIFY(synth->available());
        synth->postFlagsChanged(platform::ModifierFlag::Shift, 56);
        synth.reset();
        QCOMPARE(m_platform->inputSynth->systemModifierFlags() & platform::ModifierFlag::Shift, uint64_t(0));
    }
};

QTEST_MAIN(TestX11Input)
#include "TestX11Input.moc"
