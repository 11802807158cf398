// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/i18n/Translator.h"

#include "model/StrParse.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace qv;

namespace {

// A language list and two tables written the way the shipped resources are, with every kind of line the
// table grammar has to accept or reject.
const QMap<QString, QStringList> kResources = {
    {u"LANGUAGES_FILE"_qs,
     {u"English|$09|EN"_qs, u"Deutsch|7|DE"_qs, u"|5|XX"_qs, u"Broken|7"_qs, u"Klingon|x|KL"_qs}},
    {u"LANGUAGE_EN"_qs,
     {
         u"//Messages"_qs,
         u""_qs,
         u"12,\"&Yes\""_qs,
         u"467,\"Search && replace\""_qs,
         u"31,\"%appname% v%s (or newer) is required to read file \"\"%s\"\".#10Your current version is v%s\""_qs,
         u"100,\"&Caption of %appname%{HINT}101\""_qs,
         u"101,\"Hint#9of %appname%\""_qs,
         u"102,\"Caption{HINT}abc\""_qs,
         u"  103 ,  \"Trailing\"   //Default"_qs,
         u"104,\"##10 #100 #13#9\""_qs,
         u"0,\"zero\""_qs,
         u"-3,\"negative\""_qs,
         u",\"comma first\""_qs,
         u"105 \"no comma\""_qs,
         u"106,\"no closing quote"_qs,
         u"107,\"\""_qs,
         u"108,x\"y\" z"_qs,
         u"12,\"duplicate\""_qs,
         u"109,\"A && B & C&&&\""_qs,
     }},
    {u"LANGUAGE_DE"_qs, {u"12,\"&Ja\""_qs}},
};

bool fakeReader(const QString& name, QStringList& lines)
{
    const auto it = kResources.constFind(name);
    if (it == kResources.cend())
        return false;
    lines = *it;
    return true;
}

/// One translator over the fake tables for the whole table of lookups (it warns once about the repeated 12).
const TTranslator& fakeTranslator()
{
    static const TTranslator tr(fakeReader);
    return tr;
}

QString sourceRoot()
{
    return QStringLiteral(QV_SOURCE_DIR);
}

} // namespace

class TestTranslator : public QObject
{
    Q_OBJECT

private slots:
    void lookups_data();
    void lookups();
    void languages();
    void missingResources();
    void shippedTableIsComplete();
    void extractorIsDeterministic();
};

void TestTranslator::lookups_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("expected");

    const QString lf = u"\n"_qs;
    QTest::newRow("accelerator kept") << "str" << 12 << "&Yes";
    QTest::newRow("accelerator removed") << "clean-str" << 12 << "Yes";
    QTest::newRow("&& kept") << "str" << 467 << "Search && replace";
    QTest::newRow("&& becomes &") << "clean-str" << 467 << "Search & replace";
    QTest::newRow("removal from the end") << "clean-str" << 109 << "A & B  C&";
    QTest::newRow("quotes, line feed, app name")
        << "str" << 31 << u"Quorvel v%s (or newer) is required to read file \"%s\"."_qs + lf + u"Your current version is v%s"_qs;
    QTest::newRow("escaped and plain markers") << "str" << 104 << u"#10 "_qs + lf + u"0 \r\t"_qs;
    QTest::newRow("str keeps the hint marker") << "str" << 100 << "&Caption of Quorvel{HINT}101";
    QTest::newRow("caption cuts at the hint") << "caption" << 100 << "&Caption of Quorvel";
    QTest::newRow("clean caption") << "clean" << 100 << "Caption of Quorvel";
    QTest::newRow("hint text decoded") << "hint" << 100 << "Hint\tof Quorvel";
    QTest::newRow("no hint marker") << "hint" << 101 << "";
    QTest::newRow("unparsable hint number is 0") << "hint" << 102 << "";
    QTest::newRow("trailing comment and blanks") << "str" << 103 << "Trailing";
    QTest::newRow("first of a repeated number") << "str" << 12 << "&Yes";
    QTest::newRow("id 0") << "str" << 0 << "";
    QTest::newRow("negative id") << "str" << -3 << "";
    QTest::newRow("no comma") << "str" << 105 << "";
    QTest::newRow("no closing quote") << "str" << 106 << "";
    QTest::newRow("fewer than three characters") << "str" << 107 << "";
    QTest::newRow("first character is taken as the quote") << "str" << 108 << "\"y";
    QTest::newRow("unknown id") << "caption" << 4711 << "";
}

