// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/search/LabColor.h"
#include "engine/search/PictureSearch.h"
#include "tests/engine/ReferenceSearch.h"
#include "tests/engine/SearchPictures.h"

#include <QImage>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace qv;
using Mode = TLineCompareAlgorithm;

// Checks the picture search from its smallest parts up to whole scans: Lab conversion and
// distance, the LabReach filter, the comparison of one pixel and of one line, then
// FindBitmapInBitmap and scanForBitmap. Random pictures are also searched by test::referenceFind,
// and both searches must agree on the answer and the position. The other scans use a filled
// background with needles pasted at known points. Each test builds its own pictures and shares no
// state with the rest. The comparison mode is declared as a metatype because several data tables
// use it as a column.
Q_DECLARE_METATYPE(qv::TLineCompareAlgorithm)

namespace {

QImage filled(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(colour);
    return img;
}

// Overwrites the pixels of hay one by one, without a bounds check of its own, so the needle must
// lie wholly inside hay at the given point.
void paste(QImage& hay, const QImage& needle, QPoint at)
{
    for (int y = 0; y < needle.height(); ++y)
        for (int x = 0; x < needle.width(); ++x)
            hay.setPixel(at.x() + x, at.y() + y, needle.pixel(x, y));
}

// A small needle with some structure, so its pre-check pixels differ.
QImage patterned(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    // Red grows by 20 per column and green falls by 15 per row, so neighbours differ in both
    // directions. The 6 by 5 needle runs from red 40 to 140 and from green 200 to 140; much larger
    // sizes would leave the range of a byte.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(40 + 20 * x, 200 - 15 * y, (x * y * 13) & 0xFF));
    return img;
}

} // namespace

class TestPictureSearch : public QObject
{
    Q_OBJECT

private slots:
    void labValues_data();
    void labValues();
    void labReachKeepsEveryColourInReach_data();
    void labReachKeepsEveryColourInReach();
    void comparePixel_data();
    void comparePixel();
    void compareLine_data();
    void compareLine();
    void agreesWithReference_data();
    void agreesWithReference();
    void placesAndSizes_data();
    void placesAndSizes();
    void cancelStopsWithinOneRow_data();
    void cancelStopsWithinOneRow();
    void cancelFlagProcessesEvents();
    void scanVariantForCallers();
    void otherFormatsAreConverted();
};

void TestPictureSearch::labValues_data()
{
    QTest::addColumn<uint>("colour");
    QTest::addColumn<float>("L");
    QTest::addColumn<float>("a");
    QTest::addColumn<float>("b");
    // The conversion's own 4-digit matrix moves these slightly off the textbook values.
    QTest::newRow("white") << 0xFFFFFFFFu << 100.000f << 0.005f << -0.010f;
    QTest::newRow("red") << 0xFFFF0000u << 53.233f << 80.109f << 67.220f;
    QTest::newRow("blue") << 0xFF0000FFu << 32.303f << 79.197f << -107.864f;
    QTest::newRow("yellow") << 0xFFFFFF00u << 97.138f << -21.556f << 94.482f;
}

void TestPictureSearch::labValues()
{
    QFETCH(uint, colour);
    QFETCH(float, L);
    QFETCH(float, a);
    QFETCH(float, b);
    const LabColor lab = ColorToLab(colour);
    // The failure message carries the computed value, since QVERIFY2 by itself would not show how
    // far off it was.
    QVERIFY2(std::abs(lab.L - L) <= 0.005f, qPrintable(QString::number(lab.L)));
    QVERIFY2(std::abs(lab.a - a) <= 0.005f, qPrintable(QString::number(lab.a)));
    QVERIFY2(std::abs(lab.b - b) <= 0.005f, qPrintable(QString::number(lab.b)));
    // alpha takes no part in the distance
    QCOMPARE(ColorDistanceLab(colour, colour & 0x00FFFFFFu), 0.0f);
    QCOMPARE(ColorDistanceLab(colour, colour), 0.0f);
}

