// SPDX-License-Identifier: GPL-3.0-or-later
// The schedule routines: names of schedules and their units, the launchd property list of each kind of
// schedule, the routines over a scheduler, and the command-line text as a shell reads it.
#include "app/document/Schedule.h"
#include "model/StrParse.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/systemd/SystemdScheduler.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace qv;
using platform::TDaySet;

namespace {

// Checks the schedule routines without a window, mostly by comparing whole strings with text
// worked out by hand. A macro path becomes a schedule name, and that name becomes a systemd unit
// name, a launchd label or a file path. The repeat settings become times, which end up in a
// property list or in a fake scheduler. The last test passes the generated command line to a real
// shell and looks at what arrives. A slot with a matching _data slot runs once per row, and the
// slots share no changing state.
const QDateTime kStart(QDate(2026, 3, 5), QTime(14, 30, 42));
// Builds a day or month set: bit n stands for entry n, counted from 1. Monday and Sunday are
// bit(1) | bit(7) = 2 + 128 = 130; bit 0 is not used by the rows here.
constexpr int bit(int n)
{
    return 1 << n;
}

/// A systemd unit name back to its key.
QString unescapeUnitName(const QString& unit)
{
    // Collects bytes, not characters, because one character may be spread over several escapes:
    // \xc3\xa9 is a single é, which only the final UTF-8 decoding can put together.
    QByteArray bytes;
    for (qsizetype i = 0; i < unit.size(); ++i) {
        if (unit.mid(i, 2) == u"\\x"_s) {
            bytes += char(unit.mid(i + 2, 2).toInt(nullptr, 16));
            // The escape is four characters long; three are skipped here and the loop's own
            // increment takes the fourth.
            i += 3;
        } else {
            bytes += unit[i].toLatin1();
        }
    }
    return QString::fromUtf8(bytes);
}

/// A calendar dict of the property list.
QString dict(const QList<QPair<const char*, int>>& entries, const QString& indent)
{
    // Keeps the entries in the order given. The comparison is on text, so callers must list the
    // keys in the order the routine writes them.
    QString out = indent + u"<dict>\n"_s;
    for (const auto& [key, value] : entries)
        out += indent + u"  <key>%1</key>\n"_s.arg(QLatin1String(key)) + indent +
               u"  <integer>%1</integer>\n"_s.arg(value);
    return out + indent + u"</dict>\n"_s;
}

} // namespace

