// SPDX-License-Identifier: GPL-3.0-or-later
// The checks a downloaded update passes before anything of it is unpacked or run, the unpacking itself, and
// the hand-over to the updater program. No widgets; any thread (each call works on its own files).
//
// An update is a ZIP archive that holds the new installation folder as "Quorvel.app/" with the program
// "Quorvel.app/bin/Quorvel" (the installed layout, see InstallLayout.h). The updater's own archive holds the one
// file "QuorvelUpdater" and passes the same checks. Every entry must stay inside the folder it is unpacked into: absolute names, ".."
// components, device and FIFO entries and symbolic links that point outside are refused, and so is the whole
// archive with them. Files are created with O_EXCL and O_NOFOLLOW below folders opened without following links;
// permission bits are kept, setuid, setgid and sticky bits dropped. A CRC or size error stops the unpacking.
// A failure leaves no unpacked file behind.
#pragma once

#include <QString>
#include <QStringList>

namespace qv {

/// Name of the program file inside an update's installation folder.
inline constexpr QLatin1String kUpdateAppFolder("Quorvel.app");
inline constexpr QLatin1String kUpdateAppProgram("Quorvel.app/bin/Quorvel");
/// The updater program's file name beside the program.
inline constexpr QLatin1String kUpdaterProgramName("QuorvelUpdater");

/// Lower-case hexadecimal SHA-256 of the file; empty when it cannot be read (reason in `error`).
[[nodiscard]] QString FileSha256(const QString& path, QString* error = nullptr);
/// True for exactly 64 hexadecimal digits (either case).
[[nodiscard]] bool IsSha256Text(const QString& text);

/// Checks the archive without writing anything: a ZIP whose every entry is acceptable (see the file comment)
/// and that holds "Quorvel.app/bin/Quorvel" as a regular file. False with the reason in `error`.
bool CheckUpdateArchive(const QString& zipPath, QString* error = nullptr);

/// Unpacks the archive into `dest`, an existing empty folder. False with the reason in `error`; then
/// everything written below `dest` has been removed again.
bool UnpackUpdateArchive(const QString& zipPath, const QString& dest, QString* error = nullptr);

/// What starts the updater: the program and its argument list (no shell).
struct TUpdaterLaunch {
    QString program;
    QStringList arguments;
};

/// Stages the update for the hand-over: checks `updateFolder` again (a real folder of ours, mode 0700, not a
/// link), checks and unpacks `zipPath` into a fresh folder there, moves its "Quorvel.app" to
/// `updateFolder` + "Quorvel.app" (replacing an older one) and places our own updater (never one from the
/// update) as `updateFolder` + "QuorvelUpdater": `updater` is either its archive (a name ending in ".zip",
/// checked and unpacked like the update) or the program itself, which is copied. Result: how to start the updater so that it waits for
/// `pid`, then replaces `installFolder` by the staged folder. False with the reason in `error`; nothing is
/// started here.
bool StageUpdate(const QString& zipPath, const QString& updateFolder, const QString& updater,
                 const QString& installFolder, qint64 pid, TUpdaterLaunch& launch, QString* error = nullptr);

/// Starts the staged updater detached. False when it could not be started.
bool StartUpdater(const TUpdaterLaunch& launch);

} // namespace qv
