// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/AppPaths.h"

#include "model/DesktopUtils.h"
#include "model/Log.h"
#include "model/i18n/Translator.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qv {

namespace {

// The single copy of the folders that InitPaths sets and the getters below read. Being local to
// the function, it is built at the first call; until InitPaths has run its texts are empty.
TAppPaths& paths()
{
    static TAppPaths p;
    return p;
}

constexpr QFileDevice::Permissions kPrivateFolderMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
// One of these bits is enough for PreparePrivateFolder to refuse a folder: mode 0750, for example,
// fails on group read and group execute.
constexpr QFileDevice::Permissions kOthersMask = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                 | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                 | QFileDevice::WriteOther | QFileDevice::ExeOther;


/// Removes `path` without following links: lstat decides, a link is unlinked, a folder emptied first.
bool removeNoFollow(const QByteArray& path)
{
    struct stat st {};
    // An entry that is already gone counts as removed, so one that vanishes between the listing
    // and this call is no failure.
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(path.constData()) == 0;
    bool ok = true;
    const QDir dir(QFile::decodeName(path));
    // Hidden and System are needed: System brings in broken links, sockets and pipes. An entry
    // left out here would stay behind and make rmdir fail.
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // The recursive call stands before "&& ok", so one entry that cannot be removed does not keep
    // the others from being tried.
    for (const QString& name : names)
        ok = removeNoFollow(path + '/' + QFile::encodeName(name)) && ok;
    return ::rmdir(path.constData()) == 0 && ok;
}

// A trailing slash would make lstat look at the target of a link instead of the link itself. The
// root "/" keeps its one slash.
QByteArray nativeWithoutTrailingSlash(const QString& path)
{
    QByteArray native = QFile::encodeName(path);
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    return native;
}

} // namespace

QString WithTrailingSlash(const QString& path)
{
    // An empty path must not gain a slash, or it would name the root folder.
    if (path.isEmpty() || path.endsWith(u'/'))
        return path;
    return path + u'/';
}

// With "/home/u/.cache" as tempRoot, TempRoot becomes "/home/u/.cache/" and TempPath
// "/home/u/.cache/QuorvelTemp/".
TAppPaths ComputeAppPaths(const QString& configRoot, const QString& documentsRoot, const QString& tempRoot,
                          const QString& home)
{
    const QString title = QString::fromUtf16(kAppTitle);
    TAppPaths p;
    p.AppDataPath = WithTrailingSlash(WithTrailingSlash(configRoot) + title);
    p.DocumentsPath = WithTrailingSlash(WithTrailingSlash(documentsRoot) + title);
    p.TempRoot = WithTrailingSlash(tempRoot);
    p.TempPath = WithTrailingSlash(p.TempRoot + kTempFolderName);
    p.UpdateFolder = p.TempPath;
    p.HomePath = WithTrailingSlash(home);
    return p;
}

bool PreparePrivateFolder(const QString& path, QString* why)
{
    auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    QString folder = path;
    // As with lstat, "link/" would be judged by the link's target, so the slashes go before the
    // checks.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    QFileInfo info(folder);
    // A broken link does not "exist" but is a link. It skips the creation and is refused below
    // with the right reason.
    if (!info.exists() && !info.isSymLink()) {
        // Only the last folder gets the private mode; missing parents are made with the default
        // one.
        QDir().mkpath(info.absolutePath());
        if (!QDir().mkdir(folder, kPrivateFolderMode))
            return fail(u"cannot be created"_qs);
        // The old QFileInfo may hold cached answers from before the folder was made.
        info = QFileInfo(folder);
    }
    // Asked before isDir(), which follows links and would accept a link to a folder.
    if (info.isSymLink())
        return fail(u"is a symbolic link"_qs);
    if (!info.isDir())
        return fail(u"is not a folder"_qs);
    if (info.ownerId() != uint(::geteuid()))
        return fail(u"belongs to another user"_qs);
    // An existing folder with wider rights is refused as it stands; its mode is not changed here.
    if (info.permissions() & kOthersMask)
        return fail(u"is open to other users"_qs);
    return true;
}

bool RemoveFolderNoFollow(const QString& path)
{
    const QByteArray native = nativeWithoutTrailingSlash(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return false; // a link or a file where the folder should be: not ours to delete
    return removeNoFollow(native);
}

bool RemoveEntryNoFollow(const QString& path)
{
    return removeNoFollow(nativeWithoutTrailingSlash(path));
}

void InitPaths()
{
    InitPaths(ComputeAppPaths(UserLibraryPath(),
                              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                              QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
                              UserHomePath()));
}

void InitPaths(const TAppPaths& p)
{
    (void)ScrambleKey();
    TAppPaths& cur = paths();
    cur = p;
    QDir().mkpath(cur.AppDataPath);
    QDir().mkpath(cur.DocumentsPath);
    LogStartupMessage(u"app data path: "_qs + cur.AppDataPath);
    LogStartupMessage(u"documents path: "_qs + cur.DocumentsPath);
    // A folder that could not be made is only logged, and start-up goes on with the path set.
    if (!QFileInfo(cur.AppDataPath).isDir())
        LogStartupMessage(u"app data path does not exist!"_qs);
    if (!QFileInfo(cur.DocumentsPath).isDir())
        LogStartupMessage(u"documents path does not exist!"_qs);
    QString why;
    // UpdateFolder is the same folder, so both are emptied together. Code that uses either must
    // treat the empty text as "no folder".
    if (!PreparePrivateFolder(cur.TempPath, &why)) {
        LogStartupMessage(u"temporary folder not used: "_qs + cur.TempPath + u' ' + why);
        cur.TempPath.clear();
        cur.UpdateFolder.clear();
    }
}

// A reference to the live value: a later InitPaths changes what it shows, while the getters below
// hand out copies.
const TAppPaths& AppPaths()
{
    return paths();
}
QString AppDataPath()
{
    return paths().AppDataPath;
}
QString DocumentsPath()
{
    return paths().DocumentsPath;
}
QString TempRoot()
{
    return paths().TempRoot;
}
QString TempPath()
{
    return paths().TempPath;
}
QString UpdateFolder()
{
    return paths().UpdateFolder;
}
QString HomePath()
{
    return paths().HomePath;
}

QString ComputeScrambleKey(const QString& loginName)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(loginName.toUtf8(), QCryptographicHash::Sha256).toHex().toUpper());
}

QString ScrambleKey()
{
    static const QString key = ComputeScrambleKey(CurrentUserName());
    return key;
}

void InitLanguage(TTranslator& translator, int systemLanguageId)
{
    translator.SetCurLanguageID(translator.IndexOfLangID(systemLanguageId) >= 0 ? systemLanguageId
                                                                                : kEnglishLanguageId);
}

void InitLanguage()
{
    InitLanguage(Translator(), SystemLanguageId());
}

} // namespace qv
