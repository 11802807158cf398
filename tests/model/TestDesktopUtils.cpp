// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/DesktopUtils.h"
#include "platform/fake/FakePlatform.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;

// Checks the desktop helper functions, mostly as tables: a _data slot declares columns and rows,
// and the slot of the same name runs once per row, fetching the columns by name. Column names and
// types must therefore agree between the two. Launching and opening go through a fake workspace
// that records requests, so nothing is really started. File helpers work on in-memory buffers or a
// temporary folder, and the last slot gathers single checks that need no table.
class TestDesktopUtils : public QObject
{
    Q_OBJECT

private slots:
    void versionToNumber_data();
    void versionToNumber();
    void numberToVersion_data();
    void numberToVersion();
    void launchArguments_data();
    void launchArguments();
    void launchDispatch_data();
    void launchDispatch();
    void launchFailureReason_data();
    void launchFailureReason();
    void fileExtensionFromSignature_data();
    void fileExtensionFromSignature();
    void appendAndMeasureFiles();
    void expandRelativePath_data();
    void expandRelativePath();
    void languageIds_data();
    void languageIds();
    void fitRectProportional_data();
    void fitRectProportional();
    void smallChecks();
};

// For parts of up to three digits, each part takes three decimal places, counted from the right:
// 5.0.42 gives 5 * 1000000 + 0 * 1000 + 42 = 5000042. A lone part is therefore just its own value,
// as with 12.
void TestDesktopUtils::versionToNumber_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("number"); // -1: not a version
    QTest::newRow("1.2.3") << u"1.2.3"_qs << 1002003;
    QTest::newRow("5.0.42") << u"5.0.42"_qs << 5000042;
    QTest::newRow("5.0.43") << u"5.0.43"_qs << 5000043;
    QTest::newRow("12") << u"12"_qs << 12;
    QTest::newRow("long part is not cut") << u"1.1000"_qs << 1001000;
    QTest::newRow("two parts") << u"4.5"_qs << 4005;
    QTest::newRow("letters") << u"1.2b"_qs << -1;
    QTest::newRow("empty") << QString() << -1;
    // 3000.0.0 would be 3000000000, above the qint32 maximum of 2147483647, so no number is
    // returned rather than a wrapped one.
    QTest::newRow("beyond 32 bits") << u"3000.0.0"_qs << -1;
}

void TestDesktopUtils::versionToNumber()
{
    QFETCH(QString, version);
    QFETCH(int, number);
    const std::optional<qint32> result = VersionToNumber(3, version);
    // An absent result is turned into -1 so that one int column can hold both outcomes.
    QCOMPARE(result.value_or(-1), number);
    // A first argument of 0 yields no result even for a well-formed version.
    QVERIFY(!VersionToNumber(0, u"1.2"_qs));
}

// The reverse direction cuts the number into groups of three digits from the right and drops
// leading zeros in each: 1100003 splits into 1, 100 and 003, giving 1.100.3. Leading groups that
// are zero disappear, so 42 stays 42, and zero or a negative number gives an empty text.
void TestDesktopUtils::numberToVersion_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("version");
    QTest::newRow("1002003") << 1002003 << u"1.2.3"_qs;
    QTest::newRow("5000042") << 5000042 << u"5.0.42"_qs;
    QTest::newRow("5000043") << 5000043 << u"5.0.43"_qs;
    QTest::newRow("middle 100") << 1100003 << u"1.100.3"_qs;
    QTest::newRow("42") << 42 << u"42"_qs;
    QTest::newRow("0") << 0 << QString();
    QTest::newRow("negative") << -5 << QString();
}

void TestDesktopUtils::numberToVersion()
{
    QFETCH(int, number);
    QFETCH(QString, version);
    QCOMPARE(NumberToVersion(number), version);
}

