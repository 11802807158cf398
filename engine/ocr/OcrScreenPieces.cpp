// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ocr/OcrScreenPieces.h"

#include <QPainter>

#include <algorithm>
#include <unordered_map>

namespace qv {

namespace {

// The most common colour is taken from every kColourStep-th pixel of every kColourStep-th row.
constexpr int kColourStep = 3;

/// The most common colour of the pixels of `area` of the picture that no rectangle of `covered` holds.
QRgb mostCommonColour(const QImage& picture, const QRect& area, const std::vector<QRect>& covered)
{
    std::unordered_map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); y += kColourStep) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = area.left(); x <= area.right(); x += kColourStep)
            if (std::none_of(covered.begin(), covered.end(), [&](const QRect& r) { return r.contains(x, y); }))
                ++counts[row[x]];
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? QRgb(0) : most->first;
}

bool oneColour(const QImage& picture)
{
    const QRgb first = reinterpret_cast<const QRgb*>(picture.constScanLine(0))[0];
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        if (std::any_of(row, row + picture.width(), [&](QRgb pixel) { return pixel != first; }))
            return false;
    }
    return true;
}

/// The part `area` of the picture with `covered` painted over in the part's most common colour of the rest.
QImage pieceOf(const QImage& picture, const QRect& area, const std::vector<QRect>& covered)
{
    QImage piece = picture.copy(area);
    const QColor fill = QColor::fromRgb(mostCommonColour(picture, area, covered));
    QPainter painter(&piece);
    for (const QRect& r : covered)
        painter.fillRect(r.intersected(area).translated(-area.topLeft()), fill);
    return piece;
}

} // namespace

QList<TOcrPiece> OcrPiecesOfScreen(const QImage& capture, const QRect& rectPt, double scale,
                                   const std::vector<platform::WindowEntry>& windowsFrontToBack)
{
    if (capture.isNull())
        return {};
    const QImage picture = capture.convertToFormat(QImage::Format_RGB32);
    const QRect whole = picture.rect();
    std::vector<QRect> windows; // capture pixels, front to back, each where it shows in the capture
    for (const platform::WindowEntry& entry : windowsFrontToBack) {
        const QRectF pixels(QPointF(entry.bounds.topLeft() - rectPt.topLeft()) * scale,
                            QSizeF(entry.bounds.size()) * scale);
        const QRect inside = pixels.toAlignedRect().intersected(whole);
        if (!inside.isEmpty())
            windows.push_back(inside);
    }

    // A window that windows in front of it hide entirely shows nothing.
    struct Part {
        QRect area;
        std::vector<QRect> covered;
    };
    std::vector<Part> parts;
    for (size_t i = 0; i < windows.size(); ++i) {
        std::vector<QRect> front(windows.begin(), windows.begin() + ptrdiff_t(i));
        if (std::any_of(front.begin(), front.end(), [&](const QRect& r) { return r.contains(windows[i]); }))
            continue;
        parts.push_back({windows[i], std::move(front)});
    }
    if (std::none_of(windows.begin(), windows.end(), [&](const QRect& r) { return r == whole; }))
        parts.push_back({whole, windows});
    if (parts.size() < 2)
        return {};

    std::sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) {
        return a.area.top() != b.area.top() ? a.area.top() < b.area.top() : a.area.left() < b.area.left();
    });
    QList<TOcrPiece> pieces;
    for (const Part& part : parts) {
        QImage piece = pieceOf(picture, part.area, part.covered);
        if (!oneColour(piece))
            pieces.append({std::move(piece), part.area.topLeft()});
    }
    return pieces;
}

} // namespace qv
