// SPDX-License-Identifier: GPL-3.0-or-later
// The variable exchange file: our own round trip, a file written by tests/tools/make_var_fixture.py from the
// layout alone, and files that are short, newer or lie about their sizes.
#include "model/QVXVarFile.h"
#include "tests/model/ReadOnlyFolder.h"
#include "tests/support/TestData.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <utility>
#include <vector>

using namespace qv;

namespace {

using Pairs = std::vector<std::pair<QString, QString>>;

// Pairs are kept in the order the reader reports them, so comparing the result checks order as
// well as content. A file that yields nothing gives an empty list.
Pairs load(const QString& path)
{
    Pairs got;
    LoadVarFile(path, [&](const QString& n, const QString& v) { got.emplace_back(n, v); });
    return got;
}

QByteArray le32(std::int32_t v)
{
    QByteArray b(4, '\0');
    // Lowest byte first, whatever the host's byte order: 3000017 is 0x2DC6D1 and becomes D1 C6 2D
    // 00. The unsigned cast makes negative values shift as plain bits, so -5 becomes FB FF FF FF.
    for (int i = 0; i < 4; ++i)
        b[i] = char(std::uint32_t(v) >> (8 * i));
    return b;
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The QFile closes as the helper returns, so the bytes are written out before the caller loads
    // the path.
    f.write(bytes);
}

} // namespace

class TestVarFile : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void readsIndependentFixture();
    void emptyMapWritesNothing();
    void brokenFiles_data();
    void brokenFiles();
    void failedSaveKeepsPreviousFile();

private:
    // Shared by the tests and deleted with the test object, so each test that uses it needs a file
    // name of its own.
    QTemporaryDir m_dir;
};

void TestVarFile::roundTrip()
{
    const QString path = m_dir.filePath(u"rt.dat"_qs);
    const std::map<QString, QString> vars{{u"a"_qs, u"1"_qs}, {u"Größe"_qs, u"x|y €"_qs}, {u"empty"_qs, QString()}};
    QVERIFY(SaveVarFile(path, vars));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The number 3000017 twice, then the pair count 3, all little-endian.
    QCOMPARE(f.read(12).toHex(), QByteArray("d1c62d00d1c62d0003000000"));
    const Pairs got = load(path);
    // Pairs are expected in the map's key order, which compares code units: "Größe" comes before
    // "a".
    QCOMPARE(got, Pairs(vars.begin(), vars.end()));
}

void TestVarFile::readsIndependentFixture()
{
    // The count says 2; all three pairs are read.
    const Pairs expected{{u"Name"_qs, u"Alice"_qs}, {u"Größe"_qs, u"1,5 m – ok"_qs}, {u"Empty"_qs, QString()}};
    QCOMPARE(load(qv::test::dataPath(u"vars/exchange.dat"_qs)), expected);
}

void TestVarFile::emptyMapWritesNothing()
{
    const QString path = m_dir.filePath(u"none.dat"_qs);
    QVERIFY(SaveVarFile(path, {}));
    QVERIFY(!QFile::exists(path));
    QVERIFY(load(path).empty());
}

void TestVarFile::brokenFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("pairs");

    // The rows swap single header fields of a readable file: mid(8) keeps the count and the
    // blocks, mid(12) the blocks alone. A count of 0 therefore gives no pairs although the pairs
    // still follow it.
    const QByteArray header = le32(3000017) + le32(3000017);
    QFile fixture(qv::test::dataPath(u"vars/exchange.dat"_qs));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QByteArray good = fixture.readAll();

    QTest::newRow("7 bytes") << good.left(7) << 0;
    QTest::newRow("needs a newer reader") << le32(3000017) + le32(3000018) + good.mid(8) << 0;
    QTest::newRow("count 0") << header + le32(0) + good.mid(12) << 0;
    QTest::newRow("negative count") << header + le32(-5) + good.mid(12) << 0;
    QTest::newRow("ends inside the last block") << good.left(good.size() - 3) << 3;
    // The announced size is 2147483647, far beyond the few bytes that follow; one pair is still
    // expected.
    QTest::newRow("block count beyond the end") << header + le32(1) + le32(0x7FFFFFFF) + "A\0B\0" << 1;
    QTest::newRow("negative block count") << header + le32(1) + le32(-8) + le32(0) << 1;
}

void TestVarFile::brokenFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, pairs);
    const QString path = m_dir.filePath(u"broken.dat"_qs);
    write(path, bytes);
    QCOMPARE(int(load(path).size()), pairs);
}

void TestVarFile::failedSaveKeepsPreviousFile()
{
    // A folder of its own, because it is made read-only and m_dir has to stay writable. The inner
    // block ends the guard before this folder is removed.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"keep.dat"_qs);
    QVERIFY(SaveVarFile(path, {{u"old"_qs, u"1"_qs}}));
    {
        qv::test::ReadOnlyFolder guard(dir.path());
        if (!guard.active())
            QSKIP("no way to make a folder read-only here");
        QVERIFY(!SaveVarFile(path, {{u"new"_qs, u"2"_qs}}));
    }
    // The extra parentheses stop the macro from splitting its arguments at the commas inside the
    // braces.
    QCOMPARE(load(path), (Pairs{{u"old"_qs, u"1"_qs}}));
}

QTEST_GUILESS_MAIN(TestVarFile)
#include "TestVarFile.moc"