void TestPictureSearch::labReachKeepsEveryColourInReach_data()
{
    QTest::addColumn<float>("tolerance");
    QTest::addColumn<int>("spread"); // how far from the key colour the nearby colours lie, per channel
    for (float t : {0.3f, 1.0f, 2.3f, 5.0f})
        QTest::newRow(qPrintable(QStringLiteral("tolerance %1").arg(t))) << t << 12;
    for (float t : {12.5f, 40.0f})
        QTest::newRow(qPrintable(QStringLiteral("tolerance %1").arg(t))) << t << 60;
    // The negative value is a marker and never reaches LabReach from this row: the test replaces
    // it with the distance between the key and a nearby colour.
    QTest::newRow("measured distances") << -1.0f << 20; // each tolerance is one pair's exact distance
}

// The cells may only turn down colours that lie beyond the tolerance, whatever the key colour (dark ones,
// where the Lab curve changes its form, included); and they must turn down most far colours, or the
// search gains nothing.
void TestPictureSearch::labReachKeepsEveryColourInReach()
{
    QFETCH(float, tolerance);
    QFETCH(int, spread);
    // Seeding from the row's name gives each row its own sequence, so renaming a row changes the
    // cases it draws.
    QRandomGenerator rng(quint32(qHash(QByteArray(QTest::currentDataTag()))));
    // The draw lies in 0 to 2 * spread, so subtracting spread shifts the channel by -spread to
    // +spread, and the result is clamped to a byte. With c = 5 and spread = 12, a draw of 0 gives
    // -7, which becomes 0, and a draw of 24 gives 17.
    const auto near = [&](int c) { return quint32(qBound(0, c + int(rng.bounded(2 * spread + 1)) - spread, 255)); };
    int far = 0;
    int farTurnedDown = 0;
    for (int k = 0; k < 300; ++k) {
        // Alpha is fixed to opaque for the key, while most colours tested against it below get a
        // random alpha, which must not influence the filter.
        quint32 key = 0xFF000000u | (rng.generate() & 0xFFFFFFu);
        if (k % 5 == 0)
            key &= 0xFF0F0F0Fu; // dark colours
        const quint32 other = 0xFF000000u | near(qRed(key)) << 16 | near(qGreen(key)) << 8 | near(qBlue(key));
        const float tol = tolerance < 0 ? ColorDistanceLab(key, other) : tolerance;
        const LabReach reach(key, tol);
        // The key is at distance 0 from itself, so any tolerance from 0 up has to let it through.
        QVERIFY(reach.mayReach(key));
        for (int i = 0; i < 400; ++i) {
            // The first colour is the one the measured tolerance came from, so in that row it lies
            // exactly on the limit. After it, every fourth colour is drawn from the whole range,
            // and the rest stay near the key.
            const quint32 colour = i == 0 ? other
                                 : i % 4 == 0
                                     ? rng.generate()
                                     : (rng.generate() & 0xFF000000u) | near(qRed(key)) << 16 | near(qGreen(key)) << 8
                                           | near(qBlue(key));
            const float distance = ColorDistanceLab(colour, key);
            // This is the one-sided rule: a colour within the tolerance must pass, while a colour
            // beyond it may pass too, as that costs time but loses no match.
            if (distance <= tol && !reach.mayReach(colour))
                QFAIL(qPrintable(QStringLiteral("%1 lies %2 from %3 (tolerance %4) but was turned down")
                                     .arg(colour, 8, 16).arg(distance).arg(key, 8, 16).arg(tol)));
            // Colours just past the limit are left out of the count, since the filter may let them
            // through. With a tolerance of 5, a colour counts as far from a distance above 25.
            if (i % 4 == 0 && distance > 3 * tol + 10) {
                ++far;
                farTurnedDown += reach.mayReach(colour) ? 0 : 1;
            }
        }
    }
    // At least nine in ten far colours must be turned down, written in whole numbers: 900 of 1000
    // gives 9000 >= 9000 and passes, 899 does not.
    QVERIFY2(farTurnedDown * 10 >= far * 9, qPrintable(QStringLiteral("%1 of %2").arg(farTurnedDown).arg(far)));
    // A negative tolerance reaches nothing, not even the key colour itself, which matches what
    // comparePixel expects of a negative tolerance.
    QVERIFY(!LabReach(0xFF808080u, -1.0f).mayReach(0xFF808080u));
}

