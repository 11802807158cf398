// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the tests on a real X server: qv-testapp run as another program whose received input and window
// geometry are read from its JSON lines, and xdotool playing the user. QV_TESTAPP_PATH names the program.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <algorithm>

namespace qv::test {

/// qv-testapp running for one test; lines() are its JSON lines so far.
class TestApp
{
public:
    explicit TestApp(const QStringList& args)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(QV_TESTAPP_PATH), args);
    }
    ~TestApp()
    {
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
    /// The program's process id, to pause it (SIGSTOP) as a busy receiver.
    qint64 processId() const { return m_process.processId(); }
    QList<QJsonObject> lines()
    {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine();
            m_raw.append(line.trimmed());
            m_lines.append(QJsonDocument::fromJson(line).object());
        }
        return m_lines;
    }
    /// The last lines the program wrote, one per line, for the message of a test whose patience ran out.
    QString tail(qsizetype count = 12)
    {
        lines();
        QString out;
        for (qsizetype i = std::max<qsizetype>(0, m_raw.size() - count); i < m_raw.size(); ++i)
            out += QLatin1String("  ") + QString::fromUtf8(m_raw[i]) + QLatin1Char('\n');
        return out.isEmpty() ? QStringLiteral("  (nothing yet)\n") : out;
    }
    /// "waited for <what>; qv-testapp's last lines: ...", for QVERIFY2 and QTRY_VERIFY2.
    QString report(const QString& what)
    {
        return QStringLiteral("waited for %1; qv-testapp's last %2 lines:\n%3")
            .arg(what)
            .arg(std::min<qsizetype>(12, m_raw.size()))
            .arg(tail());
    }
    /// Waits (processing events) for the first line since `from` with the given event name. The generous
    /// deadline only matters when something is wrong or the machine is very busy.
    QJsonObject waitFor(const QString& event, qsizetype from = 0, int timeoutMs = 20000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            const QList<QJsonObject> all = lines();
            for (qsizetype i = from; i < all.size(); ++i)
                if (all[i][u"event"].toString() == event)
                    return all[i];
            QTest::qWait(10);
        }
        qWarning("%s", qPrintable(report(QStringLiteral("\"%1\" for %2 ms").arg(event).arg(timeoutMs))));
        return {};
    }
    QList<QJsonObject> named(const QString& event)
    {
        QList<QJsonObject> out;
        for (const QJsonObject& line : lines())
            if (line[u"event"].toString() == event)
                out.append(line);
        return out;
    }
    QPoint widgetPos(const QString& name)
    {
        const QJsonObject w = waitFor(QStringLiteral("ready"))[u"widgets"].toObject()[name].toObject();
        return QPoint(w[u"x"].toInt(), w[u"y"].toInt());
    }

private:
    QProcess m_process;
    QList<QJsonObject> m_lines;
    QList<QByteArray> m_raw;
};

inline bool xdotool(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

} // namespace qv::test
