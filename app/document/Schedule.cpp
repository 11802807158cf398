// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/document/Schedule.h"

#include "model/Log.h"
#include "model/StrParse.h"
#include "model/i18n/Translator.h"
#include "model/settings/XMLConfigFile.h"

#include <QFileInfo>

#include <memory>

using namespace Qt::StringLiterals;

namespace qv {

using platform::TScheduleCalendarEntry;
using platform::TScheduleTimes;

// Only the file's base name enters the schedule name, without folder and last extension: a macro
// "/a/night.v2.x" gives the application title, " - " and "night.v2". Two macros with equal base
// names therefore share one schedule.
QString GetScheduleName(const QString& FileName)
{
    return u"%1 - %2"_s.arg(QString::fromUtf16(kAppTitle), QFileInfo(FileName).completeBaseName());
}

bool ScheduleExists(platform::IScheduler& Scheduler, const QString& Name)
{
    // The scheduler knows a schedule by its sanitized name, so this look-up, CreateSchedule and
    // DeleteSchedule must all pass the name through SanitizeFileName. An empty name is answered
    // without asking the scheduler.
    return !Name.isEmpty() && Scheduler.exists(SanitizeFileName(Name));
}

// Reason may be null. It is written only when the scheduler refuses the installation, and stays
// untouched on success and for an empty calendar.
bool CreateSchedule(platform::IScheduler& Scheduler, const QString& ProgramPath, const QStringList& Args,
                    const QString& Name, int TaskKind, int RepeatKind, const QDateTime& Start, int Interval,
                    platform::TDaySet WeekDays, platform::TDaySet Months, QString* Reason)
{
    platform::TScheduleRequest request;
    request.Key = SanitizeFileName(Name);
    request.Description = Name;
    request.Program = ProgramPath;
    request.Arguments = Args;
    request.Times = platform::ScheduleTimesOf(TaskKind, RepeatKind, Start, Interval, WeekDays, Months);
    // A calendar without a single entry never runs: nothing is installed.
    if (request.Times.kind == TScheduleTimes::Kind::Calendar && request.Times.Calendar.empty()) {
        LogMessage(u"The schedule \"%1\" names no day or month to run on"_s.arg(Name));
        return false;
    }
    if (Scheduler.install(request))
        return true;
    LogMessage(u"The schedule \"%1\" could not be installed: %2"_s.arg(Name, Scheduler.lastError()));
    if (Reason != nullptr)
        *Reason = Scheduler.lastError();
    return false;
}

// An empty name counts as removed and never reaches the scheduler. The main window calls this on a
// worker thread, so it must not touch any window.
bool DeleteSchedule(platform::IScheduler& Scheduler, const QString& Name, QString* Reason)
{
    if (Name.isEmpty() || Scheduler.remove(SanitizeFileName(Name)))
        return true;
    LogMessage(u"The schedule \"%1\" could not be removed: %2"_s.arg(Name, Scheduler.lastError()));
    if (Reason != nullptr)
        *Reason = Scheduler.lastError();
    return false;
}

QStringList ScheduleArguments(const QString& MacroFileName)
{
    // The path needs no quotes here, even with spaces, because each list item is passed on as one
    // whole argument.
    return {u"-play="_s + MacroFileName, u"-exit"_s, u"-silent"_s};
}

namespace {

QString shellQuoted(const QString& text)
{
    QString quoted = u"\""_s;
    for (const QChar c : text) {
        // These four characters keep their meaning inside a shell's double quotes, so each gets a
        // backslash: a$b"c becomes "a\$b\"c". Spaces need nothing more than the quotes.
        if (c == u'$' || c == u'`' || c == u'"' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

// ---- Property list values ----

QDomElement element(QDomNode parent, const QString& tag, const QString& text = {})
{
    // Qt's DOM nodes are shared handles: the parent passed by value is still the caller's node,
    // and the new element must be made by the document that owns it.
    QDomDocument doc = parent.ownerDocument();
    QDomElement e = doc.createElement(tag);
    if (!text.isEmpty())
        e.appendChild(doc.createTextNode(text));
    parent.appendChild(e);
    return e;
}

// A property list dict pairs each key with the element right after it, so a call must be followed
// by exactly one value.
void key(QDomNode dict, const QString& name)
{
    element(dict, u"key"_s, name);
}

void integerEntry(QDomNode dict, const QString& name, int value)
{
    key(dict, name);
    element(dict, u"integer"_s, QString::number(value));
}

/// The calendar dict of one entry, in the key order of its kind.
void calendarDict(QDomNode parent, const TScheduleCalendarEntry& e)
{
    QDomElement dict = element(parent, u"dict"_s);
    // A set year marks a single run. The year itself is not written, as launchd's calendar dict
    // has no key for it.
    if (e.Year > 0) {
        integerEntry(dict, u"Month"_s, e.Month);
        integerEntry(dict, u"Day"_s, e.Day);
    }
    // Written even when zero: launchd takes a missing field as "any", so leaving out the minute of
    // 07:00 would start the job every minute of that hour.
    integerEntry(dict, u"Hour"_s, e.Hour);
    integerEntry(dict, u"Minute"_s, e.Minute);
    if (e.Year > 0)
        return;
    // Zero means "not set" and leaves the field open: hour 7, minute 30, weekday 1 runs every
    // Monday at 07:30. Sunday therefore has to arrive as 7, not as launchd's other value, 0.
    if (e.Weekday > 0)
        integerEntry(dict, u"Weekday"_s, e.Weekday);
    if (e.Day > 0)
        integerEntry(dict, u"Day"_s, e.Day);
    if (e.Month > 0)
        integerEntry(dict, u"Month"_s, e.Month);
}

std::unique_ptr<TXMLConfigFile> buildPlist(const QString& Label, const QString& ProgramPath, const QStringList& Args,
                                           const TScheduleTimes& Times)
{
    auto file = std::make_unique<TXMLConfigFile>(QString(), u"<plist version=\"1.0\">\r<dict>\r</dict>\r</plist>"_s,
                                                 u"utf-8"_s);
    QDomElement root = file->RootNode();
    if (root.isNull())
        return file;
    key(root, u"Label"_s);
    element(root, u"string"_s, Label);
    key(root, u"ProgramArguments"_s);
    QDomElement array = element(root, u"array"_s);
    // launchd starts the first string as the program and hands over the rest unchanged, with no
    // shell between them.
    for (const QString& argument : QStringList{ProgramPath} + Args)
        element(array, u"string"_s, argument);
    switch (Times.kind) {
    case TScheduleTimes::Kind::Interval:
        integerEntry(root, u"StartInterval"_s, Times.IntervalSeconds);
        break;
    case TScheduleTimes::Kind::Calendar: {
        if (Times.Calendar.empty())
            break;
        key(root, u"StartCalendarInterval"_s);
        const TScheduleCalendarEntry& first = Times.Calendar.front();
        // A run once and a plain daily time are one dict; the repeating kinds an array of them.
        const bool single = first.Year > 0 || (first.Month == 0 && first.Day == 0 && first.Weekday == 0);
        // The first entry alone decides the form. One entry with weekday 1 and no year still
        // becomes an array, holding one dict.
        if (single) {
            calendarDict(root, first);
        } else {
            QDomElement entries = element(root, u"array"_s);
            for (const TScheduleCalendarEntry& e : Times.Calendar)
                calendarDict(entries, e);
        }
        break;
    }
    case TScheduleTimes::Kind::AtLogin: {
        key(root, u"RunAtLoad"_s);
        element(root, u"true"_s);
        // With SuccessfulExit false, launchd starts the job again after a non-zero exit status and
        // leaves it ended after zero.
        key(root, u"KeepAlive"_s);
        QDomElement keep = element(root, u"dict"_s);
        key(keep, u"SuccessfulExit"_s);
        element(keep, u"false"_s);
        break;
    }
    case TScheduleTimes::Kind::Never:
        break;
    }
    return file;
}

} // namespace

QString CommandLineText(const QString& ProgramPath, const QString& MacroFileName)
{
    return shellQuoted(ProgramPath) + u" -play="_s + shellQuoted(MacroFileName);
}

QString LaunchAgentLabel(const QString& Name)
{
    // Spaces are removed from the label only; LaunchAgentPath keeps them in the file name, so
    // neither can be derived from the other by comparing text.
    return u"com.drovane."_s + SanitizeFileName(Name).remove(u' ');
}

QString LaunchAgentPath(const QString& LibraryFolder, const QString& Name)
{
    return LibraryFolder + u"/LaunchAgents/"_s + SanitizeFileName(Name) + u".plist"_s;
}

QByteArray LaunchAgentPlist(const QString& Label, const QString& ProgramPath, const QStringList& Args,
                            const TScheduleTimes& Times)
{
    return buildPlist(Label, ProgramPath, Args, Times)->FileBytes();
}

bool WriteLaunchAgent(const QString& Path, const QString& Label, const QString& ProgramPath,
                      const QStringList& Args, const TScheduleTimes& Times)
{
    std::unique_ptr<TXMLConfigFile> file = buildPlist(Label, ProgramPath, Args, Times);
    // buildPlist leaves the file name empty, so the target has to be set before the update.
    file->SetFileName(Path);
    return file->UpdateFile(false);
}

} // namespace qv