void TestPictureSearch::comparePixel_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<float>("tolerance");
    QTest::addColumn<uint>("hay");
    QTest::addColumn<uint>("needle");
    QTest::addColumn<bool>("equal");

    // The limit is computed with the distance function and not written as a literal, so that the
    // two rows below can sit exactly on it and one float step under it.
    const float lab = ColorDistanceLab(0xFF808080u, 0xFF828080u);
    // Tolerance 0 is exact in every mode, alpha included.
    for (Mode m : {Mode::Exact, Mode::RgbSum, Mode::Cie76, Mode::OneChannel}) {
        const QByteArray name = QByteArray::number(int(m));
        QTest::newRow(QByteArray("alpha differs, tolerance 0, mode " + name).constData()) << m << 0.0f << 0x00102030u << 0xFF102030u << false;
        QTest::newRow(QByteArray("same word, tolerance 0, mode " + name).constData()) << m << 0.0f << 0xFF102030u << 0xFF102030u << true;
    }
    QTest::newRow("exact ignores tolerance") << Mode::Exact << 50.0f << 0xFF102030u << 0xFF102031u << false;
    // RgbSum: the sum of the three differences against the tolerance, alpha ignored
    QTest::newRow("sum at limit") << Mode::RgbSum << 6.0f << 0xFF0A0A0Au << 0xFF0C080Bu << true;
    // The two colours differ by 2 + 2 + 1 = 5, so 4.99 refuses them and the 5.0 in the next row
    // still accepts them: the limit is inclusive.
    QTest::newRow("sum above limit") << Mode::RgbSum << 4.99f << 0xFF0A0A0Au << 0xFF0C080Bu << false;
    QTest::newRow("sum, fractional limit") << Mode::RgbSum << 5.0f << 0xFF0A0A0Au << 0xFF0C080Bu << true;
    QTest::newRow("sum ignores alpha") << Mode::RgbSum << 1.0f << 0x000A0A0Au << 0xFF0A0A0Au << true;
    // OneChannel: the blue byte only
    QTest::newRow("blue at limit") << Mode::OneChannel << 3.0f << 0xFF00000Au << 0xFFFFFF0Du << true;
    // Blue differs by 0x0D - 0x0A = 3, which is above 2.5. Red and green are at opposite ends in
    // both rows and must not matter.
    QTest::newRow("blue above limit") << Mode::OneChannel << 2.5f << 0xFF00000Au << 0xFFFFFF0Du << false;
    // Cie76 exactly on the distance, and one float step below it
    QTest::newRow("lab at limit") << Mode::Cie76 << lab << 0xFF808080u << 0xFF828080u << true;
    QTest::newRow("lab below limit") << Mode::Cie76 << std::nextafter(lab, 0.0f) << 0xFF808080u << 0xFF828080u
                                     << false;
    QTest::newRow("lab, alpha only") << Mode::Cie76 << 0.5f << 0x00808080u << 0xFF808080u << true;
    // a negative or NaN tolerance accepts nothing
    QTest::newRow("negative") << Mode::RgbSum << -1.0f << 0xFF808080u << 0xFF808080u << false;
    // Every ordered comparison with NaN is false, so the check has to be phrased to accept within
    // the limit; rejecting when above it would let NaN through.
    QTest::newRow("NaN") << Mode::Cie76 << std::nanf("") << 0xFF808080u << 0xFF808080u << false;
}

