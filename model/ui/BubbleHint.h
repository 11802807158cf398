// SPDX-License-Identifier: GPL-3.0-or-later
// The hint bubble: a pale yellow callout that points at a control and shows a short plain text. At most one
// bubble exists at a time; showing another replaces it. A click on the bubble closes it, and so does the
// window it points into when that window hides or closes (a dialog kept for the next use included).
// Main thread only.
#pragma once

#include "model/DialogService.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPainterPath;

namespace qv {

/// Which side of the callout carries the arrow.
enum class TCalloutSide { Left, Top, Right, Bottom };

/// The bubble window (a frameless tool-tip window owned by the target's top-level window).
class TBubbleHint : public QWidget
{
    Q_OBJECT

public:
    TBubbleHint(const QString& Text, QWidget* Root);

    /// Sizes the bubble for the arrow side (label position, wrapping at 260 points).
    void Arrange(TCalloutSide Side);
    [[nodiscard]] TCalloutSide Side() const { return m_side; }
    /// Puts the arrow's tip at At along its side (x for the top and bottom, y for the left and right, in
    /// widget coordinates), kept clear of the rounded corners. Arrange puts it near the corner.
    void SetArrowAt(int At);
    [[nodiscard]] int ArrowAt() const { return m_arrowAt; }
    [[nodiscard]] QLabel* Label() const { return m_label; }

    /// The callout's fill colour ($FFFFFFDC).
    static constexpr QRgb PanelColor = 0xFFFFFFDC;
    static constexpr int MaxLabelWidth = 260;

    /// The outline of the panel with its arrow, in widget coordinates.
    [[nodiscard]] QPainterPath CalloutPath() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* m_label = nullptr;
    QPointer<QWidget> m_root;
    TCalloutSide m_side = TCalloutSide::Left;
    int m_arrowAt = 0;
};

/// Shows Text in a bubble at Target with Placement, replacing the one showing. Without a target the bubble
/// sits at the pointer.
void ShowBubbleHint(const QString& Text, QWidget* Target, TPlacement Placement);
/// Frees the bubble that shows; nothing when none does.
void HideBubbleHint();
/// The bubble that shows, or nullptr.
[[nodiscard]] TBubbleHint* CurrentBubbleHint();

/// Where a bubble of size at Placement against target (global points) goes, and the arrow side, after
/// flipping Right placements that would leave screen to the left; ArrowAt is where along that side the arrow
/// points (TBubbleHint::SetArrowAt): at the target's centre for the centred placements, else near the
/// corner. Pure geometry.
struct BubblePlace {
    QPoint TopLeft;
    TCalloutSide Side = TCalloutSide::Left;
    int ArrowAt = 0;
};
[[nodiscard]] TCalloutSide CalloutSideFor(TPlacement Placement);
[[nodiscard]] BubblePlace PlaceBubble(const QRect& Target, const QSize& Size, TPlacement Placement,
                                      const QRect& Screen);

} // namespace qv