class TestSchedule : public QObject
{
    Q_OBJECT

private slots:
    // An empty unit column means that no unit name can be made. The unit is built from the
    // sanitized name, so two replacements stack up: a colon first becomes a hyphen, and the hyphen
    // is then escaped as \x2d.
    void names_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::newRow("blanks") << u"/Users/a/My macro.qvf"_s << u"Quorvel - My macro"_s
                                << u"Quorvel\\x20\\x2d\\x20My\\x20macro"_s;
        QTest::newRow("colon") << u"/a/b:c.qvf"_s << u"Quorvel - b:c"_s << u"Quorvel\\x20\\x2d\\x20b\\x2dc"_s;
        QTest::newRow("bar") << u"/a/b|c.qvf"_s << u"Quorvel - b|c"_s << u"Quorvel\\x20\\x2d\\x20b\\x2dc"_s;
        QTest::newRow("backslash") << u"/a/b\\c.qvf"_s << u"Quorvel - b\\c"_s << u"Quorvel\\x20\\x2d\\x20b_c"_s;
        QTest::newRow("question mark") << u"/a/b?c.qvf"_s << u"Quorvel - b?c"_s << u"Quorvel\\x20\\x2d\\x20bc"_s;
        QTest::newRow("non-ASCII") << u"/a/\u00e9.qvf"_s << u"Quorvel - \u00e9"_s << u"Quorvel\\x20\\x2d\\x20\\xc3\\xa9"_s;
        QTest::newRow("leading dot, two extensions") << u"/a/.x.y.qvf"_s << u"Quorvel - .x.y"_s
                                                     << u"Quorvel\\x20\\x2d\\x20.x.y"_s;
        // Each blank grows to the four characters \x20, so 80 of them take 320, which is past the
        // 255 characters systemd allows for a unit name.
        QTest::newRow("too long") << u"/a/"_s + QString(80, u' ') + u".qvf"_s << u"Quorvel - "_s + QString(80, u' ')
                                  << QString();
    }
    void names()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QCOMPARE(GetScheduleName(file), name);
        const std::optional<QString> made = platform::SystemdUnitName(SanitizeFileName(name));
        // A missing unit name is compared as an empty string, which matches the empty column of
        // the too long row.
        QCOMPARE(made.value_or(QString()), unit);
        // Decoding must give back the sanitized name, not the original one: replaced characters
        // such as the colon are lost before the escaping starts.
        if (made)
            QCOMPARE(unescapeUnitName(*made), SanitizeFileName(name));
    }

    // A slash left in the name would be read as a folder separator, and the file would land in a
    // subfolder. It becomes an underscore in the file name.
    void slashInNameGivesNoFolder()
    {
        const QString name = u"Quorvel - a/b"_s;
        QCOMPARE(LaunchAgentPath(u"/L"_s, name), u"/L/LaunchAgents/Quorvel - a_b.plist"_s);
        QVERIFY(!platform::SystemdUnitName(SanitizeFileName(name))->contains(u'/'));
    }

    // The label is stricter than the file name: blanks are dropped altogether, and a colon turns
    // into a hyphen.
    void launchAgentLabel()
    {
        QCOMPARE(LaunchAgentLabel(u"Quorvel - Weekly report"_s), u"com.drovane.Quorvel-Weeklyreport"_s);
        QCOMPARE(LaunchAgentLabel(u"Quorvel - a:b"_s), u"com.drovane.Quorvel-a-b"_s);
    }

    // The times column holds just the part of the property list that depends on the schedule,
    // indented two spaces less than in the final text; plist() adds those. The meaning of interval
    // changes with repeat: a count of minutes, hours or days, or the day of the month.
    void plist_data()
    {
        QTest::addColumn<int>("task");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("weekDays");
        QTest::addColumn<int>("months");
        QTest::addColumn<int>("startDay");
        QTest::addColumn<QString>("times");
        const QString in = u"    "_s;
        QTest::newRow("once on 5 March 14:30")
            << 0 << 0 << 1 << 0 << 0 << 5
            << u"  <key>StartCalendarInterval</key>\n"_s +
                   dict({{"Month", 3}, {"Day", 5}, {"Hour", 14}, {"Minute", 30}}, u"  "_s);
        // Minutes and hours are written as seconds: 15 * 60 = 900 here, and 2 * 3600 = 7200 in the
        // next row.
        QTest::newRow("every 15 minutes") << 0 << 1 << 15 << 0 << 0 << 5
                                          << u"  <key>StartInterval</key>\n  <integer>900</integer>\n"_s;
        QTest::newRow("every 2 hours") << 0 << 2 << 2 << 0 << 0 << 5
                                       << u"  <key>StartInterval</key>\n  <integer>7200</integer>\n"_s;
        QString days;
        // Calendar entries name days of the month, so the 7-day step is laid out both ways from
        // the 9th within 1 to 31: back to 2, and on to 16, 23 and 30.
        for (int day : {2, 9, 16, 23, 30})
            days += dict({{"Hour", 14}, {"Minute", 30}, {"Day", day}}, in);
        QTest::newRow("every 7 days from the 9th")
            << 0 << 3 << 7 << 0 << 0 << 9 << u"  <key>StartCalendarInterval</key>\n  <array>\n"_s + days + u"  </array>\n"_s;
        QString all;
        for (int day = 1; day <= 31; ++day)
            all += dict({{"Hour", 14}, {"Minute", 30}, {"Day", day}}, in);
        QTest::newRow("every day") << 0 << 3 << 1 << 0 << 0 << 9
                                   << u"  <key>StartCalendarInterval</key>\n  <array>\n"_s + all + u"  </array>\n"_s;
        // A step of 40 from the 9th leaves the month in both directions (-31 and 49), so the start
        // day alone remains.
        QTest::newRow("interval above 31")
            << 0 << 3 << 40 << 0 << 0 << 9
            << u"  <key>StartCalendarInterval</key>\n  <array>\n"_s + dict({{"Hour", 14}, {"Minute", 30}, {"Day", 9}}, in) +
                   u"  </array>\n"_s;
        // The interval of 3 has no effect on a weekly schedule. Sunday is written as 7, the same
        // number as its bit.
        QTest::newRow("Monday and Sunday")
            << 0 << 4 << 3 << (bit(1) | bit(7)) << 0 << 5
            << u"  <key>StartCalendarInterval</key>\n  <array>\n"_s +
                   dict({{"Hour", 14}, {"Minute", 30}, {"Weekday", 1}}, in) +
                   dict({{"Hour", 14}, {"Minute", 30}, {"Weekday", 7}}, in) + u"  </array>\n"_s;
        // Here the interval of 15 is the day of the month, and the start day of 5 is ignored.
        QTest::newRow("day 15 of January and July")
            << 0 << 5 << 15 << 0 << (bit(1) | bit(7)) << 5
            << u"  <key>StartCalendarInterval</key>\n  <array>\n"_s +
                   dict({{"Hour", 14}, {"Minute", 30}, {"Day", 15}, {"Month", 1}}, in) +
                   dict({{"Hour", 14}, {"Minute", 30}, {"Day", 15}, {"Month", 7}}, in) + u"  </array>\n"_s;
        // With SuccessfulExit set to false, launchd starts the program again after a failed exit
        // but leaves it alone after a successful one.
        QTest::newRow("system start") << 1 << 0 << 1 << 0 << 0 << 5
                                      << u"  <key>RunAtLoad</key>\n  <true/>\n  <key>KeepAlive</key>\n  <dict>\n"
                                         "    <key>SuccessfulExit</key>\n    <false/>\n  </dict>\n"_s;
    }
    void plist()
    {
        QFETCH(int, task);
        QFETCH(int, repeat);
        QFETCH(int, interval);
        QFETCH(int, weekDays);
        QFETCH(int, months);
        QFETCH(int, startDay);
        QFETCH(QString, times);
        // The 42 seconds must leave no trace, since the expected entries stop at the minute.
        const QDateTime start(QDate(2026, 3, startDay), QTime(14, 30, 42));
        const auto t = platform::ScheduleTimesOf(task, repeat, start, interval, TDaySet(weekDays), TDaySet(months));
        const QString name = GetScheduleName(u"/Users/a/My macro.qvf"_s);
        const QByteArray bytes = LaunchAgentPlist(LaunchAgentLabel(name), u"/Applications/Quorvel"_s,
                                                  ScheduleArguments(u"/Users/a/My macro.qvf"_s), t);
        const QString expected = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<plist version=\"1.0\">\n  <dict>\n"
                                 "  <key>Label</key>\n  <string>com.drovane.Quorvel-Mymacro</string>\n"
                                 "  <key>ProgramArguments</key>\n  <array>\n    <string>/Applications/Quorvel</string>\n"
                                 "    <string>-play=/Users/a/My macro.qvf</string>\n    <string>-exit</string>\n"
                                 "    <string>-silent</string>\n  </array>\n"_s;
        QString indented;
        // Shifts the lines after the first <dict> two spaces to the right, so the Label key moves
        // from two to four. Empty parts are skipped because the text ends in a newline, which
        // would otherwise add a blank line.
        for (const QString& l : QString(expected.section(u"<dict>\n"_s, 1) + times).split(u'\n', Qt::SkipEmptyParts))
            indented += u"  "_s + l + u'\n';
        QCOMPARE(QString::fromUtf8(bytes), expected.section(u"<dict>\n"_s, 0, 0) + u"<dict>\n"_s + indented +
                                               u"  </dict>\n</plist>\n"_s);

        // Writing to disk must give the same bytes as the in-memory list. The LaunchAgents folder
        // is made first, as the path points inside it.
        QTemporaryDir dir;
        const QString path = LaunchAgentPath(dir.path(), name);
        QVERIFY(QDir().mkpath(dir.filePath(u"LaunchAgents"_s)));
        QVERIFY(WriteLaunchAgent(path, LaunchAgentLabel(name), u"/Applications/Quorvel"_s,
                                 ScheduleArguments(u"/Users/a/My macro.qvf"_s), t));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), bytes);
    }

    // The steps build on each other: the schedule made first is the one that later fails to be
    // removed, is then removed, and is removed once more.
    void routinesOverScheduler()
    {
        platform::FakeScheduler scheduler;
        QVERIFY(!ScheduleExists(scheduler, QString()));
        const QString name = GetScheduleName(u"/m/a:b.qvf"_s);
        QVERIFY(CreateSchedule(scheduler, u"/bin/q"_s, ScheduleArguments(u"/m/a:b.qvf"_s), name, 0, 1, kStart, 5,
                               0, 0));
        QVERIFY(ScheduleExists(scheduler, name));
        // The scheduler files the request under the sanitized name, while the description keeps
        // the colon.
        const platform::TScheduleRequest r = scheduler.schedule(SanitizeFileName(name));
        QCOMPARE(r.Description, name);
        QCOMPARE(r.Program, u"/bin/q"_s);
        QCOMPARE(r.Arguments, (QStringList{u"-play=/m/a:b.qvf"_s, u"-exit"_s, u"-silent"_s}));
        // Five minutes give 5 * 60 = 300 seconds.
        QCOMPARE(r.Times.IntervalSeconds, 300);
        scheduler.removeResult = false;
        QVERIFY(!DeleteSchedule(scheduler, name));
        QVERIFY(ScheduleExists(scheduler, name));
        scheduler.removeResult = true;
        QVERIFY(DeleteSchedule(scheduler, name));
        QVERIFY(!ScheduleExists(scheduler, name));
        // Deleting a schedule that is already gone counts as success.
        QVERIFY(DeleteSchedule(scheduler, name));
        scheduler.installResult = false;
        QVERIFY(!CreateSchedule(scheduler, u"/bin/q"_s, {}, name, 1, 0, kStart, 1, 0, 0));
        QVERIFY(!ScheduleExists(scheduler, name));
    }

    void commandLineThroughShell_data()
    {
        QTest::addColumn<QString>("part");
        // Each part goes into the middle of a file name. Row names are percent-encoded because a
        // raw tab or newline would garble the test output.
        for (const char16_t* part : {u" ", u"\"", u"'", u"\\", u"$HOME", u"${X}", u"$(touch owned)", u"`touch owned`",
                                     u"%h", u";", u" ; rm -rf x", u"\t", u"\nline", u"!", u"*"})
            QTest::newRow(QString::fromUtf16(part).toUtf8().toPercentEncoding().constData()) << QString::fromUtf16(part);
        QTest::newRow("trailing backslash") << u"x\\"_s;
    }
    void commandLineThroughShell()
    {
        QFETCH(QString, part);
        QTemporaryDir dir;
        // The program path has blanks and a dollar sign as well, so its quoting is tested along
        // with that of the macro.
        const QString program = dir.filePath(u"stand in $x"_s);
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Prints the program path and then its arguments, each followed by a bar. A path split at
        // a blank would show up as an extra bar.
        script.write("#!/bin/sh\nprintf '%s|' \"$0\" \"$@\"\n");
        // Closing flushes the text to disk before the shell runs the script.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        const QString macro = dir.filePath(u"m"_s + part + u".qvf"_s);
        QProcess sh;
        // The touch commands use a relative name, so an executed one would leave its file in this
        // folder, where the last check looks.
        sh.setWorkingDirectory(dir.path());
        sh.start(u"/bin/sh"_s, {u"-c"_s, CommandLineText(program, macro)});
        QVERIFY(sh.waitForFinished(5000));
        QCOMPARE(QString::fromUtf8(sh.readAllStandardOutput()), program + u"|-play="_s + macro + u'|');
        QVERIFY(!QFile::exists(dir.filePath(u"owned"_s)));
    }
};

QTEST_GUILESS_MAIN(TestSchedule)
#include "TestSchedule.moc"