void TestPictureSearch::comparePixel()
{
    QFETCH(Mode, mode);
    QFETCH(float, tolerance);
    QFETCH(uint, hay);
    QFETCH(uint, needle);
    QFETCH(bool, equal);
    // ComparePixel takes pointers to pixel bytes, so each colour is copied into a 32-bit word
    // whose address can be passed.
    const quint32 h = hay;
    const quint32 n = needle;
    QCOMPARE(ComparePixel(reinterpret_cast<const uchar*>(&h), reinterpret_cast<const uchar*>(&n), mode, tolerance),
             equal);
}

void TestPictureSearch::compareLine_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<float>("tolerance");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("mismatches");
    QTest::addColumn<bool>("equal");
    // A needle line of grey 100 against a haystack line where `mismatches` pixels are white (far off).
    QTest::newRow("255 over 10 pixels allows all 10") << Mode::RgbSum << 255.0f << 10 << 10 << true;
    // 12.75 / 255 × 40 bytes = 2 mismatching pixels allowed
    QTest::newRow("allowance reached") << Mode::RgbSum << 12.75f << 10 << 2 << true;
    // The allowance is still 2 pixels, as in the row above, so a third mismatch fails the line.
    QTest::newRow("allowance exceeded") << Mode::RgbSum << 12.75f << 10 << 3 << false;
    // 31.875 / 255 × 4 = 0.5 rounds to 0; 95.625 / 255 × 4 = 1.5 rounds to 2
    QTest::newRow("half rounds down to even") << Mode::RgbSum << 31.875f << 1 << 1 << false;
    QTest::newRow("half rounds up to even") << Mode::RgbSum << 95.625f << 2 << 2 << true;
    QTest::newRow("lab fails at once") << Mode::Cie76 << 50.0f << 10 << 1 << false;
    // White and grey 100 differ by 255 - 100 = 155 in blue, so 154 fails on a single pixel and 155
    // in the next row passes. This mode has no allowance for mismatching pixels.
    QTest::newRow("blue fails at once") << Mode::OneChannel << 154.0f << 10 << 1 << false;
    QTest::newRow("blue within") << Mode::OneChannel << 155.0f << 10 << 1 << true;
    QTest::newRow("exact") << Mode::Exact << 0.0f << 10 << 1 << false;
    QTest::newRow("exact, equal") << Mode::Exact << 0.0f << 10 << 0 << true;
}

void TestPictureSearch::compareLine()
{
    QFETCH(Mode, mode);
    QFETCH(float, tolerance);
    QFETCH(int, pixels);
    QFETCH(int, mismatches);
    QFETCH(bool, equal);
    std::vector<quint32> needle(std::size_t(pixels), 0xFF646464u);
    std::vector<quint32> hay = needle;
    // Mismatches fill the line from its end: 3 of 10 pixels changes indices 9, 8 and 7. A
    // comparison that stopped short of the last pixels would miss them. The count must not exceed
    // the number of pixels.
    for (int i = 0; i < mismatches; ++i)
        hay[std::size_t(pixels - 1 - i)] = 0xFFFFFFFFu;
    // The length is given in bytes, four for each pixel, and the allowance is worked out from it.
    QCOMPARE(CompareLine(reinterpret_cast<const uchar*>(hay.data()), reinterpret_cast<const uchar*>(needle.data()),
                         pixels * 4, mode, tolerance),
             equal);
}

