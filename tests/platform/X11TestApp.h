// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the tests on a real X server: qv-testapp run as another program whose received input and window
// geometry are read from its JSON lines, and xdotool playing the user. QV_TESTAPP_PATH names the program.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <algorithm>

/// Waits up to timeoutMs for a condition on what qv-testapp logged, processing events; when patience runs out the
/// failure names the condition and shows the program's last lines.
#define QV_WAIT_FOR_APP(app, condition, timeoutMs)                                                              \
    QTRY_VERIFY2_WITH_TIMEOUT((condition), qPrintable((app).report(QStringLiteral(#condition))), timeoutMs)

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
    /// Sends one command line ("flip", "flip 1500", ...) to the program's standard input.
    void send(const QByteArray& command)
    {
        m_process.write(command + '\n');
        m_process.waitForBytesWritten(3000);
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
    /// The text of the last "text" line (an edit line's text after its last change); empty before the first.
    QString lastText()
    {
        const QList<QJsonObject> changes = named(QStringLiteral("text"));
        return changes.isEmpty() ? QString() : changes.last()[u"text"].toString();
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

/// Whether a window manager runs: the root names a check window that still exists and names itself. A manager
/// that has ended leaves the root's property behind, naming a window that is gone, so the property alone would
/// let a case start before the next manager has taken the screen, and that manager would then take over the
/// case's windows while it clicks them.
inline bool windowManagerRunning()
{
    const auto checkWindow = [](const QStringList& target) {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), target + QStringList{QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        if (!xprop.waitForFinished(3000) || xprop.exitCode() != 0)
            return QByteArray();
        const QByteArray out = xprop.readAllStandardOutput();
        const qsizetype at = out.indexOf("window id # ");
        return at < 0 ? QByteArray() : out.mid(at + 12).trimmed();
    };
    const QByteArray named = checkWindow({QStringLiteral("-root")});
    return !named.isEmpty() && checkWindow({QStringLiteral("-id"), QString::fromLatin1(named)}) == named;
}

/// The text of a STRING property of the root window, as xprop shows it; empty when it is not set.
inline QByteArray rootStringProperty(const QString& name)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), name});
    if (!xprop.waitForFinished(3000) || xprop.exitCode() != 0)
        return {};
    const QByteArray out = xprop.readAllStandardOutput();
    const qsizetype open = out.indexOf("= \"");
    const qsizetype close = out.lastIndexOf('"');
    return open < 0 || close <= open + 2 ? QByteArray() : out.mid(open + 3, close - open - 3);
}

/// A window manager for the cases that run under one (openbox unless another is named); stopped by stop() or
/// when it goes.
class WindowManager
{
public:
    ~WindowManager() { stop(); }
    /// Starts openbox and waits until its event loop runs. False when it does not within the time.
    ///
    /// The check window alone is not enough: openbox names it early in its start-up, and what reaches it
    /// between then and its event loop can wait unanswered for good. While it starts, openbox moves the
    /// events already sent to it into a queue of its own (when it waits for a reply of its own), and its loop
    /// looks only at the connection for new ones; a window mapped in that time is neither managed nor shown
    /// (it is never exposed) until some later event wakes openbox. The command openbox runs as its loop begins
    /// sets a root property to a mark of this start: the mark says the loop runs, and its change is an event
    /// that wakes the loop, which then takes whatever came before.
    ///
    /// Another manager (fluxbox, xfwm4) counts as started once its check window names itself; a case waits
    /// for its own window to be framed before it relies on the manager.
    bool start(int timeoutMs = 20000, const QString& program = QStringLiteral("openbox"))
    {
        if (running())
            return true;
        static int starts = 0;
        const QByteArray mark = QByteArray::number(QCoreApplication::applicationPid()) + '-' + QByteArray::number(++starts);
        const QString property = QStringLiteral("_QV_TEST_WM_READY");
        const bool openbox = program == QStringLiteral("openbox");
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (openbox)
            m_process.start(program, {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                      QStringLiteral("xprop -root -f %1 8s -set %1 %2").arg(property, QString::fromLatin1(mark))});
        else if (program == QStringLiteral("xfwm4"))
            m_process.start(program, {QStringLiteral("--compositor=off"), QStringLiteral("--sm-client-disable")});
        else
            m_process.start(program, {});
        QDeadlineTimer deadline(timeoutMs);
        while ((openbox && rootStringProperty(property) != mark) || !windowManagerRunning()) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
                qWarning("%s did not take the screen within %d ms (state %d)", qPrintable(program), timeoutMs,
                         int(m_process.state()));
                return false;
            }
            QTest::qWait(20);
        }
        return true;
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
    bool running() const { return m_process.state() != QProcess::NotRunning; }

private:
    QProcess m_process;
};

} // namespace qv::test
