// SPDX-License-Identifier: GPL-3.0-or-later
// The binary macro file (".qvf"): its header records, the format versions that gate its fields, and the
// loader's process-wide events. TMacroFile::SaveToFile / LoadFromFile and TMacroAction::SaveToStream /
// LoadFromStream (MacroFileIO.cpp) read and write it; the clipboard stream of actions has the same layout.
//
// Layout: VersionHeader (8 bytes), SysInfoHeader (20), from format 1000053 on MonitorCount display records
// (12 each), the file header of the format (24, 28 or 48 bytes), then Count action records. All integers are
// little-endian; a text is an int32 byte count followed by UTF-16LE code units.
//
// Main thread only, like the rest of the model.
#pragma once

#include "model/EncDec.h"
#include "model/MacroTypes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace qv {

namespace platform {
class IDisplays;
}

class LeReader;
class LeWriter;
class TMacroAction;
class TMacroFile;

// ---- Format versions. Stored in files: never renumber. ----

/// The format this program writes (both fields of the version header).
inline constexpr std::int32_t kMacroFormatVersion = 5000000;
/// Format versions at which the layout changed: a field or record is present in formats above the value.
namespace FormatGate {
inline constexpr std::int32_t ExtraDataAndLabels = 1000051; // fExtraData, target and time-out labels; FileHeader2
inline constexpr std::int32_t MonitorRecords = 1000052;     // display records (from 1000053 on)
inline constexpr std::int32_t Comment = 2000010;
inline constexpr std::int32_t FileHeader3 = 2000012;
inline constexpr std::int32_t GroupsAndSubActions = 3000000; // enabled, group colour and name, sub-actions
inline constexpr std::int32_t GroupEnd = 3000007;            // end of group, expanded
inline constexpr std::int32_t FileHeader4 = 3000015;
inline constexpr std::int32_t Breakpoint = 3999999;
inline constexpr std::int32_t OldAISettings = 4000002; // up to this: AI settings in the old form
inline constexpr std::int32_t Text2 = 4000021;
inline constexpr std::int32_t FileHeader = 4000042; // the 48-byte header
inline constexpr std::int32_t Param6 = 4999999;
} // namespace FormatGate

/// The byte every byte of the stored creation date is XORed with. Stored: never change.
inline constexpr std::uint8_t kCreateDateMask = 0x5A;

/// Deepest nesting of sub-action records the reader accepts (files written by the program nest one level).
inline constexpr int kMaxSubActionDepth = 8;

// ---- Header records, as stored ----

struct TVersionHeader {
    std::int32_t Version = 0;    ///< version of the writer
    std::int32_t MinVersion = 0; ///< format version needed to read the file
};

struct TSysInfoHeader {
    std::int32_t MonitorCount = 0;
    std::int32_t DesktopRectLeft = 0; ///< rectangle enclosing all displays, points, fraction cut off
    std::int32_t DesktopRectTop = 0;
    std::int32_t DesktopRectRight = 0;
    std::int32_t DesktopRectBottom = 0;
};

struct TQVXMonitorInfo {
    std::int32_t Width = 0;  ///< physical pixels
    std::int32_t Height = 0; ///< physical pixels
    float Scale = 1.0f;
};

/// The document settings a file header carries (a macro file's and the clipboard stream's alike).
struct TFileHeaderSettings {
    std::int32_t Speed = 100;
    bool MouseMoveActive = true;
    bool MouseClicksActive = true;
    bool KeysActive = true;
    bool SleepsActive = true;
    bool FocusActive = true;
    bool NotifActive = true;
    bool SaveMousePath = true;
    std::int32_t PathMode = 0;
    std::int32_t RepeatCount = 1;
    bool RelativeMode = false;
};
/// The settings of `doc` as its file header stores them.
[[nodiscard]] TFileHeaderSettings FileHeaderSettingsOf(const TMacroFile& doc);

/// The current file header; older headers are converted into it on reading. The stored order of the fields
/// is WriteFileHeader's, not this struct's.
struct TFileHeader : TFileHeaderSettings {
    std::int32_t Count = 0;          ///< action records that follow
    std::uint16_t PlaybackFlags = 0; ///< bits 9 to 14 of the document's option word
    TExtended80 CreateDate{};        ///< masked with kCreateDateMask, as stored
};

/// Size of the file header of `formatVersion` (24, 28 or 48 bytes).
[[nodiscard]] int fileHeaderSize(std::int32_t formatVersion) noexcept;
/// Smallest action record of `formatVersion` (no texts, no sub-actions); bounds counts read from a file.
[[nodiscard]] int minActionRecordSize(std::int32_t formatVersion) noexcept;