void TestPictureSearch::agreesWithReference_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<float>("tolerance");
    QTest::addColumn<int>("jitter");
    QTest::addColumn<bool>("requireDistinct");
    QTest::addColumn<int>("colourCount"); // 0: two to four
    QTest::addColumn<int>("wideNeedles"); // 0: 2 to 7 pixels wide; else 8 and up to this many more
    // Few colours with small jitter make partial matches common, so every pre-check and every line rule is
    // exercised; the tolerances sit on and next to the differences the jitter produces.
    QTest::newRow("exact") << Mode::Exact << 0.0f << 0 << true << 0 << 0;
    QTest::newRow("exact, distinct not required") << Mode::Exact << 0.0f << 0 << false << 0 << 0;
    QTest::newRow("sum tolerance 0 is exact") << Mode::RgbSum << 0.0f << 1 << true << 0 << 0;
    for (float t : {3.0f, 4.5f, 6.0f, 12.75f, 40.0f, 255.0f})
        QTest::newRow(qPrintable(QStringLiteral("sum %1").arg(t))) << Mode::RgbSum << t << 2 << true << 0 << 0;
    for (float t : {1.0f, 1.5f, 2.0f, 60.0f})
        QTest::newRow(qPrintable(QStringLiteral("blue %1").arg(t))) << Mode::OneChannel << t << 2 << false << 0 << 0;
    for (float t : {0.6f, 1.0f, 1.7f, 3.0f, 25.0f})
        QTest::newRow(qPrintable(QStringLiteral("lab %1").arg(t))) << Mode::Cie76 << t << 2 << true << 0 << 0;
    // the jitter's own distances as tolerances: each comparison then lands exactly on the limit
    QTest::newRow("lab on measured distances") << Mode::Cie76 << -1.0f << 2 << false << 0 << 0;
    // Many colours, as on a photo or noise: nearly every candidate is turned down by the pre-checks.
    for (float t : {1.0f, 5.0f, 20.0f})
        QTest::newRow(qPrintable(QStringLiteral("lab %1, many colours").arg(t)))
            << Mode::Cie76 << t << 3 << true << 4096 << 0;
    // As in the filter test, -1 stands for a tolerance measured from a pixel pair in each trial.
    QTest::newRow("lab on measured distances, many colours") << Mode::Cie76 << -1.0f << 3 << false << 4096 << 0;
    QTest::newRow("sum 12.75, many colours") << Mode::RgbSum << 12.75f << 3 << true << 4096 << 0;
    // Lines long enough to be compared eight pixels at a time, with a remainder.
    for (float t : {3.0f, 12.75f, 40.0f})
        QTest::newRow(qPrintable(QStringLiteral("sum %1, wide needles").arg(t)))
            << Mode::RgbSum << t << 2 << true << 0 << 17;
    QTest::newRow("sum 12.75, wide needles, many colours") << Mode::RgbSum << 12.75f << 3 << true << 4096 << 17;
    // a pixel pair's own sum as the tolerance: comparisons land on the limit, and lines on their allowance
    QTest::newRow("sum on measured sums, wide needles") << Mode::RgbSum << -1.0f << 1 << false << 0 << 17;
}

