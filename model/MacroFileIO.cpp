// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing macro files and action records (see MacroFileFormat.h for the layout).
//
// Reading is bounded by the data: no count read from a file reserves more than the bytes that remain could
// hold, a text longer than the rest of the data is a damaged record, and sub-actions nest at most
// kMaxSubActionDepth levels. A record that ends early is not taken; a load counts as complete only when every
// announced action was read.
#include "model/MacroActions.h"
#include "model/MacroFileFormat.h"

#include "model/BitWise.h"
#include "model/LeStream.h"
#include "model/VariableStore.h"
#include "platform/Displays.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <bit>
#include <cmath>

namespace qv {

// Turns macro documents into bytes and back: a version pair, a summary of the displays, a file
// header, then the action records with their nested sub-actions. LoadFromFile and LoadFromData
// both end in loadData, which has CheckFormatVersion set the shared LoadFormatVersion before the
// headers and records are read, because loadRecord takes its field layout from that global. Saving
// runs the other way through SaveToDevice and writes the current format only. The hooks declared
// here are shared by all documents and are tested before each call, so each of them may stay
// unset.
TMacroFileLoadVersionCallback OnLoadVersion;
TMacroLoadHeaderCallback OnLoadHeader;
TMacroFileActionLoadedCallback OnActionLoaded;
TMacroLoadProgressCallback OnLoadProgress;
TMacroLoadEndCallback OnLoadEnd;
TMacroFileLoadErrorCallback OnLoadError;
TLegacyAISettingsConverter ConvertLegacyAISettings;

namespace {

// Not owned. While it is null, SaveSysInfo writes a display count of 0 and an all-zero desktop
// rectangle.
platform::IDisplays* g_sysInfoDisplays = nullptr;

// Sizes in the file, not in memory: two 32-bit versions, five 32-bit numbers, and three 32-bit
// values per monitor.
constexpr int kVersionHeaderSize = 8;
constexpr int kSysInfoHeaderSize = 20;
constexpr int kMonitorRecordSize = 12;

/// Kinds whose result variable (`fTargetLabel`) is a known name once loaded.
bool registersTargetLabel(int kind) noexcept
{
    return kind == 33 || kind == 35 || kind == 37 || kind == 38 || kind == 39 || kind == 40 || kind == 42;
}
/// Kinds whose field-1 text names a variable.
bool registersFieldText(int kind) noexcept { return kind == 24 || kind == 27 || kind == 28 || kind == 29; }

// An empty message stands for data that could not be accepted; a failed open or read passes the
// system's reason instead.
void fireLoadError(TMacroFile* doc, const QString& msg)
{
    if (OnLoadError)
        OnLoadError(doc, 0, msg);
}

/// Text field: count, then the code units. False when the count runs past the end of the data.
bool readText(LeReader& in, QString& field)
{
    const std::int32_t count = in.take<std::int32_t>();
    if (in.truncated())
        return false;
    // A negative count is taken as an empty text, like 0, and does not fail the record.
    if (count <= 0) {
        field.clear();
        return true;
    }
    if (count > in.remaining())
        return false;
    field = in.utf16(count);
    return true;
}

bool byteAt(const QByteArray& b, int offset) { return b.at(offset) != 0; }
// Going through LeReader keeps the value little-endian and independent of alignment, which a cast
// of the raw bytes would not.
std::int32_t int32At(const QByteArray& b, int offset)
{
    LeReader r(b, offset);
    return r.take<std::int32_t>();
}
std::uint16_t uint16At(const QByteArray& b, int offset)
{
    LeReader r(b, offset);
    return r.take<std::uint16_t>();
}

} // namespace

// The pointer is stored as it is, so the object must outlive every later save, or be replaced by
// null first.
void SetSysInfoDisplays(platform::IDisplays* displays) noexcept { g_sysInfoDisplays = displays; }

// Must agree with the offsets in ReadMacroHeaders: the last byte read there is at 22 in the
// 24-byte form, at 27 at most in the 28-byte form and at 41 in the 48-byte form.
int fileHeaderSize(std::int32_t formatVersion) noexcept
{
    if (formatVersion <= FormatGate::ExtraDataAndLabels)
        return 24;
    return formatVersion <= FormatGate::FileHeader ? 28 : 48;
}

// Smallest possible record, with each text and sub-action list reduced to its 4-byte count. It
// comes to 40 bytes for the oldest layout and 84 with every gate passed, which matches
// SaveToStream: a block of 48, seven text counts (28) and two list counts (8). A field added to
// the record has to be added here too, or loadData's reservation bound is off.
int minActionRecordSize(std::int32_t v) noexcept
{
    int size = 4 + 4 + 5 * 4 + 4 + 4 + 4; // kind, delay, params 1-5, count, text, label
    if (v > FormatGate::Param6)
        size += 4;
    if (v > FormatGate::ExtraDataAndLabels)
        size += 4 + 8; // extra data, target and time-out labels
    if (v > FormatGate::GroupsAndSubActions)
        size += 1 + 4 + 4 + 8; // enabled, group colour, group name, two sub-action counts
    if (v > FormatGate::GroupEnd)
        size += 2;
    if (v > FormatGate::Breakpoint)
        size += 1;
    if (v > FormatGate::Text2)
        size += 4;
    if (v > FormatGate::Comment)
        size += 4;
    return size;
}

std::int32_t formatVersionOf(const TVersionHeader& header) noexcept
{
    return header.Version > 1000035 ? header.MinVersion : kMacroFormatVersion;
}

namespace {

// A plausibility range that tells macro files from other data by their second number; whether this
// program can read the version is decided separately.
bool isMacroVersion(const TVersionHeader& header) noexcept
{
    return header.MinVersion >= 1000000 && header.MinVersion <= 20000000;
}

} // namespace

// Sets both globals before judging, so they hold this file's values even when the answer is a
// refusal. The range test comes first, so TooNew is given only for a plausible version. It looks
// at MinVersion alone: a file whose Version is above kMacroFormatVersion still passes if its
// MinVersion is not.
TFormatCheck CheckFormatVersion(const TVersionHeader& header) noexcept
{
    LoadFormatVersion = formatVersionOf(header);
    LoadFileVersion = header.Version;
    if (!isMacroVersion(header))
        return TFormatCheck::Invalid;
    if (header.MinVersion > kMacroFormatVersion)
        return TFormatCheck::TooNew;
    if (header.Version <= 1000030)
        return TFormatCheck::TooOld;
    return TFormatCheck::Readable;
}

// Expects the reader just behind the version pair and leaves it at the first action record on
// success. On false the output arguments may be partly filled, so callers must not use them.
bool ReadMacroHeaders(LeReader& in, std::int32_t formatVersion, TSysInfoHeader& sysInfo,
                      std::vector<TQVXMonitorInfo>& monitors, TFileHeader& header)
{
    monitors.clear();
    if (in.remaining() < kSysInfoHeaderSize)
        return false;
    in.readInt(sysInfo.MonitorCount);
    in.readInt(sysInfo.DesktopRectLeft);
    in.readInt(sysInfo.DesktopRectTop);
    in.readInt(sysInfo.DesktopRectRight);
    in.readInt(sysInfo.DesktopRectBottom);
    if (formatVersion > FormatGate::MonitorRecords) {
        // Dividing the remaining bytes avoids the overflow a multiplied count could cause: with
        // 120 bytes left, at most 10 monitors are accepted. Formats without monitor records skip
        // this, so there MonitorCount may be above 0 while the vector stays empty.
        if (sysInfo.MonitorCount < 0 || sysInfo.MonitorCount > in.remaining() / kMonitorRecordSize)
            return false;
        monitors.resize(std::size_t(sysInfo.MonitorCount));
        for (auto& m : monitors) {
            in.readInt(m.Width);
            in.readInt(m.Height);
            const auto bits = in.take<std::uint32_t>();
            m.Scale = std::bit_cast<float>(bits);
        }
    }
    const int size = fileHeaderSize(formatVersion);
    if (in.remaining() < size)
        return false;
    // The whole header is taken in one piece and picked apart by offset, because the same offset
    // means different fields in different formats: byte 13 is SaveMousePath in older ones and
    // NotifActive in the newest.
    QByteArray raw(size, '\0');
    in.read(raw.data(), size);

    // Starting from defaults matters: fields an older format lacks, such as NotifActive and
    // PlaybackFlags, keep their default values.
    header = TFileHeader{};
    header.Count = int32At(raw, 0);
    header.Speed = int32At(raw, 4);
    header.MouseMoveActive = byteAt(raw, 8);
    header.MouseClicksActive = byteAt(raw, 9);
    header.KeysActive = byteAt(raw, 10);
    header.SleepsActive = byteAt(raw, 11);
    header.FocusActive = byteAt(raw, 12);
    header.PathMode = int32At(raw, 16);
    if (formatVersion <= FormatGate::ExtraDataAndLabels) { // 24 bytes, 16-bit repeat count
        header.SaveMousePath = byteAt(raw, 13);
        header.RepeatCount = uint16At(raw, 20);
        header.RelativeMode = byteAt(raw, 22);
    } else if (formatVersion <= FormatGate::FileHeader4) { // 28 bytes; a stored option word is not taken
        header.SaveMousePath = byteAt(raw, 13);
        header.RepeatCount = int32At(raw, 20);
        header.RelativeMode = byteAt(raw, 24);
    } else { // 28 or 48 bytes with the notification flag
        header.NotifActive = byteAt(raw, 13);
        header.SaveMousePath = byteAt(raw, 14);
        header.RepeatCount = int32At(raw, 20);
        header.RelativeMode = byteAt(raw, 24);
    }
    if (formatVersion > FormatGate::FileHeader) {
        header.PlaybackFlags = uint16At(raw, 26);
        std::copy_n(raw.constData() + 32, 10, reinterpret_cast<char*>(header.CreateDate.data()));
    } else {
        // Older files hold no creation date, so the present moment is used. It is scrambled here
        // because loadData applies ScrambleFloat to whatever date the header carries.
        header.CreateDate = ScrambleFloat(kCreateDateMask, DoubleToExtended80(nowDateTimeNumber()));
    }
    return true;
}

// ---- Action records ----

void TMacroAction::SaveToStream(LeWriter& out) const
{
    // The fields before the texts go out as one block of 48 bytes.
    LeWriter::Block<48> fixed;
    // The kind takes 4 bytes although only the lowest counts. Going through uint8_t keeps the
    // upper three at zero: -1 is stored as FF 00 00 00, not as four FF bytes.
    fixed.put(std::uint32_t(std::uint8_t(fActionType)));
    fixed.put(fDelay);
    for (const std::int32_t p : {fParam1, fParam2, fParam3, fParam4, fParam5, fParam6})
        fixed.put(p);
    fixed.put(fCount);
    fixed.put(fExtraData);
    fixed.put(std::uint8_t(fEnabled ? 1 : 0));
    fixed.put(fGroupColor);
    fixed.put(std::uint8_t(fEndOfGroup ? 1 : 0));
    fixed.put(std::uint8_t(fExpanded ? 1 : 0));
    fixed.put(std::uint8_t(fIsBreakpoint ? 1 : 0));
    out.writeBlock(fixed);
    out.writeText(fText);
    out.writeText(fText2);
    out.writeText(fLabelName);
    out.writeText(fTargetLabel);
    out.writeText(fTimeoutLabel);
    out.writeText(fComment);
    out.writeText(fGroup);
    // The true branch goes first, and loadRecord fills the lists in the same order. Each
    // sub-action is a full record of its own, so the nesting needs no end marks.
    for (const MacroActionList* list : {&fTrueSubActions, &fFalseSubActions}) {
        out.writeInt(std::int32_t(list->Count()));
        for (const auto& sub : *list)
            sub->SaveToStream(out);
    }
}

bool TMacroAction::SaveToStream(QIODevice& stream) const
{
    LeWriter out;
    SaveToStream(out);
    // A short write counts as failure too; the part already written stays in the device.
    return stream.write(out.data()) == out.data().size();
}

bool TMacroAction::LoadFromStream(LeReader& in) { return loadRecord(in, 0); }

bool TMacroAction::LoadFromStream(QIODevice& stream)
{
    // A buffer is read in place; any other device is read from its current position and put back behind
    // the record (sequential devices cannot be put back: they are read to their end).
    auto* buffer = qobject_cast<QBuffer*>(&stream);
    const qint64 start = stream.pos();
    // The two readers count differently: over a buffer, positions start at the beginning of its
    // data, while over peeked bytes they start at 0. That is why the start is subtracted below for
    // the buffer only.
    LeReader in = buffer ? LeReader(buffer->data(), qsizetype(start)) : LeReader(stream.peek(stream.bytesAvailable()));
    const bool ok = loadRecord(in, 0);
    const qsizetype used = buffer ? in.pos() - qsizetype(start) : in.pos();
    if (stream.isSequential())
        (void)stream.read(stream.bytesAvailable());
    else
        stream.seek(start + used);
    return ok;
}

// Reads one record and, by calling itself with depth + 1, its sub-actions. The order of reads is
// the file layout and must follow SaveToStream; a gated field absent from the format keeps the
// value the object already had. On false the object is partly filled and should be dropped, as
// both callers that build records do.
bool TMacroAction::loadRecord(LeReader& in, int depth)
{
    const std::int32_t v = LoadFormatVersion;
    // The truncation mark lives in the reader, which is shared by successive records, so it is
    // cleared before this record's own checks.
    in.clearTruncated();
    std::uint8_t kind = std::uint8_t(fActionType);
    in.readInt(kind);
    // Skips the upper three bytes of the 4-byte kind. The cast through int8_t then turns a stored
    // 255 back into -1, the kind that means none set.
    in.skip(3);
    fActionType = TActionType(std::int8_t(kind));
    in.readInt(fDelay);
    for (std::int32_t* p : {&fParam1, &fParam2, &fParam3, &fParam4, &fParam5})
        in.readInt(*p);
    if (v > FormatGate::Param6)
        in.readInt(fParam6);
    in.readInt(fCount);
    if (v > FormatGate::ExtraDataAndLabels)
        in.readInt(fExtraData);
    if (v > FormatGate::GroupsAndSubActions) {
        in.readBool(fEnabled);
        in.readInt(fGroupColor);
    }
    if (v > FormatGate::GroupEnd) {
        in.readBool(fEndOfGroup);
        in.readBool(fExpanded);
    }
    if (v > FormatGate::Breakpoint)
        in.readBool(fIsBreakpoint);
    // One check covers all the fixed fields above. It has to come before the first text, whose
    // count would otherwise be taken from a record that has already ended.
    if (in.truncated() || !readText(in, fText))
        return false;
    if (v > FormatGate::Text2 && !readText(in, fText2))
        return false;
    if (!readText(in, fLabelName))
        return false;
    if (v > FormatGate::ExtraDataAndLabels && !(readText(in, fTargetLabel) && readText(in, fTimeoutLabel)))
        return false;
    if (v > FormatGate::Comment && !readText(in, fComment))
        return false;
    if (v > FormatGate::GroupsAndSubActions && !readText(in, fGroup))
        return false;
    // The old name is empty because the label is new to the document. The call comes before the
    // sub-actions are read, so a parent's label is announced ahead of those of its children.
    if (!fLabelName.isEmpty() && OnLabelChange)
        OnLabelChange(this, QString(), fLabelName);

    if (v > FormatGate::GroupsAndSubActions) {
        for (MacroActionList* list : {&fTrueSubActions, &fFalseSubActions}) {
            std::int32_t count = in.take<std::int32_t>();
            if (in.truncated())
                return false;
            // Only a list with entries is refused at the limit; a record at the deepest level may
            // still carry its two zero counts. The limit also bounds the recursion, and so the
            // stack a file can use.
            if (count > 0 && depth >= kMaxSubActionDepth)
                return false;
            // Nothing is reserved from the count, so a huge number costs no memory: the loop stops
            // at the end of the data. A count of 0 or below reads nothing and is accepted.
            for (; count > 0 && !in.atEnd(); --count) {
                auto sub = std::make_unique<TMacroAction>(fParentFile);
                if (!sub->loadRecord(in, depth + 1))
                    return false;
                list->Add(std::move(sub));
            }
            if (count > 0)
                return false; // the data ended before every announced sub-action
        }
    }

    // Variable names are registered only now, when the record and all its sub-actions have been
    // read, so a record cut short adds none of its own.
    const int k = fActionType;
    if (registersTargetLabel(k) && !fTargetLabel.isEmpty())
        VariableStore().AddVarName(fTargetLabel);
    if (registersFieldText(k)) {
        const QString name = GetFieldValueText(Field::Text);
        if (!name.isEmpty())
            VariableStore().AddVarName(name);
    }
    // Runs last, when the field it rewrites is complete. Without a converter the old text stays as
    // it was read.
    if (v <= FormatGate::OldAISettings && (k == 33 || k == 37) && ConvertLegacyAISettings)
        SetFieldValueText(Field::Parameters, ConvertLegacyAISettings(rawFieldText(Field::Parameters)));
    return true;
}

// ---- Documents ----

void TMacroFile::SaveSysInfo(LeWriter& out)
{
    std::vector<platform::DisplayInfo> displays;
    if (g_sysInfoDisplays)
        displays = g_sysInfoDisplays->displays();
    double left = 0, top = 0, right = 0, bottom = 0;
    // The first display sets the edges and the others widen them. Starting from the zeros would
    // wrongly pull the point 0,0 into a desktop that does not touch it. With displays of 1440 ×
    // 900 at 0,0 and 1920 × 1080 at -1920,0 the result is -1920, 0, 1440, 1080.
    for (std::size_t i = 0; i < displays.size(); ++i) {
        const QRect& r = displays[i].boundsPt;
        // Uses x plus width because QRect::right() is one less than the real edge; adding as
        // double also rules out integer overflow.
        const double l = r.x(), t = r.y(), rr = double(r.x()) + r.width(), b = double(r.y()) + r.height();
        left = i ? std::min(left, l) : l;
        top = i ? std::min(top, t) : t;
        right = i ? std::max(right, rr) : rr;
        bottom = i ? std::max(bottom, b) : b;
    }
    out.writeInt(std::int32_t(displays.size()));
    for (const double edge : {left, top, right, bottom})
        out.writeInt(std::int32_t(std::trunc(edge)));
    // These sizes are in pixels, whereas the desktop rectangle above comes from bounds in points.
    // The scale is stored as the bit pattern of a 32-bit float, which ReadMacroHeaders turns back
    // with bit_cast.
    for (const auto& d : displays) {
        out.writeInt(std::int32_t(d.boundsPx.width()));
        out.writeInt(std::int32_t(d.boundsPx.height()));
        out.writeInt(std::bit_cast<std::uint32_t>(float(d.scale)));
    }
}

// Covers only the settings half of the header; the caller still has to fill in Count,
// PlaybackFlags and CreateDate.
TFileHeaderSettings FileHeaderSettingsOf(const TMacroFile& doc)
{
    TFileHeaderSettings s;
    s.Speed = doc.Speed();
    s.MouseMoveActive = doc.ShowMouseMoves();
    s.MouseClicksActive = doc.ShowMouseClicks();
    s.KeysActive = doc.ShowKeys();
    s.SleepsActive = doc.ShowSleeps();
    s.FocusActive = doc.ShowFocus();
    s.NotifActive = doc.ShowNotifs();
    s.SaveMousePath = doc.SaveMousePath();
    s.PathMode = std::int32_t(doc.PathMode());
    s.RepeatCount = doc.DocRepeatCount();
    s.RelativeMode = doc.RelativeMouseMove();
    return s;
}

// Writes the 48-byte form. The zero bytes are padding that keeps the later fields at the offsets
// ReadMacroHeaders uses: seven flags and one zero fill bytes 8 to 15, so PathMode lands at 16,
// PlaybackFlags at 26 and the date at 32. CreateDate must already be scrambled.
void WriteFileHeader(LeWriter& out, const TFileHeader& h)
{
    out.writeInt(h.Count);
    out.writeInt(h.Speed);
    for (const bool b : {h.MouseMoveActive, h.MouseClicksActive, h.KeysActive, h.SleepsActive, h.FocusActive,
                         h.NotifActive, h.SaveMousePath})
        out.writeBool(b);
    out.writeZeros(1);
    out.writeInt(h.PathMode);
    out.writeInt(h.RepeatCount);
    out.writeBool(h.RelativeMode);
    out.writeZeros(1);
    out.writeInt(h.PlaybackFlags);
    out.writeZeros(4);
    out.writeBytes(h.CreateDate.data(), qsizetype(h.CreateDate.size()));
    out.writeZeros(6);
}

namespace {

/// Hands all of `bytes` to `device`; a device may take part of them, and the write after a short one fails
/// with the device's reason.
bool writeAll(QIODevice& device, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 n = device.write(bytes.constData() + done, bytes.size() - done);
        // A result of 0 counts as failure as well; otherwise a device that takes nothing would
        // keep this loop running forever.
        if (n <= 0)
            return false;
        done += qsizetype(n);
    }
    return true;
}

} // namespace