// The rows fix the splitting rules: blanks, tabs and line breaks separate, double quotes group and
// vanish, and a backslash takes the next character literally. No shell is involved, so variables,
// wildcards and substitutions stay plain text.
void TestDesktopUtils::launchArguments_data()
{
    QTest::addColumn<QString>("args");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("a command line") << u"-title qvterm -geometry 80x20+100+600"_qs
                                    << QStringList{u"-title"_qs, u"qvterm"_qs, u"-geometry"_qs, u"80x20+100+600"_qs};
    QTest::newRow("one character") << u"x"_qs << QStringList{u"x"_qs};
    QTest::newRow("blank") << u"   "_qs << QStringList{};
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("extra blanks, tabs, a line break") << u" -v \t a  b\nc "_qs
                                                      << QStringList{u"-v"_qs, u"a"_qs, u"b"_qs, u"c"_qs};
    QTest::newRow("quotes group and go") << u"-e \"two words\" x"_qs
                                         << QStringList{u"-e"_qs, u"two words"_qs, u"x"_qs};
    // A quote in mid-word does not start a new argument; it only protects the blank, so the pieces
    // join into ab cd.
    QTest::newRow("quotes inside a word") << u"a\"b c\"d"_qs << QStringList{u"ab cd"_qs};
    // Quotes with nothing between them still produce an argument. Dropping it would shift every
    // later argument by one place.
    QTest::newRow("an empty quoted argument") << u"-t \"\" x"_qs << QStringList{u"-t"_qs, QString(), u"x"_qs};
    QTest::newRow("= stays inside") << u"key=value --title=\"a b\" =x"_qs
                                    << QStringList{u"key=value"_qs, u"--title=a b"_qs, u"=x"_qs};
    QTest::newRow("an escaped blank") << u"my\\ file next"_qs << QStringList{u"my file"_qs, u"next"_qs};
    QTest::newRow("an escaped quote, inside quotes too") << u"\\\"a \"b \\\" c\""_qs
                                                         << QStringList{u"\"a"_qs, u"b \" c"_qs};
    // After C++ escaping the input holds two backslashes in each place, and each pair yields one.
    QTest::newRow("an escaped backslash") << u"C:\\\\dir \\\\"_qs << QStringList{u"C:\\dir"_qs, u"\\"_qs};
    // With no character left to escape, the backslash is kept as text.
    QTest::newRow("a backslash at the end stays") << u"a\\"_qs << QStringList{u"a\\"_qs};
    QTest::newRow("a quote left open runs to the end") << u"a \"b  c"_qs << QStringList{u"a"_qs, u"b  c"_qs};
    QTest::newRow("shell characters stay text") << u"$HOME ~ * a;rm `id` $(id)"_qs
                                                << QStringList{u"$HOME"_qs, u"~"_qs, u"*"_qs, u"a;rm"_qs,
                                                               u"`id`"_qs, u"$(id)"_qs};
}

void TestDesktopUtils::launchArguments()
{
    QFETCH(QString, args);
    QFETCH(QStringList, expected);
    QCOMPARE(BuildLaunchArguments(args), expected);
}

// Each row fills only the columns of the route it expects: address, document or program. The
// others stay empty and match the default that value(0) returns for an empty list, so an
// unexpected entry on another route fails the comparison.
void TestDesktopUtils::launchDispatch_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("args");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    // The surrounding blanks are trimmed and the missing scheme is supplied as http.
    QTest::newRow("web address") << u" www.example.com "_qs << QString() << u"http://www.example.com"_qs
                                 << QString() << QString() << QStringList{};
    // A document takes no arguments, so the x given here must not turn up anywhere.
    QTest::newRow("document") << u"/home/u/notes.txt"_qs << u"x"_qs << QString() << u"/home/u/notes.txt"_qs
                              << QString() << QStringList{};
    QTest::newRow("program with folder") << u"/usr/bin/xterm"_qs << u"-title qvterm -geometry 80x20+100+600"_qs
                                         << QString() << QString() << u"/usr/bin/xterm"_qs
                                         << QStringList{u"-title"_qs, u"qvterm"_qs, u"-geometry"_qs,
                                                        u"80x20+100+600"_qs};
    // The .app ending is cut off before the program is started, and the arguments still go along.
    QTest::newRow("bare application name") << u"Calculator.app"_qs << u"-v"_qs << QString() << QString()
                                           << u"Calculator"_qs << QStringList{u"-v"_qs};
    QTest::newRow("bare name gets its arguments") << u" xterm "_qs << u"-title \"my term\""_qs << QString()
                                                  << QString() << u"xterm"_qs
                                                  << QStringList{u"-title"_qs, u"my term"_qs};
    QTest::newRow("bare name without arguments") << u"gedit"_qs << QString() << QString() << QString()
                                                 << u"gedit"_qs << QStringList{};
}

void TestDesktopUtils::launchDispatch()
{
    QFETCH(QString, target);
    QFETCH(QString, args);
    QFETCH(QString, url);
    QFETCH(QString, document);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    platform::FakeWorkspace workspace;
    QVERIFY(LaunchApplication(workspace, target, args));
    QCOMPARE(workspace.openedUrls.value(0).toString(), url);
    QCOMPARE(workspace.openedDocuments.value(0), document);
    QCOMPARE(workspace.started.value(0).first, program);
    QCOMPARE(workspace.started.value(0).second, arguments);
    // Exactly one request in total, which also catches a second entry behind the first that
    // value(0) would not show.
    QCOMPARE(workspace.openedUrls.size() + workspace.openedDocuments.size() + workspace.started.size(), 1);
}

