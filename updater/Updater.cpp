// SPDX-License-Identifier: GPL-3.0-or-later
#include "updater/Updater.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>
#include <cstdio>

namespace qv::updater {

namespace {

// The replacement with administrator rights, as one fixed script. Every path and tool arrives as a
// positional parameter, so nothing of a path ever becomes script text: $1 staged, $2 target, $3 rm, $4 mv,
// $5 the quarantine tool (absent when the platform has none). Same steps and rollback as ReplaceDirect;
// a failed backup or move ends with status 1.
constexpr auto kReplaceScript =
    uR"(s=$1; t=$2; b=$2.bak; rm=$3; mv=$4; )"
    uR"(if [ -n "$5" ]; then "$5" -rd com.apple.quarantine "$s" || true; fi; )"
    uR"("$rm" -rf "$b"; m=0; )"
    uR"(if [ -e "$t" ]; then "$mv" "$t" "$b" || exit 1; m=1; fi; )"
    uR"(if "$mv" "$s" "$t"; then "$rm" -rf "$b"; )"
    uR"(else if [ $m = 1 ]; then "$rm" -rf "$t"; "$mv" "$b" "$t"; fi; exit 1; fi)";

// The chained calls return a reference to the temporary Command, so std::move moves it into the
// result before the temporary is destroyed.
Command removeCommand(const ToolTable& tools, const QString& path)
{
    return std::move(Command(tools.remove).arg(u"-rf"_qs).quoted(path));
}

Command moveCommand(const ToolTable& tools, const QString& from, const QString& to)
{
    return std::move(Command(tools.move).quoted(from).quoted(to));
}

// Appends the inner program and arguments as separate words, so no further quoting layer is
// needed.
Command elevateWithPkexec(const ToolTable& tools, const Command& inner)
{
    return std::move(Command(tools.elevate).append(inner));
}

// The inner command passes through two readers: AppleScript undoes the string escapes, then the
// shell started by "do shell script" undoes the quotes of inner.text(). That text must therefore
// be a valid shell line.
Command elevateWithAppleScript(const ToolTable& tools, const Command& inner)
{
    const QString script =
        u"do shell script "_qs + AppleScriptString(inner.text()) + u" with administrator privileges"_qs;
    return std::move(Command(tools.elevate).arg(u"-e"_qs).quoted(script));
}

// Cleaning also drops a trailing slash, so that appending ".bak" names a sibling: "/Apps/Quorvel/"
// gives "/Apps/Quorvel.bak", not a path inside the app.
QString absolutePath(const QString& path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

} // namespace

Arguments ParseArguments(const QStringList& args)
{
    Arguments result;
    // The first entry is the program name and is skipped.
    for (qsizetype i = 1; i < args.size(); ++i) {
        // An option at the very end has no value and is ignored, so its field keeps its default.
        if (i + 1 >= args.size())
            break;
        const QString& option = args.at(i);
        const QString& value = args.at(i + 1);
        if (option == u"--wait-pid") {
            bool ok = false;
            const qint32 pid = value.toInt(&ok);
            // Text that is not a number, or does not fit 32 bits, becomes 0, which
            // WaitForProcessExit does not wait for.
            result.waitPid = ok ? pid : 0;
        } else if (option == u"--staged-app") {
            result.staged = value;
        } else if (option == u"--target-app") {
            result.target = value;
        } else if (option == u"--relaunch-args") {
            result.relaunchArgs = value;
        }
    }
    return result;
}

QString ShellQuote(const QString& text)
{
    QString inner = text;
    // A single-quoted shell text cannot contain an apostrophe, so each one closes the quotes,
    // follows in double quotes and reopens them: Bob's becomes 'Bob'"'"'s'.
    inner.replace(u'\'', u"'\"'\"'"_qs);
    return u'\'' + inner + u'\'';
}

QString AppleScriptString(const QString& text)
{
    QString inner = text;
    // Backslashes must be doubled first; the other way round, the backslashes added before the
    // quotes would be doubled too and the string would end early.
    inner.replace(u'\\', u"\\\\"_qs);
    inner.replace(u'"', u"\\\""_qs);
    return u'"' + inner + u'"';
}

Command::Command(const QString& program)
    : m_program(program)
    , m_text(program)
{
}

// The word enters the shown line unquoted, so it must hold no spaces or characters special to a
// shell; other text belongs in quoted(). Both keep the argument list and the shown line in step.
Command& Command::arg(const QString& word)
{
    m_arguments << word;
    m_text += u' ' + word;
    return *this;
}

Command& Command::quoted(const QString& text)
{
    m_arguments << text;
    m_text += u' ' + ShellQuote(text);
    return *this;
}

Command& Command::append(const Command& inner)
{
    m_arguments << inner.program() << inner.arguments();
    m_text += u' ' + inner.text();
    return *this;
}

// An empty entry switches a step off. Here the app is started through the open tool, so no
// executable inside it is named.
ToolTable MacTools()
{
    return {.quarantine = u"/usr/bin/xattr"_qs,
            .remove = u"/bin/rm"_qs,
            .move = u"/bin/mv"_qs,
            .shell = u"/bin/sh"_qs,
            .elevate = u"/usr/bin/osascript"_qs,
            .elevated = elevateWithAppleScript,
            .open = u"/usr/bin/open"_qs,
            .executable = {}};
}

// Without an open tool, RelaunchApp starts the executable below the target folder directly;
// without a quarantine tool that step is skipped.
ToolTable LinuxTools()
{
    return {.quarantine = {},
            .remove = u"/bin/rm"_qs,
            .move = u"/bin/mv"_qs,
            .shell = u"/bin/sh"_qs,
            .elevate = u"/usr/bin/pkexec"_qs,
            .elevated = elevateWithPkexec,
            .open = {},
            .executable = u"bin/Quorvel"_qs};
}

// The defaults act on the real system. The three functions can be replaced after construction,
// which lets a caller supply its own clock, write check and output.
Environment::Environment(ToolTable table)
    : tools(std::move(table))
    , sleep([](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); })
    , canWriteTo(CanWriteTo)
    , writeLine([](const QString& line) {
        std::fputs(qPrintable(line + u'\n'), stdout);
        std::fflush(stdout);
    })
{
}

UpdateError::UpdateError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

// Runs the program directly from its argument list, without a shell, and waits without a time
// limit. Results follow shell convention: 127 if it could not start, 128 plus the signal number if
// a signal ended it, otherwise its own exit code.
int RunShell(const Command& command, bool quietErrors)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    if (quietErrors)
        process.setStandardErrorFile(QProcess::nullDevice());
    process.start(command.program(), command.arguments());
    if (!process.waitForStarted(-1))
        return 127;
    process.waitForFinished(-1);
    if (process.exitStatus() == QProcess::CrashExit)
        return 128 + process.exitCode();
    return process.exitCode();
}

