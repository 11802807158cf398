// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/systemd/SystemdScheduler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace qv::platform {

namespace {

// Turns schedule requests into systemd user units and drives systemctl to enable or remove them.
// The text functions only build strings, and an empty timer text means that no such unit is
// wanted. install() clears the key's old units, writes the new files, reloads the manager and
// enables them, undoing its work on failure; remove() shares the clearing step. The unit files are
// the record of what is installed: the object itself keeps only its folder, runner, timeout and
// last error.
constexpr int kUnitNameMax = 255;

// Two digits are needed because systemd reads exactly two after \x: byte 0x0a gives \x0a.
QString hexByte(unsigned char byte)
{
    return u"\\x"_s + QString::number(byte, 16).rightJustified(2, u'0');
}

// Bytes from 0x80 up do not match, so the parts of a UTF-8 sequence pass through unescaped.
bool isControl(char16_t c)
{
    return c < 0x20 || c == 0x7f;
}

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

const std::array<const char16_t*, 7> kWeekdays = {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"};

/// The parts of an OnCalendar value: weekday, year, month, day (empty: any).
std::array<QString, 4> calendarParts(const TScheduleCalendarEntry& e)
{
    // Zero or negative numbers, and weekdays outside 1 to 7, count as unset and give an empty
    // part. Weekday 1 is Monday; month 3 becomes "03".
    return {e.Weekday >= 1 && e.Weekday <= 7 ? QString::fromUtf16(kWeekdays[std::size_t(e.Weekday - 1)]) : QString(),
            e.Year > 0 ? QString::number(e.Year).rightJustified(4, u'0') : QString(),
            e.Month > 0 ? twoDigits(e.Month) : QString(), e.Day > 0 ? twoDigits(e.Day) : QString()};
}

// Empty date parts become "*", while an empty weekday is left out. Monday at 9:05 with no date
// gives "Mon *-*-* 09:05:00".
QString calendarValue(const std::array<QString, 4>& parts, const TScheduleCalendarEntry& e)
{
    const auto any = [](const QString& s) { return s.isEmpty() ? u"*"_s : s; };
    QString value;
    if (!parts[0].isEmpty())
        value = parts[0] + u' ';
    value += any(parts[1]) + u'-' + any(parts[2]) + u'-' + any(parts[3]);
    return value + u' ' + twoDigits(e.Hour) + u':' + twoDigits(e.Minute) + u":00";
}

QString line(const QString& key, const QString& value)
{
    return key + u'=' + value + u'\n';
}

bool writeUnit(const QString& path, const QString& text, QString& error)
{
    // QSaveFile puts the text in place only on commit(), so a failed write leaves no half-written
    // unit behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        error = u"cannot write %1: %2"_s.arg(path, file.errorString());
        return false;
    }
    return true;
}

/// A timer unit of Body's [Timer] lines, wanted by timers.target; empty for an empty Body.
QString timerText(const TScheduleRequest& request, const QString& body)
{
    if (body.isEmpty())
        return {};
    return u"[Unit]\n"_s + line(u"Description"_s, SystemdDescription(request.Description)) + u"\n[Timer]\n"_s +
           body + u"\n[Install]\n"_s + line(u"WantedBy"_s, u"timers.target"_s);
}

} // namespace

