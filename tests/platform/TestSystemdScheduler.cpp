// SPDX-License-Identifier: GPL-3.0-or-later
// The systemd user backend of the scheduler: the exact unit texts of each kind of schedule, systemd's own
// reading of them (systemd-analyze: the files are valid, and when the service runs after the user's manager
// starts again), arguments that survive the unit's quoting whatever the path holds, and the systemctl runs of
// installing, replacing and removing, with a recording runner, a stand-in systemctl on PATH and, where one
// answers, the real manager.
#include "platform/systemd/SystemdScheduler.h"
#include "tests/support/SystemdExecSplit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;
using namespace qv::platform;

namespace {

const QDateTime kStart(QDate(2026, 3, 5), QTime(14, 30, 42));
constexpr TDaySet bit(int n)
{
    return TDaySet(1u << n);
}

TScheduleRequest request(const TScheduleTimes& times, const QStringList& args = {u"-play=/m/a.qvf"_s, u"-exit"_s, u"-silent"_s})
{
    return {u"Quorvel - a"_s, u"Quorvel - a"_s, u"/opt/q/Quorvel"_s, args, times};
}

/// Answers systemctl runs from a rule and records each argument list.
struct RecordingRunner {
    QList<QStringList> calls;
    /// The first argument after "--user" of a run that fails, and how.
    QString failing;
    bool timesOut = false;
    QString environment = u"HOME=/h\nLANG=C.UTF-8"_s;

    TSystemctlRunner runner()
    {
        return [this](const QStringList& args, int) {
            calls << args.mid(1);
            TSystemctlResult r;
            r.Finished = !(timesOut && args.value(1) == failing);
            r.ExitCode = args.value(1) == failing ? 1 : 0;
            if (args.value(1) == u"show-environment"_s)
                r.Output = environment;
            return r;
        };
    }
    /// The runs, each joined by blanks.
    QStringList log() const
    {
        QStringList out;
        for (const QStringList& c : calls)
            out << c.join(u' ');
        return out;
    }
};

const QString kUnit = u"Quorvel\\x20\\x2d\\x20a"_s;

/// systemd-analyze, or an empty path when it is not installed.
QString systemdAnalyze()
{
    return QStandardPaths::findExecutable(u"systemd-analyze"_s);
}

/// Runs systemd-analyze with args in UTC (the unit texts' wall-clock times are read as UTC) and a runtime
/// folder of its own, which its --user mode needs; no service manager is asked. Standard output and standard
/// error together; nothing when it did not end with status 0.
std::optional<QString> analyze(const QStringList& args)
{
    QTemporaryDir runtime; // made with mode 0700
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"TZ"_s, u"UTC"_s);
    env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    env.insert(u"SYSTEMD_COLORS"_s, u"0"_s);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(systemdAnalyze(), args);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAll());
}

/// The first elapse of a calendar value after Base (UTC), as systemd computes it; null for none.
QDateTime nextCalendarElapse(const QString& value, const QDateTime& base)
{
    const std::optional<QString> out = analyze({u"calendar"_s, u"--iterations=3"_s,
                                               u"--base-time="_s + base.toString(u"yyyy-MM-dd HH:mm:ss"_s), value});
    if (!out)
        return {};
    const QRegularExpressionMatch next =
        QRegularExpression(u"Next elapse: \\w+ (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)"_s).match(*out);
    if (!next.hasMatch())
        return {};
    QDateTime at = QDateTime::fromString(next.captured(1), u"yyyy-MM-dd HH:mm:ss"_s);
    at.setTimeSpec(Qt::UTC);
    return at;
}

/// The settings of one unit file that decide when the service runs.
struct TimerSettings {
    QStringList OnCalendar;
    bool Persistent = false;
    qint64 OnStartupSec = -1;
    qint64 OnUnitActiveSec = -1;
    QString WantedBy;
};

