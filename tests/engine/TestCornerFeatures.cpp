// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/search/CornerFeatures.h"
#include "tests/engine/SearchPictures.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

using namespace qv;

namespace {

// The corner rules written out plainly: an integer score table, the run of nine tested start by start, and
// suppression against all eight neighbours.
std::vector<QPoint> referenceCorners(const QImage& img, int threshold)
{
    // Offsets go clockwise from the pixel three above the centre, and neighbours in the table are
    // neighbours on the circle. The run test below relies on that: nine consecutive indices, taken
    // modulo 16, are nine touching ring pixels.
    static const int ring[16][2] = {{0, -3}, {1, -3}, {2, -2}, {3, -1}, {3, 0},  {3, 1},  {2, 2},   {1, 3},
                                    {0, 3},  {-1, 3}, {-2, 2}, {-3, 1}, {-3, 0}, {-3, -1}, {-2, -2}, {-1, -3}};
    const int w = img.width();
    const int h = img.height();
    std::vector<int> score(std::size_t(w * h), 0);
    // The ring reaches three pixels out, so centres stay three pixels inside on each side. With
    // signed bounds a picture under seven pixels high or wide simply gives an empty loop.
    for (int y = 3; y <= h - 4; ++y) {
        for (int x = 3; x <= w - 4; ++x) {
            const int c = qRed(img.pixel(x, y));
            int diff[16];
            int best = 0;
            for (int i = 0; i < 16; ++i) {
                // Only red is read, and the absolute value lets brighter and darker ring pixels
                // count alike, even mixed within one run.
                diff[i] = std::abs(qRed(img.pixel(x + ring[i][0], y + ring[i][1])) - c);
                // The score is the largest difference on the whole ring, not just within the run
                // that makes the pixel a corner.
                best = std::max(best, diff[i]);
            }
            bool corner = false;
            // Each start s assumes a corner and the inner loop withdraws it; the outer loop ends
            // at the first run that holds. Starts above 7 wrap round: s = 12 covers 12 to 15 and
            // then 0 to 4.
            for (int s = 0; s < 16 && !corner; ++s) {
                corner = true;
                for (int k = 0; k < 9; ++k)
                    corner = corner && diff[(s + k) % 16] > threshold;
            }
            if (corner)
                score[std::size_t(y * w + x)] = best;
        }
    }
    std::vector<QPoint> out;
    // One pixel further in than the scoring loop. Pixels on row or column 3 can therefore suppress
    // a neighbour through their score but are not reported themselves.
    for (int y = 4; y <= h - 5; ++y) {
        for (int x = 4; x <= w - 5; ++x) {
            const int s = score[std::size_t(y * w + x)];
            // Zero stands for "no corner". This matters at threshold -1, where even a flat area
            // passes the run test: its score is 0, so it still stays out of the result.
            bool keep = s > 0;
            for (int dy = -1; dy <= 1 && keep; ++dy)
                for (int dx = -1; dx <= 1 && keep; ++dx)
                    keep = (dx == 0 && dy == 0) || s > score[std::size_t((y + dy) * w + x + dx)];
            if (keep)
                out.emplace_back(x, y);
        }
    }
    return out;
}

// Red dots (255) on opaque black (0): a lone dot differs by 255 from all sixteen ring pixels.
// Points must lie inside the picture.
QImage dots(QSize size, const QList<QPoint>& at)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(0xFF000000u);
    for (const QPoint& p : at)
        img.setPixel(p, 0xFFFF0000u);
    return img;
}

TCornerDescriptor descriptorOf(std::initializer_list<int> bytes)
{
    // Value initialisation zeroes the bytes that the list doesn't name. The list must not be
    // longer than the descriptor, since the index is not checked.
    TCornerDescriptor d{};
    std::size_t i = 0;
    for (int b : bytes)
        d[i++] = std::uint8_t(b);
    return d;
}

} // namespace

// The tests follow the search from its first step to its last: corners, tolerances, descriptors,
// matches, votes, then the whole search on rendered pictures. A slot ending in _data fills the
// table that its namesake reads with QFETCH, so column names and types must agree on both sides.
class TestCornerFeatures : public QObject
{
    Q_OBJECT

private slots:
    void cornersAgreeWithReference_data();
    void cornersAgreeWithReference();
    void cornerPlaces_data();
    void cornerPlaces();
    void thresholdAndLimit();
    void descriptorsAreRedPatches();
    void matchingAgreesWithReference();
    void votes_data();
    void votes();
    void findsNoisyShiftedNeedle_data();
    void findsNoisyShiftedNeedle();
};

