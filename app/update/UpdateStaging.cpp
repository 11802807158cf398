// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/UpdateStaging.h"

#include "app/settings/AppPaths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace qv {

namespace {

// Always returns false, so a check can record its reason and leave in one statement. A null
// `error` drops the text.
bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// Has to be called before another system call can overwrite errno.
QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Strips trailing slashes, so "/a/b//" becomes "/a/b" while "/" stays. With a slash at the end,
// opening a path that names a link would follow it despite O_NOFOLLOW.
QByteArray nativePath(const QString& path)
{
    QByteArray native = QFile::encodeName(path);
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    return native;
}

/// Closes a file descriptor when it goes out of scope.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // The source is set to -1, so exactly one object closes the descriptor.
    Fd(Fd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            // The descriptor held so far is closed first. In openFolder this releases each parent
            // folder as soon as its child is open.
            reset();
            m_fd = other.m_fd;
            other.m_fd = -1;
        }
        return *this;
    }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    [[nodiscard]] int get() const { return m_fd; }
    [[nodiscard]] bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

struct ZipDiscard {
    // The archive is only read, so it is discarded rather than closed, which would be the call
    // that writes changes.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;

struct ZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileClose>;

// Returns a null pointer on failure. ZIP_CHECKCONS asks libzip for stricter consistency checks on
// opening, so a damaged directory is refused before an entry is read.
ZipPtr openArchive(const QString& zipPath, QString* error)
{
    int code = 0;
    zip_t* archive = zip_open(nativePath(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive == nullptr) {
        // There is no archive to ask after a failed open, so the message is built from the
        // returned code; the temporary error object needs its own fini.
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, code);
        fail(error, u"not a ZIP archive: "_qs + QString::fromLocal8Bit(zip_error_strerror(&zipError)));
        zip_error_fini(&zipError);
    }
    return ZipPtr(archive);
}

enum class EntryKind { Folder, File, Link };

struct Entry {
    zip_uint64_t index = 0;
    QString name;
    QStringList parts; ///< the path's components, none empty, "." or ".."
    EntryKind kind = EntryKind::File;
    mode_t mode = 0644; ///< permission bits only
    zip_uint64_t size = 0;
};

// A bound in bytes for link targets, which readAll loads into memory whole. readEntry applies it
// before a target is read.
constexpr zip_uint64_t kMaxLinkTarget = 4096;

/// Reads the entry's name and type; false for names and types that are never unpacked.
bool readEntry(zip_t* archive, zip_uint64_t index, Entry& entry, QString* error)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, 0, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0)
        return fail(error, u"an entry cannot be read"_qs);
    entry.index = index;
    entry.name = QString::fromUtf8(st.name);
    // A missing size counts as 0. If the entry does hold data, readAll or writeFile then refuses
    // it as longer than stated.
    entry.size = (st.valid & ZIP_STAT_SIZE) != 0 ? st.size : 0;
    if (entry.name.isEmpty())
        return fail(error, u"an entry has no name"_qs);
    if (entry.name.startsWith(u'/'))
        return fail(error, u"an entry has an absolute name: "_qs + entry.name);
    entry.parts.clear();
    // Reduces the name to plain components: "a//./b/" gives "a" and "b". Any ".." is refused, even
    // in "a/../b", which would end up inside the folder.
    for (const QString& part : entry.name.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"..")
            return fail(error, u"an entry leaves the folder: "_qs + entry.name);
        if (part != u".")
            entry.parts.append(part);
    }
    // Reached by names such as "./", which hold text but no component.
    if (entry.parts.isEmpty())
        return fail(error, u"an entry has no name: "_qs + entry.name);

    const bool folderName = entry.name.endsWith(u'/');
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return fail(error, u"an entry's attributes cannot be read: "_qs + entry.name);
    // Entries made on Unix keep the file mode in the upper 16 bits: attributes 0x81ED0000 give
    // 0100755, a regular file with mode 0755. For other systems the mode is taken as 0, and the
    // trailing slash alone tells a folder from a file.
    const mode_t unixMode = system == ZIP_OPSYS_UNIX ? mode_t(attributes >> 16) : 0;
    switch (unixMode & S_IFMT) {
    case 0: entry.kind = folderName ? EntryKind::Folder : EntryKind::File; break;
    case S_IFDIR: entry.kind = EntryKind::Folder; break;
    case S_IFREG: entry.kind = EntryKind::File; break;
    case S_IFLNK: entry.kind = EntryKind::Link; break;
    default: return fail(error, u"an entry is a device or special file: "_qs + entry.name);
    }
    // Only this direction is refused. A Unix folder entry without the trailing slash is still
    // taken as a folder.
    if (folderName && entry.kind != EntryKind::Folder)
        return fail(error, u"an entry's name and type disagree: "_qs + entry.name);
    // Permission bits only: setuid, setgid and sticky bits are dropped.
    entry.mode = unixMode & 0777;
    // Without stored permission bits the usual defaults apply; mode 0 would leave an unreadable
    // file or folder.
    if (entry.mode == 0)
        entry.mode = entry.kind == EntryKind::Folder ? 0755 : 0644;
    if (entry.kind == EntryKind::Link && entry.size > kMaxLinkTarget)
        return fail(error, u"a link's target is too long: "_qs + entry.name);
    return true;
}

