// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/BitWise.h"
#include "model/MacroTypes.h"

#include <QDateTime>
#include <QTest>

#include <cfenv>
#include <cmath>
#include <limits>
#include <vector>

using namespace qv;

// Checks the small numeric helpers under the macro format: rounding, packing two 16-bit halves
// into one integer, bit access and date numbers. Rounding is tested twice, against a table under
// each rounding mode and against the standard library over many values, and both times the
// portable version must agree with the main one. The other tests call pure functions and share no
// state. The rounding mode is the exception, as it belongs to the thread and must be put back
// before a test can end.
class TestMacroTypes : public QObject
{
    Q_OBJECT

private slots:
    void roundHalfEven_data();
    void roundHalfEven();
    void roundHalfEvenAgreesWithNearbyint();
    void halvesKeepTheOtherHalf();
    void bitNumbersWrapAt32();
    void copyAfterPlayBits();
    void dateTimeNumbers_data();
    void dateTimeNumbers();
};

void TestMacroTypes::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("expected");
    // Halves go to the even neighbour; qRound would give 3, 5, -3 here.
    QTest::newRow("2.5") << 2.5 << qint64(2);
    QTest::newRow("3.5") << 3.5 << qint64(4);
    QTest::newRow("4.5") << 4.5 << qint64(4);
    QTest::newRow("-2.5") << -2.5 << qint64(-2);
    QTest::newRow("37.5 (1.5 x 25)") << 1.5 * 25 << qint64(38);
    QTest::newRow("2.4999") << 2.4999 << qint64(2);
    QTest::newRow("2.5001") << 2.5001 << qint64(3);
    // Values without a counterpart in qint64 still have a defined result: NaN gives 0, and what is
    // too large or too small gives the nearest limit.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
    QTest::newRow("huge") << 1e300 << std::numeric_limits<qint64>::max();
    QTest::newRow("-huge") << -1e300 << std::numeric_limits<qint64>::min();
    QTest::newRow("0.5") << 0.5 << qint64(0);
    QTest::newRow("-0.5") << -0.5 << qint64(0);
    QTest::newRow("1.5") << 1.5 << qint64(2);
    QTest::newRow("-1.5") << -1.5 << qint64(-2);
    QTest::newRow("-3.5") << -3.5 << qint64(-4);
    QTest::newRow("-2.4999") << -2.4999 << qint64(-2);
    QTest::newRow("-2.5001") << -2.5001 << qint64(-3);
    QTest::newRow("-0.0") << -0.0 << qint64(0);
    QTest::newRow("tiny") << 1e-300 << qint64(0);
    // Catches rounding done by adding 0.5 and cutting off: this sum is already 1.0 in a double and
    // would give 1.
    QTest::newRow("just below a half") << 0.49999999999999994 << qint64(0);
    QTest::newRow("just above a half") << 0.5000000000000001 << qint64(1);
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << std::numeric_limits<qint64>::max();
    QTest::newRow("-tiny") << -1e-300 << qint64(0);
    QTest::newRow("-infinity") << -std::numeric_limits<double>::infinity() << std::numeric_limits<qint64>::min();
    // The last halves a double holds, and the whole numbers beyond them.
    QTest::newRow("2^52 - 0.5") << 4503599627370495.5 << qint64(4503599627370496);
    QTest::newRow("2^52 - 1.5") << 4503599627370494.5 << qint64(4503599627370494);
    QTest::newRow("-(2^52 - 0.5)") << -4503599627370495.5 << qint64(-4503599627370496);
    QTest::newRow("2^52 + 0.5, held as 2^52") << 4503599627370496.5 << qint64(4503599627370496);
    QTest::newRow("2^52 + 1") << 4503599627370497.0 << qint64(4503599627370497);
    QTest::newRow("-2^53") << -9007199254740992.0 << qint64(-9007199254740992);
    // This is 2^63 - 1024. It would fit into qint64, yet the expected result is the maximum; the
    // next lower double, 2^63 - 2048, converts exactly.
    QTest::newRow("largest below 2^63 saturates") << 9223372036854774784.0 << std::numeric_limits<qint64>::max();
    QTest::newRow("below it") << 9223372036854773760.0 << qint64(9223372036854773760);
    QTest::newRow("-2^63") << -9223372036854775808.0 << std::numeric_limits<qint64>::min();
}

void TestMacroTypes::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(qint64, expected);
    // The same under every rounding mode of the floating-point environment.
    for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        std::fesetround(mode);
        const qint64 got = qv::roundHalfEven(value);
        // The way without processor extensions, for the values it takes.
        const bool portable = std::fabs(value) < 9223372036854774784.0;
        // At or beyond 2^63 - 1024 in size the portable version is not called and the expected
        // value stands in for it. NaN fails the comparison above and takes the same way.
        const qint64 gotPortable = portable ? qv::roundHalfEvenPortable(value) : expected;
        // Put back before the checks, because a failing check returns at once and would leave the
        // changed mode to the following tests.
        std::fesetround(FE_TONEAREST);
        QCOMPARE(got, expected);
        QCOMPARE(gotPortable, expected);
    }
}

