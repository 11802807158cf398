// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/expr/MathExpression.h"

#include "platform/fake/FakePlatform.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

#include <cmath>

using namespace qv;

// Feeds arithmetic texts to EvaluateExpression and checks the returned code and, on success, the
// result text. Qt Test fills the table in evaluate_data first and then runs evaluate once per row.
// The random tests hand in a scripted generator, so that drawn values are known in advance, and
// the repetition test evaluates the same text more than once to show that nothing from an earlier
// call leaks into a later one. The last test builds expressions from a seeded generator and
// compares the evaluator's values with those Python computes.
class TestMathExpression : public QObject
{
    Q_OBJECT

private slots:
    void evaluate_data();
    void evaluate();
    void randomDrawsBelowCeiling();
    void evaluatingATextAgain();
    void agreesWithAnIndependentEvaluator();
};

// Each row: expression, decimal separator, expected code and (for code 0) the result text. Rows without a
// separator-specific form run with both "." and ",": a "." in the expression or result stands for the
// separator in use.
void TestMathExpression::evaluate_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("seps");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("result");
    struct Row {
        const char* name;
        QString expr;
        // Each character listed here gives one run of the row, with that character as the decimal
        // separator.
        QString seps;
        TExprResult code;
        QString result;
    };
    const QString both = u".,"_qs;
    // Some results depend on the order of work. "2^3^2" is (2^3)^2 = 64, not 2^9 = 512; "5--2+-1"
    // is 5+2-1 = 6; "round(2.5)+round(3.5)" is 2+4 = 6, since both halves go to the even
    // neighbour; "floor(0-1.5)-trunc(0-1.5)" is -2-(-1) = -1.
    const Row rows[] = {
        {"precedence and trailing =", u"2+3*4="_qs, both, kExprOK, u"14"_qs},
        {"group first", u"(2+3)*4"_qs, both, kExprOK, u"20"_qs},
        {"minus chain from the left", u"10-2-3"_qs, both, kExprOK, u"5"_qs},
        {"remainder last", u"7%3+1"_qs, both, kExprOK, u"3"_qs},
        {"power chain from the left", u"2^3^2"_qs, both, kExprOK, u"64"_qs},
        {"** is power", u"2**10"_qs, both, kExprOK, u"1024"_qs},
        {"colon divides", u"9:3"_qs, both, kExprOK, u"3"_qs},
        {"sign pairs", u"5--2+-1"_qs, both, kExprOK, u"6"_qs},
        {"division before multiplication", u"8/2*4"_qs, both, kExprOK, u"16"_qs},
        {"intermediate values are 15-digit text", u"1/3*3"_qs, both, kExprOK, u"0.999999999999999"_qs},
        {"fraction", u"1.5*3"_qs, both, kExprOK, u"4.5"_qs},
        {"factorial", u"5!"_qs, both, kExprOK, u"120"_qs},
        {"factorial of 0", u"0!"_qs, both, kExprOK, u"1"_qs},
        {"factorial truncates", u"4.9!"_qs, both, kExprOK, u"24"_qs},
        {"factorial of 20", u"20!"_qs, both, kExprOK, u"2.43290200817664E18"_qs},
        {"factorial above 20", u"21!"_qs, both, kExprOutOfRange, {}},
        {"factorial of a huge number", u"1E300!"_qs, u"."_qs, kExprOutOfRange, {}},
        {"negative factorial", u"(0-2)!"_qs, both, kExprOutOfRange, {}},
        {"division by zero", u"1/0"_qs, both, kExprDivByZero, {}},
        {"remainder by zero", u"5%0"_qs, both, kExprDivByZero, {}},
        {"remainder by a fraction", u"5%2.5"_qs, both, kExprDivByZero, {}},
        {"remainder keeps the left sign", u"(0-7)%3"_qs, both, kExprOK, u"-1"_qs},
        {"remainder of a fraction reads it as 0", u"7.5%2"_qs, both, kExprOK, u"0"_qs},
        {"sqrt of a negative", u"sqrt(0-4)"_qs, both, kExprDomain, {}},
        {"sqrt", u"sqrt(16)"_qs, both, kExprOK, u"4"_qs},
        {"ln of 0", u"ln(0)"_qs, both, kExprDomain, {}},
        {"ln of e", u"ln(e)"_qs, both, kExprOK, u"1"_qs},
        {"ctg of 0", u"ctg(0)"_qs, both, kExprDomain, {}},
        {"unknown function", u"foo(1)"_qs, both, kExprUnknownFunction, {}},
        {"hexadecimal-looking name takes \"+\" as argument", u"ff+1"_qs, both, kExprNotANumber, {}},
        {"unclosed bracket", u"(1+2"_qs, both, kExprUnbalanced, {}},
        {"closing before opening", u")1+2("_qs, both, kExprUnbalanced, {}},
        {"empty", QString(), both, kExprEmpty, {}},
        {"blanks only", u"   "_qs, both, kExprEmpty, {}},
        {"= only", u"="_qs, both, kExprEmpty, {}},
        {"empty group", u"()"_qs, both, kExprEmpty, {}},
        {"bracket value keeps its sign", u"2*(0-3)"_qs, both, kExprOK, u"-6"_qs},
        {"sign before a group", u"-(2+3)"_qs, both, kExprNotANumber, {}},
        {"nested groups", u"((1+1)*(2+1))^2"_qs, both, kExprOK, u"36"_qs},
        {"pi", u"pi"_qs, both, kExprOK, u"3.14159265358979"_qs},
        {"PI is no constant", u"PI"_qs, both, kExprNotANumber, {}},
        {"ceil", u"ceil(2.1)"_qs, both, kExprOK, u"3"_qs},
        {"CEIL", u"CEIL(2.1)"_qs, both, kExprOK, u"3"_qs},
        {"round halves to even", u"round(2.5)+round(3.5)"_qs, both, kExprOK, u"6"_qs},
        {"floor and trunc", u"floor(0-1.5)-trunc(0-1.5)"_qs, both, kExprOK, u"-1"_qs},
        {"frac", u"frac(2.25)"_qs, both, kExprOK, u"0.25"_qs},
        {"abs", u"abs(0-3)"_qs, both, kExprOK, u"3"_qs},
        {"function without brackets", u"sqrt9"_qs, both, kExprOK, u"3"_qs},
        {"blanks removed first", u"3 4"_qs, both, kExprOK, u"34"_qs},
        {"unjoined second value dropped", u"2(3)"_qs, both, kExprOK, u"2"_qs},
        {"missing right operand", u"5-"_qs, both, kExprOutOfRange, {}},
        {"operator at the start", u"*5"_qs, both, kExprNotANumber, {}},
        {"negative base, fractional exponent", u"(0-8)^0.5"_qs, both, kExprOutOfRange, {}},
        {"negative base, exponent above 1", u"(0-8)^1.5"_qs, both, kExprNotANumber, {}},
        {"overflow", u"1E300*1E300"_qs, u"."_qs, kExprNotANumber, {}},
        {"scientific results read back", u"1E20/1E10"_qs, u"."_qs, kExprOK, u"10000000000"_qs},
        {"small results", u"3/2000000"_qs, both, kExprOK, u"1.5E-6"_qs},
        {"operand that does not read", u"1.2.3+1"_qs, both, kExprNotANumber, {}},
        {"result that does not read", u"1.2.3"_qs, both, kExprNotANumber, {}},
        {"other separator does not read", u"1,5*2"_qs, u"."_qs, kExprNotANumber, {}},
        {"comma separator", u"1,5*2"_qs, u","_qs, kExprOK, u"3"_qs},
        {"$ hexadecimal only for %", u"$1a%4"_qs, both, kExprOK, u"2"_qs},
        {"$ hexadecimal elsewhere", u"$1a+1"_qs, both, kExprNotANumber, {}},
        {"control character at the end of a number", u"1\x01+2"_qs, both, kExprOK, u"3"_qs},
        {"number of 70 digits", QString(70, u'1') + u".5/1", both, kExprOK, u"1.11111111111111E69"_qs},
        {"a half of the 15th digit goes to even", u"100000000000000.5*1"_qs, both, kExprOK, u"100000000000000"_qs},
        {"tenths", u"0.1+0.2"_qs, both, kExprOK, u"0.3"_qs},
    };
    for (const Row& row : rows) {
        for (const QChar sep : row.seps) {
            QString expr = row.expr;
            QString result = row.result;
            // A row that lists a single separator is used exactly as written, which lets "1,5*2"
            // be tried once where the comma must fail and once where it must read. With both
            // listed, the comma run turns "1.5*3" into "1,5*3" and the expected "4.5" into "4,5".
            if (sep != u'.' && row.seps.size() > 1) {
                expr.replace(u'.', sep);
                result.replace(u'.', sep);
            }
            // The separator in the row name keeps the two runs of one row apart in the test log.
            // The values must have the exact types declared for the columns, hence the conversion
            // of the character to QString and of the code to int.
            QTest::addRow("%s [%c]", row.name, char(sep.unicode()))
                << expr << QString(sep) << int(row.code) << result;
        }
    }
    // Deep nesting is evaluated without recursion.
    QTest::newRow("deep nesting") << QString(20000, u'(') + u'7' + QString(20000, u')') << u"."_qs
                                  << int(kExprOK) << u"7"_qs;
}

