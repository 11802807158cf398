// SPDX-License-Identifier: GPL-3.0-or-later
// Schedules as systemd user units: "<unit>.service" runs the program once; "<unit>.timer" starts it at the
// schedule's times; a login schedule is the service alone, wanted by default.target and restarted after a
// failure. Files live in the user's unit folder and are written through QSaveFile; the service manager is
// driven with `systemctl --user` and an argument list, never a shell.
//
// After a reboot or a new login (a new start of the user's manager): a calendar timer is persistent, so a run
// missed while the manager was not running happens when it starts. An interval's timer counts from the last
// run, which a new manager does not know, so a second timer, "<unit>-resume.timer", runs the service one
// interval after the manager starts, and the interval goes on from that run. The resume timer is enabled
// but not started when the schedule is installed: started in a manager that runs longer than the interval
// already, it would elapse at once.
//
// The desktop: a run the manager starts needs DISPLAY and XAUTHORITY. Installing imports the two variables of
// this process into the manager when it lacks them (`systemctl --user import-environment`), and a login run
// is ordered after graphical-session.target (ordering only: nothing waits where there is no such target).
#pragma once

#include "platform/Scheduler.h"

#include <functional>
#include <optional>

namespace qv::platform {

/// How one systemctl run ended.
struct TSystemctlResult {
    /// Started and ended inside the time-out.
    bool Finished = false;
    int ExitCode = -1;
    /// Standard output, standard error appended.
    QString Output;
    [[nodiscard]] bool Ok() const { return Finished && ExitCode == 0; }
};

/// Runs `systemctl` with Arguments (which start with "--user"), waiting at most TimeoutMs. Any thread.
using TSystemctlRunner = std::function<TSystemctlResult(const QStringList& Arguments, int TimeoutMs)>;

/// The runner of the real program: "systemctl" from PATH, killed after the time-out. Not on PATH: not
/// Finished, with a message.
[[nodiscard]] TSystemctlResult RunSystemctl(const QStringList& Arguments, int TimeoutMs);

/// The suffixes of a schedule's unit files after its unit name.
inline const QString kSystemdServiceSuffix = QStringLiteral(".service");
inline const QString kSystemdTimerSuffix = QStringLiteral(".timer");
inline const QString kSystemdResumeTimerSuffix = QStringLiteral("-resume.timer");

/// The unit name (without suffix) of a schedule key: each UTF-8 byte other than an ASCII letter, digit, ":",
/// "_" or "." (and a leading ".") as "\xNN", the way systemd escapes names. Nothing for an empty key or a name
/// that with its longest suffix ("-resume.timer") would pass systemd's limit of 255 bytes.
[[nodiscard]] std::optional<QString> SystemdUnitName(const QString& Key);

/// One `ExecStart=` word: in double quotes, "\" and '"' escaped with "\", control characters as "\xNN", "%"
/// as "%%" and "$" as "$$", so the program receives Argument exactly; other bytes as they are.
[[nodiscard]] QString SystemdExecWord(const QString& Argument);

/// The text of a `Description=` value: control characters become blanks, "%" is doubled, a trailing "\"
/// (a line continuation) is dropped.
[[nodiscard]] QString SystemdDescription(const QString& Text);

/// The `OnCalendar=` values of calendar entries: entries that differ in one field only share one value with
/// that field as a list ("Mon,Sun *-*-* 09:00:00", "*-*-02,09,16 14:30:00").
[[nodiscard]] QStringList SystemdCalendarValues(const std::vector<TScheduleCalendarEntry>& Entries);

/// The unit texts of a request; a timer text is empty for a schedule that needs none. An interval runs first
/// at the calendar time of its first run still to come at Now (its FirstRun when Now is null or earlier), then
/// an interval after each run; its resume timer starts Unit (the service's unit name) one interval after the
/// manager starts. Calendar times are persistent.
[[nodiscard]] QString SystemdServiceText(const TScheduleRequest& Request);
[[nodiscard]] QString SystemdTimerText(const TScheduleRequest& Request, const QDateTime& Now = {});
[[nodiscard]] QString SystemdResumeTimerText(const TScheduleRequest& Request, const QString& Unit);

/// "$XDG_CONFIG_HOME/systemd/user" (an absolute XDG_CONFIG_HOME), else "$HOME/.config/systemd/user".
[[nodiscard]] QString DefaultSystemdUserUnitFolder();

class SystemdUserScheduler final : public IScheduler
{
public:
    static constexpr int kDefaultTimeoutMs = 15000;
    /// Empty folder: DefaultSystemdUserUnitFolder() at each call; empty runner: RunSystemctl.
    explicit SystemdUserScheduler(QString unitFolder = {}, TSystemctlRunner runner = {},
                                  int timeoutMs = kDefaultTimeoutMs);

    bool exists(const QString& key) override;
    bool install(const TScheduleRequest& request) override;
    bool remove(const QString& key) override;
    [[nodiscard]] QString lastError() const override { return m_lastError; }

private:
    [[nodiscard]] QString folder() const;
    /// Runs systemctl --user with args; false (and lastError) unless it ended with status 0.
    bool systemctl(const QStringList& args);
    bool removeUnits(const QString& unit);
    void importDesktopEnvironment();
    bool fail(const QString& why);

    QString m_unitFolder;
    TSystemctlRunner m_runner;
    int m_timeoutMs;
    QString m_lastError;
};

} // namespace qv::platform
