// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/search/SmartCapture.h"
#include "tests/engine/SearchPictures.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <cstring>

using namespace qv;

Q_DECLARE_METATYPE(qv::TImageSearchAlgorithm)

namespace {

QImage noiseWithBlock(QRect block, QRgb colour)
{
    QRandomGenerator rng(5);
    QImage img = test::randomPicture(rng, 300, 220, 4096, 0);
    QPainter(&img).fillRect(block, QColor::fromRgba(colour));
    return img;
}

// Where `cut` lies in `screen` as an exact copy, found by brute force; (-1, -1) when nowhere.
QPoint placeOf(const QImage& screen, const QImage& cut)
{
    const auto rowBytes = std::size_t(cut.width()) * 4;
    for (int y = 0; y + cut.height() <= screen.height(); ++y) {
        for (int x = 0; x + cut.width() <= screen.width(); ++x) {
            bool same = true;
            for (int r = 0; r < cut.height() && same; ++r)
                same = std::memcmp(screen.constScanLine(y + r) + 4 * x, cut.constScanLine(r), rowBytes) == 0;
            if (same)
                return {x, y};
        }
    }
    return {-1, -1};
}

} // namespace

class TestSmartCapture : public QObject
{
    Q_OBJECT

private slots:
    void greyscale();
    void captures_data();
    void captures();
    void refuses_data();
    void refuses();
    void smartClickCutFindsAFocusedButton_data();
    void smartClickCutFindsAFocusedButton();
};

void TestSmartCapture::greyscale()
{
    QImage img(3, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(255, 0, 0, 128)); // 76.2 → 76
    img.setPixel(1, 0, qRgb(0, 255, 0));       // 149.685 → 150
    img.setPixel(2, 0, qRgb(10, 20, 30));      // 18.149 → 18
    ToGrayscale(img);
    QCOMPARE(img.pixel(0, 0), qRgba(76, 76, 76, 128));
    QCOMPARE(img.pixel(1, 0), qRgb(150, 150, 150));
    QCOMPARE(img.pixel(2, 0), qRgb(18, 18, 18));
}

void TestSmartCapture::captures_data()
{
    QTest::addColumn<QImage>("screen");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("greyScale");
    QTest::addColumn<TImageSearchAlgorithm>("algorithm");
    QTest::addColumn<QRect>("expected");
    const QImage ui = test::renderUiPicture(400, 300);
    // Uniform 10x10 corner: the ring leaves the picture at distance 3, so the region starts as the bare point
    // (2, 2) and the first step gives (0, 0)..(14, 14), a 14x14 copy that is unique in the noise.
    QTest::newRow("near the edge") << noiseWithBlock(QRect(0, 0, 10, 10), 0xFF336699u) << QPoint(2, 2) << false
                                   << TImageSearchAlgorithm::PixelCompare << QRect(0, 0, 14, 14);
    // A 21x21 uniform block: the ring at distance 11 meets noise, region (139..161); one step adds 12 a side.
    QTest::newRow("uniform block in noise") << noiseWithBlock(QRect(140, 90, 21, 21), 0xFF808080u) << QPoint(150, 100)
                                            << false << TImageSearchAlgorithm::PixelCompare
                                            << QRect(127, 77, 46, 46);
    QTest::newRow("window picture") << ui << QPoint(100, 80) << false << TImageSearchAlgorithm::PixelCompare
                                    << QRect();
    QTest::newRow("window picture, grey") << ui << QPoint(260, 200) << true << TImageSearchAlgorithm::PixelCompare
                                          << QRect();
    QTest::newRow("window picture, features") << ui << QPoint(200, 100) << false << TImageSearchAlgorithm::Features
                                              << QRect();
}

void TestSmartCapture::captures()
{
    QFETCH(QImage, screen);
    QFETCH(QPoint, point);
    QFETCH(bool, greyScale);
    QFETCH(TImageSearchAlgorithm, algorithm);
    QFETCH(QRect, expected);
    bool cancel = false;
    const QImage cut = SmartCaptureAtPoint(screen, point, &cancel, greyScale, algorithm, 10);
    QVERIFY(!cut.isNull());
    const QPoint at = placeOf(screen, cut);
    QVERIFY(at.x() >= 0);
    if (!expected.isNull())
        QCOMPARE(QRect(at, cut.size()), expected);
    QVERIFY(QRect(at, cut.size()).contains(point));
    if (greyScale)
        QCOMPARE(qRed(screen.pixel(point)), qBlue(screen.pixel(point)));
    // unique: the search finds the cut first at its own place
    int x = -1;
    int y = -1;
    const auto mode = greyScale ? TLineCompareAlgorithm::OneChannel : TLineCompareAlgorithm::RgbSum;
    if (algorithm != TImageSearchAlgorithm::Features) {
        QVERIFY(FindBitmapInBitmap(screen, cut, true, 10, mode, x, y));
        QCOMPARE(QPoint(x, y), at);
    }
}