/// Reads the whole entry through the CRC check; false on a read, CRC or size error.
bool readAll(zip_t* archive, const Entry& entry, QByteArray& data, QString* error)
{
    ZipFilePtr file(zip_fopen_index(archive, entry.index, 0));
    if (!file)
        return fail(error, u"cannot read "_qs + entry.name + u": "_qs + QString::fromLocal8Bit(zip_strerror(archive)));
    data.resize(qsizetype(entry.size));
    zip_int64_t got = entry.size > 0 ? zip_fread(file.get(), data.data(), entry.size) : 0;
    // The extra one-byte read is needed: libzip compares the CRC when it reaches the end of the
    // data. It gives 0 at a proper end, 1 if the entry is longer than stated and -1 on an error.
    char extra = 0;
    if (got != zip_int64_t(entry.size) || zip_fread(file.get(), &extra, 1) != 0)
        return fail(error, u"cannot read "_qs + entry.name + u": "_qs
                               + QString::fromLocal8Bit(zip_file_strerror(file.get())));
    return true;
}

/// True when the link's target, read from the folder of the link, stays inside the link's own top folder at
/// every step (only the top folder is installed). `passed` receives each path the walk reads as a folder.
bool linkStaysInside(const Entry& entry, const QByteArray& target, QStringList& passed)
{
    // A zero byte is refused because symlinkat takes a C string and would stop there, creating
    // another target than the one checked.
    if (target.isEmpty() || target.startsWith('/') || target.contains('\0'))
        return false;
    QStringList path = entry.parts.mid(0, entry.parts.size() - 1); // the link's folder
    // For the link "Top/Sub/l" the target "../Lib/x" walks from Top/Sub to Top, Top/Lib and
    // Top/Lib/x and is accepted; "../../x" empties the path at its second step and is refused.
    for (const QByteArray& part : target.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        // Records the folder before each step, so the final path itself is not in the list. In the
        // example of "../Lib/x" it receives Top/Sub, Top and Top/Lib.
        passed.append(path.join(u'/'));
        if (part == "..") {
            path.removeLast();
            if (path.isEmpty())
                return false;
        } else {
            path.append(QFile::decodeName(part));
        }
    }
    return true;
}

/// Reads every entry and checks it and the archive as a whole; `required` must be one of its regular files.
bool readEntries(zip_t* archive, std::vector<Entry>& entries, const QString& required, QString* error)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count <= 0)
        return fail(error, u"the archive is empty"_qs);
    entries.resize(std::size_t(count));
    QStringList links;
    // This list and the next are filled together, so one index gives a folder and the link that
    // passes through it.
    QStringList linkFolders; // every path a link's target is read through, with the link that reads it
    QStringList linkOfFolder;
    bool hasProgram = false;
    for (zip_int64_t i = 0; i < count; ++i) {
        Entry& entry = entries[std::size_t(i)];
        if (!readEntry(archive, zip_uint64_t(i), entry, error))
            return false;
        if (entry.kind == EntryKind::Link) {
            QByteArray target;
            if (!readAll(archive, entry, target, error))
                return false;
            QStringList passed;
            if (!linkStaysInside(entry, target, passed))
                return fail(error, u"a link points outside the folder: "_qs + entry.name);
            links.append(entry.parts.join(u'/'));
            for (const QString& folder : passed) {
                linkFolders.append(folder);
                linkOfFolder.append(entry.name);
            }
        }
        // The type counts as well as the name: a folder or a link called `required` does not
        // satisfy the check.
        if (entry.kind == EntryKind::File && entry.parts.join(u'/') == required)
            hasProgram = true;
    }
    // A second pass, because the entries may come in any order and a link can follow the entries
    // placed behind it. The added slash keeps the link "a/b" from matching "a/bc".
    for (const Entry& entry : entries) {
        const QString path = entry.parts.join(u'/');
        for (const QString& link : links)
            if (path.startsWith(link + u'/'))
                return fail(error, u"an entry lies behind a link: "_qs + entry.name);
    }
    // A target read through another link is not where its text says: refuse it rather than follow the chain.
    for (qsizetype i = 0; i < linkFolders.size(); ++i)
        if (links.contains(linkFolders[i]))
            return fail(error, u"a link points through another link: "_qs + linkOfFolder[i]);
    if (!hasProgram)
        return fail(error, u"the archive holds no "_qs + required);
    return true;
}

