// SPDX-License-Identifier: GPL-3.0-or-later
// How characters and text output actions send their text in each typing mode.
#include "engine/play/TypedText.h"

#include <QTest>

using namespace qv;

// Checks how a text is turned into a typing plan before anything is sent: first the folding of
// two-character line breaks into one line feed, then the choice of mode and timing. Both checks
// are table driven: Qt Test runs the _data slot first, then the slot of the same name once per
// row. The plan rows rest on the folding, since a plan carries the folded text. The metatype
// declaration lets the mode enum travel through a data column.
Q_DECLARE_METATYPE(qv::TTypingMode)

class TestTypedText : public QObject
{
    Q_OBJECT

private slots:
    void lineBreakPairsBecomeOneLineFeed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("a\nb");
        QTest::newRow("LF CR") << QStringLiteral("a\n\rb") << QStringLiteral("a\nb");
        QTest::newRow("two CR LF") << QStringLiteral("\r\n\r\n") << QStringLiteral("\n\n");
        // LF CR makes one pair and the last LF stands alone, so three characters give two line
        // feeds. The CR in the middle is not used for a second pair.
        QTest::newRow("LF CR LF pairs from the left") << QStringLiteral("\n\r\n") << QStringLiteral("\n\n");
        QTest::newRow("lone CR and LF stay") << QStringLiteral("a\rb\nc") << QStringLiteral("a\rb\nc");
    }
    void lineBreakPairsBecomeOneLineFeed()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(NormalizeTypedLineBreaks(text), expected);
    }

    void plans_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("param1");
        QTest::addColumn<int>("param4");
        QTest::addColumn<int>("speed");
        QTest::addColumn<TTypingMode>("mode");
        QTest::addColumn<qint64>("afterMs");
        QTest::addColumn<int>("totalMs");
        QTest::addColumn<int>("chunks");
        const QString hello = QStringLiteral("hello Grüße");
        QTest::newRow("characters empty") << 6 << QString() << 0 << 0 << 100 << TTypingMode::Nothing << qint64(0) << 0 << 0;
        QTest::newRow("characters one") << 6 << QStringLiteral("x") << 0 << 0 << 100 << TTypingMode::KeyPress << qint64(0) << 0 << 0;
        // Two characters come in, but the folded text has one, so this is a key press like the row
        // above.
        QTest::newRow("characters CR LF is one") << 6 << QStringLiteral("\r\n") << 0 << 0 << 100 << TTypingMode::KeyPress << qint64(0) << 0 << 0;
        // With kind 6, param1 and param4 at 1 lead to neither pasting nor human typing, unlike the
        // kind 10 rows below.
        QTest::newRow("characters longer") << 6 << hello << 1 << 1 << 100 << TTypingMode::Type << qint64(0) << 0 << 0;
        // An empty text wins over param1 = 1, which would otherwise mean Paste.
        QTest::newRow("text empty") << 10 << QString() << 1 << 0 << 100 << TTypingMode::Nothing << qint64(0) << 0 << 0;
        QTest::newRow("text one is typed") << 10 << QStringLiteral("x") << 0 << 0 << 100 << TTypingMode::Type << qint64(13) << 0 << 0;
        // AfterMs grows by 13 ms per character: 11 characters give 143, the single one above gives
        // 13.
        QTest::newRow("text typed") << 10 << hello << 0 << 0 << 100 << TTypingMode::Type << qint64(143) << 0 << 0;
        QTest::newRow("text typed, speed ignored") << 10 << hello << 0 << -1 << 200 << TTypingMode::Type << qint64(143) << 0 << 0;
        QTest::newRow("text pasted") << 10 << hello << 1 << 1 << 100 << TTypingMode::Paste << qint64(0) << 0 << 0;
        // At 100 % a character takes 54 ms, so 11 of them take 594 ms. The time is in TotalMs and
        // AfterMs stays 0.
        QTest::newRow("text human") << 10 << hello << 0 << 1 << 100 << TTypingMode::Human << qint64(0) << 11 * 54 << 3;
        QTest::newRow("text human 200 %") << 10 << hello << 0 << 2 << 200 << TTypingMode::Human << qint64(0) << 11 * 27 << 3;
        QTest::newRow("text human 300 %") << 10 << hello << 0 << 2 << 300 << TTypingMode::Human << qint64(0) << 11 * 18 << 3;
        // 54 * 100 / 80 is 67.5, rounded up to 68 for one character before multiplying by 11,
        // which gives 748 ms.
        QTest::newRow("text human 80 %") << 10 << hello << 0 << 2 << 80 << TTypingMode::Human << qint64(0) << 11 * 68 << 3;
        // Speed 0 counts as 100 %, so there is no division by zero.
        QTest::newRow("text human speed 0") << 10 << hello << 0 << 2 << 0 << TTypingMode::Human << qint64(0) << 11 * 54 << 3;
    }
    void plans()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, param1);
        QFETCH(int, param4);
        QFETCH(int, speed);
        QFETCH(TTypingMode, mode);
        QFETCH(qint64, afterMs);
        QFETCH(int, totalMs);
        QFETCH(int, chunks);
        const TTypingPlan plan = PlanTypedText(kind, text, param1, param4, speed);
        QCOMPARE(plan.Mode, mode);
        QCOMPARE(plan.AfterMs, afterMs);
        QCOMPARE(plan.TotalMs, totalMs);
        QCOMPARE(plan.Chunks, chunks);
        QCOMPARE(plan.Text, NormalizeTypedLineBreaks(text));
    }
};

QTEST_GUILESS_MAIN(TestTypedText)
#include "TestTypedText.moc"