void TestTranslator::lookups()
{
    QFETCH(QString, op);
    QFETCH(int, id);
    QFETCH(QString, expected);
    const TTranslator& tr = fakeTranslator();
    QString actual;
    if (op == u"str")
        actual = tr.TranslateStr(id, false);
    else if (op == u"clean-str")
        actual = tr.TranslateStr(id, true);
    else if (op == u"caption")
        actual = tr.GetCaption(id, u"old caption"_qs);
    else if (op == u"clean")
        actual = tr.CleanText(id);
    else if (op == u"hint")
        actual = tr.GetHint(id);
    QCOMPARE(actual, expected);
    QCOMPARE(tr.DuplicateIds(), QStringList{u"EN:12"_qs});
}

void TestTranslator::languages()
{
    TTranslator tr(fakeReader);
    // "|5|XX" and "Broken|7" do not count; a name with a non-number id gets 9, a missing table stays empty.
    QCOMPARE(tr.LanguageCount(), 3);
    QCOMPARE(tr.CurrentLanguage(), 0);
    QCOMPARE(tr.CurLanguageIDStr(), u"09"_qs);
    QCOMPARE(tr.LanguageById(1), u"Deutsch"_qs);
    QCOMPARE(tr.LanguageById(3), QString());
    QCOMPARE(tr.IndexOfLangID(9), 0);
    QCOMPARE(tr.IndexOfLangID(17), -1);

    tr.SetCurLanguageID(7);
    QCOMPARE(tr.CurrentLanguage(), 1);
    QCOMPARE(tr.CurLanguageIDStr(), u"07"_qs);
    QCOMPARE(tr.CurLanguageName(), u"Deutsch"_qs);
    QCOMPARE(tr.TranslateStr(12, true), u"Ja"_qs);
    QCOMPARE(tr.TranslateStr(467), QString()); // no fall-back to English

    tr.SetCurLanguageID(17); // no such table: unchanged
    QCOMPARE(tr.CurrentLanguage(), 1);
    tr.SetCurrentLanguage(3);
    QCOMPARE(tr.CurrentLanguage(), 1);
    tr.SetCurrentLanguage(2);
    QCOMPARE(tr.CurLanguageID(), 9);
    QCOMPARE(tr.TranslateStr(12), QString());
}

void TestTranslator::missingResources()
{
    const TTranslator tr([](const QString&, QStringList&) { return false; });
    QCOMPARE(tr.LanguageCount(), 0);
    QCOMPARE(tr.CurrentLanguage(), -1);
    QCOMPARE(tr.CurLanguageID(), 9);
    QCOMPARE(tr.CurLanguageIDStr(), u"09"_qs);
    QCOMPARE(tr.CurLanguageName(), QString());
    QCOMPARE(tr.TranslateStr(12), QString());
}