/// Opens (creating as needed) the folder `parts` below `root`, never following a link.
Fd openFolder(int root, const QStringList& parts, qsizetype count, QString* error)
{
    // Works on a duplicate of `root`, so the result can be closed without closing the caller's
    // descriptor. With a count of 0 the duplicate itself is returned.
    Fd current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    for (qsizetype i = 0; i < count && current.valid(); ++i) {
        const QByteArray name = QFile::encodeName(parts[i]);
        // An existing name is accepted here because the openat below sorts it out: it fails for a
        // link or anything else that is no folder. Mode 0700 lets the files be written; the stored
        // modes follow at the end of unpackEntries.
        if (::mkdirat(current.get(), name.constData(), 0700) != 0 && errno != EEXIST) {
            fail(error, u"cannot create the folder "_qs + parts[i] + u": "_qs + errnoText());
            return Fd();
        }
        Fd next(::openat(current.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) {
            fail(error, u"cannot open the folder "_qs + parts[i] + u": "_qs + errnoText());
            return Fd();
        }
        current = std::move(next);
    }
    return current;
}

bool writeFile(zip_t* archive, const Entry& entry, int folder, QString* error)
{
    const QByteArray leaf = QFile::encodeName(entry.parts.last());
    // O_EXCL refuses a name that already exists, so a duplicate entry fails instead of overwriting
    // the first. The file stays at 0600 until its content is complete.
    Fd out(::openat(folder, leaf.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.valid())
        return fail(error, u"cannot create "_qs + entry.name + u": "_qs + errnoText());
    ZipFilePtr file(zip_fopen_index(archive, entry.index, 0));
    if (!file)
        return fail(error, u"cannot read "_qs + entry.name + u": "_qs + QString::fromLocal8Bit(zip_strerror(archive)));
    std::vector<char> buffer(1 << 18);
    zip_uint64_t total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
        if (got < 0)
            return fail(error, u"cannot read "_qs + entry.name + u": "_qs
                                   + QString::fromLocal8Bit(zip_file_strerror(file.get())));
        if (got == 0)
            break;
        total += zip_uint64_t(got);
        // Checked before the block is written, so an entry that unpacks to more than its stated
        // size cannot go on filling the disk. With a stated size of 10 and a block of 12 bytes,
        // nothing of that block is written.
        if (total > entry.size)
            return fail(error, entry.name + u" is larger than announced"_qs);
        // A write may take only part of the block: after 60 of 100 bytes the next turn writes the
        // other 40 from offset 60. An interrupted call is repeated.
        for (zip_int64_t done = 0; done < got;) {
            const ssize_t written = ::write(out.get(), buffer.data() + done, std::size_t(got - done));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return fail(error, u"cannot write "_qs + entry.name + u": "_qs + errnoText());
            }
            done += written;
        }
    }
    if (total != entry.size)
        return fail(error, entry.name + u" is shorter than announced"_qs);
    // Set explicitly because the mode passed to openat is cut by the process's umask, while fchmod
    // is not.
    if (::fchmod(out.get(), entry.mode) != 0)
        return fail(error, u"cannot set the mode of "_qs + entry.name + u": "_qs + errnoText());
    return true;
}

