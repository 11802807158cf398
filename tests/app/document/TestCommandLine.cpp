// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line parser: one row per switch of the table, the matching rules (case, prefix, exact), the
// numbers of the switches that carry one, the text a second start hands to the running instance, and the
// help: every switch and every exit code, the same table as the README's.
#include "app/document/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;

// The data tables keep values of these types in their columns through Qt's metatype system. The
// macro has to stand outside any namespace and ahead of the first use of the type as a column.
Q_DECLARE_METATYPE(qv::TArgAction)
Q_DECLARE_METATYPE(qv::TInfoRequest)

namespace {

// The one path that counts as an existing file in the parser rows, so they need nothing on the
// disk.
const QString kExisting = QStringLiteral("/data/Existing.qvf");

// Handed to ParseArg as its file lookup. The comparison is exact, so "/data/Missing.qvf" is
// reported as absent on every machine.
bool exists(const QString& path)
{
    return path == kExisting;
}

// The mask with only bit n set, for n from 0 to 15: bit(15) is 0x8000. A larger n would be cut off
// by the cast and give 0.
constexpr std::uint16_t bit(int n)
{
    return std::uint16_t(1u << n);
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parseArg_data();
    void parseArg();
    void handOverMakesFilesAbsolute();
    void infoRequested_data();
    void infoRequested();
    void helpListsEverySwitchAndExitCode();
    void readmeShowsTheExitCodesOfTheHelp();
};

// Rows are numbered from 1 in the order of CommandLineSwitches(), and 0 means that nothing
// matched. A switch inserted into the table therefore shifts the number of every row after it.
void TestCommandLine::parseArg_data()
{
    QTest::addColumn<QString>("arg");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("bits");
    QTest::addColumn<TArgAction>("action");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("number");
    using A = TArgAction;
    // A row that leaves out the last two arguments expects an empty value and the number 0, so the
    // parser must not fill them for bare switches.
    const auto add = [](const char* name, const QString& arg, int row, int bits, A action, const QString& value = {},
                        int number = 0) {
        QTest::newRow(name) << arg << row << bits << action << value << number;
    };
    // "=" switches: the switch part without case, the value with its case.
    add("play= in capitals", u"-PLAY=/x/My.qvf"_qs, 1, bit(2) | bit(7) | bit(8), A::File, u"/x/My.qvf"_qs);
    // Only the "=" forms ignore case. The bare switch in capitals matches no row, although
    // "-PLAY=" does.
    add("play bare in capitals", u"-PLAY"_qs, 0, 0, A::None);
    add("play", u"-play"_qs, 2, bit(2), A::None);
    add("open=", u"-open=/x/b.qvf"_qs, 3, bit(1), A::File, u"/x/b.qvf"_qs);
    add("startat= not a number", u"-startat=abc"_qs, 4, bit(2), A::StartAt, u"abc"_qs, 0);
    // The number is one less than the one written: 5 gives 4. Text that is no number gives 0, not
    // -1.
    add("startat=5", u"-startat=5"_qs, 4, bit(2), A::StartAt, u"5"_qs, 4);
    add("close", u"-close"_qs, 5, bit(0), A::None);
    add("record", u"-record"_qs, 6, bit(3) | bit(7) | bit(15), A::None);
    add("stop", u"-stop"_qs, 7, bit(4), A::None);
    add("run=", u"-Run=/x/C.qvf"_qs, 8, bit(2) | bit(15), A::RunFromSibling, u"/x/C.qvf"_qs);
    // Blanks are skipped for the number but stay in the value.
    add("repeat= blanks", u"-repeat= 3 "_qs, 9, 0, A::Repeat, u" 3 "_qs, 3);
    add("repeat= not a number", u"-repeat=x"_qs, 9, 0, A::Repeat, u"x"_qs, 0);
    // Held at the 16-bit maximum; plain truncation would give 70000 - 65536 = 4464.
    add("repeat= above 16 bits", u"-repeat=70000"_qs, 9, 0, A::Repeat, u"70000"_qs, 65535);
    // Too long even for a 64-bit conversion, yet it must end at the maximum and not at 0 as
    // unreadable text does.
    add("repeat= beyond 64 bits", u"-repeat=99999999999999999999"_qs, 9, 0, A::Repeat,
        u"99999999999999999999"_qs, 65535);
    add("repeat= negative", u"-repeat=-4"_qs, 9, 0, A::Repeat, u"-4"_qs, 0);
    add("programshutdown", u"-programshutdown"_qs, 10, 0, A::ProgramShutdown);
    add("exit", u"-exit"_qs, 11, bit(0), A::None);
    add("exit in capitals", u"-Exit"_qs, 0, 0, A::None);
    add("run", u"-run"_qs, 12, bit(2), A::None);
    add("minimized", u"-minimized"_qs, 13, bit(7), A::None);
    add("shutdown", u"-shutdown"_qs, 14, bit(10), A::None);
    add("restart", u"-restart"_qs, 15, bit(11), A::None);
    add("export", u"-export"_qs, 16, bit(5), A::None);
    add("exportexit", u"-exportexit"_qs, 17, bit(6), A::None);
    add("silent", u"-silent"_qs, 18, bit(8), A::None);
    add("hidden", u"-hidden"_qs, 19, 0, A::Hidden);
    add("screengrasp", u"-screengrasp"_qs, 20, 0, A::ScreenGrasp);
    add("nohook", u"-nohook"_qs, 21, 0, A::NoHook);
    add("expert", u"-expert"_qs, 22, 0, A::Expert);
    add("portable", u"-portable"_qs, 23, 0, A::Portable);
    add("nobeta", u"-nobeta"_qs, 24, 0, A::NoBeta);
    add("norec", u"-norec"_qs, 25, 0, A::NoRecord);
    add("noupdatenag", u"-noupdatenag"_qs, 26, 0, A::NoUpdateNag);
    add("exportpath=", u"-ExportPath=/Home/Lxb/"_qs, 27, 0, A::ExportPath, u"/Home/Lxb/"_qs);
    add("lxbver=", u"-lxbver=5000043"_qs, 28, 0, A::LxbVersion, u"5000043"_qs, 5000043);
    add("lxbver= not a number", u"-lxbver=5.0.43"_qs, 28, 0, A::LxbVersion, u"5.0.43"_qs, 0);
    add("debug", u"-debug"_qs, 29, 0, A::Debug);
    // An argument that is no switch counts when the lookup finds it as a file. The whole argument
    // is then the value, with the same bit as "-open=".
    add("existing file", kExisting, 30, bit(1), A::ExistingFile, kExisting);
    add("missing file", u"/data/Missing.qvf"_qs, 0, 0, A::None);
    add("empty", QString(), 0, 0, A::None);
    // A bare switch must match as a whole; a prefix is not enough.
    add("longer than a bare switch", u"-playx"_qs, 0, 0, A::None);
}

void TestCommandLine::parseArg()
{
    QFETCH(QString, arg);
    QFETCH(int, row);
    QFETCH(int, bits);
    QFETCH(TArgAction, action);
    QFETCH(QString, value);
    QFETCH(int, number);
    const TArgEffect effect = ParseArg(arg, &exists);
    QCOMPARE(effect.Row, row);
    QCOMPARE(int(effect.Bits), bits);
    QCOMPARE(effect.Action, action);
    QCOMPARE(effect.Value, value);
    QCOMPARE(effect.Number, number);
    // Row counts from 1, hence the - 1; row 0 has no table entry to compare with. This ties the
    // action in the table to the one the parser returns.
    if (row > 0)
        QCOMPARE(CommandLineSwitches()[std::size_t(row - 1)].Action, action);
}

void TestCommandLine::handOverMakesFilesAbsolute()
{
    // The bare name becomes absolute only because this file exists in the folder; "missing.qvf"
    // stays as it was typed. Paths behind a switch are completed without that condition:
    // "sub/My.qvf" is never created.
    QTemporaryDir dir;
    QFile bare(dir.filePath(u"Bare File.qvf"_qs));
    QVERIFY(bare.open(QIODevice::WriteOnly));
    bare.close();
    const QString base = QDir(dir.path()).absolutePath();
    const QStringList arguments = {u"-PLAY=sub/My.qvf"_qs, u"-play"_qs, u"Bare File.qvf"_qs, u"-exportpath=out/"_qs,
                                   u"-open=/abs/a.qvf"_qs, u"-repeat=2"_qs, u"missing.qvf"_qs};
    // The arguments travel as one text joined by "|". The switch keeps its capitals, the folder
    // its closing slash, and a path that is already absolute does not change.
    QCOMPARE(HandOverText(arguments, dir.path()),
             QStringList({u"-PLAY="_qs + base + u"/sub/My.qvf"_qs, u"-play"_qs, base + u"/Bare File.qvf"_qs,
                          u"-exportpath="_qs + base + u"/out/"_qs, u"-open=/abs/a.qvf"_qs, u"-repeat=2"_qs,
                          u"missing.qvf"_qs})
                 .join(u'|'));
}

void TestCommandLine::infoRequested_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<TInfoRequest>("request");
    using R = TInfoRequest;
    QTest::newRow("--help") << QStringList{u"--help"_qs} << R::Help;
    QTest::newRow("-h") << QStringList{u"-h"_qs} << R::Help;
    QTest::newRow("--version") << QStringList{u"--version"_qs} << R::Version;
    // Wherever it stands: the other switches are not carried out (nor handed over).
    QTest::newRow("help after play") << QStringList{u"-play=/x/a.qvf"_qs, u"-exit"_qs, u"-h"_qs} << R::Help;
    // With two requests the earlier argument decides, so swapping them would give Help.
    QTest::newRow("the first counts") << QStringList{u"--version"_qs, u"--help"_qs} << R::Version;
    QTest::newRow("none") << QStringList{u"-play=/x/a.qvf"_qs, u"-exit"_qs} << R::None;
    // Exact, as the other bare switches: a file named "--help=x" or "-H" is no request for help.
    QTest::newRow("capitals") << QStringList{u"--HELP"_qs, u"-H"_qs} << R::None;
    QTest::newRow("one dash") << QStringList{u"-help"_qs, u"-version"_qs} << R::None;
    QTest::newRow("a value") << QStringList{u"--help=x"_qs} << R::None;
}