bool TMacroFile::SaveToDevice(QIODevice& device) const
{
    // The image goes out in pieces of about kPiece bytes, each written into the same room: a large document
    // is never held twice in memory, and the room stays in the processor's caches.
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    LeWriter out;
    out.reserve(kPiece + kPiece / 4);
    // Version and MinVersion, in the order loadData reads them; both are the current format.
    out.writeInt(kMacroFormatVersion);
    out.writeInt(kMacroFormatVersion);
    SaveSysInfo(out);
    TFileHeader h;
    // Counts top-level actions only; sub-actions are counted inside their parent's record.
    h.Count = std::int32_t(fActionList.Count());
    static_cast<TFileHeaderSettings&>(h) = FileHeaderSettingsOf(*this);
    CopyAfterPlayBits(fCmdExtraData, h.PlaybackFlags);
    h.CreateDate = ScrambleFloat(kCreateDateMask, DoubleToExtended80(fCreateDate));
    WriteFileHeader(out, h);
    for (const auto& act : fActionList) {
        act->SaveToStream(out);
        // Tested after a whole action, so a piece may exceed kPiece by the length of its last
        // record; the extra quarter reserved above usually spares a reallocation.
        if (out.size() >= kPiece) {
            if (!writeAll(device, out.data()))
                return false;
            out.clear();
        }
    }
    // Sends what is left, which for a short document is everything, headers included.
    return writeAll(device, out.data());
}

