// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of Quorvel and the start-up switches other processes send to a running instance.
//
// One argument at a time turns into its effect (ParseArg): bits of the start-up option word, values for the
// main window's fields, or a file to open. The parser is pure: it reads nothing but the argument and the
// file-existence test it is given, and changes nothing; the start-up options apply the effect
// (StartupOptions::ParseParam).
//
// Matching, in the order of CommandLineSwitches(), first match wins:
// - a switch that ends in "=" matches when the argument, lower-cased, begins with it; its value is the rest
//   of the argument as given (case kept);
// - every other switch matches only the argument exactly, with case;
// - an argument that matches no switch but names an existing file opens that file;
// - anything else is ignored.
//
// The switches, with what they do (bits of the option word in brackets):
//    1 "-play="           file; play, start minimized, silent [2, 7, 8]
//    2 "-play"            play [2]
//    3 "-open="           file; open [1]
//    4 "-startat="        first action to play := value − 1 (value 1 when it is not a number); play [2]
//    5 "-close"           quit after the run [0]
//    6 "-record"          record, start minimized, minimize to the tray [3, 7, 15]
//    7 "-stop"            stop [4]
//    8 "-run="            started by the sibling; file; play, minimize to the tray [2, 15]
//    9 "-repeat="         forced repeat count := value without blanks, 0 when not a number, kept in 0..65535
//   10 "-programshutdown" the close request, once the event loop runs
//   11 "-exit"            quit after the run [0]
//   12 "-run"             play [2]
//   13 "-minimized"       start minimized [7]
//   14 "-shutdown"        shut down after playback [10]
//   15 "-restart"         restart after playback [11]
//   16 "-export"          export to the sibling after recording [5]
//   17 "-exportexit"      record for the sibling, then quit [6]
//   18 "-silent"          silent [8]
//   19 "-hidden"          no permission check; the hidden commands show
//   20 "-screengrasp"     a flag nothing reads
//   21 "-nohook"          the recorder installs no input hook
//   22 "-expert"          the preferences show their expert group
//   23 "-portable"        portable installation
//   24 "-nobeta"          accepted; changes nothing
//   25 "-norec"           recording, saving and editing are not available (except to record for the sibling)
//   26 "-noupdatenag"     no update reminders
//   27 "-exportpath="     the sibling's export folder
//   28 "-lxbver="         the sibling's version number (0 when not a number)
//   29 "-debug"           a flag nothing reads
//   30 an existing file   file; open [1]; from another process also show the window
//
// Texts other processes send are these switches joined by "|" (HandOverText builds one for a second start).
// Any thread: nothing here keeps state.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace qv {

/// Bits of the start-up option word (`CmdExtraData`); the document's option word uses the same layout
/// (bit 9 and bits 12 to 14 only there). Stored in macro files (the document word): never renumber.
namespace CmdBit {
inline constexpr std::uint16_t QuitAfterRun = 1u << 0;
inline constexpr std::uint16_t Open = 1u << 1;
inline constexpr std::uint16_t Play = 1u << 2;
inline constexpr std::uint16_t Record = 1u << 3;
inline constexpr std::uint16_t Stop = 1u << 4;
inline constexpr std::uint16_t ExportAfterRecording = 1u << 5;
inline constexpr std::uint16_t ExportAndQuit = 1u << 6;
inline constexpr std::uint16_t StartMinimized = 1u << 7;
inline constexpr std::uint16_t SilentStart = 1u << 8;
inline constexpr std::uint16_t AfterPlayCountdown = 1u << 9;
inline constexpr std::uint16_t AfterPlayShutdown = 1u << 10;
inline constexpr std::uint16_t AfterPlayRestart = 1u << 11;
inline constexpr std::uint16_t AfterPlayLock = 1u << 12;
inline constexpr std::uint16_t AfterPlayLogOut = 1u << 13;
inline constexpr std::uint16_t AfterPlaySleep = 1u << 14;
inline constexpr std::uint16_t ForceMinToTray = 1u << 15;
} // namespace CmdBit

