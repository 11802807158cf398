// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/screen/ScreenUtils.h"
#include "model/DesktopUtils.h"
#include "platform/fake/FakePlatform.h"

#include <QBuffer>
#include <QTest>

using namespace qv;
using qv::platform::FakeDisplays;
using qv::platform::FakeWindow;

// Checks the screen helpers on the fake platform and on images built in memory, so every expected
// pixel, size and message is known beforehand. Cases that need a screen build their own fake with
// its displays and windows, pass its capture and display services to the helpers, and compare the
// resulting images or scales; no state is shared between cases, so their order is free. The other
// cases feed plain numbers, colours or pictures to the helpers. Where a slot has a partner ending
// in _data, Qt Test runs that first and then calls the slot once for each row, which QFETCH reads
// by column name.
class TestScreenUtils : public QObject
{
    Q_OBJECT

private slots:
    void captureOnTwoDisplays();
    void failedCaptureIsNull();
    void screenScale_data();
    void screenScale();
    void colours_data();
    void colours();
    void hsvRoundTrip();
    void mulDivRound_data();
    void mulDivRound();
    void sharpen();
    void scaleCropThumbnail_data();
    void scaleCropThumbnail();
    void saveByExtension();
    void curves_data();
    void curves();
};

void TestScreenUtils::captureOnTwoDisplays()
{
    auto fake = platform::createFakePlatform();
    // Display bounds are in points. At scale 2 the joined 300 x 100 point desktop must come out as
    // 600 x 200 pixels.
    fake->fakeDisplays().setDisplays({FakeDisplays::makeDisplay(QRect(0, 0, 200, 100), 2.0),
                                      FakeDisplays::makeDisplay(QRect(200, 0, 100, 100), 2.0)});
    fake->desktop.setBackground(Qt::black);
    FakeWindow back;
    back.entry.bounds = QRect(10, 10, 50, 40);
    back.fill = Qt::red;
    FakeWindow front;
    front.entry.bounds = QRect(30, 20, 20, 20);
    front.fill = Qt::blue;
    // The id is kept because the window capture below is asked for by WID. The front window is
    // added second and is expected on top, so the order of these two calls matters.
    const int64_t backId = fake->desktop.addWindow(back);
    fake->desktop.addWindow(front);

    QCOMPARE(GetDesktopRect(*fake->displays), QRect(0, 0, 300, 100));
    const QImage all = CaptureDesktop(*fake->screenCapture, *fake->displays);
    QCOMPARE(all.size(), QSize(600, 200));

    TOSXWindowInfo info;
    info.WID = backId;
    info.Bounds = back.entry.bounds;
    const QImage win = CaptureWindow(*fake->screenCapture, *fake->displays, info);
    QCOMPARE(win.size(), QSize(100, 80)); // points x scale 2
    QCOMPARE(QColor(win.pixel(2, 2)), QColor(Qt::red));
    // Pixel (50,30) is point (25,15) in the window, so (35,25) on the desktop, which the front
    // window covers. Pixel (2,2) is desktop point (11,11), where only the back window lies.
    QCOMPARE(QColor(win.pixel(50, 30)), QColor(Qt::blue)); // the window above it is drawn

    QVERIFY(CaptureScreenRect(*fake->screenCapture, *fake->displays, QRect(5, 5, 0, 10)).isNull());
    QVERIFY(CaptureScreenRect(*fake->screenCapture, *fake->displays, QRect(5, 5, 10, 0)).isNull());
    QCOMPARE(CaptureScreenRect(*fake->screenCapture, *fake->displays, QRect(0, 0, 10, 5)).size(), QSize(20, 10));
    // Bounds still holds a valid rectangle here, so the null image must come from the id alone.
    info.WID = -1;
    QVERIFY(CaptureWindow(*fake->screenCapture, *fake->displays, info).isNull());
}