void TestPictureSearch::agreesWithReference()
{
    QFETCH(Mode, mode);
    QFETCH(float, tolerance);
    QFETCH(int, jitter);
    QFETCH(bool, requireDistinct);
    QFETCH(int, colourCount);
    QFETCH(int, wideNeedles);
    QRandomGenerator rng(quint32(qHash(QByteArray(QTest::currentDataTag()))));
    int found = 0;
    for (int trial = 0; trial < 150; ++trial) {
        const int colours = colourCount > 0 ? colourCount : 2 + int(rng.bounded(3));
        // The haystack is 24 to 64 pixels wide and 16 to 48 high. The widest needle drawn below is
        // 24 and the highest 6, so a needle always fits, which the position draws rely on.
        QImage hay = test::randomPicture(rng, 24 + int(rng.bounded(41)), 16 + int(rng.bounded(33)), colours, 0);
        // The upper bound of the draw is excluded: 8 + bounded(17) gives 8 to 24, and 2 +
        // bounded(6) gives 2 to 7.
        const int nw = wideNeedles > 0 ? 8 + int(rng.bounded(quint32(wideNeedles))) : 2 + int(rng.bounded(6));
        const int nh = 2 + int(rng.bounded(5));
        QImage needle = test::randomPicture(rng, nw, nh, colours, 0);
        // About three trials in four cut the needle out of the haystack, so a match exists before
        // noise is added; the others keep an unrelated random needle, which mostly tests the
        // answer "not found".
        if (rng.bounded(4) != 0) {
            // The + 1 includes the last position that fits. With a haystack and needle both 24
            // wide, the draw is bounded(1), which is 0.
            const QPoint at(int(rng.bounded(quint32(hay.width() - nw + 1))),
                            int(rng.bounded(quint32(hay.height() - nh + 1))));
            needle = hay.copy(QRect(at, needle.size()));
            // Half of these trials paste a second copy on the same row, so the search also has to
            // choose the right one of two. The copies may overlap, and the second then overwrites
            // part of the first.
            if (rng.bounded(2))
                paste(hay, needle, QPoint(int(rng.bounded(quint32(hay.width() - nw + 1))), at.y()));
        }
        if (jitter > 0 && trial % 2) // even trials keep exact copies, so every row also sees matches
            needle = test::addNoise(needle, rng, jitter);
        float tol = tolerance;
        // The needle pixel is compared with the haystack pixel at the same coordinates, not at the
        // place the needle was cut from; both exist because the needle is no larger than the
        // haystack. Modes other than RgbSum get the Lab distance, so a row with a negative
        // tolerance has to use RgbSum or Cie76.
        if (tol < 0) {
            const int x = int(rng.bounded(quint32(nw)));
            const int y = int(rng.bounded(quint32(nh)));
            const QRgb a = needle.pixel(x, y);
            const QRgb b = hay.pixel(x, y);
            tol = mode == Mode::RgbSum ? float(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
                                               + std::abs(qBlue(a) - qBlue(b)))
                                       : ColorDistanceLab(a, b);
        }
        QPoint expected;
        const bool expectFound = test::referenceFind(hay, needle, requireDistinct, tol, mode, expected);
        int x = -7;
        int y = -7;
        const bool got = FindBitmapInBitmap(hay, needle, requireDistinct, tol, mode, x, y);
        QCOMPARE(got, expectFound);
        if (expectFound) {
            QCOMPARE(QPoint(x, y), expected);
            ++found;
        }
    }
    // Without this check the row could pass with both searches finding nothing, and the positions
    // would never be compared.
    QVERIFY2(found > 10, "the random cases must contain matches");
}

void TestPictureSearch::placesAndSizes_data()
{
    QTest::addColumn<QSize>("haySize");
    QTest::addColumn<QImage>("needle");
    QTest::addColumn<QList<QPoint>>("planted");
    QTest::addColumn<bool>("requireDistinct");
    QTest::addColumn<bool>("expectFound");
    QTest::addColumn<QPoint>("expected"); // the position, or where x and y must stay when not found

    const QImage n = patterned(6, 5);
    const QSize hay(40, 30);
    const QPoint untouched(-7, -7);
    QTest::newRow("top left") << hay << n << QList<QPoint>{{0, 0}} << true << true << QPoint(0, 0);
    // The last position that fits is 40 - 6 = 34 across and 30 - 5 = 25 down, so the corner rows
    // test both ends of the scan range.
    QTest::newRow("top right") << hay << n << QList<QPoint>{{34, 0}} << true << true << QPoint(34, 0);
    QTest::newRow("bottom left") << hay << n << QList<QPoint>{{0, 25}} << true << true << QPoint(0, 25);
    QTest::newRow("bottom right") << hay << n << QList<QPoint>{{34, 25}} << true << true << QPoint(34, 25);
    QTest::newRow("absent") << hay << n << QList<QPoint>{} << true << false << untouched;
    // The match on row 4 wins although it was planted last, so the order comes from the scan, top
    // row first, and not from the list.
    QTest::newRow("upper of two wins") << hay << n << QList<QPoint>{{30, 20}, {3, 21}, {12, 4}} << true << true
                                       << QPoint(12, 4);
    QTest::newRow("left of two on a row wins") << hay << n << QList<QPoint>{{20, 7}, {8, 7}} << true << true
                                               << QPoint(8, 7);
    QTest::newRow("needle as large as haystack") << QSize(6, 5) << n << QList<QPoint>{{0, 0}} << true << true
                                                 << QPoint(0, 0);
    QTest::newRow("needle wider") << QSize(5, 30) << n << QList<QPoint>{} << true << false << untouched;
    QTest::newRow("needle higher") << QSize(40, 4) << n << QList<QPoint>{} << true << false << untouched;
    QTest::newRow("1x1 needle") << hay << filled(1, 1, 0xFF000000u) << QList<QPoint>{} << false << false
                                << untouched;
    // The needle is really present at (3, 3), and no distinct pixel is required, so the refusal
    // comes from its height alone.
    QTest::newRow("1-pixel-high needle") << hay << n.copy(0, 0, 6, 1) << QList<QPoint>{{3, 3}} << false << false
                                         << untouched;
    QTest::newRow("1-pixel-wide haystack") << QSize(1, 30) << filled(1, 2, 0xFF000000u) << QList<QPoint>{}
                                           << false << false << untouched;
    // A one-colour needle has no distinctive pixel: refused when one is required, found otherwise.
    QTest::newRow("uniform, distinct required") << hay << filled(3, 3, 0xFF112233u) << QList<QPoint>{{5, 6}}
                                                << true << false << untouched;
    QTest::newRow("uniform, not required") << hay << filled(3, 3, 0xFF112233u) << QList<QPoint>{{5, 6}} << false
                                           << true << QPoint(5, 6);
}

