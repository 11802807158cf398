// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/document/CommandLine.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace qv {

namespace {

using A = TArgAction;
namespace B = CmdBit;

/// An integer text clamped into [low, high]: digits beyond the 64-bit range count as the nearer end.
/// nullopt when the text is not an integer.
std::optional<qint64> clampedInteger(const QString& text, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (ok)
        return std::clamp(value, low, high);
    // The conversion fails both for text that is no number and for one too large for 64 bits. What
    // is left after one sign tells them apart: digits alone mean a number out of range.
    const QString digits = text.startsWith(u'-') || text.startsWith(u'+') ? text.mid(1) : text;
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    // Out of range, the sign picks the end: thirty nines give high, the same with a minus in front
    // give low.
    return text.startsWith(u'-') ? low : high;
}

} // namespace

// The table is built at the first call and lives as long as the program, so the reference may be
// kept. The rows feed both ParseArg and the help text. The existing-file row must stay last,
// because ParseArg ends its search there.
const std::vector<TCommandLineSwitch>& CommandLineSwitches()
{
    static const std::vector<TCommandLineSwitch> table = {
        {u"-play=", B::Play | B::StartMinimized | B::SilentStart, A::File, u"<file>",
         u"open the macro file and play it, minimized and silent"},
        {u"-play", B::Play, A::None, u"", u"play the open macro"},
        {u"-open=", B::Open, A::File, u"<file>", u"open the macro file"},
        {u"-startat=", B::Play, A::StartAt, u"<n>", u"play from action n (counted from 1)"},
        {u"-close", B::QuitAfterRun, A::None, u"", u"quit after the playback or recording; alone: quit now"},
        {u"-record", B::Record | B::StartMinimized | B::ForceMinToTray, A::None, u"", u"start a recording"},
        {u"-stop", B::Stop, A::None, u"", u"stop the playback or recording"},
        {u"-run=", B::Play | B::ForceMinToTray, A::RunFromSibling, u"<file>",
         u"play the macro file for Lexiburst, with its variables"},
        {u"-repeat=", 0, A::Repeat, u"<n>", u"play n times (0 to 65535)"},
        {u"-programshutdown", 0, A::ProgramShutdown, u"", u"close the window as its close button does"},
        {u"-exit", B::QuitAfterRun, A::None, u"", u"quit after the playback or recording; alone: quit now"},
        {u"-run", B::Play, A::None, u"", u"play the open macro"},
        {u"-minimized", B::StartMinimized, A::None, u"", u"start minimized"},
        {u"-shutdown", B::AfterPlayShutdown, A::None, u"", u"shut the computer down after the playback"},
        {u"-restart", B::AfterPlayRestart, A::None, u"", u"restart the computer after the playback"},
        {u"-export", B::ExportAfterRecording, A::None, u"", u"export the recording to Lexiburst"},
        {u"-exportexit", B::ExportAndQuit, A::None, u"", u"record for Lexiburst, then quit"},
        {u"-silent", B::SilentStart, A::None, u"", u"show no playback error messages"},
        {u"-hidden", 0, A::Hidden, u"", u"skip the permission check; show the hidden commands"},
        {u"-screengrasp", 0, A::ScreenGrasp, u"", u"accepted; changes nothing"},
        {u"-nohook", 0, A::NoHook, u"", u"record without the input hook"},
        {u"-expert", 0, A::Expert, u"", u"show the expert settings in the preferences"},
        {u"-portable", 0, A::Portable, u"", u"a portable installation"},
        {u"-nobeta", 0, A::NoBeta, u"", u"accepted; changes nothing"},
        {u"-norec", 0, A::NoRecord, u"", u"no recording, saving or editing"},
        {u"-noupdatenag", 0, A::NoUpdateNag, u"", u"no update reminders"},
        {u"-exportpath=", 0, A::ExportPath, u"<folder>", u"Lexiburst's export folder"},
        {u"-lxbver=", 0, A::LxbVersion, u"<number>", u"Lexiburst's version number"},
        {u"-debug", 0, A::Debug, u"", u"accepted; changes nothing"},
        {u"", B::Open, A::ExistingFile, u"<file>", u"open the macro file"},
    };
    return table;
}

// Walks the table and returns at the first row that fits. A switch with a value is compared in
// lower case, the others as typed: "-PLAY=a.qvf" matches row 1 with the value "a.qvf", while
// "-PLAY" matches no switch and is then tried as a file name.
TArgEffect ParseArg(const QString& Arg, const TFileExists& FileExists)
{
    const QString lower = Arg.toLower();
    const std::vector<TCommandLineSwitch>& table = CommandLineSwitches();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TCommandLineSwitch& row = table[i];
        const QString text = QString::fromUtf16(row.Text);
        TArgEffect effect;
        // Tested before the text comparisons, since this row's text is empty. As the last row it
        // may return at once, with Row 0 when the argument names no existing file.
        if (row.Action == A::ExistingFile) {
            if (Arg.isEmpty() || !FileExists || !FileExists(Arg))
                return {};
            effect.Value = Arg;
        } else if (text.endsWith(u'=')) {
            if (!lower.startsWith(text))
                continue;
            // Cut from Arg and not from lower, so that file names keep their letter case.
            effect.Value = Arg.mid(text.size());
        } else if (Arg != text) {
            continue;
        }
        // Counted from 1, which leaves 0 to mean that nothing matched.
        effect.Row = int(i) + 1;
        effect.Action = row.Action;
        effect.Bits = row.Bits;
        switch (row.Action) {
        // The user counts actions from 1, the program from 0: "-startat=5" gives 4. Text that is
        // no int counts as 1 and so gives 0, the first action.
        case A::StartAt: {
            bool ok = false;
            const int value = effect.Value.toInt(&ok);
            effect.Number = (ok ? value : 1) - 1;
            break;
        }
        // "-repeat=70000" gives 65535, "-repeat=-3" gives 0, and so does text that is no number.
        case A::Repeat:
            // The player keeps the count in 16 bits: a larger number means as many as it can hold.
            effect.Number = int(clampedInteger(effect.Value.trimmed(), 0, 65535).value_or(0));
            break;
        // Clamped to the int range before the cast, which would otherwise change the value:
        // "-lxbver=3000000000" gives 2147483647.
        case A::LxbVersion:
            effect.Number = int(clampedInteger(effect.Value, std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max())
                                    .value_or(0));
            break;
        default:
            break;
        }
        return effect;
    }
    return {};
}

