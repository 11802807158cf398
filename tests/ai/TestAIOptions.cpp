// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/AIOptions.h"

#include <QLocale>
#include <QTest>

#include <clocale>

using namespace qv;

// Checks how option text is split into items, quoted and read back as strings, flags, integers and
// floats, and how language codes map to names. Items are separated by a carriage return, character
// 13. QtTest runs a slot ending in _data first, then runs the slot of the same name once for each
// row, which fetches the columns with QFETCH. The comma locale test is the one that changes
// process-wide state, and it puts that state back before comparing. The assertion here fixes at
// compile time that a number such as 2 counts as true.
static_assert(IntToBool(2) && !IntToBool(0) && BoolToInt(true) == 1 && BoolToInt(false) == 0);

class TestAIOptions : public QObject
{
    Q_OBJECT

private slots:
    void delimitedText_data();
    void delimitedText();
    void multiLineValue();
    void boolValue_data();
    void boolValue();
    void namesAndValues();
    void floatUnderCommaLocale();
    void languageNames_data();
    void languageNames();
};

void TestAIOptions::delimitedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    const QString cr(QChar(13));
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("two lines") << (u"a=1"_qs + cr + u"b=2"_qs) << QStringList{u"a=1"_qs, u"b=2"_qs};
    // Spaces and further equals signs are ordinary characters.
    QTest::newRow("strict") << (u" a = x=y "_qs) << QStringList{u" a = x=y "_qs};
    // A delimiter opens a further item even when nothing follows it, so one name=value pair plus a
    // final delimiter reads as two lines.
    QTest::newRow("final delimiter") << (u"a=1"_qs + cr) << QStringList{u"a=1"_qs, QString()};
    // A quote at the start of an item makes the delimiter ordinary text up to the closing quote,
    // and a doubled quote inside stands for one. The delimiter after the closing quote separates
    // again.
    QTest::newRow("quoted") << (u"\"a=1"_qs + cr + u"2\"\"3\""_qs + cr + u"b=2"_qs)
                            << QStringList{u"a=1"_qs + cr + u"2\"3"_qs, u"b=2"_qs};
    QTest::newRow("unclosed quote runs to the end") << (u"\"a=1"_qs + cr + u"b=2"_qs)
                                                    << QStringList{u"a=1"_qs + cr + u"b=2"_qs};
    // Differs from the "empty" row: empty text has no lines, a bare pair of quotes has one empty
    // line. Writing a single empty line must therefore produce the quotes, or the round trip would
    // lose it.
    QTest::newRow("one empty line") << u"\"\""_qs << QStringList{QString()};
}

void TestAIOptions::delimitedText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    const OptionList list = SettingsToStrings(text);
    QCOMPARE(list.lines(), lines);
    // Writing the lines gives a text that reads back to the same lines.
    QCOMPARE(SettingsToStrings(list.delimitedText()).lines(), lines);
}

void TestAIOptions::multiLineValue()
{
    const QString cr(QChar(13));
    const QString instruction = u"First line"_qs + cr + u"second \"quoted\" line"_qs;
    OptionList written;
    written.addValue(u"Instruction"_qs, instruction);
    written.addValue(u"Model"_qs, u"m"_qs);

    const OptionList read = SettingsToStrings(written.delimitedText());
    QCOMPARE(read.StringValue(u"Instruction"_qs, u"def"_qs), instruction);
    QCOMPARE(read.StringValue(u"Model"_qs, u"def"_qs), u"m"_qs);

    // Joined without the quoting, the further line is an item without a name.
    const OptionList naive = SettingsToStrings(written.lines().join(cr));
    QCOMPARE(naive.StringValue(u"Instruction"_qs, u"def"_qs), u"First line"_qs);
    // The items are Instruction=First line, the second line of the instruction, and Model=m.
    QCOMPARE(naive.count(), 3);
    QCOMPARE(naive.indexOfName(u"second \"quoted\" line"_qs), -1);
}

void TestAIOptions::boolValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withFalse"); // BoolValue("Detail", false)
    QTest::addColumn<bool>("withTrue");  // BoolValue("Detail", true)

    QTest::newRow("1") << u"Detail=1"_qs << true << true;
    QTest::newRow("-1") << u"Detail=-1"_qs << true << true;
    QTest::newRow("0") << u"Detail=0"_qs << false << false;
    // 1 and -1 are true and 0 is false whatever the default. Other text gives the default, and
    // that includes 2, although IntToBool(2) is true.
    QTest::newRow("2") << u"Detail=2"_qs << false << true;
    QTest::newRow("yes") << u"Detail=yes"_qs << false << true;
    QTest::newRow("empty value") << u"Detail="_qs << false << true;
    QTest::newRow("missing") << u"Size=1"_qs << false << true;
    QTest::newRow("lower-case name") << u"detail=1"_qs << true << true;
}

