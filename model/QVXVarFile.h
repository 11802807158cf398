// SPDX-License-Identifier: GPL-3.0-or-later
// The variable exchange file (".dat") through which Quorvel and its sibling application hand macro variables
// to each other. Names and values are enciphered with the exchange key below; the file is not a protection
// of its contents (the key is fixed and shared with the peer), only the form the peer reads.
//
// Main thread or any thread: the routines keep no state.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>

namespace qv {

/// Writer and reader version of the exchange file. Stored: never renumber.
inline constexpr std::int32_t kVarFileVersion = 3000017;
/// The key both applications use for the exchange file, and for nothing else.
inline constexpr QLatin1String kVarFileExchangeKey("pyrw-Tgol#s583!");

using TVarFileCallback = std::function<void(const QString& Name, const QString& Value)>;

/// Calls `Callback` for every name and value pair of the file, in file order, until the data ends (the
/// stored count only says whether there are pairs). Nothing for a missing or unreadable file, a file shorter
/// than 8 bytes, a file that needs a newer reader, or an empty callback. A block longer than the rest of the
/// file is cut at the end of the file.
void LoadVarFile(const QString& FileName, const TVarFileCallback& Callback);

/// Writes every pair of `Vars` in key order, replacing the file as a whole (the previous file stays when
/// writing fails). Writes nothing and creates no file when `Vars` is empty. False when the file could not be
/// written.
bool SaveVarFile(const QString& FileName, const std::map<QString, QString>& Vars);

} // namespace qv
