// SPDX-License-Identifier: GPL-3.0-or-later
// Scheduled runs of a saved macro: the schedule name of a macro file, the existence test, installing and
// removing a schedule through the platform's scheduler, the run's arguments, the command-line text of a macro
// and the launchd agent property list of a schedule.
//
// A schedule is keyed by its name alone ("Quorvel - <file name without folder and extension>"), so macros of
// one base name in different folders share one schedule. Nothing of a schedule is kept in the settings: the
// scheduler's files are the only record. The routines keep no state; they run on whichever thread the
// scheduler allows (any), one call at a time per scheduler.
#pragma once

#include "platform/Scheduler.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace qv {

/// "Quorvel - <file name without folder and extension>".
[[nodiscard]] QString GetScheduleName(const QString& FileName);
/// False for an empty name, else whether the scheduler holds a schedule of that name.
[[nodiscard]] bool ScheduleExists(platform::IScheduler& Scheduler, const QString& Name);
/// Replaces the schedule of Name (see ScheduleTimesOf for the kinds). True when it is installed; on failure
/// nothing of it is left and the reason is logged and given in Reason (when not null).
bool CreateSchedule(platform::IScheduler& Scheduler, const QString& ProgramPath, const QStringList& Args,
                    const QString& Name, int TaskKind, int RepeatKind, const QDateTime& Start, int Interval,
                    platform::TDaySet WeekDays, platform::TDaySet Months, QString* Reason = nullptr);
/// Removes the schedule of Name. True when none is left (also when there was none); on failure the schedule
/// stays and the reason is logged and given in Reason (when not null).
bool DeleteSchedule(platform::IScheduler& Scheduler, const QString& Name, QString* Reason = nullptr);

/// The arguments of a scheduled run: "-play=" with the bare path as one argument, "-exit", "-silent".
[[nodiscard]] QStringList ScheduleArguments(const QString& MacroFileName);

/// The command-line text `"<exe>" -play="<macro>"`. Inside the quotes "$", "`", '"' and "\" get a
/// backslash, so a shell passes both paths exactly as they are.
[[nodiscard]] QString CommandLineText(const QString& ProgramPath, const QString& MacroFileName);

// ---- The launchd agent (kept for macOS; nothing on Linux installs it) ----

/// "com.drovane." + SanitizeFileName(Name) without its spaces.
[[nodiscard]] QString LaunchAgentLabel(const QString& Name);
/// LibraryFolder + "/LaunchAgents/" + SanitizeFileName(Name) + ".plist".
[[nodiscard]] QString LaunchAgentPath(const QString& LibraryFolder, const QString& Name);
/// The property list of an agent: Label, ProgramArguments (ProgramPath, then Args), then StartInterval or
/// StartCalendarInterval, or RunAtLoad and KeepAlive {SuccessfulExit false} for a login run. A run once
/// carries month and day only: launchd repeats it every year.
[[nodiscard]] QByteArray LaunchAgentPlist(const QString& Label, const QString& ProgramPath, const QStringList& Args,
                                          const platform::TScheduleTimes& Times);
/// Writes that property list to Path (through a temporary file). False when it could not be written.
bool WriteLaunchAgent(const QString& Path, const QString& Label, const QString& ProgramPath,
                      const QStringList& Args, const platform::TScheduleTimes& Times);

} // namespace qv