void TestSmartCapture::refuses_data()
{
    QTest::addColumn<QImage>("screen");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("cancelled");
    QImage uniform = noiseWithBlock(QRect(20, 10, 240, 200), 0xFFEEEEEEu);
    QTest::newRow("uniform area over 100 px") << uniform << QPoint(140, 110) << false;
    QTest::newRow("cancelled before the first step") << test::renderUiPicture(400, 300) << QPoint(100, 80) << true;
    QTest::newRow("point outside") << uniform << QPoint(300, 10) << false;
    QTest::newRow("point above") << uniform << QPoint(10, -1) << false;
    // a one-colour screen: the region starts as the bare point and grows until it is too large
    QImage plain(160, 150, QImage::Format_ARGB32);
    plain.fill(0xFF204060u);
    QTest::newRow("nothing unique") << plain << QPoint(80, 70) << false;
}

void TestSmartCapture::refuses()
{
    QFETCH(QImage, screen);
    QFETCH(QPoint, point);
    QFETCH(bool, cancelled);
    bool cancel = cancelled;
    QVERIFY(SmartCaptureAtPoint(screen, point, &cancel, false, TImageSearchAlgorithm::PixelCompare, 10).isNull());
}

QTEST_MAIN(TestSmartCapture)
#include "TestSmartCapture.moc"

/// Two small buttons, "7" and "1", each with a label of its own; "7" is cut at its centre, then gets its focus
/// frame (its outer two pixels in the highlight colour). SmartClick's cut finds it in both looks at its place;
/// the plain cut, which reaches the button's edges, no longer finds the focused button.
void TestSmartCapture::smartClickCutFindsAFocusedButton_data()
{
    QTest::addColumn<bool>("greyScale");
    QTest::newRow("colour") << false;
    QTest::newRow("grey") << true;
}

void TestSmartCapture::smartClickCutFindsAFocusedButton()
{
    QFETCH(bool, greyScale);
    QImage screen(300, 120, QImage::Format_ARGB32);
    screen.fill(QColor(239, 239, 239));
    const QRect seven(40, 40, 44, 26), one(120, 40, 44, 26);
    {
        QPainter p(&screen);
        for (const QRect& b : {seven, one}) {
            p.fillRect(b, QColor(160, 160, 160));
            p.fillRect(b.adjusted(1, 1, -1, -1), QColor(250, 250, 250));
        }
        // "7": a bar and a stroke; "1": a stroke and a foot.
        p.fillRect(QRect(seven.center() + QPoint(-4, -7), QSize(9, 2)), Qt::black);
        p.fillRect(QRect(seven.center() + QPoint(3, -5), QSize(2, 12)), Qt::black);
        p.fillRect(QRect(one.center() + QPoint(-1, -7), QSize(2, 14)), Qt::black);
        p.fillRect(QRect(one.center() + QPoint(-4, 6), QSize(9, 2)), Qt::black);
    }
    QImage focused = screen.copy();
    {
        QPainter p(&focused);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 2; ++i) {
            p.setPen(QColor(48, 140, 198));
            p.drawRect(seven.adjusted(i, i, -1 - i, -1 - i));
        }
    }
    const QPoint click = seven.center();
    QImage forCut = screen.copy(), forPlain = screen.copy();
    const QImage cut = SmartClickCutAtPoint(forCut, click, nullptr, greyScale, TImageSearchAlgorithm::PixelCompare, 0);
    const QImage plain = SmartCaptureAtPoint(forPlain, click, nullptr, greyScale, TImageSearchAlgorithm::PixelCompare, 0);
    QVERIFY(!cut.isNull());
    QVERIFY(!plain.isNull());
    if (greyScale)
        ToGrayscale(focused);
    const auto where = [greyScale](const QImage& haystack, const QImage& needle) {
        int x = -1, y = -1;
        const auto mode = greyScale ? TLineCompareAlgorithm::OneChannel : TLineCompareAlgorithm::RgbSum;
        return FindBitmapInBitmap(haystack, needle, true, 0, mode, x, y) ? QRect(QPoint(x, y), needle.size()) : QRect();
    };
    const QRect unfocusedAt = where(forCut, cut), focusedAt = where(focused, cut);
    QVERIFY(unfocusedAt.contains(click));
    QCOMPARE(focusedAt, unfocusedAt);
    QVERIFY(cut.width() >= SmartClickMinPx && cut.height() >= SmartClickMinPx);
    QVERIFY(plain.height() > cut.height());
    QVERIFY(where(focused, plain).isNull());
}