void TestCornerFeatures::cornersAgreeWithReference_data()
{
    QTest::addColumn<int>("threshold");
    QTest::addColumn<int>("colours");
    // The ends are the limiting cases: at -1 every difference passes, at 254 only the largest
    // possible one, 255, does. The 3 selects the rectangle pictures in the test, the 200 the
    // noise.
    for (int t : {-1, 0, 9, 15, 40, 254})
        QTest::newRow(qPrintable(QStringLiteral("threshold %1, blocks").arg(t))) << t << 3;
    QTest::newRow("threshold 15, noise") << 15 << 200;
}

void TestCornerFeatures::cornersAgreeWithReference()
{
    QFETCH(int, threshold);
    QFETCH(int, colours);
    // Seeding from the row's name gives each row its own repeatable pictures; renaming a row
    // changes them.
    QRandomGenerator rng(quint32(qHash(QByteArray(QTest::currentDataTag()))));
    for (int trial = 0; trial < 12; ++trial) {
        // rectangles of a few colours (edges, corners, ties) or plain noise
        QImage img = test::randomPicture(rng, 20 + int(rng.bounded(40)), 12 + int(rng.bounded(30)), colours, 0);
        if (colours < 10) {
            // The painter lives only in this block, so it has finished with the picture before the
            // detectors read it. Rectangles that reach past the edge are clipped.
            QPainter p(&img);
            for (int r = 0; r < 8; ++r)
                p.fillRect(int(rng.bounded(40)), int(rng.bounded(30)), 2 + int(rng.bounded(9)), 2 + int(rng.bounded(9)),
                           QColor::fromRgb(rng.generate() | 0xFF000000u));
        }
        // Vectors compare element by element, so the order of the corners must agree as well as
        // their places.
        QCOMPARE(DetectCorners(img, threshold), referenceCorners(img, threshold));
    }
}

void TestCornerFeatures::cornerPlaces_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QList<QPoint>>("expected");
    // At 20 by 16 a corner can be reported for x from 4 to 15 and y from 4 to 11.
    const QSize s(20, 16);
    QTest::newRow("lone dot") << dots(s, {{9, 8}}) << QList<QPoint>{{9, 8}};
    // The second dot is one pixel away and so not on the first one's ring; both score 255, and the
    // tie removes both.
    QTest::newRow("equal neighbours suppress each other") << dots(s, {{9, 8}, {10, 8}}) << QList<QPoint>{};
    QTest::newRow("diagonal neighbours too") << dots(s, {{9, 8}, {10, 9}}) << QList<QPoint>{};
    QTest::newRow("two apart both kept") << dots(s, {{8, 8}, {10, 8}}) << QList<QPoint>{{8, 8}, {10, 8}};
    // The dots are given out of order; the result must run row by row from the top, left to right
    // within a row.
    QTest::newRow("scan order") << dots(s, {{12, 5}, {5, 10}, {6, 5}}) << QList<QPoint>{{6, 5}, {12, 5}, {5, 10}};
    // Columns and rows 3 are just outside the reportable range, while x = 15 (20 - 5) and y = 11
    // (16 - 5) are the last ones inside.
    QTest::newRow("too near the edge") << dots(s, {{3, 8}, {9, 3}, {15, 8}, {9, 11}}) << QList<QPoint>{{15, 8}, {9, 11}};
    // With a width of 8 the columns would run from 4 to 3, so there are none.
    QTest::newRow("picture too small") << dots(QSize(8, 16), {{4, 8}}) << QList<QPoint>{};
    // only the red channel counts
    QImage green = dots(s, {});
    green.setPixel(9, 8, 0xFF00FF00u);
    QTest::newRow("green dot") << green << QList<QPoint>{};
}

void TestCornerFeatures::cornerPlaces()
{
    QFETCH(QImage, picture);
    QFETCH(QList<QPoint>, expected);
    const std::vector<QPoint> corners = DetectCorners(picture, 15);
    QCOMPARE(QList<QPoint>(corners.begin(), corners.end()), expected);
}

