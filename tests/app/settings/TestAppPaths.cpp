// SPDX-License-Identifier: GPL-3.0-or-later
// The program's folders (the private temporary folder and its checks), the scramble key and the start
// language.
#include "app/settings/AppPaths.h"
#include "model/Log.h"
#include "model/i18n/Translator.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;

// Exercises the folder functions at two levels: ComputeAppPaths turns four given roots into a
// TAppPaths, while InitPaths creates the folders and publishes the result through AppDataPath(),
// TempPath() and the other getters. Those getters are process-wide, so a test that reads them
// calls InitPaths first, inside its own TempHome. The remaining tests cover the removal functions
// that do not follow links, the scramble key and the choice of the start language.
class TestAppPaths : public QObject
{
    Q_OBJECT

private slots:
    void computedPathsEndWithSlash_data();
    void computedPathsEndWithSlash();
    void initPathsCreatesFolders();
    void missingFoldersAreLogged();
    void unsafeTempFolderRefused_data();
    void unsafeTempFolderRefused();
    void removalNeverFollowsALink();
    void scrambleKeyIsStableHash();
    void startLanguage_data();
    void startLanguage();
};

void TestAppPaths::computedPathsEndWithSlash_data()
{
    QTest::addColumn<QString>("root");
    QTest::newRow("without slash") << u"/r/cache"_qs;
    QTest::newRow("with slash") << u"/r/cache/"_qs;
}

void TestAppPaths::computedPathsEndWithSlash()
{
    QFETCH(QString, root);
    // The config and documents roots get "Quorvel/" appended, the cache root gets "QuorvelTemp/",
    // and the home path only its closing slash. Both "/r/cache" and "/r/cache/" have to end in the
    // same TempRoot, without a doubled slash.
    const TAppPaths p = ComputeAppPaths(u"/r/config"_qs, u"/r/Documents/"_qs, root, u"/r"_qs);
    QCOMPARE(p.AppDataPath, u"/r/config/Quorvel/"_qs);
    QCOMPARE(p.DocumentsPath, u"/r/Documents/Quorvel/"_qs);
    QCOMPARE(p.TempRoot, u"/r/cache/"_qs);
    QCOMPARE(p.TempPath, u"/r/cache/QuorvelTemp/"_qs);
    QCOMPARE(p.UpdateFolder, p.TempPath);
    QCOMPARE(p.HomePath, u"/r/"_qs);
}

void TestAppPaths::initPathsCreatesFolders()
{
    test::TempHome home;
    QStringList log;
    const TLogSink previous = SetLogSink([&](const QString& line) { log.append(line); });
    InitPaths();
    // The sink writes to a local list, so the old one goes back before the first check: a failing
    // QCOMPARE returns at once and would leave a sink that refers to a dead list.
    SetLogSink(previous);

    QCOMPARE(AppDataPath(), home.path() + u"/.config/Quorvel/"_qs);
    QCOMPARE(TempRoot(), home.path() + u"/.cache/"_qs);
    QCOMPARE(TempPath(), home.path() + u"/.cache/QuorvelTemp/"_qs);
    QCOMPARE(UpdateFolder(), TempPath());
    QVERIFY(QFileInfo(AppDataPath()).isDir());
    QVERIFY(QFileInfo(DocumentsPath()).isDir());
    // Qt reports the current user's rights in a digit of their own, 0x0700. The mask drops it and
    // keeps owner, group and others, so equality means that group and others have no rights at
    // all.
    QCOMPARE(QFileInfo(TempPath()).permissions() & 0x7077,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(log.contains(u"[DEBUG] Quorvel app data path: "_qs + AppDataPath()));
    QVERIFY(log.contains(u"[DEBUG] Quorvel documents path: "_qs + DocumentsPath()));
}

void TestAppPaths::missingFoldersAreLogged()
{
    test::TempHome home;
    // A plain file takes the place of the config and documents roots, so no folder can be created
    // beneath it.
    QFile blocker(home.filePath(u"file"_qs));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    QStringList log;
    const TLogSink previous = SetLogSink([&](const QString& line) { log.append(line); });
    InitPaths(ComputeAppPaths(blocker.fileName(), blocker.fileName(), home.filePath(u"cache"_qs), home.path()));
    SetLogSink(previous);
    const QStringList expected = {
        u"[DEBUG] Quorvel app data path: "_qs + blocker.fileName() + u"/Quorvel/"_qs,
        u"[DEBUG] Quorvel documents path: "_qs + blocker.fileName() + u"/Quorvel/"_qs,
        u"[DEBUG] Quorvel app data path does not exist!"_qs,
        u"[DEBUG] Quorvel documents path does not exist!"_qs,
    };
    // The whole log is compared, so the temporary folder, whose root can be created, must not add
    // a line of its own.
    QCOMPARE(log, expected);
    QCOMPARE(TempPath(), home.filePath(u"cache/QuorvelTemp/"_qs));
}

void TestAppPaths::unsafeTempFolderRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("link to a folder") << u"link"_qs << u"symbolic link"_qs;
    QTest::newRow("open to everyone") << u"0777"_qs << u"open to other users"_qs;
    QTest::newRow("a plain file") << u"file"_qs << u"not a folder"_qs;
}

