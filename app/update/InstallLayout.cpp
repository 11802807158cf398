// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/InstallLayout.h"

#include "app/update/UpdateStaging.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#ifndef QV_PRIVATE_DIR_FROM_BIN
#define QV_PRIVATE_DIR_FROM_BIN "../lib/quorvel"
#endif

namespace qv {

namespace {

/// Folders whose programs come from the system's packages (below /usr, /usr/local is the administrator's own).
constexpr const char16_t* kSystemFolders[] = {u"/usr/", u"/bin/", u"/sbin/", u"/lib/", u"/lib64/"};
// These also begin with "/usr/", so a path counts as the system's only when it matches the list
// above and not this one.
constexpr const char16_t* kLocalFolders[] = {u"/usr/local/"};

// The prefixes in both lists end in a slash, so "/usr2/app" does not match "/usr/".
bool startsWithAny(const QString& path, const auto& prefixes)
{
    for (const char16_t* prefix : prefixes)
        if (path.startsWith(QString::fromUtf16(prefix)))
            return true;
    return false;
}

/// Runs one package database's query; true when the tool is there and names a package (exit status 0).
bool queryHolds(const QString& tool, const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return false;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return false;
    // The caller blocks: up to 5 s for the start, 10 s for the answer and 1 s after a kill. A tool
    // that hangs counts as a no.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

QString InstalledFolderOf(const QString& programDir)
{
    // cleanPath drops a trailing slash, which would leave fileName() empty: "/opt/app/bin/"
    // becomes "/opt/app/bin" and gives "/opt/app", while "/home/build" is returned unchanged.
    const QString dir = QDir::cleanPath(programDir);
    const QFileInfo info(dir);
    return info.fileName() == u"bin" ? info.path() : dir;
}

QString PrivateFolderOf(const QString& programDir)
{
    // With the default define, "/opt/app/bin" gives "/opt/app/lib/quorvel". The ".." is resolved
    // in the text alone; no link is followed.
    return QDir::cleanPath(QDir(programDir).filePath(QStringLiteral(QV_PRIVATE_DIR_FROM_BIN)));
}

QString UpdaterSourceIn(const QString& programDir)
{
    const QDir privateDir(PrivateFolderOf(programDir));
    const QString candidates[] = {privateDir.filePath(kUpdaterArchiveName),
                                  QDir(programDir).filePath(kUpdaterProgramName),
                                  privateDir.filePath(kUpdaterProgramName)};
    for (const QString& candidate : candidates)
        if (QFileInfo(candidate).isFile())
            return candidate;
    return {};
}

bool IsPackageManaged(const QString& executable, const TPackageQuery& query)
{
    // canonicalFilePath() is empty for a file that does not exist; the path is then judged as
    // given, with its links unresolved.
    const QString resolved = QFileInfo(executable).canonicalFilePath();
    const QString path = resolved.isEmpty() ? QDir::cleanPath(executable) : resolved;
    // "/usr/local/bin/x" matches both lists and goes on to the query; a system path is settled
    // without running one.
    if (startsWithAny(path, kSystemFolders) && !startsWithAny(path, kLocalFolders))
        return true;
    return query && query(path);
}

bool PackageDatabasesHold(const QString& path)
{
    return queryHolds(QStringLiteral("dpkg-query"), {QStringLiteral("-S"), path})
           || queryHolds(QStringLiteral("rpm"), {QStringLiteral("-qf"), path});
}

} // namespace qv
