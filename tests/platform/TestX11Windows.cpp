// SPDX-License-Identifier: GPL-3.0-or-later
// The X11 window list and window operations with two qv-testapp windows, on a bare X server and under a window
// manager (openbox), checked through the engine's window rules and captures. Runs on an X server of its own,
// since it starts and stops a window manager.
#include "engine/screen/ScreenUtils.h"
#include "engine/screen/WindowUtils.h"
#include "platform/x11/X11Platform.h"
#include "tests/platform/X11TestApp.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QStandardPaths>

#include <unistd.h>

using namespace qv;
using qv::test::TestApp;

namespace {

constexpr QRgb kAlpha = 0xFFC01020u, kBeta = 0xFF2040E0u;
const QRect kAlphaClient(100, 100, 300, 200);
const QRect kBetaClient(250, 180, 300, 200);
constexpr QPoint kOverlap(300, 250); // inside both client areas
/// How long to wait for the server, the window manager or the other programs (only reached on a failure or a
/// very busy machine).
constexpr int kPatience = 20000;

QStringList appArgs(const QString& title, const QRect& r, QRgb colour)
{
    return {u"--frame"_qs, QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()),
            u"--title"_qs, title, u"--colour"_qs,
            QStringLiteral("0,0,%1,%2,#%3")
                .arg(r.width())
                .arg(r.height())
                .arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'))};
}

/// The bounding box of the pixels of the colour and how many there are.
std::pair<QRect, int> colourArea(const QImage& image, QRgb colour)
{
    QRect box;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour) {
                box |= QRect(x, y, 1, 1);
                ++count;
            }
    return {box, count};
}

class OwnWindow final : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(0, 0), size()), Qt::darkGreen); }
};

} // namespace

class TestX11Windows : public QObject
{
    Q_OBJECT

    std::unique_ptr<platform::x11::X11PlatformServices> m_platform;

    platform::IWindows& windows() { return *m_platform->windows; }
    /// Index of the window in the list, front to back; -1 when absent.
    qsizetype indexOf(int64_t wid)
    {
        const std::vector<platform::WindowEntry> list = windows().windowsFrontToBack();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].wid == wid)
                return qsizetype(i);
        return -1;
    }
    QImage captureOf(const TOSXWindowInfo& info)
    {
        return CaptureWindow(*m_platform->screenCapture, *m_platform->displays, info);
    }