void TestPictureSearch::placesAndSizes()
{
    QFETCH(QSize, haySize);
    QFETCH(QImage, needle);
    QFETCH(QList<QPoint>, planted);
    QFETCH(bool, requireDistinct);
    QFETCH(bool, expectFound);
    QFETCH(QPoint, expected);
    QImage hay = filled(haySize.width(), haySize.height(), 0xFFFFFFFFu);
    for (const QPoint& at : planted)
        paste(hay, needle, at);
    // A tolerance of 1 is far smaller than the gap between the planted needles and the white
    // background, so each mode must give the same answer and position as the exact one.
    for (Mode mode : {Mode::Exact, Mode::RgbSum, Mode::Cie76, Mode::OneChannel}) {
        int x = -7;
        int y = -7;
        QCOMPARE(FindBitmapInBitmap(hay, needle, requireDistinct, mode == Mode::Exact ? 0.0f : 1.0f, mode, x, y),
                 expectFound);
        // This also runs when nothing was found, and then demands that the search left x and y at
        // their starting value of -7.
        QCOMPARE(QPoint(x, y), expected);
    }
}

void TestPictureSearch::cancelStopsWithinOneRow_data()
{
    QTest::addColumn<int>("stopAfterRows");
    QTest::addColumn<int>("needleRow");
    QTest::addColumn<bool>("expectFound");
    // The callback stops the scan on its third call, after rows 0, 1 and 2. A match on row 2 is
    // returned before that row's callback runs, while one on row 3 is never reached.
    QTest::newRow("match on the last row scanned") << 3 << 2 << true;
    QTest::newRow("match on the row after the stop") << 3 << 3 << false;
    QTest::newRow("stop after the first row") << 1 << 1 << false;
}

void TestPictureSearch::cancelStopsWithinOneRow()
{
    QFETCH(int, stopAfterRows);
    QFETCH(int, needleRow);
    QFETCH(bool, expectFound);
    const QImage needle = patterned(4, 4);
    QImage hay = filled(30, 20, 0xFFFFFFFFu);
    paste(hay, needle, QPoint(9, needleRow));
    QImage c1, c2;
    PixelScan scan;
    int rows = 0;
    // Returning true ends the scan. The counter also records how many rows were finished.
    scan.afterRow = [&] { return ++rows >= stopAfterRows; };
    QPoint at;
    QCOMPARE(scanForBitmap(mapPixels(hay, c1), mapPixels(needle, c2), scan, at), expectFound);
    // A match on row 2 leaves two finished rows, 0 and 1. A stopped scan must have made exactly
    // stopAfterRows calls and not one more.
    QCOMPARE(rows, expectFound ? needleRow : stopAfterRows);
}