void TestAppPaths::unsafeTempFolderRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    test::TempHome home;
    const QString root = home.filePath(u"cache"_qs);
    const QString temp = root + u"/QuorvelTemp"_qs;
    QVERIFY(QDir().mkpath(root));
    if (kind == u"link") {
        QVERIFY(QDir().mkdir(home.filePath(u"elsewhere"_qs)));
        QVERIFY(QFile::link(home.filePath(u"elsewhere"_qs), temp));
    } else if (kind == u"0777") {
        QVERIFY(QDir().mkdir(temp));
        // Set in a separate step because the process's umask can take rights away when mkdir
        // creates the folder.
        QVERIFY(QFile::setPermissions(temp, QFileDevice::Permissions(0x7777)));
    } else {
        QFile file(temp);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QStringList log;
    const TLogSink previous = SetLogSink([&](const QString& line) { log.append(line); });
    InitPaths(ComputeAppPaths(home.filePath(u"config"_qs), home.filePath(u"docs"_qs), root, home.path()));
    SetLogSink(previous);
    // UpdateFolder is the same place as TempPath, so a refused folder has to empty both.
    QCOMPARE(TempPath(), QString());
    QCOMPARE(UpdateFolder(), QString());
    // The count comes first because first() on the next line needs a list that is not empty.
    QCOMPARE(log.filter(u"temporary folder not used"_qs).size(), 1);
    QVERIFY(log.filter(u"temporary folder not used"_qs).first().contains(reason));
}

// A link inside the folder goes as a link, and what it points at stays; a folder that is itself a link is
// not the folder's to delete, while removing the entry takes only the link.
void TestAppPaths::removalNeverFollowsALink()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    QVERIFY(dir.mkpath(u"outside"_qs) && dir.mkpath(u"doomed/sub"_qs));
    const auto write = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    };
    QVERIFY(write(dir.filePath(u"outside/keep.txt"_qs)));
    QVERIFY(write(dir.filePath(u"doomed/sub/gone.txt"_qs)));
    QVERIFY(QFile::link(dir.filePath(u"outside"_qs), dir.filePath(u"doomed/sub/link"_qs)));
    QVERIFY(QFile::link(dir.filePath(u"outside"_qs), dir.filePath(u"alias"_qs)));

    // The folder contains a link to "outside", so keep.txt is still there afterwards only if the
    // recursion took the link away without walking through it.
    QVERIFY(RemoveFolderNoFollow(dir.filePath(u"doomed/"_qs)));
    QVERIFY(!QFileInfo::exists(dir.filePath(u"doomed"_qs)));
    QVERIFY(QFileInfo::exists(dir.filePath(u"outside/keep.txt"_qs)));

    QVERIFY(!RemoveFolderNoFollow(dir.filePath(u"alias"_qs)));
    // isSymLink looks at the entry itself, whereas exists() follows the link and would answer for
    // "outside".
    QVERIFY(QFileInfo(dir.filePath(u"alias"_qs)).isSymLink());
    QVERIFY(RemoveEntryNoFollow(dir.filePath(u"alias/"_qs)));
    QVERIFY(!QFileInfo(dir.filePath(u"alias"_qs)).isSymLink());
    QVERIFY(QFileInfo::exists(dir.filePath(u"outside/keep.txt"_qs)));
    // An entry that was never there counts as removed.
    QVERIFY(RemoveEntryNoFollow(dir.filePath(u"never-there"_qs)));
}

void TestAppPaths::scrambleKeyIsStableHash()
{
    // SHA-256 of "alice".
    QCOMPARE(ComputeScrambleKey(u"alice"_qs),
             u"2BD806C97F0E00AF1A1FC3328FA763A9269723C8DB8FAC4F93AF71DB186D6E90"_qs);
    QCOMPARE(ScrambleKey(), ScrambleKey());
    // A SHA-256 hash has 32 bytes, and two hex digits for each make 64 characters.
    QCOMPARE(ScrambleKey().size(), 64);
}

void TestAppPaths::startLanguage_data()
{
    QTest::addColumn<int>("systemId");
    QTest::addColumn<int>("expected");
    QTest::newRow("listed") << 7 << 7;
    // 12 is $0C in the hexadecimal form of the language list, and the list in startLanguage has
    // only $07 and $09. The choice then falls on 9, English, although Deutsch comes first in the
    // list.
    QTest::newRow("not listed") << 12 << 9;
}

void TestAppPaths::startLanguage()
{
    QFETCH(int, systemId);
    QFETCH(int, expected);
    TTranslator tr([](const QString& name, QStringList& lines) {
        if (name == u"LANGUAGES_FILE")
            lines = {u"Deutsch|$07|DE"_qs, u"English|$09|EN"_qs};
        else
            lines = {u"1=x"_qs};
        return true;
    });
    InitLanguage(tr, systemId);
    QCOMPARE(tr.CurLanguageID(), expected);
}

QTEST_GUILESS_MAIN(TestAppPaths)
#include "TestAppPaths.moc"