// Blocks the caller. Starting and finishing each get the full TimeoutMs, and a killed process one
// more second. The early returns leave Finished and ExitCode at their defaults and put the reason
// into Output.
TSystemctlResult RunSystemctl(const QStringList& Arguments, int TimeoutMs)
{
    TSystemctlResult result;
    const QString program = QStandardPaths::findExecutable(u"systemctl"_s);
    if (program.isEmpty()) {
        result.Output = u"systemctl is not on PATH"_s;
        return result;
    }
    QProcess process;
    // Error messages of systemctl join its normal output, so they reach Output and from there
    // lastError.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, Arguments);
    if (!process.waitForStarted(TimeoutMs)) {
        result.Output = process.errorString();
        return result;
    }
    if (!process.waitForFinished(TimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        result.Output = u"systemctl did not answer in time"_s;
        return result;
    }
    // An exit code means something only after a normal exit; a crash leaves Finished false.
    result.Finished = process.exitStatus() == QProcess::NormalExit;
    result.ExitCode = process.exitCode();
    result.Output = QString::fromUtf8(process.readAll()).trimmed();
    return result;
}

// Gives the file name stem of a key. Bytes outside the plain set are escaped, among them "/",
// which would leave the folder, and the backslash, so an escape cannot be confused with key text.
// "a-b" becomes "a\x2db", and a leading dot is escaped so that the file is not hidden.
std::optional<QString> SystemdUnitName(const QString& Key)
{
    if (Key.isEmpty())
        return std::nullopt;
    const QByteArray bytes = Key.toUtf8();
    QString name;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                           byte == ':' || byte == '_' || (byte == '.' && i > 0);
        name += plain ? QString(QLatin1Char(char(byte))) : hexByte(byte);
    }
    // Measured with the resume timer's suffix for every key, so whether a key is valid does not
    // depend on the kind of schedule. An escaped byte takes four characters: "é" is two bytes and
    // takes eight.
    if (name.size() + kSystemdResumeTimerSuffix.size() > kUnitNameMax)
        return std::nullopt;
    return name;
}

// Quotes one word of ExecStart. systemd expands "%" and "$" there, so both are doubled to stay
// literal: 50% becomes "50%%" with its quotes. An empty argument becomes a pair of quotes and so
// still counts as an argument.
QString SystemdExecWord(const QString& Argument)
{
    // Built as UTF-8: letters beyond ASCII stay as they are.
    QByteArray word = "\"";
    for (const char c : Argument.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"')
            word += '\\';
        if (c == '%' || c == '$')
            word += c;
        // A raw newline would end the ExecStart line, and the rest would be read as further unit
        // lines.
        if (isControl(byte))
            word += hexByte(byte).toLatin1();
        else
            word += c;
    }
    return QString::fromUtf8(word + '"');
}

QString SystemdDescription(const QString& Text)
{
    QString text;
    for (const QChar c : Text) {
        if (isControl(c.unicode()))
            text += u' ';
        else if (c == u'%')
            text += u"%%"_s;
        else
            text += c;
    }
    // A backslash at the end of a line continues it in a unit file and would swallow the line that
    // follows.
    while (text.endsWith(u'\\'))
        text.chop(1);
    return text;
}

// Joins entries into one value where that keeps the same set of times: Mon, Wed and Fri at 9:00
// give "Mon,Wed,Fri *-*-* 09:00:00". Otherwise each entry gets a value of its own.
QStringList SystemdCalendarValues(const std::vector<TScheduleCalendarEntry>& Entries)
{
    QStringList values;
    if (Entries.empty())
        return values;
    std::vector<std::array<QString, 4>> parts;
    for (const TScheduleCalendarEntry& e : Entries)
        parts.push_back(calendarParts(e));
    const TScheduleCalendarEntry& first = Entries.front();
    // The one field in which the entries differ, when the entries differ in one field only.
    int varying = -1;
    bool mergeable = true;
    for (std::size_t i = 1; i < Entries.size() && mergeable; ++i) {
        mergeable = Entries[i].Hour == first.Hour && Entries[i].Minute == first.Minute;
        for (int f = 0; f < 4 && mergeable; ++f) {
            if (parts[i][std::size_t(f)] == parts[0][std::size_t(f)])
                continue;
            // An empty part means any and cannot stand in a list. Two differing fields cannot be
            // merged either: 1 January and 2 February would become "01,02-01,02", which is four
            // days instead of two.
            if (parts[i][std::size_t(f)].isEmpty() || parts[0][std::size_t(f)].isEmpty() ||
                (varying >= 0 && varying != f))
                mergeable = false;
            else
                varying = f;
        }
    }
    if (!mergeable) {
        for (std::size_t i = 0; i < Entries.size(); ++i)
            values << calendarValue(parts[i], Entries[i]);
        return values;
    }
    std::array<QString, 4> merged = parts[0];
    // Still -1 for a single entry or for identical ones, which then collapse into one value.
    if (varying >= 0) {
        QStringList list;
        for (const auto& p : parts)
            if (!list.contains(p[std::size_t(varying)]))
                list << p[std::size_t(varying)];
        merged[std::size_t(varying)] = list.join(u',');
    }
    values << calendarValue(merged, first);
    return values;
}

