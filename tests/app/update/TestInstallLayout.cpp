// SPDX-License-Identifier: GPL-3.0-or-later
// The installed layout (which folder the updater replaces, which updater is staged) and the decision whether
// the system's package manager owns the running program, whose folder the updater must then leave alone.
#include "app/update/InstallLayout.h"
#include "app/update/UpdateStaging.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;

class TestInstallLayout : public QObject
{
    Q_OBJECT

private slots:
    void packageManaged_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<bool>("databaseHolds"); // what the package databases answer
        QTest::addColumn<bool>("managed");
        QTest::addColumn<bool>("asked"); // whether the databases had to be asked
        QTest::newRow("/usr/bin") << u"/usr/bin/Quorvel"_qs << false << true << false;
        QTest::newRow("/usr/lib") << u"/usr/lib/quorvel/Quorvel"_qs << false << true << false;
        QTest::newRow("/usr/local is the administrator's") << u"/usr/local/bin/Quorvel"_qs << false << false << true;
        QTest::newRow("/usr/local held by a package") << u"/usr/local/bin/Quorvel"_qs << true << true << true;
        QTest::newRow("a bundle in the home folder") << u"/home/ann/Quorvel/bin/Quorvel"_qs << false << false << true;
        QTest::newRow("a bundle in /opt") << u"/opt/Quorvel/bin/Quorvel"_qs << false << false << true;
        QTest::newRow("/opt held by a package") << u"/opt/quorvel/bin/Quorvel"_qs << true << true << true;
        QTest::newRow("not /usr, only like it") << u"/usrx/bin/Quorvel"_qs << false << false << true;
        QTest::newRow("dots lead out of /usr") << u"/usr/../home/ann/Quorvel/bin/Quorvel"_qs << false << false << true;
    }

    void packageManaged()
    {
        QFETCH(QString, executable);
        QFETCH(bool, databaseHolds);
        QFETCH(bool, managed);
        QFETCH(bool, asked);
        QStringList questions;
        const TPackageQuery query = [&](const QString& path) {
            questions.append(path);
            return databaseHolds;
        };
        QCOMPARE(IsPackageManaged(executable, query), managed);
        QCOMPARE(questions.size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(questions.first(), QDir::cleanPath(executable));
    }

    // A bundle started through a link in a system folder is the bundle; a link that resolves below /usr is not.
    void linksAreFollowed()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath(u"Quorvel/bin/Quorvel"_qs);
        QVERIFY(QDir().mkpath(dir.filePath(u"Quorvel/bin"_qs)));
        QVERIFY(QFile(program).open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(program, dir.filePath(u"link"_qs)));
        QVERIFY(!IsPackageManaged(dir.filePath(u"link"_qs), {}));
        QVERIFY(QFile::link(u"/usr/bin/env"_qs, dir.filePath(u"usrlink"_qs)));
        QVERIFY(IsPackageManaged(dir.filePath(u"usrlink"_qs), {}));
    }

    // The real databases: a file of the package tool itself is held, a file of ours is not.
    void realPackageDatabase()
    {
        if (QStandardPaths::findExecutable(u"dpkg-query"_qs).isEmpty())
            QSKIP("no dpkg-query on this system");
        QVERIFY(PackageDatabasesHold(u"/usr/bin/dpkg-query"_qs));
        QTemporaryDir dir;
        QVERIFY(QFile(dir.filePath(u"Quorvel"_qs)).open(QIODevice::WriteOnly));
        QVERIFY(!PackageDatabasesHold(dir.filePath(u"Quorvel"_qs)));
    }

    void installedFolder_data()
    {
        QTest::addColumn<QString>("programDir");
        QTest::addColumn<QString>("folder");
        QTest::newRow("bundle") << u"/home/ann/Quorvel/bin"_qs << u"/home/ann/Quorvel"_qs;
        QTest::newRow("bundle, trailing slash") << u"/home/ann/Quorvel/bin/"_qs << u"/home/ann/Quorvel"_qs;
        QTest::newRow("build folder") << u"/src/build/release/app"_qs << u"/src/build/release/app"_qs;
        QTest::newRow("a folder named like bin") << u"/home/ann/bins"_qs << u"/home/ann/bins"_qs;
    }

    void installedFolder()
    {
        QFETCH(QString, programDir);
        QFETCH(QString, folder);
        QCOMPARE(InstalledFolderOf(programDir), folder);
    }

    // The archive of an installed program wins; a build folder has the program beside the executable.
    void updaterSource()
    {
        QTemporaryDir dir;
        const QString bin = dir.filePath(u"bin"_qs);
        const QString lib = dir.filePath(u"lib/quorvel"_qs);
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QDir().mkpath(lib));
        QCOMPARE(PrivateFolderOf(bin), lib);
        QCOMPARE(UpdaterSourceIn(bin), QString());
        QVERIFY(QFile(lib + u"/QuorvelUpdater"_qs).open(QIODevice::WriteOnly));
        QCOMPARE(UpdaterSourceIn(bin), lib + u"/QuorvelUpdater"_qs);
        QVERIFY(QFile(bin + u"/QuorvelUpdater"_qs).open(QIODevice::WriteOnly));
        QCOMPARE(UpdaterSourceIn(bin), bin + u"/QuorvelUpdater"_qs);
        QVERIFY(QFile(lib + u"/QuorvelUpdater.zip"_qs).open(QIODevice::WriteOnly));
        QCOMPARE(UpdaterSourceIn(bin), lib + u"/QuorvelUpdater.zip"_qs);
    }
};

QTEST_GUILESS_MAIN(TestInstallLayout)
#include "TestInstallLayout.moc"