/// What a switch does besides setting bits.
enum class TArgAction : std::uint8_t {
    None,            ///< only bits (or nothing)
    File,            ///< the value names a file to open
    StartAt,         ///< StartFromAction
    RunFromSibling,  ///< IsRunningFromLxb and a file
    Repeat,          ///< ForceRepeatCount
    ProgramShutdown, ///< the close request
    Hidden,
    ScreenGrasp,
    NoHook,
    Expert,
    Portable,
    NoBeta,
    NoRecord,
    NoUpdateNag,
    ExportPath,
    LxbVersion,
    Debug,
    ExistingFile,    ///< the last row: an argument naming an existing file
};

/// One row of the switch table.
struct TCommandLineSwitch {
    const char16_t* Text; ///< empty for the existing-file row
    std::uint16_t Bits;
    TArgAction Action;
    const char16_t* Value; ///< what follows the switch in the help ("<file>"), or empty
    const char16_t* Help;  ///< its line of the help
};

/// The switch table, in matching order (row 1 first; the existing-file row last).
[[nodiscard]] const std::vector<TCommandLineSwitch>& CommandLineSwitches();

/// The effect of one argument.
struct TArgEffect {
    /// The row of CommandLineSwitches() that matched, from 1; 0 when nothing matched (ignore the argument).
    int Row = 0;
    TArgAction Action = TArgAction::None;
    /// Bits to set in the start-up option word.
    std::uint16_t Bits = 0;
    /// The value after "=" (case kept); for the existing-file row the argument itself.
    QString Value;
    /// StartAt: the 0-based first action; Repeat: the count in 0..65535; LxbVersion: the version number.
    int Number = 0;
    /// The effect names a file to open (File, RunFromSibling, ExistingFile).
    [[nodiscard]] bool HasFile() const
    {
        return Action == TArgAction::File || Action == TArgAction::RunFromSibling ||
               Action == TArgAction::ExistingFile;
    }
};

using TFileExists = std::function<bool(const QString& path)>;

/// The effect of Arg (see the table at the top). FileExists decides the existing-file row; empty: no
/// argument names an existing file.
[[nodiscard]] TArgEffect ParseArg(const QString& Arg, const TFileExists& FileExists);

/// The exit codes of the program, for scripts that start it ("-play=<file> -exit", and a second start that
/// hands its switches to the running window). Scripts read them: never renumber.
namespace ExitCode {
inline constexpr int Played = 0;
inline constexpr int NothingPlayed = 1;
inline constexpr int StoppedOnError = 2;
inline constexpr int StoppedByUser = 3;
inline constexpr int HandOverRefused = 4;
} // namespace ExitCode

struct TExitCodeRow {
    int Code;
    const char16_t* Text;
};
/// The exit codes with their meaning, in order; the help and the README show this table.
[[nodiscard]] const std::vector<TExitCodeRow>& ExitCodes();

/// The text of "--help": usage, one line per switch, the exit codes. The one source of that text.
[[nodiscard]] QString CommandLineHelp();

/// What "--help", "-h" or "--version" among the arguments ask for (the first of them). These are answered
/// by the process itself, before any window, and never handed to a running one.
enum class TInfoRequest : std::uint8_t { None, Help, Version };
[[nodiscard]] TInfoRequest InfoRequested(const QStringList& Arguments);

/// The option word the arguments set together.
[[nodiscard]] std::uint16_t ArgumentBits(const QStringList& Arguments, const TFileExists& FileExists);

/// The text a second start hands to the running instance: Arguments joined by "|", each file named by a
/// switch or as a bare existing file made absolute against Folder. Arguments are not otherwise changed.
[[nodiscard]] QString HandOverText(const QStringList& Arguments, const QString& Folder);

} // namespace qv