void TestMathExpression::evaluate()
{
    QFETCH(QString, expr);
    QFETCH(QString, seps);
    QFETCH(int, code);
    QFETCH(QString, result);
    QString res;
    // The code is compared before the text, so a row that fails with the wrong error shows that
    // error and not a difference in the result.
    QCOMPARE(int(EvaluateExpression(expr, res, seps[0])), code);
    // Error rows carry no expected text, and what res holds after an error is left unchecked.
    if (code == kExprOK)
        QCOMPARE(res, result);
}

void TestMathExpression::randomDrawsBelowCeiling()
{
    platform::FakeRandom random;
    // The expected results fit these values taken modulo the ceiling 5: the first call uses 5 and
    // gives 0, the second uses 13 and 4 and gives 3+4 = 7.
    random.script({5, 13, 4});
    QString res;
    // ceil(4.2) = 5: draws are taken below 5.
    QCOMPARE(EvaluateExpression(u"rnd(4.2)"_qs, res, u'.', &random), kExprOK);
    QCOMPARE(res, u"0"_qs);
    // Two calls in one expression must draw twice. One draw shared by both would give an even sum,
    // never 7.
    QCOMPARE(EvaluateExpression(u"rnd(4.2)+rnd(4.2)"_qs, res, u'.', &random), kExprOK);
    QCOMPARE(res, u"7"_qs);
    // The calls above account for the three scripted values. A negative argument must still
    // succeed, with 0 as its result.
    QCOMPARE(EvaluateExpression(u"rnd(0-3)"_qs, res, u'.', &random), kExprOK);
    QCOMPARE(res, u"0"_qs);
    // The process-wide generator: always an integer in range.
    for (int i = 0; i < 50; ++i) {
        // No generator is passed here, so the draws cannot be predicted. The check is therefore on
        // the range 0 to 2, not on particular values.
        QCOMPARE(EvaluateExpression(u"rnd(3)"_qs, res, u'.'), kExprOK);
        QVERIFY2(res == u"0" || res == u"1" || res == u"2", qPrintable(res));
    }
}