void RunStep(const Command& command, const QString& label)
{
    const int code = RunShell(command);
    // The command text is filled in last, because a path in it may contain something like %1 that
    // a later arg() would replace.
    if (code != 0)
        throw UpdateError(QStringLiteral("%1 failed (exit %2). Cmd: %3").arg(label).arg(code).arg(command.text()));
}

bool IsProcessAlive(qint64 pid)
{
    // Signal 0 delivers nothing and only asks whether the process can be signalled. The check for
    // pid > 0 comes first because kill() takes 0 and negative values as process groups.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

bool WaitForProcessExit(qint64 pid, int timeoutMs, const std::function<void(int)>& sleep)
{
    // Time is counted in sleep steps, not read from a clock, so a substituted sleep makes the wait
    // instant. A process that is already gone causes no sleep at all.
    for (int elapsed = 0; elapsed < timeoutMs && IsProcessAlive(pid); elapsed += kWaitStepMs)
        sleep(kWaitStepMs);
    // Checking once more lets an exit during the last step still count as success.
    return !IsProcessAlive(pid);
}

QString ParentFolderOf(const QString& path)
{
    // Without cleaning, a trailing slash would make the path its own parent: "/a/b/" would give
    // "/a/b" instead of "/a".
    return QFileInfo(QDir::cleanPath(path)).path();
}

bool CanWriteTo(const QString& folder)
{
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return false;
    // Really creating and removing a folder tests the permission itself instead of reading mode
    // bits. The random name makes a clash unlikely, and a clash would count as not writable.
    const QString name = u".upd_wtest_"_qs + QString::number(QRandomGenerator::global()->bounded(2147483647));
    return dir.mkdir(name) && dir.rmdir(name);
}

void ReplaceApp(const QString& staged, const QString& target, const Environment& env)
{
    const QFileInfo stagedInfo(staged);
    const QFileInfo targetInfo(target);
    if (!stagedInfo.isDir())
        throw UpdateError(u"Staged app is not a folder: "_qs + staged);
    if (targetInfo.exists() && !targetInfo.isDir())
        throw UpdateError(u"Target app is not a folder: "_qs + target);
    // Canonical paths resolve links and "..", so the same folder is recognised under another name.
    // A missing target has no canonical path, hence the check that it exists.
    if (targetInfo.exists() && stagedInfo.canonicalFilePath() == targetInfo.canonicalFilePath())
        throw UpdateError(u"Staged app is the target app: "_qs + target);
    // The parent folder decides, because moving the app in or out changes the entries of its
    // parent.
    if (env.canWriteTo(ParentFolderOf(target)))
        ReplaceDirect(staged, target, env);
    else
        ReplaceElevated(staged, target, env);
}

void ReplaceDirect(const QString& staged, const QString& target, const Environment& env)
{
    const ToolTable& tools = env.tools;
    const QString backup = target + u".bak"_qs;
    // Clearing the mark is optional: its exit code is ignored and its error output hidden.
    if (!tools.quarantine.isEmpty())
        RunShell(Command(tools.quarantine).arg(u"-rd"_qs).arg(u"com.apple.quarantine"_qs).quoted(staged), true);
    // A leftover backup has to go first, since mv would put the current app inside an existing
    // folder instead of renaming it.
    RunShell(removeCommand(tools, backup));
    bool backedUp = false;
    try {
        // On a first install there is nothing to back up, and backedUp stays false so that a
        // failed move triggers no restore.
        if (QFileInfo(target).isDir()) {
            RunStep(moveCommand(tools, target, backup), u"Backup current app"_qs);
            backedUp = true;
        }
        RunStep(moveCommand(tools, staged, target), u"Move new app into place"_qs);
    } catch (const UpdateError& error) {
        env.writeLine(u"Replacing files failed: "_qs + error.message());
        // Only a backup made by this run goes back: after a failed backup the target is still intact.
        if (backedUp && QFileInfo::exists(backup)) {
            // Whatever the failed move left at the target is removed first, otherwise mv would
            // place the backup inside it.
            RunShell(removeCommand(tools, target));
            RunShell(moveCommand(tools, backup, target));
        }
        // Returning normally means the caller goes on to relaunch the old program, and RunUpdater
        // still ends with 0.
        return;
    }
    RunShell(removeCommand(tools, backup));
}

void ReplaceElevated(const QString& staged, const QString& target, const Environment& env)
{
    const ToolTable& tools = env.tools;
    Command inner(tools.shell);
    // The word after the script becomes $0, so that the staged path lands in $1 and the rest
    // follow in the order the script reads them.
    inner.arg(u"-c"_qs).quoted(QString::fromUtf16(kReplaceScript)).arg(u"sh"_qs);
    inner.quoted(staged).quoted(target).arg(tools.remove).arg(tools.move);
    if (!tools.quarantine.isEmpty())
        inner.arg(tools.quarantine);
    // A failure is thrown here, unlike in ReplaceDirect, so RunUpdater ends with 1 and relaunches
    // nothing.
    RunStep(tools.elevated(tools, inner), u"Elevated replace"_qs);
}

void RelaunchApp(const QString& target, const QString& args, const ToolTable& tools)
{
    // Splits at spaces while honouring double quotes: -open="a b" -x gives the two arguments
    // -open=a b and -x.
    const QStringList extra = QProcess::splitCommand(args);
    const bool viaOpen = !tools.open.isEmpty();
    Command command = viaOpen ? std::move(Command(tools.open).quoted(target))
                              : Command(target + u'/' + tools.executable);
    // The open tool would take the extra arguments as its own without --args in front of them.
    if (viaOpen && !extra.isEmpty())
        command.arg(u"--args"_qs);
    for (const QString& arg : extra)
        command.quoted(arg);

    QProcess process;
    process.setProgram(command.program());
    process.setArguments(command.arguments());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The program is detached so that it outlives the updater, and the null devices keep it off
    // the updater's input and output.
    process.startDetached();
}

int RunUpdater(const QStringList& args, const Environment& env)
{
    const Arguments parsed = ParseArguments(args);
    if (parsed.staged.isEmpty() || parsed.target.isEmpty()) {
        env.writeLine(u"Updater failed: Missing arguments"_qs);
        return 1;
    }
    try {
        // Replacing the files of a running program would corrupt it.
        if (!WaitForProcessExit(parsed.waitPid, kWaitTimeoutMs, env.sleep))
            throw UpdateError(QStringLiteral("Process %1 is still running after %2 s; the program was not replaced")
                                  .arg(parsed.waitPid)
                                  .arg(kWaitTimeoutMs / 1000));
        // Absolute paths: a leading "-" never reads as an option, and the elevated script runs elsewhere.
        const QString staged = absolutePath(parsed.staged);
        const QString target = absolutePath(parsed.target);
        ReplaceApp(staged, target, env);
        RelaunchApp(target, parsed.relaunchArgs, env.tools);
    } catch (const std::exception& error) {
        // UpdateError stores its message as UTF-8, so it is decoded the same way here and paths
        // with other letters survive.
        env.writeLine(u"Updater failed: "_qs + QString::fromUtf8(error.what()));
        return 1;
    }
    return 0;
}

} // namespace qv::updater
