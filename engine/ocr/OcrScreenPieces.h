// SPDX-License-Identifier: GPL-3.0-or-later
// A capture of the screen cut into the parts that its windows show, for the OCR component to read one by one.
// The engine lays out and thresholds a picture as a whole: on a desktop whose bare background is much darker
// or lighter than the windows (a black root), the threshold it takes for the whole capture loses the thin
// strokes of the windows' text and clips words. Each window read on its own, as one program's window is
// read, gives its words whole. Pure function, any thread.
#pragma once

#include "engine/ocr/FOcr.h"
#include "platform/Windows.h"

#include <QImage>
#include <QList>
#include <QRect>

#include <vector>

namespace qv {

/// The pieces of `capture` (which shows rectPt, global points, at `scale` pixels a point) to read one by one:
/// each window of windowsFrontToBack (its bounds in global points) that shows in the capture gives the part of
/// the capture it covers, in which the windows in front of it are painted over in its own most common colour;
/// the desktop behind all windows gives the whole capture with every window painted over in the desktop's
/// most common colour. A piece of one colour (nothing to read) is left out. Ordered top to bottom, then left
/// to right. Empty when the capture shows fewer than two of these parts: it is then read as it is.
[[nodiscard]] QList<TOcrPiece> OcrPiecesOfScreen(const QImage& capture, const QRect& rectPt, double scale,
                                                 const std::vector<platform::WindowEntry>& windowsFrontToBack);

} // namespace qv
