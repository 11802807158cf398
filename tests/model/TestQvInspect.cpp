// SPDX-License-Identifier: GPL-3.0-or-later
// The qvinspect developer tool: a macro file prints as the JSON its fixture description holds, printed and
// written back it gives the same bytes, and broken JSON is refused with a message.
#include "tests/support/TestData.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the qvinspect program as a separate process and checks its exit code, its output and the
// files it writes. Each test starts it through inspect, which gathers the outcome in this struct,
// and reads or writes files with the two small helpers. Dumps are compared with stored JSON
// descriptions, a dump is written back and compared byte for byte, and bad input must end with
// code 1 and a message. The exit code starts at -1, which none of the tests expects, so a run that
// did not finish normally fails them.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run inspect(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(QV_INSPECT_EXE), args);
    // A program that cannot start, crashes or takes longer than a minute gives the default Run
    // with exit code -1.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // A short write counts as failure. The file is closed when f goes out of scope, so its content
    // is on disk before the tool is started on it.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace

class TestQvInspect : public QObject
{
    Q_OBJECT

private slots:
    void dumpMatchesFixtureDescription_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"v1000051", "v3000000", "v4000043", "v5000000"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void dumpMatchesFixtureDescription()
    {
        QFETCH(QString, name);
        const QString fixture = qv::test::dataPath(QStringLiteral("macros/formats/") + name);
        const Run dump = inspect({QStringLiteral("dump"), fixture + QStringLiteral(".qvf")});
        QCOMPARE(dump.exitCode, 0);
        const QJsonObject printed = QJsonDocument::fromJson(dump.out).object();
        const QJsonObject expected = QJsonDocument::fromJson(readAll(fixture + QStringLiteral(".json"))).object();
        // A missing or broken description reads as an empty object. Without this check the header
        // loop below would have nothing to compare.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(printed.value(u"formatVersion"), expected.value(u"formatVersion"));
        QCOMPARE(printed.value(u"actions"), expected.value(u"actions"));
        const QJsonObject expectedHeader = expected.value(u"header").toObject();
        // The loop goes over the expected members, so header members that the tool prints in
        // addition do not fail the test. The actions above are compared as a whole.
        for (auto it = expectedHeader.begin(); it != expectedHeader.end(); ++it)
            QVERIFY2(printed.value(u"header")[it.key()] == it.value(), qPrintable(it.key()));
    }

    void dumpAndWriteBackGiveSameBytes()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fixture = qv::test::dataPath(QStringLiteral("macros/formats/v5000000.qvf"));
        const Run dump = inspect({QStringLiteral("dump"), fixture});
        QCOMPARE(dump.exitCode, 0);
        const QString json = dir.filePath(QStringLiteral("m.json"));
        const QString out = dir.filePath(QStringLiteral("m.qvf"));
        QVERIFY(writeAll(json, dump.out));
        const Run write = inspect({QStringLiteral("write"), json, out});
        QCOMPARE(write.exitCode, 0);
        // Comparing the bytes also catches a loss that the JSON does not show.
        QCOMPARE(readAll(out), readAll(fixture));
    }

    void badInputIsRefused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        QTest::newRow("syntax") << QByteArray("{\"header\": {") << QStringLiteral("offset");
        QTest::newRow("not an object") << QByteArray("[1, 2]") << QStringLiteral("top level");
        // The speed is given, so the message has to name the next member that is absent.
        QTest::newRow("missing member")
            << QByteArray(R"({"header": {"speed": 100}, "actions": []})") << QStringLiteral("showMouseMoves");
        // The header is complete here so that reading gets as far as the actions. The message must
        // then give the path to the wrong value, including the index of the action.
        QTest::newRow("wrong type in action")
            << QByteArray(R"({"header": {"speed": 100, "showMouseMoves": true, "showMouseClicks": true,
                 "showKeys": true, "showSleeps": true, "showFocus": true, "showNotifs": true, "saveMousePath": true,
                 "pathMode": 0, "repeatCount": 1, "relativeMouseMove": false, "afterPlayBits": 0},
                 "actions": [{"kind": "seven"}]})")
            << QStringLiteral("actions[0].kind");
    }
    void badInputIsRefused()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        // A new directory for each row, so an out.qvf left by another row cannot disturb the check
        // that none was written.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString in = dir.filePath(QStringLiteral("bad.json"));
        const QString out = dir.filePath(QStringLiteral("out.qvf"));
        QVERIFY(writeAll(in, json));
        const Run write = inspect({QStringLiteral("write"), in, out});
        QCOMPARE(write.exitCode, 1);
        QVERIFY2(QString::fromUtf8(write.err).contains(message), write.err.constData());
        // Refused input must not leave an output file behind, not even an empty or partial one.
        QVERIFY(!QFile::exists(out));

        // A file that is not a macro file is refused in the same way.
        const Run dump = inspect({QStringLiteral("dump"), in});
        QCOMPARE(dump.exitCode, 1);
        // The wording of this message is left open; it just has to be there.
        QVERIFY(!dump.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestQvInspect)
#include "TestQvInspect.moc"