QString SystemdServiceText(const TScheduleRequest& Request)
{
    const bool atLogin = Request.Times.kind == TScheduleTimes::Kind::AtLogin;
    QString text = u"[Unit]\n"_s + line(u"Description"_s, SystemdDescription(Request.Description));
    if (atLogin)
        text += line(u"After"_s, u"graphical-session.target"_s);
    QStringList words{SystemdExecWord(Request.Program)};
    for (const QString& argument : Request.Arguments)
        words << SystemdExecWord(argument);
    text += u"\n[Service]\n"_s + line(u"Type"_s, u"oneshot"_s) + line(u"ExecStart"_s, words.join(u' '));
    // A login schedule has no timer, so the service itself carries the [Install] section that
    // enabling needs. Services of the other kinds are started by their timers and have none.
    if (atLogin) {
        text += line(u"Restart"_s, u"on-failure"_s) + line(u"RestartSec"_s, u"10"_s);
        text += u"\n[Install]\n"_s + line(u"WantedBy"_s, u"default.target"_s);
    }
    return text;
}

QString SystemdTimerText(const TScheduleRequest& Request, const QDateTime& Now)
{
    const TScheduleTimes& times = Request.Times;
    QString body;
    if (times.kind == TScheduleTimes::Kind::Calendar) {
        for (const QString& value : SystemdCalendarValues(times.Calendar))
            body += line(u"OnCalendar"_s, value);
        // removeUnits() searches the timer file for exactly this line to decide whether to clear
        // the record of the last run; change both together.
        if (!body.isEmpty())
            body += line(u"Persistent"_s, u"true"_s);
    } else if (times.kind == TScheduleTimes::Kind::Interval && times.FirstRun.isValid()) {
        // The first run at the chosen start (a calendar time of its own), the next ones an interval after the
        // run before; a start already past moves on by whole intervals.
        const qint64 every = std::max(1, times.IntervalSeconds);
        QDateTime first = times.FirstRun;
        // Rounds up to whole intervals. With every = 3600 and a start 5000 s ago, (5000 + 3599) /
        // 3600 is 2, so the start moves by 7200 s to 2200 s from now. The lower limit of 1 on
        // every also prevents a division by zero.
        if (Now.isValid() && first < Now)
            first = first.addSecs((first.secsTo(Now) + every - 1) / every * every);
        const QString at = first.toString(u"yyyy-MM-dd HH:mm:ss"_s);
        // OnUnitActiveSec counts from the last activation of the service, so it cannot begin the
        // series alone; the OnCalendar date supplies the first run.
        body += line(u"OnCalendar"_s, at) + line(u"OnUnitActiveSec"_s, QString::number(every));
    }
    return timerText(Request, body);
}

// Restarts an interval schedule in a new manager session, where the calendar date may be past and
// no earlier activation is there to count from: the service runs one interval after the manager
// starts. Unit= is needed because a timer otherwise starts the service that shares its own name.
QString SystemdResumeTimerText(const TScheduleRequest& Request, const QString& Unit)
{
    const TScheduleTimes& times = Request.Times;
    if (times.kind != TScheduleTimes::Kind::Interval || !times.FirstRun.isValid())
        return {};
    const QString every = QString::number(std::max(1, times.IntervalSeconds));
    return timerText(Request, line(u"Unit"_s, Unit + kSystemdServiceSuffix) + line(u"OnStartupSec"_s, every));
}

QString DefaultSystemdUserUnitFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG rules say to ignore a relative path, so it is treated like an unset variable.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + u"/.config"_s;
    return config + u"/systemd/user"_s;
}

