// SPDX-License-Identifier: GPL-3.0-or-later
// Recording and playing back on a real X server: qvrecord records while xdotool, as the user, clicks a field
// of qv-testapp and types; the recording is then played into a fresh qv-testapp. Smart recording turns a
// click on a button into a SmartClick action that finds the button again after the window moved.
#include "engine/play/ConsoleHost.h"
#include "engine/play/Player.h"
#include "model/MacroActions.h"
#include "platform/Platform.h"
#include "tests/platform/X11TestApp.h"

#include <QTemporaryDir>
#include <QTest>

using namespace qv;
using test::TestApp;
using test::xdotool;

namespace {

/// qvrecord for one test: started with the arguments, stopped by closing its input.
class RecordProcess
{
public:
    explicit RecordProcess(const QStringList& args)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(QV_RECORD_PATH), args);
    }
    bool waitUntilRecording()
    {
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            m_output += m_process.readAll();
            if (m_output.contains("recording\n"))
                return true;
            QTest::qWait(10);
        }
        return false;
    }
    /// Stops the recording; the tool's whole output.
    QString finish()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(10000);
        m_output += m_process.readAll();
        return QString::fromUtf8(m_output);
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

/// Characters put on keys that have no place on a keyboard (the highest key codes without symbols), as an
/// on-screen keyboard or a user's own key map puts them; the keys are emptied again when this goes.
///
/// Left to itself, xdotool types a character the layout lacks by mapping it on a spare key for that one key
/// and taking the mapping back at once. A client learns a key map only when it handles the notice of its
/// change, so one that lags behind on a busy machine (the test window) reads the key already taken back and
/// loses the character ("Grße" for "Grüße").
class UnplacedKeys
{
public:
    explicit UnplacedKeys(const QStringList& keysyms)
    {
        if (keysyms.isEmpty())
            return;
        QProcess list;
        list.start(u"xmodmap"_qs, {u"-pke"_qs});
        if (!list.waitForFinished(5000))
            return;
        QList<int> free;
        for (const QByteArray& line : list.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() == 3 && parts[0] == "keycode" && parts[2] == "=" && parts[1].toInt() >= 200)
                free.prepend(parts[1].toInt());
        }
        if (free.size() < keysyms.size())
            return;
        QStringList expressions;
        for (qsizetype i = 0; i < keysyms.size(); ++i) {
            m_codes.append(free[i]);
            expressions << u"-e"_qs << QStringLiteral("keycode %1 = %2").arg(free[i]).arg(keysyms[i]);
        }
        m_ok = QProcess::execute(u"xmodmap"_qs, expressions) == 0;
    }
    ~UnplacedKeys()
    {
        QStringList expressions;
        for (int code : m_codes)
            expressions << u"-e"_qs << QStringLiteral("keycode %1 =").arg(code);
        if (!expressions.isEmpty())
            QProcess::execute(u"xmodmap"_qs, expressions);
    }
    UnplacedKeys(const UnplacedKeys&) = delete;
    UnplacedKeys& operator=(const UnplacedKeys&) = delete;
    [[nodiscard]] bool ok() const { return m_ok || m_codes.isEmpty(); }

private:
    QList<int> m_codes;
    bool m_ok = false;
};

QStringList testAppArgs(const QRect& frame)
{
    return {u"--frame"_qs, QStringLiteral("%1,%2,%3,%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()),
            u"--title"_qs, u"Round trip"_qs,
            u"--edit"_qs, u"field,20,20,300,30"_qs,
            u"--colour"_qs, u"40,100,120,40,#c03080"_qs,
            u"--colour"_qs, u"50,110,30,20,#20a0e0"_qs,
            u"--text"_qs, u"90,125,Smart Go"_qs};
}

QRect widgetRect(TestApp& app, const QString& name)
{
    const QJsonObject w = app.waitFor(QStringLiteral("ready"))[u"widgets"].toObject()[name].toObject();
    return QRect(w[u"x"].toInt(), w[u"y"].toInt(), w[u"w"].toInt(), w[u"h"].toInt());
}

QString lastText(TestApp& app)
{
    const QList<QJsonObject> texts = app.named(QStringLiteral("text"));
    return texts.isEmpty() ? QString() : texts.last()[u"text"].toString();
}

void click(const QPoint& p)
{
    QVERIFY(xdotool({u"mousemove"_qs, QString::number(p.x()), QString::number(p.y())}));
    QTest::qWait(100);
    QVERIFY(xdotool({u"click"_qs, u"1"_qs}));
}

/// Plays the macro file on this desktop until its end.
void play(const QString& file)
{
    auto services = platform::createPlatform();
    QCOMPARE(services->backendName, u"x11"_qs);
    TMacroFile doc;
    SetCurrentMacro(&doc);
    doc.LoadFromFile(file);
    QVERIFY(doc.Loaded());
    MarkPathPoints(doc);
    ConsoleHost host([](const QString&) {});
    host.SetMainWindowVisible(false);
    Player player(*services, host);
    player.SetPlaying(true);
    player.PlayMacro(0, doc.ActionList().Count() - 1, 1, &doc, false, false, true);
    SetCurrentMacro(nullptr);
}

int countKind(const QString& file, int kind)
{
    TMacroFile doc;
    doc.LoadFromFile(file);
    int n = 0;
    for (const auto& a : doc.ActionList())
        n += a->ActionType() == kind ? 1 : 0;
    return n;
}

} // namespace

