// SPDX-License-Identifier: GPL-3.0-or-later
// The tray entry on the desktop's own tray protocol: a tray of the test's own (the owner of the screen's tray
// selection, as panels and trayer are) that starts after the entry was made, and one that replaces it.
#include "app/shell/TrayIcon.h"

#include <QApplication>
#include <QPixmap>
#include <QTest>

#include <X11/Xlib.h>

#include <memory>

using namespace qv;

namespace {

constexpr long kRequestDock = 0;

/// A system tray: owns "_NET_SYSTEM_TRAY_S<screen>", announces itself with the MANAGER message and notes
/// the icon windows that ask to be docked. Its own X connection; read with docked().
class TestTray
{
public:
    TestTray() : m_display(XOpenDisplay(nullptr))
    {
        if (m_display == nullptr)
            return;
        const int screen = DefaultScreen(m_display);
        const Window root = RootWindow(m_display, screen);
        m_window = XCreateSimpleWindow(m_display, root, 0, 0, 1, 1, 0, 0, 0);
        const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
        const Atom selection = XInternAtom(m_display, name.constData(), False);
        m_opcode = XInternAtom(m_display, "_NET_SYSTEM_TRAY_OPCODE", False);
        XSetSelectionOwner(m_display, selection, m_window, CurrentTime);
        XEvent manager{};
        manager.xclient.type = ClientMessage;
        manager.xclient.window = root;
        manager.xclient.message_type = XInternAtom(m_display, "MANAGER", False);
        manager.xclient.format = 32;
        manager.xclient.data.l[0] = CurrentTime;
        manager.xclient.data.l[1] = long(selection);
        manager.xclient.data.l[2] = long(m_window);
        XSendEvent(m_display, root, False, StructureNotifyMask, &manager);
        XFlush(m_display);
    }
    ~TestTray()
    {
        if (m_display == nullptr)
            return;
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display); // the selection goes with the connection
    }
    TestTray(const TestTray&) = delete;
    TestTray& operator=(const TestTray&) = delete;

    [[nodiscard]] bool valid() const { return m_display != nullptr; }
    /// The icon windows that asked to be docked so far.
    int docked()
    {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == m_opcode
                && event.xclient.data.l[1] == kRequestDock)
                ++m_docked;
        }
        return m_docked;
    }

private:
    Display* m_display;
    Window m_window = 0;
    Atom m_opcode = 0;
    int m_docked = 0;
};

QIcon picture()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkCyan);
    return QIcon(pixmap);
}

} // namespace

class TestTrayIconX11 : public QObject
{
    Q_OBJECT

private slots:
    // Started before the tray (a session whose panel comes later): the entry docks once a tray runs, and
    // again in a tray that replaces the first.
    void entryDocksInATrayThatComesLater()
    {
        TTrayIconFMX tray(createQtTrayBackend());
        tray.TrayIcon.SetIconFile(u"std_16.png"_qs, picture());
        QVERIFY(!tray.Available());
        QVERIFY(!tray.SetVisible(true));

        auto first = std::make_unique<TestTray>();
        QVERIFY(first->valid());
        QTRY_VERIFY(first->docked() >= 1);
        QTRY_VERIFY(tray.Available());

        first.reset();
        QTRY_VERIFY(!tray.Available());
        TestTray second;
        QTRY_VERIFY(second.docked() >= 1);
    }
};

QTEST_MAIN(TestTrayIconX11)
#include "TestTrayIconX11.moc"