void TestCornerFeatures::thresholdAndLimit()
{
    // The pairs fit three tenths of the tolerance, rounded up: 33 gives 9.9 and so 10, and 1 gives
    // 0.3 and so 1.
    const QList<QPair<int, int>> thresholds{{0, 0}, {1, 1}, {10, 3}, {33, 10}, {50, 15}, {100, 30}};
    for (const auto& [tolerance, threshold] : thresholds)
        QCOMPARE(cornerThreshold(tolerance), threshold);
    // The limit is 100 minus the tolerance, held between 10 and 70: 31 gives 69, 95 would give 5
    // and becomes 10, -5 would give 105 and becomes 70.
    const QList<QPair<int, int>> limits{{0, 70}, {30, 70}, {31, 69}, {50, 50}, {90, 10}, {95, 10}, {-5, 70}};
    for (const auto& [tolerance, limit] : limits)
        QCOMPARE(featureMatchLimit(tolerance), limit);
}

void TestCornerFeatures::descriptorsAreRedPatches()
{
    QImage img(12, 10, QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(x + 16 * y, 200, 100));
    // (1, 5) and (10, 5) lack the room of two pixels; the others get a descriptor each, in order.
    const std::vector<TCornerDescriptor> d = CornerDescriptors(img, {{2, 2}, {1, 5}, {9, 7}, {10, 5}});
    // Skipped points leave no gap, so d[1] belongs to the third point, (9, 7), whose patch just
    // reaches the last column and row. The patch is 5 by 5, stored row by row: for (2, 2), entry 5
    // is pixel (0, 1) with red 16, and entry 24 is pixel (4, 4) with 4 + 64.
    QCOMPARE(d.size(), std::size_t(2));
    QCOMPARE(d[0][0], std::uint8_t(0));
    QCOMPARE(d[0][4], std::uint8_t(4));
    QCOMPARE(d[0][5], std::uint8_t(16));
    QCOMPARE(d[0][24], std::uint8_t(4 + 64));
    QCOMPARE(d[1][12], std::uint8_t(9 + 16 * 7));
    QCOMPARE(descriptorDistance(d[0], d[0]), 0);
    QCOMPARE(BitCount(0xFF), 8);
    QCOMPARE(BitCount(0x5A), 4);
}

void TestCornerFeatures::matchingAgreesWithReference()
{
    // Descriptors of a few bytes over a small alphabet, so distances tie often and zero distances occur.
    QRandomGenerator rng(7);
    for (int trial = 0; trial < 40; ++trial) {
        const auto randomSet = [&](int n) {
            std::vector<TCornerDescriptor> v;
            v.resize(std::size_t(n));
            for (auto& d : v)
                for (auto& b : d)
                    b = std::uint8_t(rng.bounded(2) ? 0 : (1u << rng.bounded(8)));
            return v;
        };
        const auto hay = randomSet(1 + int(rng.bounded(30)));
        const auto needle = randomSet(1 + int(rng.bounded(12)));
        const int limit = 5 + int(rng.bounded(20));
        std::vector<TDescriptorMatch> expected;
        for (std::size_t i = 0; i < hay.size(); ++i) {
            // Above the greatest possible distance of 25 * 8 = 200, so the first needle descriptor
            // always replaces it.
            int best = 1000;
            int bestJ = -1;
            for (std::size_t j = 0; j < needle.size(); ++j) {
                int d = 0;
                for (std::size_t k = 0; k < 25; ++k)
                    d += BitCount(std::uint8_t(hay[i][k] ^ needle[j][k]));
                // Strictly smaller, so on a tie the needle descriptor with the lowest index is
                // kept.
                if (d < best) {
                    best = d;
                    bestJ = int(j);
                }
            }
            // A distance equal to the limit is no match. Nothing stops several hay descriptors
            // from matching the same needle descriptor.
            if (best < limit)
                expected.push_back({int(i), bestJ});
        }
        QCOMPARE(MatchDescriptors(hay, needle, limit), expected);
    }
    QVERIFY(MatchDescriptors({descriptorOf({1})}, {}, 70).empty());
}

