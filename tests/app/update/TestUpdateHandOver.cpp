// SPDX-License-Identifier: GPL-3.0-or-later
// The whole hand-over with the real updater: a child process stands in for the program, stages an update and
// starts the updater the way the window does, then exits; the updater replaces a temporary installation and
// starts the new program "bin/Quorvel", a stand-in that writes a marker file. The updater comes as the program
// itself (a build folder) or as its archive (an installed program). Run with "--child <zip> <update folder>
// <updater> <installation>" this executable is that child.
#include "tests/app/UpdateFixture.h"
#include "app/update/UpdateStaging.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QtTest>

#include <unistd.h>

using namespace qv;
using namespace qv::test;

class TestUpdateHandOver : public QObject
{
    Q_OBJECT

private slots:
    void realUpdaterReplacesAndRestarts_data()
    {
        QTest::addColumn<bool>("fromArchive");
        QTest::newRow("updater program") << false;
        QTest::newRow("updater archive") << true;
    }

    void realUpdaterReplacesAndRestarts()
    {
        QFETCH(bool, fromArchive);
        QTemporaryDir dir;
        const QString root = dir.path() + u"/a 'b' \"c\" $d"_qs;
        const QString install = root + u"/install"_qs;
        const QString updates = root + u"/QuorvelTemp/"_qs;
        QVERIFY(QDir().mkpath(install));
        QVERIFY(QDir().mkpath(updates));
        QFile::setPermissions(updates, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(QDir().mkpath(install + u"/bin"_qs));
        QVERIFY(writeBytes(install + u"/bin/Quorvel"_qs, "#!/bin/sh\nexit 1\n"));
        QVERIFY(writeBytes(install + u"/old.txt"_qs, "old"));
        const QString zip = updates + u"QuorvelSetup.zip"_qs;
        QVERIFY(writeBytes(zip, goodUpdateZip("#!/bin/sh\nprintf '%s' \"$0\" > \"$QV_MARKER\"\n")));
        const QString marker = dir.filePath(u"marker"_qs);
        QString updater = QStringLiteral(QV_UPDATER_PATH);
        if (fromArchive) {
            QFile program(updater);
            QVERIFY(program.open(QIODevice::ReadOnly));
            updater = dir.filePath(u"QuorvelUpdater.zip"_qs);
            QVERIFY(writeBytes(updater, makeZip({zipFile("QuorvelUpdater", program.readAll(), S_IFREG | 0755)})));
        }

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QV_MARKER"_qs, marker);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {u"--child"_qs, zip, updates, updater, install});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 30000);
        QFile written(marker);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()), install + u"/bin/Quorvel"_qs);
        QVERIFY(QFileInfo::exists(install + u"/lang/en.txt"_qs));
        QVERIFY(!QFileInfo::exists(install + u"/old.txt"_qs));
        QVERIFY(!QFileInfo::exists(install + u".bak"_qs));
    }
};

int main(int argc, char** argv)
{
    if (argc == 6 && QByteArray(argv[1]) == "--child") {
        QCoreApplication app(argc, argv);
        const QStringList a = app.arguments();
        TUpdaterLaunch launch;
        QString why;
        if (!StageUpdate(a[2], a[3], a[4], a[5], ::getpid(), launch, &why)) {
            qWarning("%s", qPrintable(why));
            return 2;
        }
        return StartUpdater(launch) ? 0 : 3;
    }
    QCoreApplication app(argc, argv);
    TestUpdateHandOver test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestUpdateHandOver.moc"
