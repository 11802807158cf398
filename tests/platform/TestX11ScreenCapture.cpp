// SPDX-License-Identifier: GPL-3.0-or-later
// The X11 screen capture against a window of this process painted with a known pattern, through shared memory
// and through plain XGetImage.
#include "platform/x11/X11Parts.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>

#include <thread>
#include <vector>

using qv::platform::IScreenCapture;

namespace {

constexpr QRgb kLeft = 0xFFC01020u, kRight = 0xFF2040E0u, kDot = 0xFF30D050u;
constexpr QPoint kDotAt{7, 5};

/// Left half kLeft, right half kRight, one kDot pixel.
class PatternWindow final : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width() / 2, height()), QColor::fromRgb(kLeft));
        painter.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), QColor::fromRgb(kRight));
        painter.fillRect(QRect(kDotAt, QSize(1, 1)), QColor::fromRgb(kDot));
    }
};

} // namespace

class TestX11ScreenCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_window.setFlag(Qt::FramelessWindowHint);
        m_window.setGeometry(40, 30, 64, 32);
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
        m_rect = QRect(m_window.mapToGlobal(QPoint(0, 0)), m_window.size());
        auto capture = qv::platform::x11::makeX11ScreenCapture(false);
        // The server draws the window shortly after it is exposed.
        QTRY_COMPARE(capture->pixel(m_rect.x() + kDotAt.x(), m_rect.y() + kDotAt.y()).value_or(0), kDot);
    }

    void capturesTheWindow_data()
    {
        QTest::addColumn<bool>("shm");
        QTest::newRow("shared memory") << true;
        QTest::newRow("XGetImage") << false;
    }

    void capturesTheWindow()
    {
        QFETCH(bool, shm);
        auto capture = qv::platform::x11::makeX11ScreenCapture(shm);
        for (int round = 0; round < 2; ++round) { // the second round reuses the shared segment
            const QImage image = capture->capture(m_rect);
            QCOMPARE(image.format(), QImage::Format_ARGB32);
            QCOMPARE(image.size(), m_rect.size());
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb want = QPoint(x, y) == kDotAt ? kDot : x < image.width() / 2 ? kLeft : kRight;
                    if (image.pixel(x, y) != want)
                        QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3").arg(x).arg(y).arg(image.pixel(x, y), 8, 16)));
                }
        }
        QCOMPARE(capture->pixel(m_rect.right(), m_rect.bottom()).value_or(0), kRight);
        // A picture the caller still holds is never written again by a later capture.
        const QImage held = capture->capture(m_rect);
        const QImage again = capture->capture(m_rect);
        QVERIFY(held.constBits() != again.constBits());
        QCOMPARE(held, again);
    }

    // Pictures held by the caller keep their pixels while later captures are made, whichever way those take
    // (more pictures are held here than the shared segments a thread lends), and may be let go on another
    // thread; a capture of another size in between changes nothing.
    void heldPicturesStayIntact()
    {
        auto capture = qv::platform::x11::makeX11ScreenCapture(true);
        std::vector<QImage> held;
        for (int i = 0; i < 12; ++i) {
            held.push_back(capture->capture(m_rect));
            QVERIFY(!capture->capture(QRect(m_rect.topLeft(), QSize(9, 7))).isNull());
        }
        for (std::size_t i = 0; i < held.size(); ++i) {
            QCOMPARE(held[i].format(), QImage::Format_ARGB32);
            QCOMPARE(held[i].pixel(kDotAt), kDot);
            QCOMPARE(held[i].pixel(0, 0), kLeft);
            QCOMPARE(held[i].pixel(held[i].width() - 1, held[i].height() - 1), kRight);
            for (std::size_t j = 0; j < i; ++j)
                QVERIFY(held[i].constBits() != held[j].constBits());
        }
        std::thread worker([pictures = std::move(held)]() mutable { pictures.clear(); });
        worker.join();
        // A picture written into is the caller's own.
        QImage mine = capture->capture(m_rect);
        mine.setPixel(kDotAt, kLeft);
        const QImage next = capture->capture(m_rect);
        QCOMPARE(next.pixel(kDotAt), kDot);
        QCOMPARE(mine.pixel(kDotAt), kLeft);
    }

    void edgesOfTheScreen_data() { capturesTheWindow_data(); }

    void edgesOfTheScreen()
    {
        QFETCH(bool, shm);
        auto capture = qv::platform::x11::makeX11ScreenCapture(shm);
        const QSize screen = QGuiApplication::primaryScreen()->size();

        // Partly outside: clipped to the screen.
        const QImage clipped = capture->capture(QRect(-10, -20, m_rect.right() + 11, m_rect.bottom() + 21));
        QCOMPARE(clipped.size(), QSize(m_rect.right() + 1, m_rect.bottom() + 1));
        QCOMPARE(clipped.pixel(m_rect.topLeft() + kDotAt), kDot);
        QVERIFY(capture->capture(QRect(screen.width() + 5, 0, 10, 10)).isNull());

        // Empty: the whole desktop.
        const QImage all = capture->capture(QRect());
        QCOMPARE(all.size(), screen);
        QCOMPARE(all.pixel(m_rect.topLeft() + kDotAt), kDot);

        QVERIFY(!capture->pixel(-1, 0).has_value());
        QVERIFY(!capture->pixel(screen.width(), 0).has_value());
    }

    void pixelOnAnotherThread()
    {
        auto capture = qv::platform::x11::makeX11ScreenCapture();
        std::optional<uint32_t> seen;
        std::thread worker([&] { seen = capture->pixel(m_rect.x() + kDotAt.x(), m_rect.y() + kDotAt.y()); });
        worker.join();
        QCOMPARE(seen.value_or(0), kDot);
    }

private:
    PatternWindow m_window;
    QRect m_rect;
};

QTEST_MAIN(TestX11ScreenCapture)
#include "TestX11ScreenCapture.moc"