void TestScreenUtils::screenScale_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<double>("scale");
    // QPoint() is (0,0), which lies on the first display, so this row and the last reach 1.0 in
    // different ways: one by a hit, the other by falling back.
    QTest::newRow("the main display by default") << QPoint() << 1.0;
    QTest::newRow("on the second display") << QPoint(850, 10) << 2.0;
    QTest::newRow("on no display: the main one") << QPoint(-5, 700) << 1.0;
}

void TestScreenUtils::screenScale()
{
    QFETCH(QPoint, at);
    QFETCH(double, scale);
    auto fake = platform::createFakePlatform();
    fake->fakeDisplays().setDisplays({FakeDisplays::makeDisplay(QRect(0, 0, 800, 600), 1.0),
                                      FakeDisplays::makeDisplay(QRect(800, 0, 400, 300), 2.0)});
    QCOMPARE(ScreenScale(*fake->displays, at), scale);
    // The same fake is emptied, so the row's point is looked up again with no display to fall back
    // on.
    fake->fakeDisplays().setDisplays({});
    QCOMPARE(ScreenScale(*fake->displays, at), 1.0); // no display known
}

void TestScreenUtils::failedCaptureIsNull()
{
    // The display list stays as the fake made it; only the capture fails, and both helpers must
    // hand that on as a null image.
    auto fake = platform::createFakePlatform();
    fake->fakeCapture().setFailing(true);
    QVERIFY(CaptureDesktop(*fake->screenCapture, *fake->displays).isNull());
    QVERIFY(CaptureScreenRect(*fake->screenCapture, *fake->displays, QRect(0, 0, 10, 10)).isNull());
}

void TestScreenUtils::colours_data()
{
    QTest::addColumn<uint>("color");
    QTest::addColumn<int>("luminance");
    QTest::addColumn<uint>("contrast");
    QTest::addColumn<uint>("darkTheme");
    // The text colour turns on luminance: 227 and 255 get black text, 76 and below get white. For
    // the dark theme full brightness drops to 0xCC (204, or 80% of 255), while black is lifted to
    // 0x66 (102, or 40%) so that it stays visible.
    QTest::newRow("yellow") << 0xFFFFFF00u << 227 << 0xFF000000u << 0xFFCCCC00u;
    QTest::newRow("blue") << 0xFF0000FFu << 27 << 0xFFFFFFFFu << 0xFF0000CCu;
    QTest::newRow("white") << 0xFFFFFFFFu << 255 << 0xFF000000u << 0xFFCCCCCCu;
    // Its hue rounds up to 360, which must stay red rather than become magenta.
    QTest::newRow("red, hue near 360") << 0xFFFF0001u << 76 << 0xFFFFFFFFu << 0xFFCC0000u;
    // Alpha is 0 in this row, yet the contrast and dark theme colours come back opaque.
    QTest::newRow("black") << 0x00000000u << 0 << 0xFFFFFFFFu << 0xFF666666u;
}

void TestScreenUtils::colours()
{
    QFETCH(uint, color);
    QFETCH(int, luminance);
    QFETCH(uint, contrast);
    QFETCH(uint, darkTheme);
    QCOMPARE(StripAlpha(color), color & 0xFFFFFFu);
    QCOMPARE(Luminance(color), luminance);
    QCOMPARE(ContrastTextColor(color), contrast);
    QCOMPARE(AdjustColorForTheme(color, true), darkTheme);
    // Without the dark theme the colour passes through untouched, its alpha included.
    QCOMPARE(AdjustColorForTheme(color, false), color);
}

void TestScreenUtils::hsvRoundTrip()
{
    int h = 0;
    uint8_t s = 0, v = 0;
    RGBToHSV(0xFF00FF00u, h, s, v);
    QCOMPARE(h, 120);
    QCOMPARE(int(s), 100);
    QCOMPARE(int(v), 100);
    // The hue is 60 * (0 - 128) / 255, about -30, and adding 360 gives 330.
    RGBToHSV(0xFFFF0080u, h, s, v); // magenta-red: negative hue wraps
    QCOMPARE(h, 330);
    QCOMPARE(HSVToRGB(360, 100, 100), 0xFFFF00FFu); // hue 360 falls into the last sector (f = 0)
    // With saturation 0 the hue has no effect, and 50% of 255 is 127.5, which rounds up to 128
    // (0x80).
    QCOMPARE(HSVToRGB(0, 0, 50), 0xFF808080u);
    QCOMPARE(HSVToRGB(240, 100, 100), 0xFF0000FFu);
}