/// What failed reaches the caller as a reason; nothing is started twice or elsewhere.
void TestDesktopUtils::launchFailureReason_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    QTest::newRow("nothing named") << u"  "_qs << u"no program is named"_qs;
    QTest::newRow("a program the workspace refuses") << u"qvterm-missing"_qs << u"scripted reason"_qs;
    // Here the reason is a fixed text; the scripted reason is passed on only when a program fails
    // to start.
    QTest::newRow("a document nothing opens") << u"/home/u/notes.txt"_qs << u"no program of the desktop opened it"_qs;
}

void TestDesktopUtils::launchFailureReason()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    platform::FakeWorkspace workspace;
    workspace.result = false;
    workspace.startError = u"scripted reason"_qs;
    QString error;
    QVERIFY(!LaunchApplication(workspace, target, u"-v"_qs, &error));
    QCOMPARE(error, reason);
    // At most one rather than exactly one, since a blank target names nothing that could be tried.
    QVERIFY(workspace.started.size() + workspace.openedDocuments.size() <= 1);
}

void TestDesktopUtils::fileExtensionFromSignature_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // The PNG signature has eight bytes; with only seven present the fallback extension is
    // returned.
    QTest::newRow("7 bytes of PNG") << QByteArray("\x89PNG\r\n\x1A", 7) << u".dat"_qs;
    QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1A\n....", 12) << u".png"_qs;
    QTest::newRow("jpg") << QByteArray("\xFF\xD8\xFF\xE0....") << u".jpg"_qs;
    QTest::newRow("zip") << QByteArray("PK\x03\x04.......") << u".zip"_qs;
    // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
    // the \x7F escape.
    QTest::newRow("elf") << QByteArray("\x7F" "ELF\x02\x01\x01\x01") << u".elf"_qs;
    QTest::newRow("sqlite") << QByteArray("SQLite format 3") << u".sqlite"_qs;
    // The explicit length is needed because the data starts with zero bytes, which would end a
    // plain C string. The marker ftyp counts at offset 4, after a four-byte size; the next row
    // shows that it does not count at offset 0.
    QTest::newRow("mp4") << QByteArray("\0\0\0\x18" "ftypmp42", 12) << u".mp4"_qs;
    QTest::newRow("ftyp at the start") << QByteArray("ftypmp42....") << u".dat"_qs;
    // The zeros put CD001 at offset 32769, which is 16 sectors of 2048 bytes plus one, so
    // detection has to look far beyond the first bytes.
    QTest::newRow("iso") << QByteArray(32769, '\0') + QByteArray("CD001\x01") << u".iso"_qs;
    QTest::newRow("text") << QByteArray("hello world") << u".dat"_qs;
}

void TestDesktopUtils::fileExtensionFromSignature()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QBuffer stream(&bytes);
    QVERIFY(stream.open(QIODevice::ReadOnly));
    QCOMPARE(DetectFileExtension(stream, u".dat"_qs), expected);
    // The caller gets the stream back at its start and can read the whole content after detection.
    QCOMPARE(stream.pos(), 0);
}

void TestDesktopUtils::appendAndMeasureFiles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"out.bin"_qs);
    QByteArray bytes("abc");
    QBuffer stream(&bytes);
    QVERIFY(stream.open(QIODevice::ReadOnly));
    // Moves away from the start on purpose: if copying began at the current position, the first
    // append would write only c instead of abc.
    stream.seek(2);
    QVERIFY(AppendToFile(stream, path));
    QVERIFY(AppendToFile(stream, path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("abcabc"));
    QCOMPARE(FileSizeOf(path), 6);
    // A missing file gives -1, which keeps it apart from an empty file of size 0.
    QCOMPARE(FileSizeOf(dir.filePath(u"missing"_qs)), -1);
    // Missing folders are not created; the append reports failure.
    QVERIFY(!AppendToFile(stream, dir.filePath(u"no/such/folder/x"_qs)));
}

// The result is normalised, so .. removes a folder of the base. An absolute path ignores the base,
// an empty path gives the base itself, and without a base the path comes back unchanged.
void TestDesktopUtils::expandRelativePath_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("relative") << u"/m/macros"_qs << u"pics/a.png"_qs << u"/m/macros/pics/a.png"_qs;
    QTest::newRow("dot dot") << u"/m/macros"_qs << u"../b.txt"_qs << u"/m/b.txt"_qs;
    QTest::newRow("absolute") << u"/m"_qs << u"/etc/x"_qs << u"/etc/x"_qs;
    QTest::newRow("empty path") << u"/m/macros"_qs << QString() << u"/m/macros"_qs;
    QTest::newRow("no base") << QString() << u"a.txt"_qs << u"a.txt"_qs;
}