class TestRecordRoundTrip : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void recordAndPlayTyping_data()
    {
        QTest::addColumn<QStringList>("pieces"); // typed one after the other, 600 ms apart
        QTest::addColumn<int>("delayMs");       // between xdotool's keys
        QTest::addColumn<QStringList>("unplaced"); // key symbols put on keys without a place first
        QTest::newRow("letters and a pause") << QStringList{u"ab"_qs, u"c"_qs} << 40 << QStringList();
        // xdotool releases Shift before the letter.
        QTest::newRow("capitals, punctuation and digits") << QStringList{u"Hello, World! 123"_qs} << 120
                                                          << QStringList();
        // Keys without a place record the character they type.
        QTest::newRow("characters outside the layout") << QStringList{u"Gr\u00FC\u00DFe"_qs} << 120
                                                       << QStringList{u"udiaeresis"_qs, u"ssharp"_qs};
    }
    void recordAndPlayTyping()
    {
        QFETCH(QStringList, pieces);
        QFETCH(int, delayMs);
        QFETCH(QStringList, unplaced);
        const QString typed = pieces.join(QString());
        const QRect frame(100, 100, 400, 200);
        const QString file = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".qvf"_qs);
        QString out;
        {
            const UnplacedKeys keys(unplaced);
            QVERIFY(keys.ok());
            TestApp app(testAppArgs(frame));
            const QRect field = widgetRect(app, u"field"_qs);
            QVERIFY(!field.isEmpty());
            RecordProcess recorder({u"--seconds"_qs, u"60"_qs, file});
            QVERIFY(recorder.waitUntilRecording());
            click(field.center());
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                if (i > 0)
                    QTest::qWait(600);
                QVERIFY(xdotool({u"type"_qs, u"--delay"_qs, QString::number(delayMs), pieces[i]}));
            }
            QTRY_COMPARE(lastText(app), typed);
            out = recorder.finish();
            QVERIFY2(out.contains(u"injected 0\n"), qPrintable(out));
            QVERIFY2(out.contains(u"saved "), qPrintable(out));
        }
        QCOMPARE(countKind(file, 8), 1);
        TestApp fresh(testAppArgs(frame));
        QVERIFY(!fresh.waitFor(u"ready"_qs).isEmpty());
        play(file);
        QTRY_VERIFY2(lastText(fresh) == typed, qPrintable(lastText(fresh) + u'\n' + out));
    }

    void smartClickFollowsTheButton()
    {
        // The drawn button: a coloured box with a label; the click lands inside it, away from its centre.
        const QPoint inButton(100, 120);
        const QString file = m_dir.filePath(u"smart.qvf"_qs);
        QString out;
        {
            TestApp app(testAppArgs(QRect(100, 100, 400, 200)));
            const QJsonObject ready = app.waitFor(u"ready"_qs);
            QVERIFY(!ready.isEmpty());
            const QPoint origin(ready[u"x"].toInt(), ready[u"y"].toInt());
            RecordProcess recorder({u"--smart"_qs, u"--seconds"_qs, u"60"_qs, file});
            QVERIFY(recorder.waitUntilRecording());
            click(origin + inButton);
            QTRY_COMPARE(app.named(u"release"_qs).size(), qsizetype(1));
            QTest::qWait(2500); // the picture is cut half a second after the click
            out = recorder.finish();
            QVERIFY2(out.contains(u"saved "), qPrintable(out));
            QCOMPARE(app.named(u"press"_qs).size(), qsizetype(1));
        }
        QVERIFY2(countKind(file, 18) == 1, qPrintable(out));
        TestApp moved(testAppArgs(QRect(420, 300, 400, 200)));
        QVERIFY(!moved.waitFor(u"ready"_qs).isEmpty());
        play(file);
        QTRY_COMPARE(moved.named(u"press"_qs).size(), qsizetype(1));
        const QJsonObject press = moved.named(u"press"_qs).constFirst();
        QCOMPARE(QPoint(press[u"x"].toInt(), press[u"y"].toInt()), inButton);
    }
};

QTEST_MAIN(TestRecordRoundTrip)
#include "TestRecordRoundTrip.moc"
