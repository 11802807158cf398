// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/VariableTokens.h"

#include <QTest>

using namespace qv;

// Expansion and the walk run over the same rows, so both must agree on where a placeholder starts
// and ends and which backslashes are escapes. A change to the escape rules therefore touches both
// expected columns.
class TestVariableTokens : public QObject
{
    Q_OBJECT

private slots:
    void expandAndWalk_data();
    void expandAndWalk();
    void walkStops();
    void tokenNames();
};

namespace {

QString resolve(const QString& name)
{
    // An exact, case-sensitive match: "name" falls through to the empty result, which one of the
    // rows relies on.
    if (name == u"NAME")
        return u"value"_qs;
    if (name == u"DIR")
        return u"/home/u"_qs;
    return QString(); // unknown names read as empty, as in the store
}

} // namespace

// `parts`: what the walk reports, variable names written with a leading "$".
void TestVariableTokens::expandAndWalk_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expanded");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("word, token, mark") << u"Hello {#get NAME}!"_qs << u"Hello value!"_qs
                                       << QStringList{u"Hello "_qs, u"$NAME"_qs, u"!"_qs};
    // A run of backslashes directly before an opener is halved, rounding down, and an odd run
    // makes the opener literal. One to four backslashes leave 0, 1, 1 and 2, with the token
    // expanded for two and four.
    QTest::newRow("one backslash: literal opener") << u"\\{#get NAME}"_qs << u"{#get NAME}"_qs
                                                   << QStringList{u"{#get NAME}"_qs};
    QTest::newRow("two backslashes: one stays") << u"\\\\{#get NAME}"_qs << u"\\value"_qs
                                                << QStringList{u"\\"_qs, u"$NAME"_qs};
    QTest::newRow("three backslashes: literal, one stays") << u"\\\\\\{#get NAME}"_qs << u"\\{#get NAME}"_qs
                                                           << QStringList{u"\\{#get NAME}"_qs};
    QTest::newRow("four backslashes: two stay") << u"\\\\\\\\{#get NAME}"_qs << u"\\\\value"_qs
                                                << QStringList{u"\\\\"_qs, u"$NAME"_qs};
    // Only the run that touches the opener is halved; the single backslash after "C:" is ordinary
    // text.
    QTest::newRow("folder path before a token") << u"C:\\Users\\\\{#get DIR}"_qs << u"C:\\Users\\/home/u"_qs
                                                << QStringList{u"C:\\Users\\"_qs, u"$DIR"_qs};
    QTest::newRow("other backslashes stay") << u"a\\nb\\\\c {#get NAME}"_qs << u"a\\nb\\\\c value"_qs
                                            << QStringList{u"a\\nb\\\\c "_qs, u"$NAME"_qs};
    // The escape already applies to "{#", not just to the full opener, and the text after the last
    // token is decoded as well.
    QTest::newRow("escaped {# in the last part") << u"{#get NAME} x\\{#y"_qs << u"value x{#y"_qs
                                                 << QStringList{QString(), u"$NAME"_qs, u" x{#y"_qs};
    // With no closer the opener is ordinary text, and the walk reports the whole string as one
    // part.
    QTest::newRow("opener without closer") << u"a {#get NAME"_qs << u"a {#get NAME"_qs
                                           << QStringList{u"a {#get NAME"_qs};
    QTest::newRow("closer outside") << u"a } {#get NAME}"_qs << u"a } value"_qs
                                    << QStringList{u"a } "_qs, u"$NAME"_qs};
    // A token without a name is still reported as a variable, here as a bare "$", and expands to
    // nothing.
    QTest::newRow("empty token") << u"<{#get }>"_qs << u"<>"_qs << QStringList{u"<"_qs, u"$"_qs, u">"_qs};
    // The first closer ends the placeholder, so the name is "a{#get b" and "c}" is left over as
    // text.
    QTest::newRow("opener inside a placeholder is plain") << u"{#get a{#get b}c}"_qs << u"c}"_qs
                                                          << QStringList{QString(), u"$a{#get b"_qs, u"c}"_qs};
    // The escaped closer does not end the name, and the name keeps its backslash; it is not
    // decoded.
    QTest::newRow("escaped closer inside") << u"{#get a\\}b}"_qs << QString()
                                           << QStringList{QString(), u"$a\\}b"_qs};
    // The text before a token is reported even when it is empty, but no empty part follows the
    // last token. Callers must expect empty text parts.
    QTest::newRow("adjacent tokens") << u"{#get NAME}{#get DIR}"_qs << u"value/home/u"_qs
                                     << QStringList{QString(), u"$NAME"_qs, QString(), u"$DIR"_qs};
    QTest::newRow("case-sensitive names") << u"{#get name}"_qs << QString() << QStringList{QString(), u"$name"_qs};
    // Without an opener nothing is decoded: backslashes, braces and the rest of an opener stay as written.
    QTest::newRow("no opener") << u"C:\\\\dir\\ {x} #get }"_qs << u"C:\\\\dir\\ {x} #get }"_qs
                               << QStringList{u"C:\\\\dir\\ {x} #get }"_qs};
    // For an empty text the callback is not called at all.
    QTest::newRow("empty") << QString() << QString() << QStringList{};
}

void TestVariableTokens::expandAndWalk()
{
    QFETCH(QString, text);
    QFETCH(QString, expanded);
    QFETCH(QStringList, parts);
    QCOMPARE(ExpandVariableTokens(text, resolve), expanded);
    QStringList walked;
    // The stop flag is left alone here, so the walk runs to the end of the text.
    ForEachVariableToken(text, [&](const QString& part, bool isVariable, bool&) {
        walked.append(isVariable ? u'$' + part : part);
    });
    QCOMPARE(walked, parts);
    // Without a resolver the text stays as written.
    QCOMPARE(ExpandVariableTokens(text, {}), text);
}

void TestVariableTokens::walkStops()
{
    QStringList walked;
    ForEachVariableToken(u"a{#get NAME}b{#get DIR}"_qs, [&](const QString& part, bool isVariable, bool& stop) {
        walked.append(part);
        // The flag is checked after each part: "a" leaves it false, NAME sets it, and "b" and DIR
        // are never reported.
        stop = isVariable;
    });
    QCOMPARE(walked, (QStringList{u"a"_qs, u"NAME"_qs}));
}

void TestVariableTokens::tokenNames()
{
    QCOMPARE(MakeVariableToken(u"DIR"_qs), u"{#get DIR}"_qs);
    // Making a token and reading its name are inverse steps, so the name must come back exactly.
    QCOMPARE(VariableTokenName(MakeVariableToken(u"DIR"_qs)), u"DIR"_qs);
    // An empty result means that the token has no name.
    QCOMPARE(VariableTokenName(u"{#get }"_qs), QString());
    QCOMPARE(VariableTokenName(u"{#get x}"_qs), u"x"_qs);
}

QTEST_GUILESS_MAIN(TestVariableTokens)
#include "TestVariableTokens.moc"