bool unpackEntries(zip_t* archive, const std::vector<Entry>& entries, int root, QString* error)
{
    std::vector<const Entry*> folders;
    for (const Entry& entry : entries) {
        // A folder entry opens its own full path, a file or link only the path above it: "A/B/"
        // and "A/B/c" both give 2. Parents the archive never lists are created on the way and keep
        // the mode openFolder gave them.
        const qsizetype parents = entry.kind == EntryKind::Folder ? entry.parts.size() : entry.parts.size() - 1;
        const Fd folder = openFolder(root, entry.parts, parents, error);
        if (!folder.valid())
            return false;
        switch (entry.kind) {
        case EntryKind::Folder: folders.push_back(&entry); break;
        case EntryKind::File:
            if (!writeFile(archive, entry, folder.get(), error))
                return false;
            break;
        case EntryKind::Link: {
            QByteArray target;
            // Reads the target again; readEntries has already checked it on the same open archive.
            if (!readAll(archive, entry, target, error))
                return false;
            // symlinkat fails when the name exists, so a link never replaces something unpacked
            // before it.
            if (::symlinkat(target.constData(), folder.get(), QFile::encodeName(entry.parts.last()).constData()) != 0)
                return fail(error, u"cannot create the link "_qs + entry.name + u": "_qs + errnoText());
            break;
        }
        }
    }
    // Folder modes last, so that a read-only folder of the archive does not stop its own files.
    for (const Entry* entry : folders) {
        const Fd folder = openFolder(root, entry->parts, entry->parts.size(), error);
        if (!folder.valid() || ::fchmod(folder.get(), entry->mode) != 0)
            return fail(error, u"cannot set the mode of "_qs + entry->name);
    }
    return true;
}

// Copies into a ".part" file next to `dest` and renames it at the end, so `dest` never names a
// half-written program. Both error branches after the file's creation delete the partial copy.
bool copyProgram(const QString& source, const QByteArray& dest, QString* error)
{
    Fd in(::open(nativePath(source).constData(), O_RDONLY | O_CLOEXEC));
    if (!in.valid())
        return fail(error, u"the updater program cannot be read: "_qs + source);
    const QByteArray part = dest + ".part";
    // A copy that was cut off may have left this name behind, and the O_EXCL open below would fail
    // on it.
    if (!RemoveEntryNoFollow(QFile::decodeName(part)))
        return fail(error, u"cannot replace "_qs + QFile::decodeName(part));
    Fd out(::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
    if (!out.valid())
        return fail(error, u"cannot create the updater copy: "_qs + errnoText());
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || (got > 0 && ::write(out.get(), buffer.data(), std::size_t(got)) != got)) {
            ::unlink(part.constData());
            return fail(error, u"cannot copy the updater program: "_qs + errnoText());
        }
        if (got == 0)
            break;
    }
    if (::fchmod(out.get(), 0700) != 0 || ::rename(part.constData(), dest.constData()) != 0) {
        ::unlink(part.constData());
        return fail(error, u"cannot place the updater copy: "_qs + errnoText());
    }
    return true;
}

} // namespace