void TestAIOptions::boolValue()
{
    QFETCH(QString, text);
    QFETCH(bool, withFalse);
    QFETCH(bool, withTrue);
    const OptionList list = SettingsToStrings(text);
    QCOMPARE(list.BoolValue(u"Detail"_qs, false), withFalse);
    QCOMPARE(list.BoolValue(u"Detail"_qs, true), withTrue);
}

void TestAIOptions::namesAndValues()
{
    const QString cr(QChar(13));
    const OptionList list = SettingsToStrings(u"model=gpt"_qs + cr + u"Model=second"_qs + cr + u"Instruction="_qs +
                                              cr + u"Length=12"_qs + cr + u"Accuracy=1.5"_qs + cr +
                                              u"Variation=99999999999"_qs + cr + u"Stop=a=b"_qs);
    // Names compare without regard to case; the first line wins.
    QCOMPARE(list.StringValue(u"Model"_qs, u"def"_qs), u"gpt"_qs);
    // An empty value is a value; only a missing name gives the default.
    QCOMPARE(list.StringValue(u"Instruction"_qs, u"def"_qs), QString());
    QCOMPARE(list.StringValue(u"Style"_qs, u"def"_qs), u"def"_qs);
    QCOMPARE(list.StringValue(u"Stop"_qs, u"def"_qs), u"a=b"_qs);
    QCOMPARE(list.IntValue(u"Length"_qs, 7), 12);
    // 1.5 is not cut down to 1; text that is not a whole integer gives the default.
    QCOMPARE(list.IntValue(u"Accuracy"_qs, 7), 7);
    QCOMPARE(list.IntValue(u"Variation"_qs, 7), 7); // out of the 32-bit range
    // Unlike StringValue, which returns the empty value, IntValue falls back to the default here.
    QCOMPARE(list.IntValue(u"Instruction"_qs, 7), 7);
    QCOMPARE(list.IntValue(u"Missing"_qs, 7), 7);
}

void TestAIOptions::floatUnderCommaLocale()
{
    // A comma locale must not change how option texts read.
    const QLocale before;
    // Both Qt's default locale and the C library's are switched, since number parsing could depend
    // on either.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A null locale argument only queries. The name is copied because a later setlocale call may
    // overwrite the returned buffer.
    const std::string oldC = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");

    const QString cr(QChar(13));
    const OptionList list = SettingsToStrings(u"Temperature=0.2"_qs + cr + u"Top_p=0,5"_qs + cr +
                                              u"Presence_Penalty=-1.5e-1"_qs + cr + u"Stop=x"_qs);
    // Results are kept in locals and compared after both locales are restored: a failing QCOMPARE
    // returns at once and would leave the comma locale set for later tests.
    const double temperature = list.FloatValue(u"Temperature"_qs, 9);
    const double topP = list.FloatValue(u"Top_p"_qs, 9);
    const double presence = list.FloatValue(u"presence_penalty"_qs, 9);
    const double stop = list.FloatValue(u"Stop"_qs, 9);
    const double missing = list.FloatValue(u"Missing"_qs, 9);

    std::setlocale(LC_NUMERIC, oldC.c_str());
    QLocale::setDefault(before);

    QCOMPARE(temperature, 0.2);
    // "0,5" stays malformed under a German locale, so the default 9 comes back.
    QCOMPARE(topP, 9.0);
    QCOMPARE(presence, -0.15);
    QCOMPARE(stop, 9.0);
    QCOMPARE(missing, 9.0);
}

void TestAIOptions::languageNames_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");

    QTest::newRow("zh") << u"zh"_qs << u"Chinese"_qs;
    QTest::newRow("upper case") << u"DE"_qs << u"German"_qs;
    QTest::newRow("first") << u"aa"_qs << u"Afar"_qs;
    QTest::newRow("last") << u"zu"_qs << u"Zulu"_qs;
    QTest::newRow("nb") << u"nb"_qs << u"Norwegian Bokmål"_qs;
    QTest::newRow("vo") << u"Vo"_qs << u"Volapük"_qs;
    QTest::newRow("km") << u"km"_qs << u"Central Khmer"_qs;
    QTest::newRow("cu") << u"cu"_qs << u"Church Slavonic"_qs;
    // A code that is not found gives an empty name. Case is ignored, but blanks are not trimmed
    // and three-letter codes do not match.
    QTest::newRow("unknown") << u"xx"_qs << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("three letters") << u"deu"_qs << QString();
    QTest::newRow("blank") << u"de "_qs << QString();
}

void TestAIOptions::languageNames()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QCOMPARE(LanguageNameFromCode(code), name);
    // Adding or removing a language has to change this number too.
    QCOMPARE(LanguageCodeCount(), 183);
}

QTEST_APPLESS_MAIN(TestAIOptions)
#include "TestAIOptions.moc"