void TestPictureSearch::cancelFlagProcessesEvents()
{
    const QImage needle = patterned(4, 4);
    QImage hay = filled(30, 20, 0xFFFFFFFFu);
    paste(hay, needle, QPoint(9, 12));
    bool cancel = false;
    int x = -1;
    int y = -1;
    // With the flag left at false the search must behave as if none had been passed.
    QVERIFY(FindBitmapInBitmap(hay, needle, true, 0, Mode::Exact, x, y, &cancel));
    QCOMPARE(QPoint(x, y), QPoint(9, 12));
    // The flag is set by an event that only the search's own event processing can deliver.
    QTimer::singleShot(0, this, [&cancel] { cancel = true; });
    // The needle is still at (9, 12), so a negative answer here can come only from the cancel
    // flag, and the event must be delivered before the scan gets to row 12.
    QVERIFY(!FindBitmapInBitmap(hay, needle, true, 0, Mode::Exact, x, y, &cancel));
    QVERIFY(cancel);
}

void TestPictureSearch::scanVariantForCallers()
{
    // A caller may turn down matches (the scan then goes on) and compare fewer columns than the needle has.
    QImage needle = patterned(5, 4);
    QImage hay = filled(30, 20, 0xFFFFFFFFu);
    paste(hay, needle, QPoint(2, 3));
    paste(hay, needle, QPoint(20, 9));
    QImage c1, c2;
    const PixelView h = mapPixels(hay, c1);
    PixelScan scan;
    // Here true accepts the match, the reverse of the callback of FindNeedleInSymbols. The copy at
    // x = 2 is met first on row 3 and turned down, so the scan continues to the one at x = 20.
    scan.acceptMatch = [](int x, int) { return x > 10; };
    QPoint at;
    QVERIFY(scanForBitmap(h, mapPixels(needle, c2), scan, at));
    QCOMPARE(at, QPoint(20, 9));

    for (int y = 1; y < needle.height(); ++y) // the last column below the pre-check pixels
        needle.setPixel(4, y, 0xFF000000u);
    // Resetting the scan drops the filter on x; otherwise the copy at (2, 3) would still be
    // refused at the end.
    scan = PixelScan{};
    // The needle's last column is now black below the first row while both copies in the haystack
    // keep the old colours, so a comparison over the full width fails.
    QVERIFY(!scanForBitmap(h, mapPixels(needle, c2), scan, at));
    // Four columns leave out the changed one, x = 4, and the first copy matches again.
    scan.compareWidth = 4;
    QVERIFY(scanForBitmap(h, mapPixels(needle, c2), scan, at));
    QCOMPARE(at, QPoint(2, 3));
}

void TestPictureSearch::otherFormatsAreConverted()
{
    const QImage needle = patterned(5, 4);
    QImage hay = filled(30, 20, 0xFFFFFFFFu);
    paste(hay, needle, QPoint(7, 8));
    int x = -1;
    int y = -1;
    // Both source pictures are fully opaque, so the formats without alpha lose nothing and the
    // exact comparison, which includes alpha, must still succeed after conversion.
    QVERIFY(FindBitmapInBitmap(hay.convertToFormat(QImage::Format_RGB32), needle.convertToFormat(QImage::Format_RGB888),
                               true, 0, Mode::Exact, x, y));
    QCOMPARE(QPoint(x, y), QPoint(7, 8));
    // A null haystack must give a plain "not found".
    QVERIFY(!FindBitmapInBitmap(QImage(), needle, true, 0, Mode::Exact, x, y));
}

// The pictures need no display, but the timer test needs the core application object that this
// macro creates.
QTEST_GUILESS_MAIN(TestPictureSearch)
#include "TestPictureSearch.moc"