SystemdUserScheduler::SystemdUserScheduler(QString unitFolder, TSystemctlRunner runner, int timeoutMs)
    : m_unitFolder(std::move(unitFolder)), m_runner(std::move(runner)), m_timeoutMs(timeoutMs)
{
    if (!m_runner)
        m_runner = RunSystemctl;
}

QString SystemdUserScheduler::folder() const
{
    return m_unitFolder.isEmpty() ? DefaultSystemdUserUnitFolder() : m_unitFolder;
}

bool SystemdUserScheduler::fail(const QString& why)
{
    m_lastError = why;
    return false;
}

// Records a failure in lastError. Steps whose failure must not matter, or must not replace an
// earlier reason, call m_runner directly instead.
bool SystemdUserScheduler::systemctl(const QStringList& args)
{
    const TSystemctlResult result = m_runner(QStringList{u"--user"_s} + args, m_timeoutMs);
    if (result.Ok())
        return true;
    const QString how = result.Finished ? u"status %1"_s.arg(result.ExitCode) : u"no answer"_s;
    return fail(u"systemctl --user %1: %2 %3"_s.arg(args.join(u' '), how, result.Output).trimmed());
}

// install() writes a service file for every kind of schedule, so that file alone decides. The
// manager is not asked, so a unit disabled by hand still exists.
bool SystemdUserScheduler::exists(const QString& key)
{
    const std::optional<QString> unit = SystemdUnitName(key);
    return unit && QFileInfo::exists(folder() + u'/' + *unit + u".service"_s);
}

// Units get the manager's environment, not this process's, so a program with windows could miss
// its display. Only variables the manager lacks are passed, by name, which leaves its own values
// alone. Failures are ignored, as not every schedule needs a display.
void SystemdUserScheduler::importDesktopEnvironment()
{
    const TSystemctlResult shown = m_runner({u"--user"_s, u"show-environment"_s}, m_timeoutMs);
    if (!shown.Ok())
        return;
    const QStringList managerLines = shown.Output.split(u'\n');
    QStringList missing;
    for (const char* name : {"DISPLAY", "XAUTHORITY"}) {
        const QString variable = QLatin1String(name);
        const bool ours = !qEnvironmentVariableIsEmpty(name);
        const bool theirs = std::any_of(managerLines.begin(), managerLines.end(),
                                        [&](const QString& l) { return l.startsWith(variable + u'='); });
        if (ours && !theirs)
            missing << variable;
    }
    if (!missing.isEmpty())
        m_runner(QStringList{u"--user"_s, u"import-environment"_s, u"--"_s} + missing, m_timeoutMs);
}

// Units are disabled while their files still exist, then the files are deleted. If disabling
// fails, the files stay and the key still exists. With no files at all it succeeds without calling
// systemctl, which a first install() relies on.
bool SystemdUserScheduler::removeUnits(const QString& unit)
{
    const QString base = folder() + u'/' + unit;
    // What was enabled: the timers, or the service of a login schedule, which has none.
    QStringList enabled;
    for (const QString& suffix : {kSystemdTimerSuffix, kSystemdResumeTimerSuffix})
        if (QFileInfo::exists(base + suffix))
            enabled << unit + suffix;
    if (enabled.isEmpty()) {
        if (!QFileInfo::exists(base + kSystemdServiceSuffix))
            return true;
        enabled << unit + kSystemdServiceSuffix;
    }
    if (!systemctl(QStringList{u"disable"_s, u"--now"_s, u"--"_s} + enabled))
        return false;
    // A persistent timer's record of its last run outlives the unit: a schedule of this name made later would
    // count from it and catch up at once on the runs it "missed" in between. Failing to forget it is no reason
    // to keep the schedule.
    if (QFile timer(base + kSystemdTimerSuffix);
        timer.open(QIODevice::ReadOnly) && timer.readAll().contains("\nPersistent=true\n"))
        m_runner({u"--user"_s, u"clean"_s, u"--what=state"_s, u"--"_s, unit + kSystemdTimerSuffix}, m_timeoutMs);
    // The service goes last because exists() looks only at it: if deleting a timer fails, the key
    // still shows as installed and the removal can be repeated.
    for (const QString& suffix : {kSystemdTimerSuffix, kSystemdResumeTimerSuffix, kSystemdServiceSuffix})
        if (const QString path = base + suffix; QFileInfo::exists(path) && !QFile::remove(path))
            return fail(u"cannot delete "_s + path);
    // The files are gone and the units disabled and stopped: a failed reload only delays forgetting them.
    systemctl({u"daemon-reload"_s});
    return true;
}

