// SPDX-License-Identifier: GPL-3.0-or-later
// The row pass cut into stretches: whatever the stretch length, paths folded across a cut, window changes
// carried over a cut, collapsed members and filtered kinds give the same rows, lines and windows as one
// walk; a long document walked with pool threads gives the tables of one walk, also when the tables were
// filled before from a longer document.
#include "tests/app/ActionListFixture.h"

#include "app/list/RowPass.h"
#include "engine/play/ActionKindIds.h"
#include "model/ActionKinds.h"

#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

using IntList = QList<int>;

/// The tables as document indexes (-1 for no window), for comparing.
struct Indexed {
    IntList rows;
    IntList lines;
    IntList windows;
    int lineCount = 0;
};

Indexed indexed(const TMacroFile& doc, const RowTables& t)
{
    Indexed x;
    const MacroActionList& list = doc.ActionList();
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        x.rows << list.IndexOf(t.rows[r]);
        x.lines << t.lines[r];
        x.windows << (t.windows[r] ? list.IndexOf(t.windows[r]) : -1);
        if (t.indexes[r] != x.rows.last())
            x.rows.last() = -2; // an index table that disagrees with the rows
    }
    x.lineCount = t.lineCount;
    return x;
}

constexpr std::uint64_t kAllKinds = ~std::uint64_t(0);

} // namespace

class TestRowPass : public QObject
{
    Q_OBJECT

private slots:
    void everyStretchGivesTheTablesOfOneWalk_data();
    void everyStretchGivesTheTablesOfOneWalk();
    void poolThreadsOverALongDocument();
};

void TestRowPass::everyStretchGivesTheTablesOfOneWalk_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<int>("hiddenKind"); // -1 none
    QTest::addColumn<IntList>("rows");
    QTest::addColumn<IntList>("lines");
    QTest::addColumn<IntList>("windows");
    QTest::addColumn<int>("lineCount");
    // A path's points must fold into its first move when a cut falls inside the path.
    QTest::newRow("paths") << "m m m c m m k" << -1 << IntList{0, 3, 4, 6} << IntList{1, 2, 3, 4}
                           << IntList{-1, -1, -1, -1} << 4;
    // Rows after a cut play in the last enabled window change before it; a disabled one is its own row's
    // window only.
    QTest::newRow("windows") << "c f c c fd c f c" << -1 << IntList{0, 1, 2, 3, 4, 5, 6, 7}
                             << IntList{1, 2, 3, 4, 5, 6, 7, 8} << IntList{-1, 1, 1, 1, 4, 1, 6, 6} << 8;
    // Collapsed members own no row but keep their lines.
    QTest::newRow("collapsed group") << "c Gc c* c*$ m m c" << -1 << IntList{0, 1, 4, 6} << IntList{1, 2, 5, 6}
                                     << IntList{-1, -1, -1, -1} << 6;
    // A filtered kind neither shows nor counts, and a move behind it starts a path.
    QTest::newRow("clicks hidden") << "m c m m f c" << ak::MouseClick << IntList{0, 2, 4} << IntList{1, 2, 3}
                                   << IntList{-1, -1, 4} << 3;
    QTest::newRow("empty") << "" << -1 << IntList{} << IntList{} << IntList{} << 0;
}

void TestRowPass::everyStretchGivesTheTablesOfOneWalk()
{
    QFETCH(QString, spec);
    QFETCH(int, hiddenKind);
    QFETCH(IntList, rows);
    QFETCH(IntList, lines);
    QFETCH(IntList, windows);
    QFETCH(int, lineCount);
    TMacroFile doc;
    buildDocument(doc, spec);
    const std::uint64_t shown = hiddenKind < 0 ? kAllKinds : kAllKinds & ~kindBit(hiddenKind);
    const int n = doc.ActionList().Count();
    RowTables tables;
    for (int stretch = 1; stretch <= n + 1; ++stretch) {
        buildRowTables(doc.ActionList(), shown, tables, stretch);
        const Indexed got = indexed(doc, tables);
        const QByteArray at = "stretch " + QByteArray::number(stretch);
        QVERIFY2(got.rows == rows, at.constData());
        QVERIFY2(got.lines == lines, at.constData());
        QVERIFY2(got.windows == windows, at.constData());
        QVERIFY2(got.lineCount == lineCount, at.constData());
    }
}

void TestRowPass::poolThreadsOverALongDocument()
{
    // Paths, clicks, window changes (every fifth disabled) and a collapsed group every 500 actions.
    const QString pattern = QStringLiteral("f m m m c m m k m c fd c ");
    TMacroFile doc;
    for (int i = 0; i < 4 * kRowPassStretch / 12; ++i)
        buildDocument(doc, i % 40 == 0 ? QStringLiteral("Gc c* c*$ ") + pattern : pattern);
    const int n = doc.ActionList().Count();
    QVERIFY(n > 3 * kRowPassStretch);

    RowTables oneWalk;
    buildRowTables(doc.ActionList(), kAllKinds, oneWalk, n);
    const Indexed expected = indexed(doc, oneWalk);
    QVERIFY(expected.rows.size() > n / 2);

    RowTables pooled;
    TMacroFile longer;
    for (int i = 0; i < 2 * n / 12; ++i)
        buildDocument(longer, pattern);
    buildRowTables(longer.ActionList(), kAllKinds, pooled, 100);
    buildRowTables(doc.ActionList(), kAllKinds, pooled);
    const Indexed got = indexed(doc, pooled);
    QCOMPARE(got.rows, expected.rows);
    QCOMPARE(got.lines, expected.lines);
    QCOMPARE(got.windows, expected.windows);
    QCOMPARE(got.lineCount, expected.lineCount);
}

QTEST_GUILESS_MAIN(TestRowPass)
#include "TestRowPass.moc"