bool TMacroFile::SaveToFile(const QString& AFileName, bool InternalSave, QString* error)
{
    // The document takes the name only once the new file replaced the old one: a failed save leaves both
    // the old file and the document's name as they were.
    QSaveFile file(AFileName);
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Unbuffered: the image goes out in one write, and a failing write reports the system's reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    if (!SaveToDevice(file)) {
        // The reason must be fetched before cancelWriting, which sets an error of its own on the
        // file.
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(reason);
    }
    // Until commit succeeds the data sits in a temporary file and the target is untouched.
    if (!file.commit())
        return fail(file.errorString());
    if (!InternalSave)
        fFileName = AFileName;
    return true;
}

// The document takes the name before the file is opened, so it keeps it even if the load fails.
// Failures are reported through OnLoadError only; there is no return value.
void TMacroFile::LoadFromFile(const QString& AFileName)
{
    fFileName = AFileName;
    fLoadedVisibleCount = 0;
    fHasBadFiles = false;
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        fireLoadError(this, file.errorString());
        return;
    }
    const qint64 size = file.size();
    // Refuses 1 to 7 bytes without reading them. A reported size of 0 goes on to readAll, since
    // some special files report 0 yet have content; a truly empty one is refused in loadData.
    if (size > 0 && size <= kVersionHeaderSize - 1) {
        fireLoadError(this, QString());
        return;
    }
    // Mapped where the system allows it; the mapping lives as long as the file object.
    uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    // fromRawData does not copy, so the array is valid only while `file` exists and nothing may
    // keep a reference to it after loadData returns.
    const QByteArray data = mapped ? QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), size)
                                   : file.readAll();
    // readAll cannot report a failure itself, so the error state is what tells a failed read from
    // an empty file.
    if (!mapped && file.error() != QFileDevice::NoError) {
        fireLoadError(this, file.errorString());
        return;
    }
    loadData(data);
}

