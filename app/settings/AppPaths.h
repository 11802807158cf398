// SPDX-License-Identifier: GPL-3.0-or-later
// The folders the program works in, its per-user scramble key and its UI language, set once during start-up
// and read everywhere afterwards. Every folder name ends with "/".
//
// The temporary folder lives in the user's cache folder, never in the shared system temp folder: another user
// could plant a file or a link there that we would later run or delete. It is made with mode 0700 and used only
// when it is a real folder of ours that no one else may enter; otherwise TempPath() is empty and the log says
// why. Main thread: InitPaths runs before anything reads the values.
#pragma once

#include <QString>

namespace qv {

class TTranslator;

/// Name of the program's private temporary folder below TempRoot().
inline constexpr QLatin1String kTempFolderName("QuorvelTemp");

struct TAppPaths {
    QString AppDataPath;   ///< the XDG config folder + "Quorvel/"; holds "config.xml"
    QString DocumentsPath; ///< Documents + "Quorvel/"; first folder of the file panels
    QString TempRoot;      ///< the user's cache folder
    QString TempPath;      ///< TempRoot + "QuorvelTemp/"; empty when the folder failed its check
    QString UpdateFolder;  ///< the same as TempPath: downloads and the update hand-over
    QString HomePath;      ///< the user's home folder
};

/// `path` with one trailing "/" (the empty text stays empty).
[[nodiscard]] QString WithTrailingSlash(const QString& path);

/// The folders for these roots, without touching the disk (TempPath is TempRoot + "QuorvelTemp/").
[[nodiscard]] TAppPaths ComputeAppPaths(const QString& configRoot, const QString& documentsRoot,
                                        const QString& tempRoot, const QString& home);

/// Makes `path` (mode 0700, parents as needed) unless it exists, then checks that it is a real folder, not a
/// link, owned by this user and closed to group and others. False with the reason in `why` when it fails.
bool PreparePrivateFolder(const QString& path, QString* why = nullptr);
/// Deletes the folder and everything in it without following a symbolic link anywhere: a link inside is
/// removed as a link; a folder that is itself a link is left alone. False when something stayed.
bool RemoveFolderNoFollow(const QString& path);
/// Removes whatever is at `path` (a file, a link, or a folder as RemoveFolderNoFollow does, but a link to a
/// folder goes as a link); true when nothing is left there.
bool RemoveEntryNoFollow(const QString& path);

/// Sets the process-wide folders from the user's standard folders: creates AppDataPath and DocumentsPath with
/// their parents, prepares TempPath (an unusable one is logged and left empty) and logs the folders.
/// Computes ScrambleKey() first.
void InitPaths();
/// Sets the process-wide folders as given (tests, and InitPaths itself); the same creation, checks and log lines.
void InitPaths(const TAppPaths& paths);

[[nodiscard]] const TAppPaths& AppPaths();
[[nodiscard]] QString AppDataPath();
[[nodiscard]] QString DocumentsPath();
[[nodiscard]] QString TempRoot();
[[nodiscard]] QString TempPath();
[[nodiscard]] QString UpdateFolder();
[[nodiscard]] QString HomePath();

/// The per-user key of the scrambled settings: upper-case hexadecimal SHA-256 of the login name's bytes,
/// the same in every run of the same user. Obfuscation only; the settings file's mode protects the secrets.
[[nodiscard]] QString ComputeScrambleKey(const QString& loginName);
/// ComputeScrambleKey of the current user, computed once.
[[nodiscard]] QString ScrambleKey();

/// Makes the system's UI language (`systemLanguageId`) current when the translator has it, else English.
void InitLanguage(TTranslator& translator, int systemLanguageId);
/// InitLanguage of the process-wide translator with the system's language.
void InitLanguage();

} // namespace qv
