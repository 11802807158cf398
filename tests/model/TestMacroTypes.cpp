// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/BitWise.h"
#include "model/MacroTypes.h"

#include <QDateTime>
#include <QTest>

#include <limits>

using namespace qv;

class TestMacroTypes : public QObject
{
    Q_OBJECT

private slots:
    void roundHalfEven_data();
    void roundHalfEven();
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
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
    QTest::newRow("huge") << 1e300 << std::numeric_limits<qint64>::max();
    QTest::newRow("-huge") << -1e300 << std::numeric_limits<qint64>::min();
}

void TestMacroTypes::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(qint64, expected);
    QCOMPARE(qv::roundHalfEven(value), expected);
}

void TestMacroTypes::halvesKeepTheOtherHalf()
{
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
    QCOMPARE(SetBit(0, 33), SetBit(0, 1));
    QCOMPARE(ClearBit(0xFFFFFFFFu, 32), 0xFFFFFFFEu);
    QVERIFY(IsBitSet(0x80000000u, 31));
    QVERIFY(IsBitSet(0x80000000u, -1)); // -1 mod 32 = 31
    QCOMPARE(SetBitState(5, 2, false), 1u);
    const std::uint32_t original = 0;
    (void)SetBit(original, 4);
    QCOMPARE(original, 0u);
}

void TestMacroTypes::copyAfterPlayBits()
{
    std::uint16_t dest = 0x8000 | 0x0080 | 0x0001; // bits 15, 7, 0 must survive
    CopyAfterPlayBits(0xFFFF & ~(1u << 12), dest);
    QCOMPARE(dest, std::uint16_t(0x8000 | 0x0080 | 0x0001 | (kAfterPlayMask & ~(1u << 12))));
    CopyAfterPlayBits(0, dest);
    QCOMPARE(dest, std::uint16_t(0x8081));
}

void TestMacroTypes::dateTimeNumbers_data()
{
    QTest::addColumn<QDateTime>("dt");
    QTest::addColumn<double>("number");
    QTest::newRow("epoch") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
    QTest::newRow("noon") << QDateTime(QDate(1899, 12, 31), QTime(12, 0)) << 1.5;
    QTest::newRow("before epoch") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
    QTest::newRow("2000-01-01") << QDateTime(QDate(2000, 1, 1), QTime(0, 0)) << 36526.0;
}

void TestMacroTypes::dateTimeNumbers()
{
    QFETCH(QDateTime, dt);
    QFETCH(double, number);
    QCOMPARE(toDateTimeNumber(dt), number);
    QCOMPARE(fromDateTimeNumber(number), dt);
    QVERIFY(!fromDateTimeNumber(std::numeric_limits<double>::infinity()).isValid());
    QVERIFY(!fromDateTimeNumber(1e12).isValid());
}

QTEST_GUILESS_MAIN(TestMacroTypes)
#include "TestMacroTypes.moc"
