// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ClipboardStream.h"

#include "model/LeStream.h"
#include "model/MacroActions.h"

namespace qv {

QByteArray WriteClipboardStream(const TFileHeaderSettings& settings,
                                const std::vector<const TMacroAction*>& records, int announced)
{
    LeWriter out;
    // The reader takes these two numbers as Version and MinVersion, in that order, and refuses the
    // stream unless the second equals kMacroFormatVersion.
    out.writeInt(kMacroFormatVersion);
    out.writeInt(kMacroFormatVersion);
    TMacroFile::SaveSysInfo(out);
    // Remembered for the patch below, which relies on Count being the first four bytes of the file
    // header.
    const qsizetype countAt = out.data().size();
    TFileHeader h;
    h.Count = announced;
    // Copies the whole settings part at once, so the values that are fixed for copied actions are
    // assigned after it.
    static_cast<TFileHeaderSettings&>(h) = settings;
    h.PlaybackFlags = 0; // no playback flags travel with copied actions
    h.CreateDate = ScrambleFloat(kCreateDateMask, DoubleToExtended80(nowDateTimeNumber()));
    WriteFileHeader(out, h);
    for (const TMacroAction* a : records)
        a->SaveToStream(out);
    const auto written = std::int32_t(records.size());
    if (written != announced) {
        LeWriter count;
        count.writeInt(written);
        // Four bytes replace four, so nothing behind them moves. With 5 announced and 3 written,
        // Count becomes 3; left at 5, it would make the reader look for two more records and
        // refuse the stream.
        out.data().replace(countAt, 4, count.data());
    }
    return out.data();
}

bool ReadClipboardHeader(LeReader& in, TFileHeader& header, TClipboardReadError* error)
{
    auto fail = [error](TClipboardReadError e) {
        if (error)
            *error = e;
        return false;
    };
    if (in.remaining() < 8)
        return fail(TClipboardReadError::NotCurrentFormat);
    TVersionHeader version;
    in.readInt(version.Version);
    in.readInt(version.MinVersion);
    if (version.MinVersion != kMacroFormatVersion)
        return fail(TClipboardReadError::NotCurrentFormat);
    // Set before the headers are read, so both globals stay changed even when BrokenHeader is
    // returned. A direct caller has to save and restore them, as ReadClipboardStream() does.
    LoadFormatVersion = version.MinVersion;
    LoadFileVersion = version.Version;
    TSysInfoHeader sysInfo;
    std::vector<TQVXMonitorInfo> monitors;
    if (!ReadMacroHeaders(in, kMacroFormatVersion, sysInfo, monitors, header))
        return fail(TClipboardReadError::BrokenHeader);
    if (error)
        *error = TClipboardReadError::None;
    return true;
}

void StagedActionDelete::operator()(TMacroAction* action) const
{
    if (!action)
        return;
    action->Reset(); // drops the label without an event
    delete action;
}

StagedActions ReadClipboardStream(const QByteArray& data, TMacroFile* owner)
{
    StagedActions result;
    const std::int32_t savedFormat = LoadFormatVersion;
    const std::int32_t savedFile = LoadFileVersion;
    // Taken away before the first action exists, so that labels set while loading are not
    // reported.
    TMacroLabelChangeCallback labelHandler = std::move(OnLabelChange);
    OnLabelChange = nullptr;

    LeReader in(data);
    if (ReadClipboardHeader(in, result.Header, &result.Error)) {
        const std::int32_t count = result.Header.Count;
        // Dividing the remaining bytes avoids an overflow that multiplying the count could cause,
        // and it bounds the reserve() below. If 100 bytes remain and a record needs at least 40, a
        // count of 3 is refused.
        if (count < 0 || count > in.remaining() / minActionRecordSize(kMacroFormatVersion)) {
            result.Error = TClipboardReadError::BadCount;
        } else {
            result.Actions.reserve(std::size_t(count));
            for (std::int32_t i = 0; i < count; ++i) {
                // Owned by the staging pointer from the start, so the break below also frees a
                // half-read action.
                StagedAction act(new TMacroAction(owner));
                if (!act->LoadFromStream(in)) {
                    result.Error = TClipboardReadError::BrokenRecord;
                    break;
                }
                result.Actions.push_back(std::move(act));
            }
        }
    }
    // Has to happen before the label handler returns, so that the actions are deleted while no
    // handler is listening.
    if (!result.ok())
        result.Actions.clear();

    OnLabelChange = std::move(labelHandler);
    LoadFormatVersion = savedFormat;
    LoadFileVersion = savedFile;
    return result;
}

} // namespace qv