void TestScreenUtils::mulDivRound_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("expected");
    QTest::newRow("half up") << 1 << 1 << 2 << 1;
    QTest::newRow("half away from zero") << -1 << 1 << 2 << -1;
    QTest::newRow("negative divisor") << 3 << 1 << -2 << -2;
    QTest::newRow("below half") << 1 << 1 << 3 << 0;
    // A zero divisor yields -1 instead of trapping. The row for -1 * 1 / 2 gives -1 as well, so a
    // caller cannot tell the two apart by the result.
    QTest::newRow("zero divisor") << 5 << 5 << 0 << -1;
    QTest::newRow("large") << 1 << 2'000'000'000 << 4 << 500'000'000;
}

void TestScreenUtils::mulDivRound()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, c);
    QFETCH(int, expected);
    QCOMPARE(MulDivRound(a, b, c), expected);
}

void TestScreenUtils::sharpen()
{
    // In a flat picture each pixel equals the mean of its neighbourhood, so no strength may change
    // it. This also covers the edges, where fewer neighbours exist, and the half-transparent
    // alpha.
    QImage uniform(5, 4, QImage::Format_ARGB32);
    uniform.fill(0x80336699u);
    QImage sharpened = uniform;
    SharpenBitmap(sharpened, 3.5f);
    QCOMPARE(sharpened, uniform);

    QImage dot(3, 3, QImage::Format_ARGB32);
    dot.fill(0xFF000000u);
    dot.setPixel(1, 1, 0xFF5A5A5Au); // 90 in the centre
    QImage same = dot;
    // Strength 0 must be an exact no-op, even on a picture with contrast.
    SharpenBitmap(same, 0);
    QCOMPARE(same, dot);
    SharpenBitmap(dot, 1);
    QCOMPARE(dot.pixel(1, 1), 0xFFAAAAAAu); // 2*90 - 90/9 = 170
    QCOMPARE(dot.pixel(0, 0), 0xFF000000u); // 0 - 90/4 clamps to 0
    QImage grey(1, 1, QImage::Format_ARGB32);
    grey.fill(0xFFFF0000u);
    QVERIFY(PrepareForOcr(grey, 1));
    // Pure red has luminance 76, which is 0x4C in all three channels; with a single pixel there is
    // no neighbour for sharpening to differ from.
    QCOMPARE(grey.pixel(0, 0), 0xFF4C4C4Cu);
}

void TestScreenUtils::scaleCropThumbnail_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("max");
    QTest::addColumn<QSize>("scaled");
    QTest::addColumn<QSize>("thumb");
    QTest::newRow("never enlarges") << QSize(100, 50) << 200 << QSize(100, 50) << QSize(50, 50);
    // Scaling comes before cropping: 300 x 100 becomes 100 x 33, and the thumbnail is then 33 x
    // 33. The limit therefore bounds the longer side, and a thumbnail can be smaller than the
    // limit.
    QTest::newRow("wide") << QSize(300, 100) << 100 << QSize(100, 33) << QSize(33, 33);
    QTest::newRow("tall") << QSize(50, 200) << 100 << QSize(25, 100) << QSize(25, 25);
    QTest::newRow("square") << QSize(300, 300) << 64 << QSize(64, 64) << QSize(64, 64);
    QTest::newRow("max 0 only crops") << QSize(30, 10) << 0 << QSize(30, 10) << QSize(10, 10);
}