// The shipped English table: loaded from the program's resources, no repeated number, and a text for every
// number the program's sources ask for with a literal number.
void TestTranslator::shippedTableIsComplete()
{
    const TTranslator& tr = Translator();
    QVERIFY(tr.LanguageCount() >= 1);
    QCOMPARE(tr.CurLanguageIDStr(), u"09"_qs);
    QVERIFY(tr.DuplicateIds().isEmpty());
    QCOMPARE(tr.TranslateStr(12, true), u"Yes"_qs);
    QCOMPARE(tr.TranslateStr(467, true), u"Search & replace"_qs);
    QCOMPARE(tr.TranslateStr(1310), u"Create action"_qs);
    // Texts of several lines come back whole, their lines parted as in the message box.
    QCOMPARE(tr.TranslateStr(110),
             u"Quorvel integrates external AI services.\n\nThese services require a one-time configuration in "
             "Quorvel.\n\nWould you like to setup AI now?"_qs);
    QCOMPARE(tr.TranslateStr(124),
             u"External error: %s\n\nPlease contact the provider of the online service for support."_qs);
    // A wording that quotes words of its own keeps them; hidden boxes stay without text.
    QCOMPARE(tr.TranslateStr(1336), u"Press \"Configure\" to setup the AI engine"_qs);
    QCOMPARE(tr.TranslateStr(139), u"Try again"_qs);
    QVERIFY(!tr.HasText(957));
    QVERIFY(!tr.HasText(1000));
    // Numbers that the program's windows and messages use, quoted in forms the table once missed or worded by us.
    QStringList unworded;
    for (const int id : {26,   32,   94,   116,  138,  140,  207,  418,  493,  561,  564,  716,  786,  857,
                         858,  859,  860,  861,  1086, 1087, 1088, 1096, 1097, 1098, 1099, 1336, 1523, 1666,
                         1691, 1799, 1861, 1903, 1906, 1907, 2050, 2051, 2052, 2070}) {
        if (!tr.HasText(id))
            unworded.append(QString::number(id));
    }
    QVERIFY2(unworded.isEmpty(), qPrintable(u"text numbers without a text: "_qs + unworded.join(u", "_qs)));

    QStringList lines;
    QVERIFY(LoadResourceLines(u"LANGUAGE_EN"_qs, lines));
    int entries = 0;
    for (const QString& line : std::as_const(lines)) {
        int id = 0;
        QString text;
        entries += TTranslator::ParseTableLine(line, id, text) ? 1 : 0;
    }
    QCOMPARE(entries, int(tr.TextIds().size()));

    static const QRegularExpression call(
        uR"((?:TranslateStr|GetCaption|GetHint|CleanText|UiText|SetTag)\s*\(\s*(?:[\w.>-]+\s*,\s*)?(\d+)\s*[,)])"_qs);
    QStringList missing;
    int used = 0;
    for (const char* folder : {"model", "engine", "ai", "dialogs", "app"}) {
        QDirIterator it(sourceRoot() + u'/' + QLatin1String(folder), {u"*.cpp"_qs, u"*.h"_qs}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString source = QString::fromUtf8(file.readAll());
            for (const auto& m : call.globalMatch(source)) {
                const int id = m.captured(1).toInt();
                ++used;
                if (id > 0 && !tr.HasText(id))
                    missing.append(it.fileName() + u':' + m.captured(1));
            }
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(u"text numbers without a text: "_qs + missing.join(u", "_qs)));
    qInfo("%d literal text numbers used in the sources", used);
}

// The table is generated by scripts/extract-ui-texts; on a small document written in every form it knows and a
// file of our own wordings, it finds the same texts on every run, and the expected ones; it reports the one number
// that the document uses as a text and nothing words.
void TestTranslator::extractorIsDeterministic()
{
    const QString script = sourceRoot() + u"/scripts/extract-ui-texts"_qs;
    const QString doc = sourceRoot() + u"/tests/data/i18n/quoted-texts.md"_qs;
    const QStringList ours{u"--ours"_qs, sourceRoot() + u"/tests/data/i18n/quoted-texts.ours.txt"_qs};
    auto run = [&](const QStringList& args, int exitCode = 0) -> QByteArray {
        QProcess p;
        p.start(u"python3"_qs, QStringList{script} + args);
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != exitCode)
            return QByteArray("failed: ") + p.readAllStandardError();
        return p.readAllStandardOutput();
    };
    const QByteArray first = run(QStringList{u"--count"_qs} + ours + QStringList{doc});
    QCOMPARE(run(QStringList{u"--count"_qs} + ours + QStringList{doc}), first);
    QFile expected(sourceRoot() + u"/tests/data/i18n/quoted-texts.expected"_qs);
    QVERIFY(expected.open(QIODevice::ReadOnly));
    const QByteArray table = run(ours + QStringList{doc});
    QCOMPARE(table, expected.readAll());
    QCOMPARE(first.trimmed().toInt(), table.count("\r\n") - 2);
    const QByteArray unplaced = run(QStringList{u"--unplaced"_qs} + ours + QStringList{doc}, 1);
    QCOMPARE(unplaced.count('\n'), 1);
    QVERIFY2(unplaced.startsWith("4711 "), unplaced.constData());

    // With the documents the shipped table came from (QV_UI_TEXT_SOURCES, blank-separated paths), the
    // extractor regenerates the committed table byte for byte and finds every text number they use worded.
    const QString sources = qEnvironmentVariable("QV_UI_TEXT_SOURCES");
    if (sources.isEmpty())
        return;
    const QString shippedOurs = sourceRoot() + u"/resources/lang/LANGUAGE_EN.ours.txt"_qs;
    const QStringList shippedArgs = QStringList{u"--ours"_qs, shippedOurs} + sources.split(u' ', Qt::SkipEmptyParts);
    QFile shipped(sourceRoot() + u"/resources/lang/LANGUAGE_EN.txt"_qs);
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    QCOMPARE(run(shippedArgs), shipped.readAll());
    QCOMPARE(run(QStringList{u"--unplaced"_qs} + shippedArgs), QByteArray());
}

QTEST_GUILESS_MAIN(TestTranslator)
#include "TestTranslator.moc"
