// SPDX-License-Identifier: GPL-3.0-or-later
// The editor gallery on the real platform: every kind opens its editor (or the placeholder) and the gallery
// ends cleanly when it is cancelled; kinds without editor show nothing.
#include "dialogs/EditorRegistry.h"
#include "model/MacroTypes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

// Drives the qveditors executable as a child process and judges it by its exit code and standard
// output, so the dialogs run in a process of their own. The cases go through run(), which waits
// for the child to end and hands back both results. The --press argument names the button the
// gallery is to press, which lets an editor close without a user. The table of kinds for the
// data-driven case comes from the registry itself, so a newly registered editor is covered without
// a change here.
class TestQvEditors : public QObject
{
    Q_OBJECT

private:
    static QByteArray run(const QStringList& args, int* exitCode = nullptr)
    {
        // The wait has a limit of one minute, so an editor that stays open is killed instead of
        // blocking the suite. The second wait lets the killed child end before its status and
        // output are read.
        QProcess process;
        process.start(QStringLiteral(QV_EDITORS_EXE), args);
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            qWarning("qveditors %s did not end", qPrintable(args.join(u' ')));
        }
        // A child that crashed or was killed has no meaningful exit code and reports -1, which
        // matches neither the 0 nor the 1 the cases expect.
        if (exitCode)
            *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return process.readAllStandardOutput();
    }

private slots:
    void list()
    {
        int code = -1;
        const QList<QByteArray> lines = run({QStringLiteral("--list")}, &code).trimmed().split('\n');
        QCOMPARE(code, 0);
        // Kinds 0 to kMaxActionType take kMaxActionType + 1 lines, and one more line stands before
        // them. Kind 34 is therefore found at index 35 and kind 17 at index 18.
        QCOMPARE(lines.size(), qv::kMaxActionType + 2);
        QCOMPARE(lines.at(35), QByteArray("34\t-\t-\tnone"));
        QCOMPARE(lines.at(18), QByteArray("17\tTFindPicDlg\tfindpic\teditor"));
    }

    void everyKindOpensAndCancels_data()
    {
        QTest::addColumn<int>("kind");
        // Kinds without a registry row are left out here; kind 34 has its own case below.
        for (int kind = 0; kind <= qv::kMaxActionType; ++kind)
            if (qv::FindEditorRow(kind))
                QTest::addRow("kind %d", kind) << kind;
    }

    void everyKindOpensAndCancels()
    {
        QFETCH(int, kind);
        int code = -1;
        const QByteArray out =
            run({QStringLiteral("--new"), QString::number(kind), QStringLiteral("--press"), QStringLiteral("cancel")},
                &code);
        QCOMPARE(code, 0);
        QCOMPARE(out, QByteArray("cancelled\n"));
    }

    void okReturnsTheAction()
    {
        int code = -1;
        const QByteArray out =
            run({QStringLiteral("--edit"), QStringLiteral("7"), QStringLiteral("--press"), QStringLiteral("ok")}, &code);
        QCOMPARE(code, 0);
        const QJsonObject action = QJsonDocument::fromJson(out).object();
        QCOMPARE(action.value(u"kind").toInt(), 7);
        QCOMPARE(action.value(u"text").toString(), QStringLiteral("sample"));
    }

    void kindWithoutEditorShowsNothing()
    {
        int code = -1;
        const QByteArray out = run({QStringLiteral("--new"), QStringLiteral("34")}, &code); // no --press: no window
        QCOMPARE(code, 0);
        QCOMPARE(QJsonDocument::fromJson(out).object().value(u"kind").toInt(), 34);
    }

    void badCommandLine()
    {
        int code = -1;
        run({QStringLiteral("--new"), QStringLiteral("99")}, &code);
        QCOMPARE(code, 1);
        run({QStringLiteral("--file"), QStringLiteral("/nonexistent.qvf"), QStringLiteral("0")}, &code);
        QCOMPARE(code, 1);
    }
};

QTEST_MAIN(TestQvEditors)
#include "TestQvEditors.moc"
