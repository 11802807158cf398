// SPDX-License-Identifier: GPL-3.0-or-later
// The tray entry on the desktop's own tray protocol, against a real tray program (trayer, the owner of the
// screen's tray selection as panels are) that starts after the entry was made, and one that replaces it.
#include "app/shell/TrayIcon.h"

#include <QApplication>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace qv;

namespace {

/// A trayer process, stopped with the object.
class Tray
{
public:
    Tray()
    {
        m_process.start(u"trayer"_qs, {u"--edge"_qs, u"bottom"_qs, u"--widthtype"_qs, u"request"_qs,
                                      u"--height"_qs, u"32"_qs});
    }
    ~Tray()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    [[nodiscard]] bool started() { return m_process.waitForStarted(5000); }
    /// Whether one of this process's windows sits inside the tray's window (an icon docked in it), read from
    /// outside: the windows below trayer's (xwininfo -tree) against the windows of this process (xdotool).
    [[nodiscard]] bool holdsIconOf(qint64 pid) const
    {
        const QList<QByteArray> own = output(u"xdotool"_qs, {u"search"_qs, u"--pid"_qs, QString::number(pid)});
        for (const QByteArray& tray : output(u"xdotool"_qs, {u"search"_qs, u"--class"_qs, u"trayer"_qs})) {
            for (const QByteArray& line : output(u"xwininfo"_qs, {u"-tree"_qs, u"-id"_qs, QString::fromLatin1(tray)})) {
                if (!line.startsWith("0x"))
                    continue;
                const qulonglong id = line.left(line.indexOf(' ')).toULongLong(nullptr, 16);
                for (const QByteArray& mine : own)
                    if (mine.toULongLong() == id)
                        return true;
            }
        }
        return false;
    }

private:
    /// The trimmed, non-empty lines a tool prints.
    static QList<QByteArray> output(const QString& program, const QStringList& arguments)
    {
        QProcess tool;
        tool.start(program, arguments);
        QList<QByteArray> lines;
        if (!tool.waitForFinished(5000))
            return lines;
        for (const QByteArray& line : tool.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                lines.append(line.trimmed());
        return lines;
    }

    QProcess m_process;
};

QIcon picture()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkCyan);
    return QIcon(pixmap);
}

} // namespace

class TestTrayIconX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        for (const char* tool : {"trayer", "xdotool", "xwininfo"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(tool))));
    }

    // Started before the tray (a session whose panel comes later): the entry docks once a tray runs, and
    // again in a tray that replaces the first.
    void entryDocksInATrayThatComesLater()
    {
        TTrayIconFMX tray(createQtTrayBackend());
        tray.TrayIcon.SetIconFile(u"std_16.png"_qs, picture());
        QVERIFY(!tray.Available());
        QVERIFY(!tray.SetVisible(true));

        auto first = std::make_unique<Tray>();
        QVERIFY(first->started());
        const qint64 self = QCoreApplication::applicationPid();
        QTRY_VERIFY_WITH_TIMEOUT(first->holdsIconOf(self), 20000);
        QTRY_VERIFY(tray.Available());

        first.reset();
        QTRY_VERIFY(!tray.Available());
        Tray second;
        QVERIFY(second.started());
        QTRY_VERIFY_WITH_TIMEOUT(second.holdsIconOf(self), 20000);
    }
};

QTEST_MAIN(TestTrayIconX11)
#include "TestTrayIconX11.moc"
