// SPDX-License-Identifier: GPL-3.0-or-later
// Where the running program is installed and who looks after that folder. The installed folder is relocatable:
// "bin/Quorvel" with the private files in "lib/quorvel" (the updater and its archive, the barcode library).
// A folder that the system's package manager owns is never replaced by the updater: the package manager
// installs the next version there. No widgets; any thread.
#pragma once

#include <QString>

#include <functional>

namespace qv {

/// The updater's archive, the form in which an installed program carries the updater.
inline constexpr QLatin1String kUpdaterArchiveName("QuorvelUpdater.zip");

/// The folder the updater replaces for a program whose executable lies in `programDir`: the folder above a
/// "bin" folder (the installed layout), else `programDir` itself (a build folder).
[[nodiscard]] QString InstalledFolderOf(const QString& programDir);

/// The program's private folder ("lib/quorvel" next to its "bin" folder), without checking that it exists.
[[nodiscard]] QString PrivateFolderOf(const QString& programDir);

/// The updater to stage for a program in `programDir`: its archive in the private folder, else the updater
/// program beside the executable (a build folder), else the one in the private folder. Empty when none exists.
[[nodiscard]] QString UpdaterSourceIn(const QString& programDir);

/// Asks the system's package databases whether an installed package holds the file `path`.
using TPackageQuery = std::function<bool(const QString& path)>;

/// True when the program `executable` (an absolute path) was installed by the system's package manager: it
/// lies below /usr (but not /usr/local), /bin, /sbin or /lib, or the package databases (`query`, may be empty)
/// name a package that holds it. Symbolic links are followed first.
[[nodiscard]] bool IsPackageManaged(const QString& executable, const TPackageQuery& query);

/// The package databases of this system: "dpkg-query -S" and "rpm -qf", each only when it is installed. True
/// when one of them names a package that holds `path`.
[[nodiscard]] bool PackageDatabasesHold(const QString& path);

} // namespace qv