void TestDesktopUtils::expandRelativePath()
{
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(ExpandRelativePath(base, path), expected);
}

// Only some languages have an id of their own; French and the C locale share the 9 of English. The
// match is case-sensitive: de_DE gives 7, but DE falls back to 9.
void TestDesktopUtils::languageIds_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("id");
    QTest::newRow("French") << u"fr_FR"_qs << 9;
    QTest::newRow("German") << u"de_DE"_qs << 7;
    QTest::newRow("English") << u"en_US"_qs << 9;
    QTest::newRow("Japanese") << u"ja_JP"_qs << 17;
    QTest::newRow("jp") << u"jp"_qs << 17;
    QTest::newRow("upper case") << u"DE"_qs << 9;
    QTest::newRow("C") << u"C"_qs << 9;
}

void TestDesktopUtils::languageIds()
{
    QFETCH(QString, locale);
    QFETCH(int, id);
    QCOMPARE(LanguageIdOfLocaleName(locale), id);
}

// The source is scaled by the smaller of the two side ratios. For 20x10 in 100x20 that is
// min(100/20, 20/10) = 2, giving 40x20. Centring shares out the spare width, so x = 10 + (100 -
// 40) / 2 = 40; in the tall target the spare height gives y = (100 - 20) / 2 = 40.
void TestDesktopUtils::fitRectProportional_data()
{
    QTest::addColumn<QRectF>("source");
    QTest::addColumn<QRectF>("target");
    QTest::addColumn<bool>("center");
    QTest::addColumn<QRectF>("expected");
    QTest::newRow("wide target") << QRectF(0, 0, 20, 10) << QRectF(10, 10, 100, 20) << false
                                 << QRectF(10, 10, 40, 20);
    QTest::newRow("wide target, centred") << QRectF(0, 0, 20, 10) << QRectF(10, 10, 100, 20) << true
                                          << QRectF(40, 10, 40, 20);
    QTest::newRow("tall target, centred") << QRectF(0, 0, 20, 10) << QRectF(0, 0, 40, 100) << true
                                          << QRectF(0, 40, 40, 20);
    // A source without width has no usable ratio; the result is a zero size at the target's
    // corner.
    QTest::newRow("empty source") << QRectF(0, 0, 0, 10) << QRectF(5, 5, 40, 100) << false << QRectF(5, 5, 0, 0);
}

void TestDesktopUtils::fitRectProportional()
{
    QFETCH(QRectF, source);
    QFETCH(QRectF, target);
    QFETCH(bool, center);
    QFETCH(QRectF, expected);
    QCOMPARE(FitRectProportional(source, target, center), expected);
}

void TestDesktopUtils::smallChecks()
{
    // The first argument is the low byte: 120 + 3 * 256 = 888.
    QCOMPARE(MakeWord(120, 3), quint16(888));
    QVERIFY(IsImageExtension(u".JPEG"_qs) && IsImageExtension(u".tif"_qs) && !IsImageExtension(u".svg"_qs));
    QVERIFY(!EnableLaunchAtLogin() && !DisableLaunchAtLogin() && !IsLaunchAtLoginEnabled());
    QVERIFY(HasFullDiskAccess());
    QVERIFY(!CurrentUserName().isEmpty());
    // At least rather than exactly 5, because the clock may move on between the two readings.
    QVERIFY(SecondsSince(UnixTimeNow() - 5) >= 5);

    bool apps = false;
    bool os = false;
    // Without an appearance source both flags report light. They start as false, so true proves
    // that the call wrote them.
    GetSystemLightMode(nullptr, apps, os);
    QVERIFY(apps && os);
    platform::FakeAppearance appearance;
    appearance.setLight(false);
    GetSystemLightMode(&appearance, apps, os);
    QVERIFY(!apps && !os);

    platform::FakeWorkspace workspace;
    workspace.running = {u"lexiburst"_qs};
    QStringList list{u"first"_qs};
    GetRunningApplications(workspace, list);
    // Running programs are appended, and entries already in the list stay.
    QCOMPARE(list, (QStringList{u"first"_qs, u"lexiburst"_qs}));
    QVERIFY(OpenURL(workspace, u" https://example.com/a b "_qs));
    // Outer blanks are trimmed, while the inner one is encoded as %20.
    QCOMPARE(workspace.openedUrls.value(0), QUrl(u"https://example.com/a%20b"_qs));
    QVERIFY(!OpenFile(workspace, u"  "_qs));
}

QTEST_GUILESS_MAIN(TestDesktopUtils)
#include "TestDesktopUtils.moc"