TimerSettings readUnit(const QString& text)
{
    TimerSettings t;
    for (const QString& l : text.split(u'\n')) {
        const QString key = l.section(u'=', 0, 0);
        const QString value = l.section(u'=', 1);
        if (key == u"OnCalendar"_s)
            t.OnCalendar << value;
        else if (key == u"Persistent"_s)
            t.Persistent = value == u"true"_s;
        else if (key == u"OnStartupSec"_s)
            t.OnStartupSec = value.toLongLong();
        else if (key == u"OnUnitActiveSec"_s)
            t.OnUnitActiveSec = value.toLongLong();
        else if (key == u"WantedBy"_s)
            t.WantedBy = value;
    }
    return t;
}

/// The first runs of the service after the user's manager starts at Start, by systemd's rules for the enabled
/// units of a schedule: the service wanted by default.target runs at the start; each timer is started then
/// (timers.target); a calendar value elapses at its first time after the timer's last trigger (a persistent
/// timer remembers LastRun, the last trigger before the start, else it counts from the start), and a
/// persistent one whose time was missed elapses at the start; OnStartupSec elapses once, that long after the
/// start; OnUnitActiveSec that long after the service's last run since the start. Runs that fall together
/// are one run.
QList<QDateTime> serviceRuns(const QList<TimerSettings>& units, const QDateTime& lastRun,
                                       const QDateTime& start, int count)
{
    QList<QDateTime> runs;
    struct Timer {
        TimerSettings settings;
        QDateTime lastTrigger;
        bool startupDone = false;
    };
    std::vector<Timer> timers;
    for (const TimerSettings& u : units) {
        if (u.WantedBy == u"default.target"_s)
            runs << start;
        else if (u.WantedBy == u"timers.target"_s)
            timers.push_back({u, u.Persistent ? lastRun : QDateTime(), false});
    }
    for (Timer& t : timers)
        if (!runs.isEmpty())
            t.lastTrigger = runs.last();
    while (runs.size() < count) {
        QDateTime earliest;
        std::vector<std::size_t> firing;
        const auto offer = [&](const QDateTime& at, std::size_t timer) {
            if (!at.isValid())
                return;
            if (!earliest.isValid() || at < earliest) {
                earliest = at;
                firing.clear();
            }
            if (at == earliest)
                firing.push_back(timer);
        };
        for (std::size_t i = 0; i < timers.size(); ++i) {
            const Timer& t = timers[i];
            for (const QString& value : t.settings.OnCalendar) {
                const QDateTime base = t.lastTrigger.isValid() ? t.lastTrigger : start;
                const QDateTime next = nextCalendarElapse(value, base);
                offer(next.isValid() && next < start ? start : next, i);
            }
            if (t.settings.OnStartupSec >= 0 && !t.startupDone)
                offer(start.addSecs(t.settings.OnStartupSec), i);
            if (t.settings.OnUnitActiveSec >= 0 && !runs.isEmpty() && runs.last() >= start)
                offer(runs.last().addSecs(t.settings.OnUnitActiveSec), i);
        }
        if (!earliest.isValid())
            break;
        runs << earliest;
        for (const std::size_t i : firing) {
            timers[i].lastTrigger = earliest;
            timers[i].startupDone = timers[i].startupDone || timers[i].settings.OnStartupSec >= 0;
        }
    }
    return runs;
}

QDateTime utc(const QDate& day, const QTime& time)
{
    return QDateTime(day, time, Qt::UTC);
}

} // namespace