void TestCornerFeatures::votes_data()
{
    QTest::addColumn<QList<QPoint>>("hayCorners");
    QTest::addColumn<QList<int>>("hayPatterns"); // descriptor i is filled with this byte
    QTest::addColumn<bool>("expectFound");
    QTest::addColumn<QPoint>("expected");
    // The needle has corners (1,1) with byte 0x11 and (4,2) with byte 0x22.
    QTest::newRow("one match suffices") << QList<QPoint>{{11, 21}} << QList<int>{0x11} << true << QPoint(10, 20);
    // A vote is the hay corner minus its matched needle corner. (5,5) - (4,2) gives (1,3) one
    // vote; (31,41) - (1,1) and (34,42) - (4,2) both give (30,40), which wins with two.
    QTest::newRow("most votes win") << QList<QPoint>{{5, 5}, {31, 41}, {34, 42}} << QList<int>{0x22, 0x11, 0x22}
                                    << true << QPoint(30, 40);
    // (7,3) - (4,2) gives (3,1) and (20,20) - (1,1) gives (19,19), one vote each.
    QTest::newRow("tie goes to the first voted offset")
        << QList<QPoint>{{7, 3}, {20, 20}} << QList<int>{0x22, 0x11} << true << QPoint(3, 1);
    QTest::newRow("nothing near enough") << QList<QPoint>{{7, 3}} << QList<int>{0xEE} << false << QPoint(-1, -1);
}

void TestCornerFeatures::votes()
{
    QFETCH(QList<QPoint>, hayCorners);
    QFETCH(QList<int>, hayPatterns);
    QFETCH(bool, expectFound);
    QFETCH(QPoint, expected);
    TCornerDescriptor a;
    a.fill(0x11);
    TCornerDescriptor b;
    b.fill(0x22);
    std::vector<TCornerDescriptor> hayDescriptors;
    for (int byte : hayPatterns) {
        TCornerDescriptor d;
        d.fill(std::uint8_t(byte));
        hayDescriptors.push_back(d);
    }
    // Starting at 0 shows that a failed search itself writes -1 to both.
    int x = 0;
    int y = 0;
    // precision 50: limit 50; 0x11 against 0x22 is 100 bits apart, 0xEE against 0x11 200
    QCOMPARE(FindByFeatures({hayCorners.begin(), hayCorners.end()}, hayDescriptors, {{1, 1}, {4, 2}}, {a, b}, x, y, 50),
             expectFound);
    QCOMPARE(QPoint(x, y), expected);
}

void TestCornerFeatures::findsNoisyShiftedNeedle_data()
{
    QTest::addColumn<QRect>("cut");
    QTest::addColumn<QPoint>("shift");
    QTest::addColumn<int>("precision");
    QTest::newRow("button, shifted right") << QRect(180, 60, 80, 50) << QPoint(1, 0) << 30;
    QTest::newRow("icons and caption, shifted down") << QRect(190, 190, 110, 50) << QPoint(0, 1) << 30;
    QTest::newRow("menu, shifted both ways, precision 50") << QRect(60, 24, 90, 30) << QPoint(1, 1) << 50;
}

void TestCornerFeatures::findsNoisyShiftedNeedle()
{
    QFETCH(QRect, cut);
    QFETCH(QPoint, shift);
    QFETCH(int, precision);
    QRandomGenerator rng(11);
    const QImage original = test::renderUiPicture(400, 300);
    const QImage needle = test::addNoise(original.copy(cut), rng, 5);
    // The needle was cut from the unshifted picture, so it must be found at its cut position plus
    // the shift: (180, 60) becomes (181, 60) in the first row.
    const QImage hay = test::renderUiPicture(400, 300, shift);
    int x = 0;
    int y = 0;
    QVERIFY(FindByFeaturesInBitmap(hay, FindCornerPoints(needle, precision),
                                   CornerDescriptors(needle, FindCornerPoints(needle, precision)), x, y, precision));
    QCOMPARE(QPoint(x, y), cut.topLeft() + shift);

    // The same search with the roles turned round: here the features of the hay are prepared
    // beforehand and the needle is passed as a picture.
    const std::vector<QPoint> hayCorners = FindCornerPoints(hay, precision);
    QVERIFY(FindBitmapByFeatures(needle, hayCorners, CornerDescriptors(hay, hayCorners), precision, x, y));
    QCOMPARE(QPoint(x, y), cut.topLeft() + shift);
}

QTEST_MAIN(TestCornerFeatures)
#include "TestCornerFeatures.moc"
