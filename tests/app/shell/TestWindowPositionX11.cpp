// SPDX-License-Identifier: GPL-3.0-or-later
// Under openbox, on an X server of its own: a window the program shows is where Qt believes it is, so that what
// a screen reader reports of its controls (and where its menus open) is where the user sees them. The dialog
// places itself as the program's countdown does, in its show event; half of such shows left Qt believing the
// window at 0,0 while openbox showed it in the middle of the screen.
#include "app/shell/WindowPositionSync.h"
#include "platform/Platform.h"
#include "platform/Windows.h"
#include "tests/platform/X11TestApp.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QShowEvent>
#include <QTest>

#include <optional>

using namespace qv;

namespace {

class CentredDialog final : public QDialog
{
public:
    explicit CentredDialog(Qt::WindowFlags flags) : QDialog(nullptr, flags) { setFixedSize(360, 98); }

protected:
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        QRect frame = frameGeometry();
        frame.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
        move(frame.topLeft());
    }
};

} // namespace

class TestWindowPositionX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb"_qs)
            QSKIP("needs an X server");
        QVERIFY(m_manager.start());
        m_platform = platform::createPlatform();
        QVERIFY(m_platform && m_platform->windows);
    }

    void shownWindowIsWhereQtBelievesIt_data()
    {
        QTest::addColumn<int>("flags");
        QTest::newRow("framed dialog") << int(Qt::Dialog);
        QTest::newRow("frameless dialog on top")
            << int(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    }
    void shownWindowIsWhereQtBelievesIt()
    {
        QFETCH(int, flags);
        const WindowPositionSync sync(*m_platform->windows);
        for (int round = 0; round < 12; ++round) {
            CentredDialog dialog{Qt::WindowFlags(flags)};
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            const std::optional<QPoint> server = m_platform->windows->ownWindowOrigin(int64_t(dialog.winId()));
            QVERIFY(server);
            QTRY_COMPARE_WITH_TIMEOUT(dialog.mapToGlobal(QPoint(0, 0)), *server, 2000);
            dialog.hide();
        }
    }

private:
    test::WindowManager m_manager;
    std::unique_ptr<platform::PlatformServices> m_platform;
};

QTEST_MAIN(TestWindowPositionX11)
#include "TestWindowPositionX11.moc"