void TestCommandLine::infoRequested()
{
    QFETCH(QStringList, arguments);
    QFETCH(TInfoRequest, request);
    QCOMPARE(InfoRequested(arguments), request);
}

void TestCommandLine::helpListsEverySwitchAndExitCode()
{
    const QStringList lines = CommandLineHelp().split(u'\n');
    // Finds the help line with two blanks, the given left part, at least one blank and then text.
    // A left part listed twice gives an empty string just as a missing one does, so duplicates
    // fail too.
    const auto lineOf = [&lines](const QString& left) {
        const QStringList found = lines.filter(QRegularExpression(u"^  "_qs + QRegularExpression::escape(left) + u" +\\S"_qs));
        return found.size() == 1 ? found.first() : QString();
    };
    QVERIFY(!lineOf(u"-h, --help"_qs).isEmpty());
    QVERIFY(!lineOf(u"--version"_qs).isEmpty());
    for (const TCommandLineSwitch& row : CommandLineSwitches()) {
        const QString left = QString::fromUtf16(row.Text) + QString::fromUtf16(row.Value);
        const QString line = lineOf(left);
        QVERIFY2(line.endsWith(QString::fromUtf16(row.Help)), qPrintable(left));
        // Needed beside the check above, because endsWith() is true for an empty text.
        QVERIFY2(!QString::fromUtf16(row.Help).isEmpty(), qPrintable(left));
    }
    // Fixes the number of codes, since the loop alone would pass on an empty table. Codes must run
    // from 0 to 4 in order, each equal to its index.
    QCOMPARE(ExitCodes().size(), std::size_t(5));
    for (std::size_t i = 0; i < ExitCodes().size(); ++i) {
        QCOMPARE(ExitCodes()[i].Code, int(i));
        QVERIFY(lineOf(QString::number(i)).endsWith(QString::fromUtf16(ExitCodes()[i].Text)));
    }
}

/// The README's table of exit codes is the help's: a row "| code | meaning |" for each.
void TestCommandLine::readmeShowsTheExitCodesOfTheHelp()
{
    QFile readme(QStringLiteral(QV_README));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    for (const TExitCodeRow& row : ExitCodes()) {
        // The cells are matched with exactly one blank on each side, so padding the README's
        // columns would break the test.
        const QString line = u"| "_qs + QString::number(row.Code) + u" | "_qs + QString::fromUtf16(row.Text) + u" |"_qs;
        QVERIFY2(text.contains(line), qPrintable(line));
    }
}

QTEST_APPLESS_MAIN(TestCommandLine)
#include "TestCommandLine.moc"