bool SystemdUserScheduler::install(const TScheduleRequest& request)
{
    const std::optional<QString> unit = SystemdUnitName(request.Key);
    if (!unit)
        return fail(u"no valid unit name for \"%1\""_s.arg(request.Key));
    // The manager starts the program, not this process, so a path relative to our working folder
    // would mean nothing there.
    if (!QDir::isAbsolutePath(request.Program))
        return fail(u"the program path is not absolute: "_s + request.Program);
    // Clears units of another kind, such as a timer left when the key becomes a login schedule.
    // The checks above come first so that a bad request leaves the old schedule alone; after this
    // line the old one is gone, and undo does not bring it back.
    if (!removeUnits(*unit))
        return false;
    const QString dir = folder();
    if (!QDir().mkpath(dir))
        return fail(u"cannot create "_s + dir);
    const QString base = dir + u'/' + *unit;
    const QString timerText = SystemdTimerText(request, QDateTime::currentDateTime());
    const QString resumeText = SystemdResumeTimerText(request, *unit);
    const std::array<std::pair<QString, QString>, 3> files{{{kSystemdServiceSuffix, SystemdServiceText(request)},
                                                                   {kSystemdTimerSuffix, timerText},
                                                                   {kSystemdResumeTimerSuffix, resumeText}}};
    // The units enabled and started now, and those enabled only: the manager starts them when it starts.
    QStringList started;
    QStringList atManagerStart;
    if (!timerText.isEmpty())
        started << *unit + kSystemdTimerSuffix;
    if (!resumeText.isEmpty())
        atManagerStart << *unit + kSystemdResumeTimerSuffix;
    if (request.Times.kind == TScheduleTimes::Kind::AtLogin)
        atManagerStart << *unit + kSystemdServiceSuffix;
    QStringList written;
    // An empty why keeps the reason systemctl() has just recorded. Disabling comes before the
    // files are deleted, and the reload after, so that the manager forgets them.
    const auto undo = [&](const QString& why) {
        const QString reason = why.isEmpty() ? m_lastError : why;
        if (!started.isEmpty() || !atManagerStart.isEmpty())
            m_runner(QStringList{u"--user"_s, u"disable"_s, u"--"_s} + started + atManagerStart, m_timeoutMs);
        for (const QString& path : written)
            QFile::remove(path);
        m_runner({u"--user"_s, u"daemon-reload"_s}, m_timeoutMs);
        return fail(reason);
    };
    QString error;
    for (const auto& [suffix, text] : files) {
        if (text.isEmpty())
            continue;
        if (!writeUnit(base + suffix, text, error))
            return undo(error);
        written << base + suffix;
    }
    // The manager must read the new files before it can start units from them.
    if (!systemctl({u"daemon-reload"_s}))
        return undo({});
    // Comes before enabling, because a timer started below may run its service soon after.
    importDesktopEnvironment();
    if (!started.isEmpty() && !systemctl(QStringList{u"enable"_s, u"--now"_s, u"--"_s} + started))
        return undo({});
    // No --now here: it would run a login program during installation, and a resume timer whose
    // interval since the manager's start has already passed would fire at once.
    if (!atManagerStart.isEmpty() && !systemctl(QStringList{u"enable"_s, u"--"_s} + atManagerStart))
        return undo({});
    m_lastError.clear();
    return true;
}

bool SystemdUserScheduler::remove(const QString& key)
{
    const std::optional<QString> unit = SystemdUnitName(key);
    // install() refuses such a key, so there is nothing to remove and the call succeeds.
    if (!unit)
        return true;
    return removeUnits(*unit);
}

} // namespace qv::platform