// Examines a file without a document. It calls formatVersionOf and isMacroVersion directly instead
// of CheckFormatVersion, so the load globals stay untouched and no hook fires. Too old or too new
// is not told apart here: the caller gets the numbers in probe.Version. If the headers can be
// read, `result` keeps its initial value.
TMacroFileProbe ProbeMacroFile(const QString& FileName)
{
    using R = TMacroFileProbe::Result;
    TMacroFileProbe probe;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        probe.result = R::CannotOpen;
        probe.SystemReason = file.errorString();
        return probe;
    }
    const qint64 size = file.size();
    uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    const QByteArray data = mapped ? QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), size)
                                   : file.readAll();
    if (!mapped && file.error() != QFileDevice::NoError) {
        probe.result = R::CannotOpen;
        probe.SystemReason = file.errorString();
        return probe;
    }
    if (data.isEmpty()) {
        probe.result = R::Empty;
        return probe;
    }
    if (data.size() < kVersionHeaderSize) {
        probe.result = R::TooShort;
        return probe;
    }
    LeReader in(data);
    in.readInt(probe.Version.Version);
    in.readInt(probe.Version.MinVersion);
    if (!isMacroVersion(probe.Version)) {
        probe.result = R::NotAMacroFile;
        return probe;
    }
    TSysInfoHeader sysInfo;
    std::vector<TQVXMonitorInfo> monitors;
    TFileHeader header;
    if (!ReadMacroHeaders(in, formatVersionOf(probe.Version), sysInfo, monitors, header))
        probe.result = R::CutInHeaders;
    return probe;
}

