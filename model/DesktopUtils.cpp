// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/DesktopUtils.h"

#include "model/Log.h"
#include "model/MacroTypes.h"
#include "model/StrParse.h"
#include "model/VariableStore.h"
#include "model/VariableTokens.h"
#include "platform/ScreenCapture.h"
#include "platform/Workspace.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLocale>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace qv {

// ---- System state ----

void GetSystemLightMode(platform::IAppearance* Appearance, bool& AppsLight, bool& OSLight)
{
    // Without an appearance service the mode counts as light. The interface reports one state, so
    // both outputs receive the same value.
    const bool light = Appearance == nullptr || Appearance->isLight();
    AppsLight = light;
    OSLight = light;
}

// ---- Resources and pictures ----

namespace {

const QLatin1String kPngTextPrefix("<PNG>");

/// Encodes with Qt's PNG writer. The program asks its image writer for "quality 100", that is the best
/// picture; PNG is lossless at every setting, and Qt maps its quality value onto the zlib level, where 100
/// would mean no compression at all and make stored pictures several times larger. The writer's default
/// level keeps the pixels identical and the file small.
QByteArray encodePng(const QImage& bitmap)
{
    if (bitmap.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(-1);
    // A failed write returns nothing, not the bytes already in the buffer, so callers need to test
    // just for an empty result.
    if (!writer.write(bitmap))
        return {};
    return bytes;
}

} // namespace

QString BitmapToPngText(const QImage& bitmap, bool withPrefix)
{
    const QByteArray bytes = encodePng(bitmap);
    // Without this test a failed encoding would come back as a bare prefix and look like a stored
    // picture.
    if (bytes.isEmpty())
        return {};
    const QString text = BytesToBase64(bytes);
    return withPrefix ? kPngTextPrefix + text : text;
}

QImage PngTextToBitmap(const QString& text)
{
    // The prefix is optional here, so texts written by BitmapToPngText() with or without it can be
    // read.
    QStringView view(text);
    if (view.startsWith(kPngTextPrefix))
        view = view.mid(kPngTextPrefix.size());
    // Line breaks or blanks inside the text (hand-edited or wrapped data) are not part of the Base64 alphabet.
    QByteArray ascii;
    ascii.reserve(view.size());
    for (QChar c : view) {
        // Tested before the character is narrowed to one byte, where U+0141 would otherwise turn
        // into "A" (0x41) and pass as Base64.
        if (c.unicode() > 0x7F)
            return {};
        if (!c.isSpace())
            ascii.append(char(c.unicode()));
    }
    if (ascii.isEmpty())
        return {};
    // Strict decoding, because Qt's default mode skips characters outside the alphabet and would
    // pass on damaged data.
    const auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(decoded.decoded);
    buffer.open(QIODevice::ReadOnly);
    // No format is given, so Qt recognises it from the content; other picture formats it supports
    // are read as well as PNG.
    QImageReader reader(&buffer);
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

QByteArray BitmapToPngBytes(const QImage& bitmap)
{
    return encodePng(bitmap);
}

QString BytesToBase64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// ---- Files and data ----

namespace {

/// Where an ISO 9660 image carries its volume mark "CD001"; read only from random-access streams.
constexpr qint64 kIsoMarkOffset = 32769;

// A row fits when `bytes` stand at `offset`. Apart from the ISO row, offset plus length must stay
// within kHeadBytes, because nothing beyond the head is compared; "ftyp" at offset 4 uses bytes 4
// to 7 and just fits.
struct FileSignature {
    QByteArrayView bytes;
    qint64 offset;
    QLatin1String extension;
};

// In the order they are tried; the first match wins.
const FileSignature kFileSignatures[] = {
    {QByteArrayView("\x89PNG", 4), 0, QLatin1String(".png")},
    {QByteArrayView("\xFF\xD8\xFF", 3), 0, QLatin1String(".jpg")},
    {QByteArrayView("GIF", 3), 0, QLatin1String(".gif")},
    {QByteArrayView("BM", 2), 0, QLatin1String(".bmp")},
    {QByteArrayView("%PDF-", 5), 0, QLatin1String(".pdf")},
    {QByteArrayView("PK\x03\x04", 4), 0, QLatin1String(".zip")},
    {QByteArrayView("Rar!", 4), 0, QLatin1String(".rar")},
    {QByteArrayView("fLaC", 4), 0, QLatin1String(".flac")},
    {QByteArrayView("\x7F" "ELF", 4), 0, QLatin1String(".elf")},
    {QByteArrayView("RIFF", 4), 0, QLatin1String(".wav")},
    {QByteArrayView("SQLite ", 7), 0, QLatin1String(".sqlite")},
    {QByteArrayView("CD001", 5), kIsoMarkOffset, QLatin1String(".iso")},
    {QByteArrayView("ftyp", 4), 4, QLatin1String(".mp4")},
};

constexpr qint64 kHeadBytes = 8;
// Bounds the memory a copy needs, however long the stream is.
constexpr qint64 kCopyBlock = 1024 * 1024;

} // namespace

QString DetectFileExtension(QIODevice& Stream, const QString& DefaultExt)
{
    // A stream of 7 bytes or fewer gets the default extension without being read.
    if (Stream.size() <= kHeadBytes - 1)
        return DefaultExt;
    // Reads from the current position, so the caller has to pass a stream that stands at its
    // start. After the probes it is set back to 0.
    const QByteArray head = Stream.read(kHeadBytes);
    QByteArray isoMark;
    // The mark ends at byte 32774, so shorter streams are not searched. isoMark then stays empty
    // and cannot equal the five bytes of the ISO row.
    if (!Stream.isSequential() && Stream.size() >= kIsoMarkOffset + 5 && Stream.seek(kIsoMarkOffset))
        isoMark = Stream.read(5);
    Stream.seek(0);
    for (const FileSignature& row : kFileSignatures) {
        const QByteArray probe = row.offset == kIsoMarkOffset ? isoMark : head.mid(row.offset, row.bytes.size());
        if (QByteArrayView(probe) == row.bytes)
            return row.extension;
    }
    return DefaultExt;
}

bool AppendToFile(QIODevice& Stream, const QString& AFileName)
{
    QFile file(AFileName);
    // The copy starts at the beginning of the stream wherever it stood. A sequential device cannot
    // seek and therefore fails here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || !Stream.seek(0))
        return false;
    while (!Stream.atEnd()) {
        const QByteArray block = Stream.read(kCopyBlock);
        // An empty block before the end of the stream is a read error; going on would loop without
        // progress. Blocks appended before a failure stay in the file.
        if (block.isEmpty() || file.write(block) != block.size())
            return false;
    }
    // Writes are buffered, so a full disk may show up only when the buffer is flushed; the result
    // is therefore part of the answer.
    return file.flush();
}

qint64 FileSizeOf(const QString& FileName)
{
    const QFileInfo info(FileName);
    // A folder or a missing file gives -1, which keeps it apart from an empty file with size 0.
    return info.isFile() ? info.size() : -1;
}

QString ExpandRelativePath(const QString& BaseDir, const QString& Path)
{
    // These paths are returned as they stand, not even cleaned. Otherwise "../c" below "/a/b"
    // becomes "/a/c".
    if (BaseDir.isEmpty() || Path.startsWith(u'/'))
        return Path;
    return QDir::cleanPath(QDir(BaseDir).absoluteFilePath(Path));
}

QString ApplicationsFolder()
{
    return QStringLiteral("/usr/share/applications");
}

QString UserLibraryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString UserHomePath()
{
    return QDir::homePath();
}

bool HasFullDiskAccess()
{
    return true;
}

QString BundleVersion()
{
    return QCoreApplication::applicationVersion();
}

QString CurrentUserName()
{
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // A result of 0 also covers the case that the user has no entry, so `found` has to be tested
    // as well. The name lies inside `buffer` and is copied into the QString before that goes away.
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return QString::fromLocal8Bit(found->pw_name);
    // Reached without an account entry, or when the entry needs more than 4096 bytes. The result
    // is empty if the variable is not set.
    return qEnvironmentVariable("USER");
}

// ---- System state (continued) ----

int LanguageIdOfLocaleName(const QString& Name)
{
    // Just the language part counts, so "de_AT" is treated like "de". Languages not listed below,
    // and an empty name, get 9.
    const QString code = Name.section(u'_', 0, 0);
    if (code == QLatin1String("de"))
        return 7;
    if (code == QLatin1String("jp") || code == QLatin1String("ja"))
        return 17;
    return 9;
}

int SystemLanguageId()
{
    return LanguageIdOfLocaleName(QLocale::system().name());
}

void GetRunningApplications(platform::IWorkspace& Workspace, QStringList& List)
{
    // Adds to what the list already holds; a caller who wants just the running programs has to
    // pass an empty one.
    List.append(Workspace.runningApplications());
}

bool EnableLaunchAtLogin()
{
    return false;
}

bool DisableLaunchAtLogin()
{
    return false;
}

bool IsLaunchAtLoginEnabled()
{
    return false;
}

double UnixTimeNow()
{
    // The division by 1000.0 keeps the milliseconds as a fraction: 1500 ms becomes 1.5.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

double SecondsSince(double Time)
{
    // `Time` must come from UnixTimeNow() or use the same scale. This is the wall clock, so the
    // result can be negative after the clock has been set back.
    return UnixTimeNow() - Time;
}

quint32 ScreenPixelColor(platform::IScreenCapture& Capture, int X, int Y)
{
    // A failed reading also gives 0, which a caller cannot tell from a pixel whose value is 0.
    return Capture.pixel(X, Y).value_or(0);
}

// ---- Versions ----

std::optional<qint32> VersionToNumber(int Digits, const QString& Version)
{
    // A digit count of 0 would make the modulo below divide by zero.
    if (Digits < 1)
        return std::nullopt;
    QString text = Version;
    // Goes from the last dot to the first, so that the groups behind a dot already have their full
    // width when they are counted. With 3 digits, "1.2.3" first becomes "1.2003" and then
    // "1002003".
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (text[i] != u'.')
            continue;
        text.remove(i, 1);
        const qsizetype after = text.size() - i;
        if (after % Digits != 0)
            text.insert(i, QString(Digits - after % Digits, u'0'));
    }
    // toInt() alone would also accept a sign or surrounding blanks, so the text is checked for
    // plain digits first.
    if (text.isEmpty() || !std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const qint32 number = text.toInt(&ok);
    return ok ? std::optional<qint32>(number) : std::nullopt;
}

QString NumberToVersion(qint32 Number)
{
    if (Number <= 0)
        return {};
    const QString digits = QString::number(Number);
    QStringList groups;
    qsizetype end = digits.size();
    // Cuts groups of three from the end, which reverses VersionToNumber() for 3 digits: 1002003
    // gives "1.2.3". The loop stops at three digits left, not at zero, so that the first group
    // cannot be empty.
    while (end > 3) {
        QString group = digits.mid(end - 3, 3);
        // Drops the padding but keeps the last digit, so 1000 gives "1.0" and not "1.".
        while (group.size() > 1 && group.startsWith(u'0'))
            group.remove(0, 1);
        groups.prepend(group);
        end -= 3;
    }
    groups.prepend(digits.left(end));
    return groups.join(u'.');
}

// ---- Opening and launching ----

bool OpenURL(platform::IWorkspace& Workspace, const QString& URL)
{
    const QString text = URL.trimmed();
    // Tested for empty first, so that a blank text does not reach the desktop. fromUserInput()
    // completes an address typed without a scheme.
    return !text.isEmpty() && Workspace.openUrl(QUrl::fromUserInput(text));
}

bool OpenFile(platform::IWorkspace& Workspace, const QString& FileName)
{
    const QString path = FileName.trimmed();
    return !path.isEmpty() && Workspace.openDocument(path);
}

namespace {

/// A program named without a folder part: no "/" and no extension but ".app". It is looked up on PATH.
bool isBareProgramName(const QString& Target)
{
    // "tool" and "tool.app" are bare names; "tool.sh" and "bin/tool" are not.
    const QString suffix = QFileInfo(Target).suffix();
    return !Target.contains(u'/') && (suffix.isEmpty() || suffix == QLatin1String("app"));
}

} // namespace

bool LaunchApplication(platform::IWorkspace& Workspace, const QString& Target, const QString& Args,
                       QString* Error)
{
    const QString target = StripQuotes(Target.trimmed());
    // Returns false so that it can stand behind `||` below: it runs just when the launch failed,
    // stores the reason if the caller wants one, and makes the whole expression false.
    auto failed = [Error](const QString& reason) {
        if (Error != nullptr)
            *Error = reason;
        return false;
    };
    if (target.isEmpty())
        return failed(QStringLiteral("no program is named"));
    const QString notOpened = QStringLiteral("no program of the desktop opened it");
    // Has to come before the extension test, because the end of an address can look like a file
    // extension and would send it to OpenFile().
    if (LooksLikeUrl(target))
        return OpenURL(Workspace, target) || failed(notOpened);
    const QFileInfo info(target);
    const QString suffix = info.suffix();
    // A name such as "notes.txt" is opened as a document by the desktop, and Args plays no part in
    // that.
    if (!suffix.isEmpty() && suffix != QLatin1String("app"))
        return OpenFile(Workspace, target) || failed(notOpened);
    // A bare "tool.app" is started as "tool", while a target with a folder keeps its full path.
    const QString program = isBareProgramName(target) ? info.completeBaseName() : target;
    QString reason;
    return Workspace.startProgram(program, BuildLaunchArguments(Args), &reason) || failed(reason);
}

QString ResolveLaunchTarget(const QString& Target, const QString& DocumentFileName)
{
    const QString target = StripQuotes(Target.trimmed());
    // A bare name has to stay bare: joined to the document's folder it would no longer be looked
    // up on PATH.
    if (target.isEmpty() || LooksLikeUrl(target) || isBareProgramName(target))
        return target;
    return ResolveDocumentPath(target, DocumentFileName);
}

bool ProgramTargetMissing(const QString& Target, const QString& DocumentFileName)
{
    const QString target = StripQuotes(Target.trimmed());
    // Targets that cannot be checked count as not missing. With a variable in it, the real path is
    // known only once the variable has been replaced.
    if (target.isEmpty() || LooksLikeUrl(target) || target.contains(kVarTokenOpener))
        return false;
    // Searches for the name LaunchApplication() would start, so "tool.app" is looked up as "tool".
    if (isBareProgramName(target))
        return QStandardPaths::findExecutable(QFileInfo(target).completeBaseName()).isEmpty();
    // Resolved against the document first, so that a relative path is not tested against the
    // current folder of the process.
    return !QFileInfo::exists(ResolveLaunchTarget(target, DocumentFileName));
}

bool RunTask(platform::IWorkspace& Workspace, const QString& LaunchPath, const QString& Args)
{
    return Workspace.startProgram(LaunchPath, BuildLaunchArguments(Args));
}

QStringList BuildLaunchArguments(const QString& Args)
{
    QStringList arguments;
    QString argument;
    bool begun = false; // an argument has begun: "" stands for an empty one
    bool quoted = false;
    for (qsizetype i = 0; i < Args.size(); ++i) {
        const QChar c = Args.at(i);
        // Takes the next character literally, inside quotes too, so an escaped quote does not open
        // or close anything. A backslash at the very end has nothing to escape and is kept by the
        // last branch.
        if (c == u'\\' && i + 1 < Args.size()) {
            argument += Args.at(++i);
            begun = true;
        } else if (c == u'"') {
            // Quotes are dropped and do not end an argument: a"b c"d is the single argument "ab
            // cd".
            quoted = !quoted;
            begun = true;
        } else if (c.isSpace() && !quoted) {
            // After a blank `begun` is false, so a run of blanks adds no empty arguments, while a
            // pair of quotes with nothing inside still adds one. exchange() also empties
            // `argument` for the next round.
            if (begun)
                arguments.append(std::exchange(argument, {}));
            begun = false;
        } else {
            argument += c;
            begun = true;
        }
    }
    // The last argument has no blank behind it. A quote left open ends here as well, with the
    // blanks after it kept in the argument.
    if (begun)
        arguments.append(argument);
    return arguments;
}

// ---- Resources and pictures (continued) ----

bool IsImageExtension(const QString& Ext)
{
    static const QStringList kImageExtensions = {u".bmp"_qs, u".png"_qs, u".jpg"_qs, u".jpeg"_qs,
                                                 u".gif"_qs, u".tif"_qs, u".tiff"_qs};
    QString lowered = Ext;
    // Lowers just A to Z, independent of the language settings. The leading dot is required:
    // ".PNG" is found and "PNG" is not.
    for (QChar& c : lowered) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return kImageExtensions.contains(lowered);
}

QRectF FitRectProportional(const QRectF& Source, const QRectF& Target, bool Center)
{
    // Guards the divisions below. A source without area gives an empty rectangle at the target's
    // corner, even when Center is set.
    if (Source.width() <= 0 || Source.height() <= 0)
        return QRectF(Target.topLeft(), QSizeF(0, 0));
    const double ratio = Source.width() / Source.height();
    QSizeF size;
    // The tighter side decides. A 200 x 100 source has ratio 2: in a 300 x 100 target the height
    // limits it and it stays 200 x 100, in a 100 x 100 target the width does and it becomes 100 x
    // 50.
    if (Target.width() >= ratio * Target.height())
        size = QSizeF(Target.height() * ratio, Target.height());
    else
        size = QSizeF(Target.width(), Target.width() / ratio);
    QRectF fitted(Target.topLeft(), size);
    if (Center)
        fitted.moveCenter(Target.center());
    return fitted;
}

QByteArray ImageFileToPngBytes(const QString& FileName)
{
    // A file that cannot be read gives a null image, for which the encoder returns empty bytes.
    return BitmapToPngBytes(QImage(FileName));
}

QString BitmapToBase64(const QImage& Bitmap, const QString& Ext)
{
    if (Bitmap.isNull())
        return {};
    QString format = Ext.toLower();
    // The extension may come with or without its dot and in either case; ".JPG" and "jpg" name the
    // same writer.
    if (format.startsWith(u'.'))
        format.remove(0, 1);
    // PNG must not reach the quality setting below, where 100 would switch its compression off.
    if (format == QLatin1String("png"))
        return BytesToBase64(encodePng(Bitmap));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format.toLatin1());
    writer.setQuality(100);
    if (!writer.write(Bitmap))
        return {};
    return BytesToBase64(bytes);
}

// ---- Icons from the program's resources ----

namespace {

/// The resource path of the icon picture whose file name without ".png" is name, in any letter case.
QString iconResourcePath(const QString& name)
{
    // Built at the first call and kept, so later lookups do not walk the resources again. Icons
    // registered after that call are not found.
    static const QHash<QString, QString> index = [] {
        QHash<QString, QString> paths;
        QDirIterator it(QStringLiteral(":/icons"), {QStringLiteral("*.png")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The folder is not part of the key: two pictures with the same name in different
            // subfolders, or differing just in letter case, share one entry, and the one found
            // last stays.
            paths.insert(QFileInfo(path).completeBaseName().toLower(), path);
        }
        return paths;
    }();
    return index.value(name.toLower());
}

QString iconVariantPath(const QString& name, int pixels, bool dark)
{
    const QString size = u'_' + QString::number(pixels);
    // For "Play" in size 16 the dark search tries "Play_DARK_16" and then "Play_16", so an icon
    // without a dark picture still appears.
    if (dark) {
        const QString darkPath = iconResourcePath(name + u"_DARK"_qs + size);
        if (!darkPath.isEmpty())
            return darkPath;
    }
    return iconResourcePath(name + size);
}

// Steps of one half from 1.0 to 4.0 times the base size.
constexpr int kIconScales = 7;

} // namespace

QImage LoadResourceBitmap(const QString& Name, int Size, bool Dark)
{
    const QString path = iconVariantPath(Name, Size, Dark);
    // Just the exact size is looked up; nothing is scaled from another one, and a missing picture
    // gives a null image.
    return path.isEmpty() ? QImage() : QImage(path);
}

QIcon ResourceIcon(const QString& Name, int Size, bool Dark)
{
    QIcon icon;
    for (int i = 1; i <= kIconScales; ++i) {
        // For size 16 the seven rounds look for 16, 24, 32, 40, 48, 56 and 64 pixels. Sizes
        // without a picture are skipped, so the icon can end up null.
        const double scale = (i + 1) / 2.0;
        const int pixels = int(roundHalfEven(scale * Size));
        const QString path = iconVariantPath(Name, pixels, Dark);
        if (path.isEmpty())
            continue;
        QImageReader reader(path);
        // Decoded here just as a test, so that a damaged picture is logged with its path and left
        // out of the icon.
        if (reader.read().isNull()) {
            LogMessage(reader.errorString() + u": "_qs + path);
            continue;
        }
        icon.addFile(path, QSize(pixels, pixels));
    }
    return icon;
}

void AddResourceIcon(QList<QIcon>& ImageList, const QString& Name, int Size, bool Dark)
{
    // Appended even when no picture was found, so that positions in the list keep matching the
    // order of the calls.
    ImageList.append(ResourceIcon(Name, Size, Dark));
}

void AddIcon(QList<QIcon>& ImageList, const QString& Name, bool Large, bool Dark)
{
    AddResourceIcon(ImageList, Name, Large ? 32 : 16, Dark);
}

void LoadResourceMultiResBitmap(QIcon& Bitmap, const QString& Name, int Size, bool Dark)
{
    Bitmap = ResourceIcon(Name, Size, Dark);
}

void LoadIconSeries(QList<QIcon>& ImageList, const QString& Prefix, int Count, bool Large, bool Dark)
{
    ImageList.clear();
    // Picture number i has to land at index i, which holds because AddIcon() adds one entry per
    // call, found or not. A count of 0 or less leaves the list empty.
    for (int i = 0; i < Count; ++i)
        AddIcon(ImageList, Prefix + QString::number(i), Large, Dark);
}

} // namespace qv
