// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/play/DisplayLayout.h"

#include "model/ActionListTexts.h"
#include "model/MacroTypes.h"
#include "model/Translate.h"

#include <algorithm>

namespace qv {

namespace {

// Compares a macro's recorded display layout with the present one, describes the difference, and
// works out where a window can go on the present displays. For the comparison, the live display
// list is reduced to the form the file stores, so that like is held against like; the versions in
// the stored layout decide which fields count and which text is built. Window fitting is separate
// and uses only the live displays: it tries the exact target first, then the nearest workable
// place. The functions share no state, and their results depend on the order of the display list.
constexpr int kTextResolutionChanged = 33;
constexpr int kTextMonitorReport = 92;
constexpr int kTextMonitorLine = 93;

// The file holds a float, so the present scale is narrowed before the exact comparison. A scale of
// 1.1 as a double differs from the same value stored as a float and would otherwise never match.
bool sameScale(float stored, double current)
{
    return stored == static_cast<float>(current);
}

std::int64_t intersectionArea(const QRect& a, const QRect& b)
{
    const QRect r = a.intersected(b);
    // Widening the first factor makes the product 64-bit, so large rectangles cannot overflow an
    // int.
    return r.isEmpty() ? 0 : std::int64_t(r.width()) * r.height();
}

} // namespace

TSysInfoHeader CurrentDesktopRecord(const std::vector<platform::DisplayInfo>& Current)
{
    TSysInfoHeader rec;
    rec.MonitorCount = static_cast<std::int32_t>(Current.size());
    for (std::size_t i = 0; i < Current.size(); ++i) {
        const QRect& r = Current[i].boundsPt;
        // These edges lie one past the last column and row, unlike QRect::right() and bottom(), so
        // right minus left is the full width.
        const std::int32_t right = r.x() + r.width(), bottom = r.y() + r.height();
        // The first display sets the edges and later ones only widen them, so the record's initial
        // values never take part. Displays spanning -1280 to 0 and 0 to 1920 give left -1280 and
        // right 1920.
        rec.DesktopRectLeft = i ? std::min(rec.DesktopRectLeft, r.x()) : r.x();
        rec.DesktopRectTop = i ? std::min(rec.DesktopRectTop, r.y()) : r.y();
        rec.DesktopRectRight = i ? std::max(rec.DesktopRectRight, right) : right;
        rec.DesktopRectBottom = i ? std::max(rec.DesktopRectBottom, bottom) : bottom;
    }
    return rec;
}

std::vector<TQVXMonitorInfo> CurrentDisplayRecords(const std::vector<platform::DisplayInfo>& Current)
{
    std::vector<TQVXMonitorInfo> out;
    out.reserve(Current.size());
    for (const platform::DisplayInfo& d : Current)
        out.push_back({d.boundsPx.width(), d.boundsPx.height(), static_cast<float>(d.scale)});
    return out;
}

bool DisplaysMatch(const TStoredDisplayLayout& Stored, const std::vector<platform::DisplayInfo>& Current)
{
    const bool pixelsOnly = Stored.WriterVersion >= kDisplayPixelsWriterVersion;
    // Displays are paired by position in the lists, so two unlike displays that swap places do not
    // match. If either list is empty nothing is compared and the answer is true.
    const std::size_t n = std::min(Stored.Displays.size(), Current.size());
    for (std::size_t i = 0; i < n; ++i) {
        const TQVXMonitorInfo& s = Stored.Displays[i];
        const platform::DisplayInfo& c = Current[i];
        if (!sameScale(s.Scale, c.scale))
            return false;
        // A display of 2880 by 1800 pixels at scale 2 may measure 1440 by 900 points. A file from
        // an older writer matches with either size, a newer one only with the pixels.
        const bool pixels = s.Width == c.boundsPx.width() && s.Height == c.boundsPx.height();
        const bool points = s.Width == c.boundsPt.width() && s.Height == c.boundsPt.height();
        if (!(pixels || (!pixelsOnly && points)))
            return false;
    }
    return true;
}

QString DisplayReport(const std::vector<TQVXMonitorInfo>& Displays)
{
    const QString line = UiText(kTextMonitorLine);
    QString out;
    for (const TQVXMonitorInfo& d : Displays) {
        // A stored scale of 1.25 becomes 125.
        const auto percent = roundHalfEven(static_cast<double>(d.Scale) * 100.0);
        // FormatUiText keeps "%%" once its arguments are used up: here it is the percent sign.
        out += FormatUiText(line, {QString::number(d.Width), QString::number(d.Height), QString::number(percent)})
                   .replace(QLatin1String("%%"), QLatin1String("%"));
        out += u'\r';
    }
    return out;
}

bool DisplayConfigDiffers(const TStoredDisplayLayout& Stored, const std::vector<platform::DisplayInfo>& Current,
                          bool Silent)
{
    // With Silent set, an added or removed display is not a difference in itself, since
    // DisplaysMatch looks only at the displays both lists have.
    if (!Silent && Stored.FormatVersion > kDisplayDesktopCheckFormat) {
        const TSysInfoHeader now = CurrentDesktopRecord(Current);
        const TSysInfoHeader& s = Stored.SysInfo;
        if (now.DesktopRectLeft != s.DesktopRectLeft || now.DesktopRectTop != s.DesktopRectTop ||
            now.DesktopRectRight != s.DesktopRectRight || now.DesktopRectBottom != s.DesktopRectBottom ||
            Current.size() != Stored.Displays.size())
            return true;
    }
    return !DisplaysMatch(Stored, Current);
}

QString DisplayDifferenceDetails(const TStoredDisplayLayout& Stored, const std::vector<platform::DisplayInfo>& Current)
{
    // Either version is enough: a file from an older writer still gets the full report when its
    // format is above the gate.
    if (Stored.WriterVersion >= kDisplayPixelsWriterVersion || Stored.FormatVersion > FormatGate::MonitorRecords)
        return FormatUiText(UiText(kTextMonitorReport),
                            {DisplayReport(Stored.Displays), DisplayReport(CurrentDisplayRecords(Current))});
    const TSysInfoHeader now = CurrentDesktopRecord(Current);
    const TSysInfoHeader& s = Stored.SysInfo;
    // The edges come from a file, so they are widened before subtracting to keep extreme values
    // from overflowing. Edges -1280 and 1920 give a width of 3200.
    return FormatUiText(UiText(kTextResolutionChanged),
                        {QString::number(std::int64_t(s.DesktopRectRight) - s.DesktopRectLeft),
                         QString::number(std::int64_t(s.DesktopRectBottom) - s.DesktopRectTop),
                         QString::number(std::int64_t(now.DesktopRectRight) - now.DesktopRectLeft),
                         QString::number(std::int64_t(now.DesktopRectBottom) - now.DesktopRectTop)});
}

TWindowFit FitWindowRect(const std::vector<platform::DisplayInfo>& Displays, const QRect& Current,
                         const QRect& Target)
{
    TWindowFit fit;
    fit.Bounds = Current;
    // A recorded size of zero or less would make the window vanish: that side keeps its present size.
    const QSize size(Target.width() > 0 ? Target.width() : Current.width(),
                     Target.height() > 0 ? Target.height() : Current.height());
    const QRect target(Target.topLeft(), size);
    for (const platform::DisplayInfo& d : Displays) {
        if (d.workAreaPt.contains(target)) {
            fit.Outcome = TWindowFit::SetBounds;
            fit.Bounds = target;
            fit.AtTarget = true;
            return fit;
        }
    }
    // Must come before front() below, which needs at least one display. The window is then
    // reported as unchanged.
    if (Displays.empty())
        return fit;

    // The first display is the fallback for a window that lies on none of them. As only a strictly
    // larger area replaces the choice, a tie keeps the earlier display.
    const platform::DisplayInfo* home = &Displays.front();
    std::int64_t best = 0;
    for (const platform::DisplayInfo& d : Displays) {
        const std::int64_t area = intersectionArea(d.boundsPt, Current);
        if (area > best) {
            best = area;
            home = &d;
        }
    }
    auto holds = [&size](const QRect& wa) { return wa.width() >= size.width() && wa.height() >= size.height(); };
    // Size alone is tested here, not position. If the window's own display is too small, the first
    // one in list order that is large enough takes over.
    if (!holds(home->workAreaPt)) {
        home = nullptr;
        for (const platform::DisplayInfo& d : Displays) {
            if (holds(d.workAreaPt)) {
                home = &d;
                break;
            }
        }
        if (home == nullptr) {
            fit.Outcome = TWindowFit::BadSize;
            return fit;
        }
    }
    const QRect& wa = home->workAreaPt;

    // From here on only the target's size matters: the window starts from its present position and
    // moves no further than needed.
    QPoint pos = Current.topLeft();
    // The last point inside the window, since QRect edges are inclusive.
    const QPoint far = pos + QPoint(size.width() - 1, size.height() - 1);
    if (!wa.contains(pos) || !wa.contains(far)) {
        // In a work area from x 0 to 1919, a window 800 wide at 1500 would end at 2299, so it
        // moves to 1120 and ends at 1919. One correction per axis is enough because the chosen
        // area is known to hold the size.
        if (pos.x() < wa.left())
            pos.setX(wa.left());
        else if (pos.x() + size.width() - 1 > wa.right())
            pos.setX(wa.right() - size.width() + 1);
        if (pos.y() < wa.top())
            pos.setY(wa.top());
        else if (pos.y() + size.height() - 1 > wa.bottom())
            pos.setY(wa.bottom() - size.height() + 1);
    }
    QSize newSize = Current.size();
    if (size.width() != Current.width())
        newSize = size;
    else if (size.height() != Current.height() && wa.contains(QRect(pos, size)))
        newSize = size;

    // AtTarget stays false here: a target that some work area holds has already returned above.
    if (pos != Current.topLeft() || newSize != Current.size()) {
        fit.Outcome = TWindowFit::SetBounds;
        fit.Bounds = QRect(pos, newSize);
    }
    return fit;
}

} // namespace qv
