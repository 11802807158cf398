// SPDX-License-Identifier: GPL-3.0-or-later
// Keeping a shown window on top, switched on and off again and again under the window managers users have
// (openbox, fluxbox): the manager takes the new state and the frame stays where it stood. Runs on an X
// server of its own, since it starts and stops window managers.
#include "model/ui/StaysOnTop.h"

#include "platform/Platform.h"
#include "tests/platform/X11TestApp.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include <optional>

using namespace qv;

namespace {

constexpr int kPatience = 30000;

/// Whether the manager lists the window's state as above the others.
bool statedAbove(WId window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_STATE")});
    return xprop.waitForFinished(5000) && xprop.readAllStandardOutput().contains("_NET_WM_STATE_ABOVE");
}

} // namespace

class TestStaysOnTopX11 : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<platform::PlatformServices> m_platform;

    /// The window's frame as the window list has it.
    std::optional<QRect> frameOf(const QWidget& window)
    {
        for (const platform::WindowEntry& e : m_platform->windows->windowsFrontToBack())
            if (e.wid == int64_t(window.winId()))
                return e.bounds;
        return std::nullopt;
    }

private slots:
    void initTestCase() { m_platform = platform::createPlatform(); }

    void keepsThePlace_data()
    {
        QTest::addColumn<QString>("manager");
        for (const char* manager : {"openbox", "fluxbox"})
            QTest::newRow(manager) << QString::fromLatin1(manager);
    }
    void keepsThePlace()
    {
        QFETCH(QString, manager);
        if (QStandardPaths::findExecutable(manager).isEmpty())
            QSKIP("the window manager is not installed");
        test::WindowManager wm;
        QVERIFY(wm.start(kPatience, manager));

        QWidget window;
        window.setWindowTitle(QStringLiteral("Pinned under ") + manager);
        window.resize(300, 200);
        window.move(371, 169);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Framed and placed: the frame is wider than the window, and the manager has put it where it asked.
        QTRY_VERIFY_WITH_TIMEOUT(frameOf(window) && frameOf(window)->width() > window.width(), kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(window.frameGeometry().topLeft() == frameOf(window)->topLeft(), kPatience);
        const QRect before = *frameOf(window);
        const WId id = window.winId();

        for (int toggle = 1; toggle <= 5; ++toggle) {
            const bool on = toggle % 2 == 1;
            SetStaysOnTop(window, on);
            QCOMPARE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), on);
            QTRY_COMPARE_WITH_TIMEOUT(statedAbove(id), on, kPatience);
            QVERIFY(window.isVisible());
            QCOMPARE(window.winId(), id);
            QCOMPARE(*frameOf(window), before);
        }
    }
};

QTEST_MAIN(TestStaysOnTopX11)
#include "TestStaysOnTopX11.moc"
