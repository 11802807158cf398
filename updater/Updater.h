// SPDX-License-Identifier: GPL-3.0-or-later
// QuorvelUpdater: replaces the installed program with a downloaded version and starts it again.
// Links nothing of Quorvel. Single-threaded; everything here runs on the thread that calls RunUpdater.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace qv::updater {

/// The command line: one option per argument, its value in the next argument.
struct Arguments {
    qint32 waitPid = 0;
    QString staged;
    QString target;
    QString relaunchArgs;
};

/// Reads "--wait-pid", "--staged-app", "--target-app" and "--relaunch-args" from `args` (args[0] is the
/// program). Values are not skipped, so a value that equals an option name is also taken as that option.
[[nodiscard]] Arguments ParseArguments(const QStringList& args);

/// `text` as one single-quoted shell word; every ' inside becomes '"'"' (close, quoted quote, reopen).
[[nodiscard]] QString ShellQuote(const QString& text);

/// `text` as an AppleScript string literal: in double quotes, each backslash and double quote escaped.
[[nodiscard]] QString AppleScriptString(const QString& text);

/// A program with its argument list, run without a shell, and the same command as one shell line for
/// messages: the program and fixed words as they stand, every other argument as ShellQuote.
class Command
{
public:
    explicit Command(const QString& program);

    /// Appends a fixed word of ours (an option such as "-rf"); shown as it stands.
    Command& arg(const QString& word);
    /// Appends a path or any other outside text; shown as ShellQuote(text).
    Command& quoted(const QString& text);
    /// Appends `inner` (its program and arguments) as further arguments, so this command runs it.
    Command& append(const Command& inner);

    [[nodiscard]] const QString& program() const { return m_program; }
    [[nodiscard]] const QStringList& arguments() const { return m_arguments; }
    /// The command as one shell line; running it through /bin/sh gives the same argument list.
    [[nodiscard]] const QString& text() const { return m_text; }

private:
    QString m_program;
    QStringList m_arguments;
    QString m_text;
};

/// The outside programs of one platform. Paths are absolute plain words (no blanks or shell characters: shown
/// command lines carry them unquoted); an empty entry means the platform has no such step.
struct ToolTable {
    QString quarantine; ///< removes the download mark from the staged folder ("-rd com.apple.quarantine")
    QString remove;     ///< "rm": "-rf" and a path
    QString move;       ///< "mv": source and destination
    QString shell;      ///< POSIX shell that runs the replacement script with administrator rights
    QString elevate;    ///< the program that asks for administrator rights
    /// Wraps `inner` into the command that runs it with administrator rights through `elevate`.
    Command (*elevated)(const ToolTable& tools, const Command& inner) = nullptr;
    QString open;       ///< opens an application bundle; empty: start `executable` inside the folder instead
    QString executable; ///< the program file inside the installed folder (used when `open` is empty)
};

/// macOS: xattr, rm, mv, osascript "do shell script ... with administrator privileges", open.
[[nodiscard]] ToolTable MacTools();
/// Linux: no quarantine mark, rm, mv, pkexec, the folder's own "bin/Quorvel" started directly.
[[nodiscard]] ToolTable LinuxTools();
/// The table of the platform this program is built for.
[[nodiscard]] ToolTable NativeTools();

/// What the updater uses of the outside world; tests replace the tools, the clock and the write test.
struct Environment {
    explicit Environment(ToolTable table);

    ToolTable tools;
    /// Sleeps `ms` milliseconds (the wait for the old process).
    std::function<void(int ms)> sleep;
    /// Whether files can be created in a folder (chooses the direct or the elevated replacement).
    std::function<bool(const QString& folder)> canWriteTo;
    /// Writes one line of output (standard output, flushed).
    std::function<void(const QString& line)> writeLine;
};

/// A failed step; its message is shown after "Updater failed: ".
class UpdateError : public std::runtime_error
{
public:
    explicit UpdateError(const QString& message);
    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
};

inline constexpr int kWaitStepMs = 200;
inline constexpr int kWaitTimeoutMs = 120000;

/// Runs `command` without a shell (the argument list as it stands) and waits for it; its output goes to ours,
/// its error output nowhere with `quietErrors`. Result: the exit code; 127 when the program could not be started,
/// 128 + signal when it was killed.
int RunShell(const Command& command, bool quietErrors = false);
/// Runs `command`; an exit code other than 0 throws "<label> failed (exit <code>). Cmd: <command line>".
void RunStep(const Command& command, const QString& label);

/// True when `pid` > 0 and the process exists and may be signalled by us (another user's counts as ended).
[[nodiscard]] bool IsProcessAlive(qint64 pid);
/// Waits in steps of kWaitStepMs until `pid` has ended or `timeoutMs` have passed. True when the process
/// has ended (or `pid` <= 0), false when it still runs.
[[nodiscard]] bool WaitForProcessExit(qint64 pid, int timeoutMs, const std::function<void(int)>& sleep);

/// The folder part of `path` (the path without its last component).
[[nodiscard]] QString ParentFolderOf(const QString& path);
/// True when a test folder ".upd_wtest_<random>" can be created in `folder` and removed again.
[[nodiscard]] bool CanWriteTo(const QString& folder);

/// Replaces the folder `target` by the folder `staged` (absolute paths): refuses paths that are not folders,
/// then replaces directly when the parent of `target` is writable, else through the elevated script.
void ReplaceApp(const QString& staged, const QString& target, const Environment& env);
/// Backs `target` up as "<target>.bak", moves `staged` into place and removes the backup. A failed move is
/// reported and undone (the backup goes back); it does not throw.
void ReplaceDirect(const QString& staged, const QString& target, const Environment& env);
/// The same steps as one script run with administrator rights; throws when it fails or is cancelled.
void ReplaceElevated(const QString& staged, const QString& target, const Environment& env);
/// Starts the program in `target` detached, with `args` split like a command line; does not wait.
void RelaunchApp(const QString& target, const QString& args, const ToolTable& tools);

/// The whole program: parse, wait for the old process, replace, relaunch. Result: the exit status.
int RunUpdater(const QStringList& args, const Environment& env);

} // namespace qv::updater