class TestSystemdScheduler : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        qunsetenv("DISPLAY");
        qunsetenv("XAUTHORITY");
    }

    void unitTexts_data()
    {
        QTest::addColumn<int>("task");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("weekDays");
        QTest::addColumn<int>("months");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QString>("timer");
        const QDateTime ninth(QDate(2026, 3, 9), QTime(14, 30));
        const QString all = u"01,02,03,04,05,06,07,08,09,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31"_s;
        QTest::newRow("once on 5 March 14:30") << 0 << 0 << 1 << 0 << 0 << kStart
                                               << u"OnCalendar=2026-03-05 14:30:00\nPersistent=true\n"_s;
        // An interval starts at the chosen start (it used to count from the moment the timer was installed).
        QTest::newRow("every 15 minutes") << 0 << 1 << 15 << 0 << 0 << kStart
                                          << u"OnCalendar=2026-03-05 14:30:00\nOnUnitActiveSec=900\n"_s;
        QTest::newRow("every 2 hours") << 0 << 2 << 2 << 0 << 0 << kStart
                                       << u"OnCalendar=2026-03-05 14:30:00\nOnUnitActiveSec=7200\n"_s;
        QTest::newRow("every 7 days from the 9th") << 0 << 3 << 7 << 0 << 0 << ninth
                                                   << u"OnCalendar=*-*-02,09,16,23,30 14:30:00\nPersistent=true\n"_s;
        QTest::newRow("every day") << 0 << 3 << 1 << 0 << 0 << ninth << u"OnCalendar=*-*-%1 14:30:00\nPersistent=true\n"_s.arg(all);
        QTest::newRow("interval above 31") << 0 << 3 << 40 << 0 << 0 << ninth << u"OnCalendar=*-*-09 14:30:00\nPersistent=true\n"_s;
        QTest::newRow("Monday and Sunday") << 0 << 4 << 3 << int(bit(1) | bit(7)) << 0 << kStart
                                           << u"OnCalendar=Mon,Sun *-*-* 14:30:00\nPersistent=true\n"_s;
        QTest::newRow("day 15 of January and July") << 0 << 5 << 15 << 0 << int(bit(1) | bit(7)) << kStart
                                                    << u"OnCalendar=*-01,07-15 14:30:00\nPersistent=true\n"_s;
        QTest::newRow("other repeat kind: daily") << 0 << 9 << 1 << 0 << 0 << kStart << u"OnCalendar=*-*-* 14:30:00\nPersistent=true\n"_s;
    }
    void unitTexts()
    {
        QFETCH(int, task);
        QFETCH(int, repeat);
        QFETCH(int, interval);
        QFETCH(int, weekDays);
        QFETCH(int, months);
        QFETCH(QDateTime, start);
        QFETCH(QString, timer);
        const TScheduleRequest r =
            request(ScheduleTimesOf(task, repeat, start, interval, TDaySet(weekDays), TDaySet(months)));
        QCOMPARE(SystemdTimerText(r), u"[Unit]\nDescription=Quorvel - a\n\n[Timer]\n"_s + timer +
                                          u"\n[Install]\nWantedBy=timers.target\n"_s);
        QCOMPARE(SystemdServiceText(r), u"[Unit]\nDescription=Quorvel - a\n\n[Service]\nType=oneshot\n"
                                        "ExecStart=\"/opt/q/Quorvel\" \"-play=/m/a.qvf\" \"-exit\" \"-silent\"\n"_s);
        // An interval resumes one interval after the manager starts; calendar times need no second timer.
        const QString every = timer.section(u"OnUnitActiveSec="_s, 1).trimmed();
        QCOMPARE(SystemdResumeTimerText(r, kUnit),
                 every.isEmpty() ? QString()
                                 : u"[Unit]\nDescription=Quorvel - a\n\n[Timer]\nUnit="_s + kUnit +
                                       u".service\nOnStartupSec="_s + every +
                                       u"\n\n[Install]\nWantedBy=timers.target\n"_s);
    }

    /// A start already past when the timer is written moves on by whole intervals, never to a time gone by.
    void intervalStartAlreadyPast_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("first");
        const QDate day(2026, 3, 5);
        QTest::newRow("before the start") << QDateTime(day, QTime(9, 0)) << u"2026-03-05 14:30:00"_s;
        QTest::newRow("at the start") << QDateTime(day, QTime(14, 30)) << u"2026-03-05 14:30:00"_s;
        QTest::newRow("seconds after it") << QDateTime(day, QTime(14, 30, 20)) << u"2026-03-05 14:45:00"_s;
        QTest::newRow("on a later run") << QDateTime(day, QTime(15, 0)) << u"2026-03-05 15:00:00"_s;
        QTest::newRow("the next day") << QDateTime(day.addDays(1), QTime(0, 1)) << u"2026-03-06 00:15:00"_s;
    }
    void intervalStartAlreadyPast()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, first);
        const TScheduleRequest r = request(ScheduleTimesOf(0, 1, kStart, 15, 0, 0));
        QVERIFY2(SystemdTimerText(r, now).contains(u"\nOnCalendar="_s + first + u"\nOnUnitActiveSec=900\n"_s),
                 qPrintable(SystemdTimerText(r, now)));
    }

    void loginUnit()
    {
        const TScheduleRequest r = request(ScheduleTimesOf(1, 3, kStart, 5, 0, 0));
        QCOMPARE(SystemdTimerText(r), QString());
        QCOMPARE(SystemdServiceText(r),
                 u"[Unit]\nDescription=Quorvel - a\nAfter=graphical-session.target\n\n[Service]\nType=oneshot\n"
                 "ExecStart=\"/opt/q/Quorvel\" \"-play=/m/a.qvf\" \"-exit\" \"-silent\"\nRestart=on-failure\n"
                 "RestartSec=10\n\n[Install]\nWantedBy=default.target\n"_s);
    }

    void unitNames_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("unit");
        QTest::newRow("blanks and a dash") << u"Quorvel - My macro"_s << u"Quorvel\\x20\\x2d\\x20My\\x20macro"_s;
        QTest::newRow("colon, underscore, dot kept") << u"a:b_c.d"_s << u"a:b_c.d"_s;
        QTest::newRow("non-ASCII by its UTF-8 bytes") << u"\u00e9t\u00e9"_s << u"\\xc3\\xa9t\\xc3\\xa9"_s;
        QTest::newRow("leading dot") << u".hidden"_s << u"\\x2ehidden"_s;
        QTest::newRow("slash and backslash") << u"a/b\\c"_s << u"a\\x2fb\\x5cc"_s;
        QTest::newRow("empty") << QString() << QString();
        // The longest file name is the unit name and "-resume.timer".
        QTest::newRow("longest that fits") << QString(242, u'x') << QString(242, u'x');
        QTest::newRow("too long for systemd") << QString(243, u'x') << QString();
        QTest::newRow("too long once escaped") << QString(62, u' ') << QString();
    }
    void unitNames()
    {
        QFETCH(QString, key);
        QFETCH(QString, unit);
        const std::optional<QString> name = SystemdUnitName(key);
        QCOMPARE(name.value_or(QString()), unit);
        if (name)
            QVERIFY(!name->contains(u'/') && !name->contains(u' '));
    }

    void hostilePaths_data()
    {
        QTest::addColumn<QString>("part");
        for (const char16_t* part : {u" ", u"\"", u"'", u"\\", u"$HOME", u"${X}", u"%h", u"%%", u";", u" ; rm -rf x",
                                     u"\t", u"\nExecStartPost=/bin/touch /tmp/owned", u"\n[Service]\n", u"\u00e9"})
            QTest::newRow(QString::fromUtf16(part).toUtf8().toPercentEncoding().constData()) << QString::fromUtf16(part);
        QTest::newRow("trailing backslash") << u"x\\"_s;
    }
    void hostilePaths()
    {
        QFETCH(QString, part);
        for (const QString& path : QStringList{u"/tmp/m"_s + part + u".qvf"_s, u"/tmp/"_s + part}) {
            TScheduleRequest r = request(ScheduleTimesOf(1, 0, kStart, 1, 0, 0),
                                         {u"-play="_s + path, u"-exit"_s, u"-silent"_s});
            r.Description = u"Quorvel - "_s + part;
            const QStringList lines = SystemdServiceText(r).split(u'\n');
            QCOMPARE(lines.size(), 13); // the login service's 12 lines and the empty rest after the last
            const QStringList keys{u"[Unit]"_s, u"Description"_s, u"After"_s, QString(), u"[Service]"_s, u"Type"_s,
                                   u"ExecStart"_s, u"Restart"_s, u"RestartSec"_s, QString(), u"[Install]"_s,
                                   u"WantedBy"_s, QString()};
            for (int i = 0; i < keys.size(); ++i)
                QCOMPARE(lines[i].section(u'=', 0, 0), keys[i]);
            QVERIFY(!lines[1].endsWith(u'\\'));
            QVERIFY2(!QString(lines[1]).remove(u"%%"_s).contains(u'%'), qPrintable(lines[1]));
            const std::optional<QStringList> argv = qv::test::SplitExecStart(lines[6].mid(10));
            QVERIFY2(argv.has_value(), qPrintable(lines[6]));
            QCOMPARE(*argv, (QStringList{u"/opt/q/Quorvel"_s, u"-play="_s + path, u"-exit"_s, u"-silent"_s}));
        }
    }

    void descriptionText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        QTest::newRow("controls become blanks") << u"a\nb\tc\rd"_s << u"a b c d"_s;
        QTest::newRow("percent doubled") << u"100% %h"_s << u"100%% %%h"_s;
        QTest::newRow("trailing backslash dropped") << u"a\\\\"_s << u"a"_s;
        QTest::newRow("inner backslash kept") << u"a\\b"_s << u"a\\b"_s;
    }
    void descriptionText()
    {
        QFETCH(QString, text);
        QFETCH(QString, value);
        QCOMPARE(SystemdDescription(text), value);
    }

    void runs_data()
    {
        QTest::addColumn<int>("task");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<QStringList>("installRuns");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("removeRuns");
        const QString timer = kUnit + u".timer"_s;
        // The interval's timer starts now; its resume timer only with the next start of the manager.
        QTest::newRow("every 15 minutes")
            << 0 << 1
            << QStringList{u"daemon-reload"_s, u"show-environment"_s, u"enable --now -- "_s + timer,
                           u"enable -- "_s + kUnit + u"-resume.timer"_s}
            << QStringList{kUnit + u"-resume.timer"_s, kUnit + u".service"_s, timer}
            << QStringList{u"disable --now -- "_s + timer + u' ' + kUnit + u"-resume.timer"_s, u"daemon-reload"_s};
        // A persistent timer forgets its last run when it goes: a schedule of the same name made later would
        // otherwise catch up at once on the runs it "missed" since.
        QTest::newRow("once: persistent")
            << 0 << 0 << QStringList{u"daemon-reload"_s, u"show-environment"_s, u"enable --now -- "_s + timer}
            << QStringList{kUnit + u".service"_s, timer}
            << QStringList{u"disable --now -- "_s + timer, u"clean --what=state -- "_s + timer, u"daemon-reload"_s};
        QTest::newRow("at login: enabled only")
            << 1 << 1 << QStringList{u"daemon-reload"_s, u"show-environment"_s, u"enable -- "_s + kUnit + u".service"_s}
            << QStringList{kUnit + u".service"_s}
            << QStringList{u"disable --now -- "_s + kUnit + u".service"_s, u"daemon-reload"_s};
    }
    void runs()
    {
        QFETCH(int, task);
        QFETCH(int, repeat);
        QFETCH(QStringList, installRuns);
        QFETCH(QStringList, files);
        QFETCH(QStringList, removeRuns);
        QTemporaryDir home;
        const QString folder = home.filePath(u"systemd/user"_s);
        RecordingRunner rec;
        SystemdUserScheduler scheduler(folder, rec.runner());
        QVERIFY(!scheduler.exists(u"Quorvel - a"_s));
        QVERIFY(!scheduler.exists(QString()));
        const TScheduleRequest r = request(ScheduleTimesOf(task, repeat, kStart, 15, 0, 0));
        QVERIFY(scheduler.install(r));
        QCOMPARE(rec.log(), installRuns);
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), files);
        QVERIFY(scheduler.exists(u"Quorvel - a"_s));

        rec.calls.clear();
        QVERIFY(scheduler.install(r));
        QCOMPARE(rec.log(), removeRuns + installRuns);
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), files);

        rec.calls.clear();
        QVERIFY(scheduler.remove(u"Quorvel - a"_s));
        QCOMPARE(rec.log(), removeRuns);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
        QVERIFY(!scheduler.exists(u"Quorvel - a"_s));

        rec.calls.clear();
        QVERIFY(scheduler.remove(u"Quorvel - a"_s));
        QCOMPARE(rec.log(), QStringList());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("timesOut");
        QTest::newRow("reload refused") << u"daemon-reload"_s << false;
        QTest::newRow("enable refused") << u"enable"_s << false;
        QTest::newRow("enable past its time-out") << u"enable"_s << true;
    }
    void failures()
    {
        QFETCH(QString, failing);
        QFETCH(bool, timesOut);
        QTemporaryDir home;
        const QString folder = home.filePath(u"u"_s);
        RecordingRunner rec;
        rec.failing = failing;
        rec.timesOut = timesOut;
        SystemdUserScheduler scheduler(folder, rec.runner());
        QVERIFY(!scheduler.install(request(ScheduleTimesOf(0, 0, kStart, 1, 0, 0))));
        QVERIFY(!scheduler.lastError().isEmpty());
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
        QVERIFY(!scheduler.exists(u"Quorvel - a"_s));
    }

    void failedRemovalKeepsUnits()
    {
        QTemporaryDir home;
        RecordingRunner rec;
        SystemdUserScheduler scheduler(home.path(), rec.runner());
        QVERIFY(scheduler.install(request(ScheduleTimesOf(0, 0, kStart, 1, 0, 0))));
        rec.failing = u"disable"_s;
        QVERIFY(!scheduler.remove(u"Quorvel - a"_s));
        QVERIFY(scheduler.exists(u"Quorvel - a"_s));
        QCOMPARE(QDir(home.path()).entryList(QDir::Files).size(), 2);
        // A new schedule of that name cannot replace the old one either: the old stays whole.
        QVERIFY(!scheduler.install(request(ScheduleTimesOf(1, 0, kStart, 1, 0, 0))));
        QCOMPARE(QDir(home.path()).entryList(QDir::Files).size(), 2);
        // The timer stopped and disabled, a manager that cannot forget its last run does not keep it.
        rec.failing = u"clean"_s;
        QVERIFY2(scheduler.remove(u"Quorvel - a"_s), qPrintable(scheduler.lastError()));
        QVERIFY(!scheduler.exists(u"Quorvel - a"_s));
        QCOMPARE(QDir(home.path()).entryList(QDir::Files), QStringList());
    }

    void refusedRequests()
    {
        QTemporaryDir home;
        RecordingRunner rec;
        SystemdUserScheduler scheduler(home.path(), rec.runner());
        TScheduleRequest relative = request(ScheduleTimesOf(0, 0, kStart, 1, 0, 0));
        relative.Program = u"Quorvel"_s;
        QVERIFY(!scheduler.install(relative));
        TScheduleRequest tooLong = request(ScheduleTimesOf(0, 0, kStart, 1, 0, 0));
        tooLong.Key = QString(300, u'x');
        QVERIFY(!scheduler.install(tooLong));
        QCOMPARE(rec.calls.size(), 0);
        QCOMPARE(QDir(home.path()).entryList(QDir::Files), QStringList());
    }

    void desktopEnvironment_data()
    {
        QTest::addColumn<QString>("managerHas");
        QTest::addColumn<QString>("imported");
        QTest::newRow("manager lacks both") << u"HOME=/h"_s << u"import-environment -- DISPLAY XAUTHORITY"_s;
        QTest::newRow("manager lacks XAUTHORITY") << u"DISPLAY=:5\nHOME=/h"_s << u"import-environment -- XAUTHORITY"_s;
        QTest::newRow("manager has both") << u"DISPLAY=:5\nXAUTHORITY=/x"_s << QString();
    }
    void desktopEnvironment()
    {
        QFETCH(QString, managerHas);
        QFETCH(QString, imported);
        qputenv("DISPLAY", ":7");
        qputenv("XAUTHORITY", "/tmp/xa");
        QTemporaryDir home;
        RecordingRunner rec;
        rec.environment = managerHas;
        SystemdUserScheduler scheduler(home.path(), rec.runner());
        QVERIFY(scheduler.install(request(ScheduleTimesOf(0, 0, kStart, 1, 0, 0))));
        const QStringList runs = rec.log();
        QCOMPARE(runs.filter(u"import-environment"_s), imported.isEmpty() ? QStringList() : QStringList{imported});
        if (!imported.isEmpty())
            QCOMPARE(runs.indexOf(imported), runs.indexOf(QRegularExpression(u"enable .*"_s)) - 1);
    }

    /// Each kind of schedule as systemd reads its unit files: `systemd-analyze verify` finds nothing to say,
    /// and the service runs at the expected times after the user's manager starts again (a reboot or a new
    /// login) with what it last ran before.
    void runsAfterManagerStart_data()
    {
        QTest::addColumn<int>("task");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("weekDays");
        QTest::addColumn<int>("months");
        QTest::addColumn<QDateTime>("lastRun");
        QTest::addColumn<QDateTime>("managerStart");
        QTest::addColumn<QList<QDateTime>>("runs");
        const auto at = [](int month, int day, int hour, int minute, int year = 2026) {
            return utc(QDate(year, month, day), QTime(hour, minute));
        };
        // Start 5 March 2026 14:30 (a Thursday); the schedule was made at 9:00 that day, which is when a
        // persistent timer last counted from until it first ran.
        const QDateTime made = at(3, 5, 9, 0);
        QTest::newRow("once, the machine was off at the time") << 0 << 0 << 1 << 0 << 0 << made << at(3, 6, 8, 0)
                                                               << QList<QDateTime>{at(3, 6, 8, 0)};
        QTest::newRow("once, already run") << 0 << 0 << 1 << 0 << 0 << at(3, 5, 14, 30) << at(3, 6, 8, 0)
                                           << QList<QDateTime>{};
        QTest::newRow("every 15 minutes, after a reboot") << 0 << 1 << 15 << 0 << 0 << at(3, 9, 17, 45) << at(3, 10, 8, 0)
                                                          << QList<QDateTime>{at(3, 10, 8, 15), at(3, 10, 8, 30),
                                                                              at(3, 10, 8, 45)};
        QTest::newRow("every 2 hours, a new login the same evening")
            << 0 << 2 << 2 << 0 << 0 << at(3, 5, 16, 30) << at(3, 5, 18, 10)
            << QList<QDateTime>{at(3, 5, 20, 10), at(3, 5, 22, 10), at(3, 6, 0, 10)};
        QTest::newRow("every 7 days from the 5th, the 5th missed")
            << 0 << 3 << 7 << 0 << 0 << at(2, 26, 14, 30) << at(3, 6, 8, 0)
            << QList<QDateTime>{at(3, 6, 8, 0), at(3, 12, 14, 30), at(3, 19, 14, 30)};
        QTest::newRow("Monday and Sunday, nothing missed")
            << 0 << 4 << 1 << int(bit(1) | bit(7)) << 0 << at(3, 8, 14, 30) << at(3, 9, 8, 0)
            << QList<QDateTime>{at(3, 9, 14, 30), at(3, 15, 14, 30), at(3, 16, 14, 30)};
        QTest::newRow("15 January and July, July missed")
            << 0 << 5 << 15 << 0 << int(bit(1) | bit(7)) << at(1, 15, 14, 30) << at(8, 1, 9, 0)
            << QList<QDateTime>{at(8, 1, 9, 0), at(1, 15, 14, 30, 2027), at(7, 15, 14, 30, 2027)};
        QTest::newRow("at login") << 1 << 0 << 1 << 0 << 0 << at(3, 5, 14, 30) << at(3, 6, 8, 0)
                                  << QList<QDateTime>{at(3, 6, 8, 0)};
    }
    void runsAfterManagerStart()
    {
        QFETCH(int, task);
        QFETCH(int, repeat);
        QFETCH(int, interval);
        QFETCH(int, weekDays);
        QFETCH(int, months);
        QFETCH(QDateTime, lastRun);
        QFETCH(QDateTime, managerStart);
        QFETCH(QList<QDateTime>, runs);
        if (systemdAnalyze().isEmpty())
            QSKIP("systemd-analyze is not installed (package systemd)");
        // The unit files as installing writes them, made at 9:00 on the start day; the program is one that
        // exists (verify checks it).
        TScheduleRequest r = request(ScheduleTimesOf(task, repeat, kStart, interval, TDaySet(weekDays), TDaySet(months)));
        r.Program = QCoreApplication::applicationFilePath();
        QTemporaryDir folder;
        QStringList files;
        QList<TimerSettings> units;
        const QDateTime made(kStart.date(), QTime(9, 0));
        for (const auto& [suffix, text] : {std::pair{kSystemdServiceSuffix, SystemdServiceText(r)},
                                           std::pair{kSystemdTimerSuffix, SystemdTimerText(r, made)},
                                           std::pair{kSystemdResumeTimerSuffix, SystemdResumeTimerText(r, kUnit)}}) {
            if (text.isEmpty())
                continue;
            QFile file(folder.filePath(kUnit + suffix));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text.toUtf8());
            files << file.fileName();
            units << readUnit(text);
            // A timer of another name says which service it starts: this schedule's.
            if (suffix == kSystemdResumeTimerSuffix)
                QVERIFY(text.contains(u"\nUnit="_s + kUnit + kSystemdServiceSuffix + u'\n'));
        }
        const std::optional<QString> verified = analyze(QStringList{u"--user"_s, u"verify"_s, u"--man=no"_s} + files);
        QVERIFY2(verified && verified->trimmed().isEmpty(), qPrintable(verified.value_or(u"(failed)"_s)));
        QCOMPARE(serviceRuns(units, lastRun, managerStart, 3), runs);
    }

    // The real runner against a stand-in systemctl on PATH that logs its arguments.
    void standInSystemctl_data()
    {
        QTest::addColumn<QString>("behaviour");
        QTest::addColumn<bool>("installed");
        QTest::newRow("answers") << u"exit 0"_s << true;
        QTest::newRow("fails") << u"exit 3"_s << false;
        QTest::newRow("hangs past the time-out") << u"exec sleep 30"_s << false;
    }
    void standInSystemctl()
    {
        QFETCH(QString, behaviour);
        QFETCH(bool, installed);
        QTemporaryDir bin;
        const QString log = bin.filePath(u"log"_s);
        QFile script(bin.filePath(u"systemctl"_s));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(u"#!/bin/sh\nprintf '%s|' \"$@\" >> '%1'\necho >> '%1'\ncase \"$2\" in show-environment) exit 0;; esac\n%2\n"_s
                         .arg(log, behaviour)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8() + ':' + oldPath);
        QTemporaryDir home;
        SystemdUserScheduler scheduler(home.path(), {}, 500);
        const bool ok = scheduler.install(request(ScheduleTimesOf(0, 1, kStart, 15, 0, 0)));
        qputenv("PATH", oldPath);
        QCOMPARE(ok, installed);
        QCOMPARE(scheduler.exists(u"Quorvel - a"_s), installed);
        QFile logged(log);
        QVERIFY(logged.open(QIODevice::ReadOnly));
        const QString first = QString::fromUtf8(logged.readLine()).trimmed();
        QCOMPARE(first, u"--user|daemon-reload|"_s);
        if (installed)
            QVERIFY(QString::fromUtf8(logged.readAll()).contains(u"--user|enable|--now|--|"_s + kUnit + u".timer|"_s));
    }

    // Opt-in (QV_REAL_SYSTEMD=1): the real user manager reads the unit's arguments as intended.
    void realUserManager()
    {
        if (qEnvironmentVariable("QV_REAL_SYSTEMD") != u"1"_s)
            QSKIP("opt-in: set QV_REAL_SYSTEMD=1 to install a schedule with the user's systemd");
        const TSystemctlResult probe = RunSystemctl({u"--user"_s, u"show-environment"_s}, 5000);
        if (!probe.Ok())
            QSKIP("no user systemd instance is present");
        SystemdUserScheduler scheduler;
        const QString key = u"Quorvel test - $HOME %h \"q\" ;x"_s;
        const QString path = u"/tmp/qv test/$HOME %h \"q\" \\ ;x.qvf"_s;
        TScheduleRequest r{key, key, u"/bin/true"_s, {u"-play="_s + path, u"-exit"_s, u"-silent"_s},
                           ScheduleTimesOf(0, 2, kStart, 999, 0, 0)};
        QVERIFY2(scheduler.install(r), qPrintable(scheduler.lastError()));
        const TSystemctlResult shown = RunSystemctl(
            {u"--user"_s, u"show"_s, u"-p"_s, u"ExecStart"_s, u"--"_s, *SystemdUnitName(key) + u".service"_s}, 5000);
        QVERIFY(scheduler.remove(key));
        QVERIFY(shown.Ok());
        QVERIFY2(shown.Output.contains(u"argv[]=/bin/true -play="_s + path + u" -exit -silent ;"_s), qPrintable(shown.Output));
    }
};

QTEST_GUILESS_MAIN(TestSystemdScheduler)
#include "TestSystemdScheduler.moc"