private slots:
    void initTestCase()
    {
        m_platform = platform::x11::createX11Platform();
        QVERIFY(!qv::test::windowManagerRunning()); // this test's own server starts bare
    }

    void anEndedManagerIsNotTakenForARunningOne()
    {
        if (QStandardPaths::findExecutable(u"openbox"_qs).isEmpty())
            QSKIP("openbox is not installed");
        qv::test::WindowManager manager;
        QVERIFY(manager.start(kPatience));
        QVERIFY(qv::test::windowManagerRunning());
        manager.stop();
        // The root still names the check window of the manager that ended; that window is gone.
        QVERIFY(!qv::test::windowManagerRunning());
    }

    void twoWindows_data()
    {
        QTest::addColumn<bool>("withManager");
        QTest::newRow("without a window manager") << false;
        QTest::newRow("openbox") << true;
    }
    void twoWindows()
    {
        QFETCH(bool, withManager);
        qv::test::WindowManager manager;
        if (withManager) {
            if (QStandardPaths::findExecutable(u"openbox"_qs).isEmpty())
                QSKIP("openbox is not installed");
            QVERIFY(manager.start(kPatience));
        }

        // The windows of the previous round are gone once the server has handled their programs' exit.
        QTRY_VERIFY_WITH_TIMEOUT(FindWindowByName(windows(), u"*"_qs, u"Alpha"_qs).WID == -1
                                     && FindWindowByName(windows(), u"*"_qs, u"Beta*"_qs).WID == -1,
                                 kPatience);

        TestApp alphaApp(appArgs(u"Alpha"_qs, kAlphaClient, kAlpha));
        QVERIFY(!alphaApp.waitFor(u"ready"_qs).isEmpty());
        TestApp betaApp(appArgs(u"Beta \"two\""_qs, kBetaClient, kBeta));
        QVERIFY(!betaApp.waitFor(u"ready"_qs).isEmpty());

        // Both listed, the later one in front.
        TOSXWindowInfo alpha, beta;
        QTRY_VERIFY_WITH_TIMEOUT((alpha = FindWindowByName(windows(), u"*"_qs, u"Alpha"_qs)).WID != -1, kPatience);
        QTRY_VERIFY_WITH_TIMEOUT((beta = FindWindowByName(windows(), u"*"_qs, u"Beta*"_qs)).WID != -1, kPatience);
        QVERIFY(alpha.PID > 0 && beta.PID > 0 && alpha.PID != beta.PID);
        QVERIFY(!alpha.AppName.isEmpty());
        QCOMPARE(FindWindowByName(windows(), alpha.AppName, u"Alpha"_qs).WID, alpha.WID);
        QCOMPARE(FindWindowByName(windows(), u"*"_qs, u"Gamma"_qs).WID, int64_t(-1));
        QCOMPARE(beta.WndName, u"Beta \"two\""_qs);
        QTRY_VERIFY_WITH_TIMEOUT(indexOf(beta.WID) >= 0 && indexOf(beta.WID) < indexOf(alpha.WID), kPatience);

        // The bounds are the frame: the client area without a manager, more once the manager has framed it
        // (which it may do after the window is listed).
        const auto framed = [&](const QString& title, const QRect& client) {
            const QRect bounds = FindWindowByName(windows(), u"*"_qs, title).Bounds;
            return withManager ? bounds.contains(client) && bounds.height() > client.height() : bounds == client;
        };
        QTRY_VERIFY_WITH_TIMEOUT(framed(u"Alpha"_qs, kAlphaClient), kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(framed(u"Beta*"_qs, kBetaClient), kPatience);
        alpha = FindWindowByName(windows(), u"*"_qs, u"Alpha"_qs);
        beta = FindWindowByName(windows(), u"*"_qs, u"Beta*"_qs);

        // Under a point: the front window; right and bottom edges excluded; nothing off the windows.
        QCOMPARE(WindowAtPoint(windows(), kOverlap).WID, beta.WID);
        QCOMPARE(WindowAtPoint(windows(), kAlphaClient.topLeft() + QPoint(5, 5)).WID, alpha.WID);
        QCOMPARE(WindowAtPoint(windows(), QPoint(1200, 1000)).WID, int64_t(-1));
        if (!withManager)
            QVERIFY(WindowAtPoint(windows(), QPoint(kAlphaClient.x() + kAlphaClient.width(), 105)).WID != alpha.WID);
        QVERIFY(!IsOwnWindowAtPoint(windows(), kOverlap));

        // The covered window's capture shows what covers it; raised, it is exactly its colour.
        QTRY_VERIFY_WITH_TIMEOUT(captureOf(alpha).pixel(kOverlap - alpha.Bounds.topLeft()) == kBeta, kPatience);
        QCOMPARE(captureOf(alpha).size(), alpha.Bounds.size());
        QVERIFY(colourArea(captureOf(alpha), kAlpha).second < kAlphaClient.width() * kAlphaClient.height());

        RaiseWindowByScript(windows(), TOSXWindowInfo{alpha.PID, alpha.WID, alpha.AppName, u"alp"_qs, {}});
        QTRY_VERIFY_WITH_TIMEOUT(indexOf(alpha.WID) >= 0 && indexOf(alpha.WID) < indexOf(beta.WID), kPatience);
        QTRY_COMPARE_WITH_TIMEOUT(WindowAtPoint(windows(), kOverlap).WID, alpha.WID, kPatience);
        QTRY_COMPARE_WITH_TIMEOUT(FrontmostAppPid(windows()), alpha.PID, kPatience);
        QTRY_COMPARE_WITH_TIMEOUT(colourArea(captureOf(alpha), kAlpha).second,
                                  kAlphaClient.width() * kAlphaClient.height(), kPatience);
        const QImage exact = captureOf(alpha);
        const auto [box, count] = colourArea(exact, kAlpha);
        QCOMPARE(box.size(), kAlphaClient.size()); // every pixel of the client area, and only those
        QCOMPARE(box.topLeft() + alpha.Bounds.topLeft(), kAlphaClient.topLeft());

        // Activating a process brings its window back to the front.
        QCOMPARE(ActivateProcess(windows(), beta.PID), 0);
        QTRY_VERIFY_WITH_TIMEOUT(indexOf(beta.WID) >= 0 && indexOf(beta.WID) < indexOf(alpha.WID), kPatience);
        QTRY_COMPARE_WITH_TIMEOUT(FrontmostAppPid(windows()), beta.PID, kPatience);
        QCOMPARE(ActivateProcess(windows(), 0x7FFFFFF0), -1);

        // Moving and resizing sets the frame's bounds.
        SetWindowBoundsByScript(windows(), beta, 600, 400, 220, 150);
        QTRY_COMPARE_WITH_TIMEOUT(FindWindowByName(windows(), u"*"_qs, u"Beta*"_qs).Bounds, QRect(600, 400, 220, 150),
                                  kPatience);
        QVERIFY(!windows().setWindowBounds(beta.PID, beta.AppName, u"Gamma"_qs, QRect(0, 0, 50, 50)));
        QTRY_COMPARE_WITH_TIMEOUT(WindowAtPoint(windows(), kOverlap).WID, alpha.WID, kPatience);
    }

    void ownWindows()
    {
        OwnWindow own;
        own.setGeometry(700, 100, 100, 80);
        own.setTitle(u"Own"_qs);
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own));
        QTRY_VERIFY_WITH_TIMEOUT(IsOwnWindowAtPoint(windows(), QPoint(750, 140)), kPatience);
        QCOMPARE(FindWindowByName(windows(), u"*"_qs, u"Own"_qs).PID, int64_t(getpid()));
        QCOMPARE(CurrentProcessId(windows()), int64_t(getpid()));
    }
};

QTEST_MAIN(TestX11Windows)
#include "TestX11Windows.moc"