void TMacroFile::LoadFromData(const QByteArray& data)
{
    fLoadedVisibleCount = 0;
    fHasBadFiles = false;
    loadData(data);
}

// Appends to fActionList and does not clear it first. A failure before the header leaves the
// settings unchanged; a damaged record later on keeps the actions read up to then.
void TMacroFile::loadData(const QByteArray& data)
{
    if (data.size() < kVersionHeaderSize) {
        fireLoadError(this, QString());
        return;
    }
    LeReader in(data);
    TVersionHeader version;
    in.readInt(version.Version);
    in.readInt(version.MinVersion);
    const TFormatCheck check = CheckFormatVersion(version);
    bool canLoad = true;
    // With a hook set, canLoad alone decides and `check` is not consulted; it starts as true, so
    // the hook must clear it to refuse. Such a refusal ends the load without an OnLoadError call.
    if (OnLoadVersion) {
        OnLoadVersion(this, version, canLoad);
    } else if (check != TFormatCheck::Readable) {
        fireLoadError(this, QString());
        return;
    }
    if (!canLoad)
        return;
    // Serves the headers and the bound only. The records take the format from the global, which
    // must therefore not change until the loop below has ended.
    const std::int32_t format = LoadFormatVersion;

    TSysInfoHeader sysInfo;
    std::vector<TQVXMonitorInfo> monitors;
    TFileHeader header;
    if (!ReadMacroHeaders(in, format, sysInfo, monitors, header)) {
        fireLoadError(this, QString());
        return;
    }

    fSpeed = header.Speed;
    SetShowMouseMoves(header.MouseMoveActive);
    SetShowMouseClicks(header.MouseClicksActive);
    SetShowKeys(header.KeysActive);
    SetShowSleeps(header.SleepsActive);
    SetShowFocus(header.FocusActive);
    SetShowNotifs(header.NotifActive);
    // Only the low byte is a path mode: a stored 0x0102 gives 2.
    fPathMode = TPathMode(header.PathMode & 0xFF);
    fSaveMousePath = header.SaveMousePath;
    fRelativeMouseMove = header.RelativeMode;
    fDocRepeatCount = header.RepeatCount;
    fCreateDate = Extended80ToDouble(ScrambleFloat(kCreateDateMask, header.CreateDate));
    if (OnLoadHeader)
        OnLoadHeader(this, header);
    // Comes after the hook, so OnLoadHeader still sees fCmdExtraData without the file's
    // after-playback choice.
    CopyAfterPlayBits(header.PlaybackFlags, fCmdExtraData);

    // Caps the reservation by what the data could hold. With 840 bytes left and a minimum of 84,
    // the bound is 11, so a header claiming two billion actions reserves room for 12.
    const qsizetype bound = in.remaining() / minActionRecordSize(format) + 1;
    fActionList.Reserve(int(std::min<qsizetype>(std::max(header.Count, 0), bound) + 1));

    int read = 0;
    TMacroAction* leader = nullptr;
    for (std::int32_t left = header.Count; left > 0 && !in.atEnd(); --left) {
        auto owned = std::make_unique<TMacroAction>(this);
        if (!owned->LoadFromStream(in))
            break;
        TMacroAction* act = fActionList.Add(std::move(owned));
        // An action opens a group if it has a group name, or, with GroupByLabels, if it has a
        // label and no named group is open. Any other action is tied to the current leader, which
        // may be null. For A (named), B, C (end of group), D: B and C point to A, and D to
        // nothing.
        if (!act->fGroup.isEmpty()
            || (GroupByLabels && !act->fLabelName.isEmpty() && (!leader || leader->fGroup.isEmpty())))
            leader = act;
        else
            act->fGroupAction = leader;
        // Checked after the link is set, so the closing action still belongs to its group.
        if (act->fEndOfGroup)
            leader = nullptr;
        if (OnActionLoaded)
            OnActionLoaded(act);
        // Visibility is read after OnActionLoaded, so a change made by that hook counts here. Kind
        // 32 keeps a file path in fText, and one missing file is enough to mark the document.
        if (act->fVisible) {
            ++fLoadedVisibleCount;
            if (act->fActionType == 32 && !QFileInfo::exists(act->fText))
                fHasBadFiles = true;
        }
        ++read;
        if (OnLoadProgress)
            OnLoadProgress(this, read, header.Count);
    }
    // Fires for an incomplete load too, before the error is reported.
    if (OnLoadEnd)
        OnLoadEnd(this, sysInfo, monitors);
    // A count of 0 is a complete load; a negative one never matches and ends as an error.
    if (read == header.Count)
        fLoaded = true;
    else
        fireLoadError(this, QString());
}

} // namespace qv