void TestScreenUtils::scaleCropThumbnail()
{
    QFETCH(QSize, size);
    QFETCH(int, max);
    QFETCH(QSize, scaled);
    QFETCH(QSize, thumb);
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    // One odd pixel in the corner makes the crop's position visible; in a plain green picture a
    // centred crop would look the same.
    picture.setPixel(0, 0, qRgb(1, 2, 3));
    QCOMPARE(ScaleBitmapToMax(picture, max).size(), scaled);
    QCOMPARE(MakeThumbnail(picture, max).size(), thumb);
    const QImage square = CropToSquare(picture);
    QCOMPARE(square, picture.copy(0, 0, square.width(), square.height())); // keeps the top-left square
}

void TestScreenUtils::saveByExtension()
{
    QImage picture(4, 3, QImage::Format_ARGB32);
    picture.fill(0xFF102030u);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(SaveBitmapToStream(picture, buffer, QStringLiteral(".png"), -1));
    // PNG is lossless, so pixels can be compared exactly, but the decoder may choose another
    // format and image equality needs matching ones.
    QCOMPARE(QImage::fromData(buffer.data(), "PNG").convertToFormat(QImage::Format_ARGB32), picture);
    QString error;
    QVERIFY(!SaveBitmapToStream(picture, buffer, QStringLiteral(".nosuch"), -1, &error));
    QCOMPARE(error, QStringLiteral("Error saving Bitmap to .nosuch"));
}

void TestScreenUtils::curves_data()
{
    QTest::addColumn<QPoint>("a");
    QTest::addColumn<QPoint>("b");
    QTest::addColumn<QPoint>("c1");
    QTest::addColumn<QPoint>("c2");
    const QPoint a(1000, 1000);
    // Over a short distance both control points are the midpoint: (1000 + 1080) / 2 = 1040 and
    // (1000 + 921) / 2 = 960.5, rounded to 961.
    QTest::newRow("short") << a << QPoint(1080, 921) << QPoint(1040, 961) << QPoint(1040, 961);
    // On a nearly straight path both control points sit 20 to the same side of the start, a sixth
    // of the 120 travelled, and 20 in from either end.
    QTest::newRow("right") << a << QPoint(1120, 1010) << QPoint(1020, 1020) << QPoint(1100, 1020);
    QTest::newRow("left") << a << QPoint(880, 1010) << QPoint(980, 980) << QPoint(900, 980);
    QTest::newRow("down") << a << QPoint(1010, 1120) << QPoint(980, 1020) << QPoint(980, 1100);
    QTest::newRow("up") << a << QPoint(1010, 880) << QPoint(1020, 980) << QPoint(1020, 900);
    // On this diagonal the path leaves vertically by 240 / 6 = 40 and arrives horizontally from
    // 120 / 6 = 20 before the end.
    QTest::newRow("right down") << a << QPoint(1120, 1240) << QPoint(1000, 1040) << QPoint(1100, 1240);
    QTest::newRow("right up") << a << QPoint(1120, 760) << QPoint(1020, 1000) << QPoint(1120, 800);
    QTest::newRow("left down") << a << QPoint(880, 1240) << QPoint(980, 1000) << QPoint(880, 1200);
    QTest::newRow("left up") << a << QPoint(880, 760) << QPoint(1000, 960) << QPoint(1020, 760);
}

void TestScreenUtils::curves()
{
    QFETCH(QPoint, a);
    QFETCH(QPoint, b);
    QFETCH(QPoint, c1);
    QFETCH(QPoint, c2);
    QPoint p1, p2;
    MousePathControlPoints(a, b, p1, p2);
    QCOMPARE(p1, c1);
    QCOMPARE(p2, c2);
    // The last two arguments are the step count and the step; steps 0 and 10 of 10 must hit the
    // end points exactly, without rounding drift.
    QCOMPARE(BezierPoint(a, p1, p2, b, 10, 0), a);
    QCOMPARE(BezierPoint(a, p1, p2, b, 10, 10), b);
    QCOMPARE(PointDistance(a, a), 0.0f);
    QCOMPARE(PointDistance(QPoint(0, 0), QPoint(3, -4)), 5.0f);
}

// No GUI application is created: QImage and the fake platform work without one, so no display
// server is needed.
QTEST_GUILESS_MAIN(TestScreenUtils)
#include "TestScreenUtils.moc"
