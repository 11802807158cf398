// SPDX-License-Identifier: GPL-3.0-or-later
// The display side of playback: comparing the display layout a macro file was recorded on with the present
// one (and the text that tells the user how they differ), and fitting a window back into its recorded
// rectangle on the present displays. Pure computation over display lists; nothing here moves a window.
#pragma once

#include "model/MacroFileFormat.h"
#include "platform/Displays.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

namespace qv {

/// Writer version from which the stored display sizes are physical pixels and the detailed report is given.
inline constexpr std::int32_t kDisplayPixelsWriterVersion = 2000079;
/// Format versions above this one store the desktop rectangle and display count that are compared first.
inline constexpr std::int32_t kDisplayDesktopCheckFormat = 2000012;

/// The stored layout of one loaded file, with the versions that say how to read it.
struct TStoredDisplayLayout {
    TSysInfoHeader SysInfo;
    std::vector<TQVXMonitorInfo> Displays;
    std::int32_t FormatVersion = 0; ///< the format that gated the file's fields
    std::int32_t WriterVersion = 0; ///< the version of the program that wrote it
};

/// The present desktop as the file stores it: the rectangle enclosing every display (points) as left, top,
/// right, bottom.
[[nodiscard]] TSysInfoHeader CurrentDesktopRecord(const std::vector<platform::DisplayInfo>& Current);

/// Every stored display that also exists now has the present display's width, height and scale in the form
/// the file stores them: physical pixels from kDisplayPixelsWriterVersion on; files of older writers may
/// hold points or pixels, and either matches. Stored displays beyond the present count are not compared.
[[nodiscard]] bool DisplaysMatch(const TStoredDisplayLayout& Stored, const std::vector<platform::DisplayInfo>& Current);

/// One line "%dx%d, Scale: %d%%" (UI text 93, scale in percent rounded) per display, each followed by CR.
[[nodiscard]] QString DisplayReport(const std::vector<TQVXMonitorInfo>& Displays);
/// The present displays in the form the file stores them (pixels, scale).
[[nodiscard]] std::vector<TQVXMonitorInfo> CurrentDisplayRecords(const std::vector<platform::DisplayInfo>& Current);

/// Whether the stored layout differs from the present one. Unless Silent, files of a format above
/// kDisplayDesktopCheckFormat differ when the desktop rectangle or the display count differs; otherwise
/// (or when those agree) they differ when not DisplaysMatch.
[[nodiscard]] bool DisplayConfigDiffers(const TStoredDisplayLayout& Stored,
                                        const std::vector<platform::DisplayInfo>& Current, bool Silent);
/// The details shown for a difference: UI text 92 with both display reports for writers from
/// kDisplayPixelsWriterVersion on and for formats with display records, else UI text 33 with the recorded and
/// present desktop sizes.
[[nodiscard]] QString DisplayDifferenceDetails(const TStoredDisplayLayout& Stored,
                                               const std::vector<platform::DisplayInfo>& Current);

/// What fitting a window into its recorded rectangle decided.
struct TWindowFit {
    enum Result {
        Unchanged, ///< the window stays as it is
        SetBounds, ///< give the window Bounds
        BadSize,   ///< no display's work area can hold the recorded size
    };
    Result Outcome = Unchanged;
    QRect Bounds;         ///< the window's rectangle afterwards (its present one when Unchanged)
    bool AtTarget = false; ///< Bounds is exactly the target rectangle on a display that holds it
};

/// Fits a window now at Current towards Target (recorded position and size, points) on the displays' work
/// areas (points, display order): a work area that holds all of Target gives exactly Target; otherwise the
/// window stays on the display that holds most of it (or the first large enough for Target's size), is moved
/// inside its work area where it sticks out and takes Target's width and height where they fit.
[[nodiscard]] TWindowFit FitWindowRect(const std::vector<platform::DisplayInfo>& Displays, const QRect& Current,
                                       const QRect& Target);

} // namespace qv
