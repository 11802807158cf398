// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a whole file so that it is either completely replaced or left as it was: the bytes go to a temporary
// file beside the target, which is renamed over the target only after every byte was written. Any thread.
#pragma once

#include <QFileDevice>
#include <QString>

class QIODevice;

namespace qv {

/// Private to the user: read and write for the owner only.
inline constexpr QFileDevice::Permissions kPrivateFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

/// Copies everything `source` still has to read into `fileName` through a temporary file and renames it over
/// the old file, then gives the file `mode`. A failed read, write or rename leaves the old file (or no file)
/// untouched and no temporary file behind; false with a reason in `error` (when given).
bool SaveDeviceAtomically(QIODevice& source, const QString& fileName, QFileDevice::Permissions mode,
                          QString* error = nullptr);

/// SaveDeviceAtomically of `bytes`.
bool SaveBytesAtomically(const QByteArray& bytes, const QString& fileName, QFileDevice::Permissions mode,
                         QString* error = nullptr);

} // namespace qv