/// Reads the display header, the display records and the file header of `formatVersion`, converting an old
/// header (no notification flag: True; option bits: 0; creation date: now). False when the data ends inside
/// them or the display count does not fit the rest of the data.
bool ReadMacroHeaders(LeReader& in, std::int32_t formatVersion, TSysInfoHeader& sysInfo,
                      std::vector<TQVXMonitorInfo>& monitors, TFileHeader& header);

/// Appends the 48-byte file header of the current format (CreateDate as stored, already masked).
void WriteFileHeader(LeWriter& out, const TFileHeader& header);

// ---- Version check ----

/// The format version that gates the fields of a file with this header: MinVersion when the writer is
/// above 1000035, else the current format.
[[nodiscard]] std::int32_t formatVersionOf(const TVersionHeader& header) noexcept;

/// Why a file cannot be read; the main window turns each into its message.
enum class TFormatCheck {
    Readable,
    Invalid,  ///< MinVersion below 1000000 or above 20000000
    TooNew,   ///< needs a newer program (MinVersion above the current format)
    TooOld,   ///< written by a writer of 1000030 or older
};
/// Sets LoadFormatVersion and LoadFileVersion from `header` and says whether this program reads the file.
TFormatCheck CheckFormatVersion(const TVersionHeader& header) noexcept;

/// What a look at the start of a file found, before a load changes anything.
struct TMacroFileProbe {
    enum class Result {
        Readable,      ///< a version header any macro file may hold, and all headers present
        CannotOpen,    ///< the system's reason in SystemReason
        Empty,
        TooShort,      ///< fewer bytes than a version header
        NotAMacroFile, ///< the version header holds no macro file version (CheckFormatVersion: Invalid)
        CutInHeaders,  ///< the data ends inside the headers that precede the actions
    };
    Result result = Result::Readable;
    QString SystemReason;
    TVersionHeader Version; ///< as read (Readable, CutInHeaders)
};
/// Opens FileName and reads its headers without touching any document, event or load state; whether the
/// program may read that version is still the version check's question.
[[nodiscard]] TMacroFileProbe ProbeMacroFile(const QString& FileName);

// ---- Loader events (each may be unassigned) ----

/// The version header was read; clear `canLoad` to refuse the file. With no handler the loader refuses what
/// CheckFormatVersion refuses.
using TMacroFileLoadVersionCallback =
    std::function<void(TMacroFile* sender, const TVersionHeader& verInfo, bool& canLoad)>;
/// The file header (after conversion) was read and taken into the document.
using TMacroLoadHeaderCallback = std::function<void(TMacroFile* sender, const TFileHeader& header)>;
/// An action was read, appended and linked into its group.
using TMacroFileActionLoadedCallback = std::function<void(TMacroAction* sender)>;
/// After every action: actions read so far and actions announced.
using TMacroLoadProgressCallback = std::function<void(TMacroFile* sender, int position, int count)>;
/// The actions were read (also when reading them failed): the display layout stored with the file.
using TMacroLoadEndCallback = std::function<void(TMacroFile* sender, const TSysInfoHeader& sysInfo,
                                                 const std::vector<TQVXMonitorInfo>& monitors)>;
/// The load failed. `e` is always 0; `msg` is empty for a short or damaged file, else the system's error text.
using TMacroFileLoadErrorCallback = std::function<void(TMacroFile* sender, int e, const QString& msg)>;

extern TMacroFileLoadVersionCallback OnLoadVersion;
extern TMacroLoadHeaderCallback OnLoadHeader;
extern TMacroFileActionLoadedCallback OnActionLoaded;
extern TMacroLoadProgressCallback OnLoadProgress;
extern TMacroLoadEndCallback OnLoadEnd;
extern TMacroFileLoadErrorCallback OnLoadError;

/// Rewrites the AI settings text of an AI action read from a file of format 4000002 or older into the
/// current form. The AI layer installs it at start-up (the model does not link the AI layer); while it is
/// unset, old settings are kept as read.
using TLegacyAISettingsConverter = std::function<QString(const QString& oldSettings)>;
extern TLegacyAISettingsConverter ConvertLegacyAISettings;

/// The displays SaveSysInfo describes. Not owned; null (the default) writes no display.
void SetSysInfoDisplays(platform::IDisplays* displays) noexcept;

} // namespace qv