// The play loop evaluates the same texts on every pass: a text evaluated again gives what reading it anew
// would, draws again, follows the separator of each call and reports its errors again.
void TestMathExpression::evaluatingATextAgain()
{
    platform::FakeRandom random;
    // One scripted value for each pass: 1*10 = 10, then 2*10 = 20. A result remembered from the
    // first pass would give 10 twice.
    random.script({1, 2});
    QString res;
    for (const char* expected : {"10", "20"}) {
        QCOMPARE(EvaluateExpression(u"rnd(9)*10"_qs, res, u'.', &random), kExprOK);
        QCOMPARE(res, QString::fromLatin1(expected));
    }
    // The comma comes back after the point, so neither the number read in the first round nor the
    // error of the second may stick to the text. With the comma, 1,5*2 is 3; with the point, "1,5"
    // is no number.
    for (const QChar sep : {u',', u'.', u','}) {
        QCOMPARE(EvaluateExpression(u"1,5*2"_qs, res, sep), sep == u',' ? kExprOK : kExprNotANumber);
        if (sep == u',')
            QCOMPARE(res, u"3"_qs);
    }
    // Values kept as typed, groups inside groups, an empty group whose signs then meet, and square brackets
    // typed by the user (read as bracket values), each twice.
    const std::pair<QString, QString> texts[] = {
        {u"(2.50)"_qs, u"2.50"_qs},       {u"((2)+1)*(3)!"_qs, u"18"_qs}, {u"5-()-3"_qs, u"8"_qs},
        {u"[5]*(1+1)"_qs, u"10"_qs},      {u"(2)]*3"_qs, u"6"_qs},
    };
    // "(2.50)" keeps its last zero because no operator works on it and writes it anew.
    // "((2)+1)*(3)!" is 3*6 = 18. In "5-()-3" the empty group vanishes and leaves "5--3", which is
    // 5+3 = 8.
    for (const auto& [expr, value] : texts) {
        for (int pass = 0; pass < 2; ++pass) {
            QCOMPARE(EvaluateExpression(expr, res, u'.'), kExprOK);
            QCOMPARE(res, value);
        }
    }
    // The group gives 0 first and the division then fails. The second pass must report the same
    // error, not a success or a stale result.
    for (int pass = 0; pass < 2; ++pass)
        QCOMPARE(EvaluateExpression(u"1/(2-2)"_qs, res, u'.'), kExprDivByZero);
}