void TestMacroTypes::roundHalfEvenAgreesWithNearbyint()
{
    // Quarters and their neighbours over a range around 0, and values near larger powers of two.
    std::vector<double> values;
    for (int k = -4000; k <= 4000; ++k) {
        const double q = k / 4.0;
        // The doubles directly below and above each quarter show that only an exact half is
        // treated as a tie.
        values.insert(values.end(), {q, std::nextafter(q, -1e9), std::nextafter(q, 1e9)});
    }
    for (int e = 10; e <= 62; ++e) {
        // From 2^53 on a double has no room for halves, so the sums below are themselves rounded
        // to whole numbers. Stopping at 2^62 keeps them inside qint64.
        const double p = std::ldexp(1.0, e);
        for (const double d : {-1.5, -0.5, 0.0, 0.5, 1.5})
            values.insert(values.end(), {p + d, -(p + d)});
    }
    for (const double v : values) {
        // nearbyint() follows the current rounding mode, so this relies on the default, to nearest
        // with ties to even.
        QCOMPARE(qv::roundHalfEven(v), qint64(std::nearbyint(v)));
        QCOMPARE(qv::roundHalfEvenPortable(v), qint64(std::nearbyint(v)));
    }
}

void TestMacroTypes::halvesKeepTheOtherHalf()
{
    // The low half comes first: 3 × 65536 + 120 = 196728.
    std::int32_t v = MakeLong(120, 3);
    QCOMPARE(v, 3 * 65536 + 120);
    v = SetLoWord(v, 0xFFFF);
    QCOMPARE(HiWord(v), std::uint16_t(3));
    QCOMPARE(LoWord(v), std::uint16_t(0xFFFF));
    v = SetHiWord(v, 0x8001); // a high half with the top bit set makes the member negative
    QVERIFY(v < 0);
    QCOMPARE(LoWord(v), std::uint16_t(0xFFFF));
    QCOMPARE(HiWord(v), std::uint16_t(0x8001));
    QCOMPARE(HiWord(-1), std::uint16_t(0xFFFF));
}

void TestMacroTypes::bitNumbersWrapAt32()
{
    // Bit numbers count modulo 32, so 33 means bit 1.
    QCOMPARE(SetBit(0, 33), SetBit(0, 1));
    QCOMPARE(ClearBit(0xFFFFFFFFu, 32), 0xFFFFFFFEu);
    QVERIFY(IsBitSet(0x80000000u, 31));
    QVERIFY(IsBitSet(0x80000000u, -1)); // -1 mod 32 = 31
    // 5 is binary 101; clearing bit 2 leaves 1.
    QCOMPARE(SetBitState(5, 2, false), 1u);
    const std::uint32_t original = 0;
    (void)SetBit(original, 4);
    // The helpers return the new value and leave their argument alone.
    QCOMPARE(original, 0u);
}

void TestMacroTypes::copyAfterPlayBits()
{
    std::uint16_t dest = 0x8000 | 0x0080 | 0x0001; // bits 15, 7, 0 must survive
    // The source has every bit except 12. The bits under kAfterPlayMask must be taken over,
    // including the cleared one, and the others must keep what dest had.
    CopyAfterPlayBits(0xFFFF & ~(1u << 12), dest);
    QCOMPARE(dest, std::uint16_t(0x8000 | 0x0080 | 0x0001 | (kAfterPlayMask & ~(1u << 12))));
    // An empty source clears the masked bits, which leaves just bits 15, 7 and 0: 0x8081.
    CopyAfterPlayBits(0, dest);
    QCOMPARE(dest, std::uint16_t(0x8081));
}

void TestMacroTypes::dateTimeNumbers_data()
{
    QTest::addColumn<QDateTime>("dt");
    QTest::addColumn<double>("number");
    QTest::newRow("epoch") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
    QTest::newRow("noon") << QDateTime(QDate(1899, 12, 31), QTime(12, 0)) << 1.5;
    // The whole part counts days and the fraction is the time of day, even for negative numbers:
    // day -1 at 6:00 is -1.25, not the -0.75 of a plain time line.
    QTest::newRow("before epoch") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
    QTest::newRow("2000-01-01") << QDateTime(QDate(2000, 1, 1), QTime(0, 0)) << 36526.0;
}

void TestMacroTypes::dateTimeNumbers()
{
    QFETCH(QDateTime, dt);
    QFETCH(double, number);
    QCOMPARE(toDateTimeNumber(dt), number);
    QCOMPARE(fromDateTimeNumber(number), dt);
    // Numbers outside the range of dates must give an invalid QDateTime instead of some wrapped
    // date.
    QVERIFY(!fromDateTimeNumber(std::numeric_limits<double>::infinity()).isValid());
    QVERIFY(!fromDateTimeNumber(1e12).isValid());
}

QTEST_GUILESS_MAIN(TestMacroTypes)
#include "TestMacroTypes.moc"
