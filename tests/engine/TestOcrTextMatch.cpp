// SPDX-License-Identifier: GPL-3.0-or-later
// Which text an OCR search looks for, and where its letters stand among the recognised symbols.
#include "engine/ocr/OcrTextMatch.h"

#include <QTest>

using namespace qv;

namespace {

// Checks the two halves of finding text by OCR: choosing the string to look for, and locating its
// letters in a list of recognised symbols. Rows of plain strings become symbols laid out left to
// right, 8 px wide and 10 px apart, and the walk must return the index of the first matching
// symbol, or -1. Other rows give OcrNeedle a whole text with its regions and compare both the
// joined matches and the needle. The tests share no state, so their order does not matter.
QList<TOcrSymbol> symbolsOf(const QStringList& texts)
{
    QList<TOcrSymbol> symbols;
    int x = 0;
    for (const QString& t : texts) {
        symbols.append({QRect(x, 0, 8, 12), t});
        x += 10;
    }
    return symbols;
}

} // namespace

class TestOcrTextMatch : public QObject
{
    Q_OBJECT

private slots:
    void symbolWalk_data();
    void symbolWalk();
    void rejectedMatchStartsOver();
    void needle_data();
    void needle();
    void invalidPattern();
};

void TestOcrTextMatch::symbolWalk_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QStringList>("symbols");
    QTest::addColumn<int>("first");
    const QStringList saveAs{u"S"_qs, u"a"_qs, u"v"_qs, u"e"_qs, u"A"_qs, u"s"_qs};
    QTest::newRow("space removed, six symbols") << "Save As" << saveAs << 0;
    QTest::newRow("after other symbols") << "Save As" << (QStringList{u"O"_qs, u"k"_qs} + saveAs) << 2;
    QTest::newRow("restarts after an interruption")
        << "Save As" << (QStringList{u"S"_qs, u"a"_qs, u"v"_qs, u"X"_qs} + saveAs) << 4;
    // The symbol that breaks a run is not tried as a new start.
    QTest::newRow("interrupting symbol is no new start") << "ab" << QStringList{u"a"_qs, u"a"_qs, u"b"_qs} << -1;
    // Index 0 starts a run and index 1 breaks it, because b was due there. The walk then looks for
    // a new start from index 2, so the a at index 3 opens the run that b completes.
    QTest::newRow("interrupting symbol, later start")
        << "ab" << QStringList{u"a"_qs, u"a"_qs, u"x"_qs, u"a"_qs, u"b"_qs} << 3;
    QTest::newRow("case-sensitive") << "save" << QStringList{u"S"_qs, u"a"_qs, u"v"_qs, u"e"_qs} << -1;
    // The symbol fi stands for f alone, so the i still has to come from the next symbol.
    QTest::newRow("first character of a symbol counts")
        << "fix" << QStringList{u"fi"_qs, u"i"_qs, u"x"_qs} << 0;
    QTest::newRow("incomplete at the end") << "Save" << QStringList{u"S"_qs, u"a"_qs, u"v"_qs} << -1;
    QTest::newRow("empty symbol breaks a run") << "ab" << QStringList{u"a"_qs, u""_qs, u"b"_qs} << -1;
    // With the spaces removed no letter is left to look for, which must give -1 and not a match at
    // index 0.
    QTest::newRow("no letters") << "   " << saveAs << -1;
    QTest::newRow("no symbols") << "S" << QStringList{} << -1;
}

void TestOcrTextMatch::symbolWalk()
{
    QFETCH(QString, needle);
    QFETCH(QStringList, symbols);
    QFETCH(int, first);
    QCOMPARE(FindNeedleInSymbols(needle, symbolsOf(symbols)), first);
}

void TestOcrTextMatch::rejectedMatchStartsOver()
{
    const QList<TOcrSymbol> symbols = symbolsOf({u"O"_qs, u"K"_qs, u"O"_qs, u"K"_qs, u"O"_qs, u"K"_qs});
    QList<QPair<int, int>> seen;
    // The callback gets the first and last index of a complete match, and returning true turns
    // that match down. After (0, 1) is rejected the walk goes on at index 2; (2, 3) is accepted,
    // so the pair at 4 and 5 is never reported.
    const int first = FindNeedleInSymbols(QStringLiteral("OK"), symbols, [&](int a, int b) {
        seen.append({a, b});
        return a == 0;
    });
    QCOMPARE(first, 2);
    QCOMPARE(seen, (QList<QPair<int, int>>{{0, 1}, {2, 3}}));
    QCOMPARE(FindNeedleInSymbols(QStringLiteral("OK"), symbols, [](int, int) { return true; }), -1);
}

void TestOcrTextMatch::needle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("regions");
    QTest::addColumn<QString>("find");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("matched");
    QTest::addColumn<QString>("needle");
    const QString text = QStringLiteral("Open File\nSave As\n");
    const QStringList regions{u"Open File\n"_qs, u"Save As\n"_qs};
    QTest::newRow("plain") << text << regions << "Save As" << false << true << "Save As" << "Save As";
    QTest::newRow("plain is case-sensitive") << text << regions << "save as" << false << false << "" << "";
    QTest::newRow("plain across lines") << text << regions << "File\nSave" << false << true << "File\nSave"
                                        << "File\nSave";
    QTest::newRow("regex") << text << regions << "S\\w+" << true << true << "Save" << "Save";
    QTest::newRow("regex multi-line anchor") << text << regions << "^Save" << true << true << "Save" << "Save";
    QTest::newRow("regex is case-sensitive") << text << regions << "save" << true << false << "" << "";
    // The matched text joins 12 and 345 from the whole text, while the needle is the first match
    // in the first region that has one, so the two differ here.
    QTest::newRow("all matches joined, needle from the first region")
        << "No 12, No 345" << QStringList{u"No 12,"_qs, u"No 345"_qs} << "[0-9]+" << true << true << "12345"
        << "12";
    QTest::newRow("needle from a later region")
        << "Open\nSave 7" << QStringList{u"Open"_qs, u"Save 7"_qs} << "[0-9]" << true << true << "7" << "7";
    // The whole text matches but no region holds the match.
    QTest::newRow("whole text but no region") << text << regions << "File\\nSave" << true << false << "" << "";
    // A region whose first match is empty does not give the needle.
    QTest::newRow("empty first match") << "bab" << QStringList{u"bab"_qs} << "a*" << true << false << "" << "";
}

void TestOcrTextMatch::needle()
{
    QFETCH(QString, text);
    QFETCH(QStringList, regions);
    QFETCH(QString, find);
    QFETCH(bool, regex);
    QFETCH(bool, found);
    QFETCH(QString, matched);
    QFETCH(QString, needle);
    QList<TOcrRegion> r;
    for (const QString& t : regions)
        r.append({QRect(), t});
    const std::optional<TOcrNeedle> result = OcrNeedle(text, r, find, regex);
    QCOMPARE(result.has_value(), found);
    // Rows that expect no result leave the last two columns empty, and those are not compared.
    if (result) {
        QCOMPARE(result->Matched, matched);
        QCOMPARE(result->Needle, needle);
    }
}

void TestOcrTextMatch::invalidPattern()
{
    // The group is never closed, so the pattern is invalid and must raise an error instead of
    // returning an empty result.
    QVERIFY_THROWS_EXCEPTION(EOcrError, (void)OcrNeedle(QStringLiteral("x"), {}, QStringLiteral("(x"), true));
}

QTEST_GUILESS_MAIN(TestOcrTextMatch)
#include "TestOcrTextMatch.moc"