namespace {

// A random expression of + - * / and brackets over the integers 1..9, as both evaluators read it.
QString randomExpression(QRandomGenerator& rng, int depth)
{
    // Depth 0 ends the recursion, and above it one draw in three stops early, so the expressions
    // differ in size. The upper bound of bounded(1, 10) is excluded, which gives 1 to 9. Starting
    // from depth 4, an expression holds at most 2^4 = 16 numbers.
    if (depth == 0 || rng.bounded(3) == 0)
        return QString::number(rng.bounded(1, 10));
    static const char ops[] = {'+', '-', '*', '/'};
    // The two sides are built in separate statements so that the left one always draws first.
    // Inside one expression C++ leaves the order of the two calls open, and the same seed could
    // then give different texts.
    const QString left = randomExpression(rng, depth - 1);
    const QString right = randomExpression(rng, depth - 1);
    const QString e = left + QLatin1Char(ops[rng.bounded(4)]) + right;
    // About half of the joined texts stay without brackets, and these are what puts precedence to
    // the test: "1+2" joined to "3" by "*" reads 1+2*3 = 7, not 9.
    return rng.bounded(2) ? u'(' + e + u')' : e;
}

} // namespace

// The evaluator applies its operators level by level ("/" before "*", "-" before "+"), which must give the same
// value as ordinary precedence. Python's arithmetic is the independent judge; values agree within the
// 15 significant digits every intermediate result is written with.
void TestMathExpression::agreesWithAnIndependentEvaluator()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");

    // The fixed seed gives the same 400 expressions on every run, so a failure can be repeated.
    QRandomGenerator rng(20261215);
    QStringList expressions;
    for (int i = 0; i < 400; ++i)
        expressions << randomExpression(rng, 4);

    QProcess py;
    // The script prints exactly one line for each line it reads, "div0" included, because answers
    // are matched to expressions by position. repr writes a float with enough digits to read back
    // as the same double.
    py.start(python, {QStringLiteral("-c"), QStringLiteral(
        "import sys\n"
        "for line in sys.stdin:\n"
        "    try: print(repr(float(eval(line))))\n"
        "    except ZeroDivisionError: print('div0')\n")});
    QVERIFY(py.waitForStarted());
    py.write(expressions.join(u'\n').toUtf8() + '\n');
    // Python reads until its input ends. Without closing the channel it would keep waiting for
    // more lines and the wait below would run out.
    py.closeWriteChannel();
    QVERIFY(py.waitForFinished(30000));
    // The output ends in a line break, and skipping empty parts drops the empty piece after it,
    // which would otherwise upset the count.
    const QStringList answers = QString::fromUtf8(py.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(answers.size(), expressions.size());

    int compared = 0;
    for (qsizetype i = 0; i < expressions.size(); ++i) {
        QString res;
        const TExprResult code = EvaluateExpression(expressions[i], res, u'.');
        if (answers[i] == u"div0")
            continue; // "/" of integers 1..9 never divides by zero, but a bracket group can be 0
        const double expected = answers[i].toDouble();
        QVERIFY2(code == kExprOK, qPrintable(expressions[i] + u" gave code " + QString::number(code)));
        const double got = res.toDouble();
        // The tolerance is relative for large values and absolute below 1: an expected 200 allows
        // a difference of 2e-7, an expected 0.002 allows 1e-9. It leaves room for the rounding to
        // 15 digits at every step.
        QVERIFY2(std::fabs(got - expected) <= 1e-9 * std::max(1.0, std::fabs(expected)),
                 qPrintable(expressions[i] + u": " + res + u" vs " + answers[i]));
        ++compared;
    }
    // Guards against a run that passes because it skipped too much: of the 400 expressions, fewer
    // than 100 may divide by zero.
    QVERIFY(compared > 300);
}

// The class is declared in a .cpp file, so the .moc file that moc generates for it has to be
// included after it. The guiless main needs no display.
QTEST_GUILESS_MAIN(TestMathExpression)
#include "TestMathExpression.moc"