// Scripts depend on the numbers, so a new outcome takes a new code at the end.
const std::vector<TExitCodeRow>& ExitCodes()
{
    static const std::vector<TExitCodeRow> table = {
        {ExitCode::Played, u"the macro played to its end"},
        {ExitCode::NothingPlayed, u"nothing could be played: the macro file is missing, unreadable, damaged or empty"},
        {ExitCode::StoppedOnError, u"the playback stopped on an error (an action failed, a time-out chose \"stop\")"},
        {ExitCode::StoppedByUser, u"the playback was stopped by the user (the stop hot key or button)"},
        {ExitCode::HandOverRefused, u"the running Quorvel refused the switches (it is busy)"},
    };
    return table;
}

QString CommandLineHelp()
{
    const auto row = [](const QString& left, const QString& right) -> QString {
        // Pads the left column to 22 characters without cutting: "--version" gets 13 blanks, and a
        // longer entry would push its help text to the right.
        return QStringLiteral("  ") + left.leftJustified(22) + u' ' + right + u'\n';
    };
    QString text = QStringLiteral("Usage: Quorvel [switch...] [file]\n"
                                  "Records mouse and keyboard input into macros, edits and plays them.\n"
                                  "While Quorvel runs, a second start hands its switches to the running window.\n\n"
                                  "Switches:\n");
    // These two are not in the switch table, because InfoRequested answers them, so their lines
    // are written by hand.
    text += row(QStringLiteral("-h, --help"), QStringLiteral("print this help and exit"));
    text += row(QStringLiteral("--version"), QStringLiteral("print the version and exit"));
    for (const TCommandLineSwitch& s : CommandLineSwitches())
        text += row(QString::fromUtf16(s.Text) + QString::fromUtf16(s.Value), QString::fromUtf16(s.Help));
    text += QStringLiteral("\nExit codes (of -play=<file> -exit, also when handed to a running window):\n");
    for (const TExitCodeRow& code : ExitCodes())
        text += row(QString::number(code.Code), QString::fromUtf16(code.Text));
    return text;
}

// Compares with case and stops at the first hit, so "--version -h" asks for the version.
TInfoRequest InfoRequested(const QStringList& Arguments)
{
    for (const QString& arg : Arguments) {
        if (arg == u"--help" || arg == u"-h")
            return TInfoRequest::Help;
        if (arg == u"--version")
            return TInfoRequest::Version;
    }
    return TInfoRequest::None;
}

// Bits are only ever added, so the order of the arguments does not matter. "-record -exit" gives
// bits 3, 7 and 15 from the first and bit 0 from the second, 32905 in all.
std::uint16_t ArgumentBits(const QStringList& Arguments, const TFileExists& FileExists)
{
    std::uint16_t bits = 0;
    for (const QString& arg : Arguments)
        bits |= ParseArg(arg, FileExists).Bits;
    return bits;
}

// The running instance may have another working folder, so relative names are resolved here. With
// the folder /home/u, "-play=m.qvf" becomes "-play=/home/u/m.qvf".
QString HandOverText(const QStringList& Arguments, const QString& Folder)
{
    const QDir base(Folder);
    // Looks a bare name up in Folder too, not in the current directory of this process.
    const TFileExists exists = [&base](const QString& path) { return QFileInfo::exists(base.absoluteFilePath(path)); };
    QStringList parts;
    for (const QString& arg : Arguments) {
        const TArgEffect effect = ParseArg(arg, exists);
        const bool named = effect.HasFile() || effect.Action == A::ExportPath;
        // Absolute paths, empty values and switches that name no path go through exactly as typed.
        if (!named || effect.Value.isEmpty() || QDir::isAbsolutePath(effect.Value)) {
            parts.append(arg);
            continue;
        }
        QString absolute = QDir::cleanPath(base.absoluteFilePath(effect.Value));
        // cleanPath drops a final slash. It is put back for the export folder, which
        // TFileCommands::IsInExportPath compares with a text that ends in one.
        if (effect.Action == A::ExportPath && effect.Value.endsWith(u'/'))
            absolute += u'/';
        // Only the value's characters are cut off the end, so the switch keeps the spelling it was
        // typed in.
        parts.append(effect.Action == A::ExistingFile ? absolute : arg.left(arg.size() - effect.Value.size()) + absolute);
    }
    return parts.join(u'|');
}

} // namespace qv
