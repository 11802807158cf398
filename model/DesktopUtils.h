// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop utilities shared by the whole program: small, stateless routines that run on the main thread unless
// a caller says otherwise. Grouped by topic; each group is a section of this header and of DesktopUtils.cpp.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

class QImage;
class QIODevice;

namespace qv::platform {
class IAppearance;
class IScreenCapture;
class IWorkspace;
}

namespace qv {

// ---- System state ----

/// Both flags true unless the appearance service reports a dark appearance, then both false; true when
/// there is no service (nullptr).
void GetSystemLightMode(platform::IAppearance* Appearance, bool& AppsLight, bool& OSLight);

// ---- Resources and pictures ----
//
// A picture kept in a text field of an action is "<PNG>" followed by the Base64 text (no line breaks) of a PNG
// file; readers accept the text without the prefix as well. A null QImage stands for "no picture".

/// The picture as PNG bytes in Base64, preceded by "<PNG>" when `withPrefix`. Empty for a null image.
[[nodiscard]] QString BitmapToPngText(const QImage& bitmap, bool withPrefix);

/// Reads the text written by BitmapToPngText (with or without "<PNG>"). A null image for empty text, text that
/// is not Base64, or bytes that are not a picture; never throws.
[[nodiscard]] QImage PngTextToBitmap(const QString& text);

/// The bytes of the PNG file of the picture (exactly the file). Lossless: reading them back gives the same
/// pixels. Empty for a null image or when encoding fails.
[[nodiscard]] QByteArray BitmapToPngBytes(const QImage& bitmap);

/// Base64 text of the bytes, without line breaks.
[[nodiscard]] QString BytesToBase64(const QByteArray& bytes);

// ---- Files and data ----

/// The extension (".png", ".jpg", ".gif", ".bmp", ".pdf", ".zip", ".rar", ".flac", ".elf", ".wav", ".sqlite",
/// ".iso", ".mp4") whose signature the stream's first bytes carry, else DefaultExt. Reads 8 bytes from the
/// current position (and the ISO volume mark at offset 32769 of a random-access stream) when the stream is
/// longer than 7 bytes, then sets the position to 0. "ftyp" is looked for at bytes 4 to 7, where MP4 files
/// carry it.
[[nodiscard]] QString DetectFileExtension(QIODevice& Stream, const QString& DefaultExt);

/// Appends the whole stream, from its beginning, to the end of AFileName (created when missing), in blocks
/// of 1 MiB. False when the file cannot be opened or written.
bool AppendToFile(QIODevice& Stream, const QString& AFileName);

/// The size of the file in bytes; -1 when it cannot be read.
[[nodiscard]] qint64 FileSizeOf(const QString& FileName);

/// Path made absolute against BaseDir when BaseDir is not empty and Path is relative (empty, or not starting
/// with "/"), with "." and ".." resolved; otherwise Path unchanged. Any thread (the process's current folder
/// is not touched).
[[nodiscard]] QString ExpandRelativePath(const QString& BaseDir, const QString& Path);

/// The desktop's folder of installed applications ("/usr/share/applications").
[[nodiscard]] QString ApplicationsFolder();
/// The user's folder of per-user settings (~/.config), which holds the application-data folder.
[[nodiscard]] QString UserLibraryPath();
[[nodiscard]] QString UserHomePath();
/// Always true: Linux has no full-disk-access permission.
[[nodiscard]] bool HasFullDiskAccess();
/// The program's version text (the application object's version).
[[nodiscard]] QString BundleVersion();
/// The login name of the user running the program.
[[nodiscard]] QString CurrentUserName();

// ---- System state (continued) ----

/// The system language mapped to a language id: "en" 9, "de" 7, "jp" and "ja" 17, anything else 9.
[[nodiscard]] int SystemLanguageId();
/// As SystemLanguageId, for a locale name such as "de_DE".
[[nodiscard]] int LanguageIdOfLocaleName(const QString& Name);
/// Appends the identifiers of the running applications.
void GetRunningApplications(platform::IWorkspace& Workspace, QStringList& List);
/// Launch at login is not available: these do nothing and return false.
bool EnableLaunchAtLogin();
bool DisableLaunchAtLogin();
[[nodiscard]] bool IsLaunchAtLoginEnabled();
/// Seconds since 1970-01-01 UTC, with fractions.
[[nodiscard]] double UnixTimeNow();
/// Seconds from Time (as from UnixTimeNow) until now.
[[nodiscard]] double SecondsSince(double Time);
/// The colour (0xAARRGGBB) of the screen pixel under the global point; 0 when it lies off screen or the
/// capture fails.
[[nodiscard]] quint32 ScreenPixelColor(platform::IScreenCapture& Capture, int X, int Y);
/// The colour (0xAARRGGBB) without its alpha byte.
[[nodiscard]] constexpr quint32 StripAlpha(quint32 Color) noexcept { return Color & 0xFFFFFFu; }

// ---- Packing ----

/// Hi * 256 + Lo.
[[nodiscard]] constexpr quint16 MakeWord(quint8 Lo, quint8 Hi) noexcept { return quint16(Hi * 256 + Lo); }

// ---- Versions ----

/// Removes every dot of Version, first filling the part after it with leading zeros to a multiple of Digits
/// characters, and reads the digits as a number: with 3, "1.2.3" gives 1002003, "5.0.42" 5000042, "12" 12.
/// A part longer than Digits is not cut. None when the text is no number or exceeds 32 bits, or Digits < 1.
[[nodiscard]] std::optional<qint32> VersionToNumber(int Digits, const QString& Version);
/// The reverse for Digits 3: 1002003 gives "1.2.3"; groups of three digits from the right, leading zeros
/// removed from all but the leftmost. Empty for Number <= 0.
[[nodiscard]] QString NumberToVersion(qint32 Number);

// ---- Opening and launching ----
//
// Nothing goes through a shell: arguments reach the program as they stand.

/// Opens URL (surrounding blanks removed; "www.example.com" gets "http://") with the default handler.
bool OpenURL(platform::IWorkspace& Workspace, const QString& URL);
/// Opens FileName (surrounding blanks removed) with its default application.
bool OpenFile(platform::IWorkspace& Workspace, const QString& FileName);
/// Target (surrounding blanks and one pair of double quotes removed): a web address (LooksLikeUrl) opens with
/// OpenURL; a file with an extension other than ".app" opens with OpenFile; any other target is a program: a
/// path with a folder part is started as it stands, a bare name (extension ".app" removed) is looked up on
/// PATH; either gets the arguments of BuildLaunchArguments(Args). False when that failed; then Error (when
/// given) gets the reason, in words that follow the target's name in a message.
bool LaunchApplication(platform::IWorkspace& Workspace, const QString& Target, const QString& Args,
                       QString* Error = nullptr);
/// Target as LaunchApplication should get it for an action of the document DocumentFileName: a relative path
/// (a document, or a program with a folder part) taken from the document's folder; a web address and a bare
/// program name, which PATH finds, as they stand. Surrounding blanks and one pair of double quotes removed.
[[nodiscard]] QString ResolveLaunchTarget(const QString& Target, const QString& DocumentFileName);
/// Whether LaunchApplication would find nothing to start or open for Target (in one pair of double quotes
/// or not) as things stand: a path (a relative one taken from the folder of DocumentFileName, when given) or
/// a file with an extension that does not exist, or a bare name that no folder of PATH holds as a program.
/// False for an empty text, a web address and a text with variable placeholders, which only playback knows.
[[nodiscard]] bool ProgramTargetMissing(const QString& Target, const QString& DocumentFileName);
/// Starts LaunchPath with BuildLaunchArguments(Args) and does not wait. Any thread.
bool RunTask(platform::IWorkspace& Workspace, const QString& LaunchPath, const QString& Args);
/// Splits a parameters text into arguments as a command line is split, with no shell involved: blanks (any
/// white space) outside double quotes separate arguments; double quotes group what lies between them and
/// are removed ("" is one empty argument); a backslash takes the next character as it stands, inside quotes
/// too (\" is a quote, \\ a backslash; a backslash at the very end stays). A quote left open runs to the
/// end of the text. "=" is an ordinary character. Empty for blank text. Nothing else is expanded: "$HOME",
/// "*" and "~" reach the program as typed.
[[nodiscard]] QStringList BuildLaunchArguments(const QString& Args);

// ---- Resources and pictures (continued) ----

/// Whether Ext, ASCII letters lowered, is ".bmp", ".png", ".jpg", ".jpeg", ".gif", ".tif" or ".tiff".
[[nodiscard]] bool IsImageExtension(const QString& Ext);
/// The largest rectangle with Source's aspect ratio inside Target, at Target's top-left or centred.
[[nodiscard]] QRectF FitRectProportional(const QRectF& Source, const QRectF& Target, bool Center);
/// The picture file re-encoded as PNG bytes; empty when it cannot be loaded.
[[nodiscard]] QByteArray ImageFileToPngBytes(const QString& FileName);
/// Base64 (no prefix, no line breaks) of the picture in the file format named by Ext (".png", ".jpg", ...)
/// at the best quality; empty for a null picture or an unknown format.
[[nodiscard]] QString BitmapToBase64(const QImage& Bitmap, const QString& Ext);

// ---- Icons from the program's resources ----
//
// Icon pictures are PNG resources below ":/icons" named "<Name>_<pixels>.png", with dark variants
// "<Name>_DARK_<pixels>.png"; names are matched without regard to letter case.

/// The picture of resource Name at Size pixels (the dark variant when Dark and it exists); a null image
/// when the resource is missing, empty or cannot be decoded.
[[nodiscard]] QImage LoadResourceBitmap(const QString& Name, int Size, bool Dark);
/// An icon of Size points with the pictures of the scales 1.0, 1.5, ... 4.0 that exist (each the dark
/// variant when Dark and it exists at that size). A picture that cannot be decoded is logged and left out.
[[nodiscard]] QIcon ResourceIcon(const QString& Name, int Size, bool Dark);
/// Appends ResourceIcon(Name, Size, Dark) to the list.
void AddResourceIcon(QList<QIcon>& ImageList, const QString& Name, int Size, bool Dark);
/// AddResourceIcon at 32 (Large) or 16 points.
void AddIcon(QList<QIcon>& ImageList, const QString& Name, bool Large, bool Dark);
/// Replaces Bitmap by ResourceIcon(Name, Size, Dark).
void LoadResourceMultiResBitmap(QIcon& Bitmap, const QString& Name, int Size, bool Dark);
/// Replaces the list by Count icons named Prefix followed by 0 .. Count - 1.
void LoadIconSeries(QList<QIcon>& ImageList, const QString& Prefix, int Count, bool Large, bool Dark);

} // namespace qv