// Gives 64 lower-case hex digits, or an empty string when the file cannot be opened or read;
// callers have to test for that.
QString FileSha256(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, u"cannot read "_qs + path + u": "_qs + file.errorString());
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        fail(error, u"cannot read "_qs + path + u": "_qs + file.errorString());
        return {};
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Checks the form only: 64 hex digits, two for each of the 32 bytes, in either case.
bool IsSha256Text(const QString& text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

// Reads names, types and link targets but not the data of regular files; their sizes and CRCs are
// checked when writeFile unpacks them.
bool CheckUpdateArchive(const QString& zipPath, QString* error)
{
    const ZipPtr archive = openArchive(zipPath, error);
    std::vector<Entry> entries;
    return archive && readEntries(archive.get(), entries, kUpdateAppProgram, error);
}

namespace {

// Serves both archives, which differ only in the program they must contain. All entries are
// checked before the first one is written. `dest` must already exist and must not be a link.
bool unpackArchive(const QString& zipPath, const QString& dest, const QString& required, QString* error)
{
    const ZipPtr archive = openArchive(zipPath, error);
    std::vector<Entry> entries;
    if (!archive || !readEntries(archive.get(), entries, required, error))
        return false;
    const QByteArray destPath = nativePath(dest);
    Fd root(::open(destPath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!root.valid())
        return fail(error, u"cannot open the folder "_qs + dest + u": "_qs + errnoText());
    if (unpackEntries(archive.get(), entries, root.get(), error))
        return true;
    // Nothing half-unpacked stays: the folder goes and comes back empty.
    struct stat st {};
    ::fstat(root.get(), &st);
    // The folder's mode was read just above, through the descriptor, because it cannot be asked
    // for once the folder is gone; the new folder is made with it.
    root.reset();
    RemoveFolderNoFollow(dest);
    ::mkdir(destPath.constData(), st.st_mode & 0777);
    return false;
}

/// Unpacks the updater's archive into a fresh folder below `folder` and moves its program to `dest`.
bool unpackUpdater(const QString& archive, const QByteArray& folder, const QByteArray& dest, QString* error)
{
    QByteArray fresh = folder + "/updater.XXXXXX";
    // mkdtemp writes the generated name back into `fresh`, so the variable holds the real path
    // from here on. The new folder is open to its owner alone.
    if (::mkdtemp(fresh.data()) == nullptr)
        return fail(error, u"cannot create a folder to unpack the updater into: "_qs + errnoText());
    const QString freshPath = QFile::decodeName(fresh);
    // Failures are kept in `ok` instead of returning, so that the folder is removed on every path
    // below.
    bool ok = unpackArchive(archive, freshPath, kUpdaterProgramName, error);
    const QByteArray unpacked = fresh + '/' + QByteArray(kUpdaterProgramName.data(), kUpdaterProgramName.size());
    // Runnable by us alone, as the copied program is, whatever modes the archive stored.
    if (ok && (::chmod(unpacked.constData(), 0700) != 0 || ::rename(unpacked.constData(), dest.constData()) != 0))
        ok = fail(error, u"cannot place the updater: "_qs + errnoText());
    RemoveFolderNoFollow(freshPath);
    return ok;
}

} // namespace

// The folder `dest` has to exist beforehand, and after a failed unpacking its earlier content is
// gone as well.
bool UnpackUpdateArchive(const QString& zipPath, const QString& dest, QString* error)
{
    return unpackArchive(zipPath, dest, kUpdateAppProgram, error);
}

// Prepares everything the updater needs inside `updateFolder`: the unpacked program under its
// fixed name, a copy of the updater, and the command line in `launch`. Each piece is built under a
// temporary name and moved into place by a rename. `launch` is filled only when all of it worked.
bool StageUpdate(const QString& zipPath, const QString& updateFolder, const QString& updater,
                 const QString& installFolder, qint64 pid, TUpdaterLaunch& launch, QString* error)
{
    if (QString why; !PreparePrivateFolder(updateFolder, &why))
        return fail(error, u"the update folder "_qs + updateFolder + u' ' + why);
    // Run before anything is created or removed, so a bad archive leaves an older staged update as
    // it was.
    if (!CheckUpdateArchive(zipPath, error))
        return false;
    const QByteArray folder = nativePath(updateFolder);
    QByteArray fresh = folder + "/unpack.XXXXXX";
    if (::mkdtemp(fresh.data()) == nullptr)
        return fail(error, u"cannot create a folder to unpack into: "_qs + errnoText());
    const QString freshPath = QFile::decodeName(fresh);
    const QByteArray staged = folder + '/' + QByteArray(kUpdateAppFolder.data(), kUpdateAppFolder.size());
    const QByteArray updaterCopy = folder + '/' + QByteArray(kUpdaterProgramName.data(), kUpdaterProgramName.size());
    bool ok = UnpackUpdateArchive(zipPath, freshPath, error);
    // A rename cannot replace a folder that has content, so the older staged update has to go
    // first. This happens only after the new one is completely unpacked.
    if (ok && !RemoveEntryNoFollow(QFile::decodeName(staged)))
        ok = fail(error, u"cannot replace the older staged update"_qs);
    const QByteArray unpacked = fresh + '/' + QByteArray(kUpdateAppFolder.data(), kUpdateAppFolder.size());
    // Both paths lie below `updateFolder`, so this moves the folder by name without copying data.
    if (ok && ::rename(unpacked.constData(), staged.constData()) != 0)
        ok = fail(error, u"cannot place the staged update: "_qs + errnoText());
    // Runs after success and failure alike, and also removes whatever else the archive held beside
    // the program's folder.
    RemoveFolderNoFollow(freshPath);
    if (!ok)
        return false;
    if (!RemoveEntryNoFollow(QFile::decodeName(updaterCopy)))
        return fail(error, u"cannot replace the older updater copy"_qs);
    // The ending picks the way: an updater ending in ".zip" is unpacked, any other file is copied
    // as the program itself. The comparison is case-sensitive.
    const bool placed = updater.endsWith(u".zip"_qs) ? unpackUpdater(updater, folder, updaterCopy, error)
                                                     : copyProgram(updater, updaterCopy, error);
    if (!placed)
        return false;
    launch.program = QFile::decodeName(updaterCopy);
    // Each path is a list element of its own, so spaces in a folder name need no quoting.
    launch.arguments = {u"--wait-pid"_qs, QString::number(pid), u"--staged-app"_qs, QFile::decodeName(staged),
                        u"--target-app"_qs, installFolder};
    return true;
}

// Starts the updater detached, so it keeps running when this process, whose end it may be told to
// wait for, exits. The result tells only whether it started, not whether the update worked.
bool StartUpdater(const TUpdaterLaunch& launch)
{
    return QProcess::startDetached(launch.program, launch.arguments);
}

} // namespace qv
