// SPDX-License-Identifier: GPL-3.0-or-later
// The byte stream in which copied or dragged actions travel: the layout of a macro file (MacroFileFormat.h)
// holding just those actions, always in the current format. The writer takes the records in order; the
// reader reads and checks the whole stream into a staging list before anyone changes a document, so a
// stream from another program (the clipboard is outside input) either arrives whole or not at all.
//
// Main thread only, like the rest of the model.
#pragma once

#include "model/MacroFileFormat.h"

#include <QByteArray>
#include <QLatin1String>

#include <memory>
#include <vector>

namespace qv {

class LeReader;
class TMacroAction;
class TMacroFile;

/// Name of the private clipboard format. Stored (other processes look for it): never rename.
inline const QLatin1String kClipboardFormat("QVXCLBFMT");

/// Writes the version header (5000000 twice), the display information (SaveSysInfo), the 48-byte file header
/// with `announced` as its Count (no playback flags, the current time as creation date) and then the action
/// records (each with its sub-actions). When the number of records differs from `announced`, Count is
/// patched to the number written.
[[nodiscard]] QByteArray WriteClipboardStream(const TFileHeaderSettings& settings,
                                              const std::vector<const TMacroAction*>& records, int announced);

/// Why a stream was refused.
enum class TClipboardReadError {
    None,
    NotCurrentFormat, ///< MinVersion is not the current format (or the version header is cut)
    BrokenHeader,     ///< the data ends inside the headers, or the display count does not fit the data
    BadCount,         ///< Count is negative or more records than the remaining bytes could hold
    BrokenRecord,     ///< a record ends early or is damaged (a text past the end, sub-actions nested too deep)
};

/// Reads the version header; false (nothing else read) unless MinVersion is exactly the current format.
/// Then the display header and records and the file header. Leaves LoadFormatVersion and LoadFileVersion
/// set for the action records.
bool ReadClipboardHeader(LeReader& in, TFileHeader& header, TClipboardReadError* error = nullptr);

/// Frees a staged action without telling anyone: it never was part of a document, so its label leaving
/// must not reach the label index.
struct StagedActionDelete {
    void operator()(TMacroAction* action) const;
};
using StagedAction = std::unique_ptr<TMacroAction, StagedActionDelete>;

/// The result of reading a stream: every announced action, owned by the staging list until inserted.
struct StagedActions {
    TClipboardReadError Error = TClipboardReadError::None;
    TFileHeader Header;
    std::vector<StagedAction> Actions;
    [[nodiscard]] bool ok() const noexcept { return Error == TClipboardReadError::None; }
};

/// Reads the whole stream into actions owned by `owner` (which does not list them). No label event fires
/// while reading (the labels enter the label index when the actions are inserted); the process-wide format
/// versions are restored afterwards. On any failure no action is returned.
[[nodiscard]] StagedActions ReadClipboardStream(const QByteArray& data, TMacroFile* owner);

} // namespace qv
