// SPDX-License-Identifier: GPL-3.0-or-later
// Painting of the action list's cells. The decisions are pure functions (the icon of an action, the style of
// a row, the layout of a value text with variable chips) that the delegate applies with QPainter; colours
// come from the theme palette. Main thread only.
#pragma once

#include <QIcon>
#include <QList>
#include <QRgb>
#include <QString>
#include <QStyledItemDelegate>

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace qv {

class TMacroAction;
class ActionListController;

/// The image-list index of an action's icon in a grid column, -1 for none. In the icon column a leader
/// with members shows 27 (expanded) or 26 (collapsed) and a member none; a disabled action shows 23 in any
/// column (a negative column skips that check); otherwise the kind's icon.
[[nodiscard]] int ActionImageIndex(const TMacroAction* Action, int Column);
/// The same with the leader test already made (the list knows it from its rows).
[[nodiscard]] int ActionImageIndex(const TMacroAction* Action, int Column, bool LeaderWithMembers);

/// The window and group colours, used in turn.
inline constexpr std::array<QRgb, 5> kWindowColorPalette = {0xFFE0FCFF, 0xFFE9FFC1, 0xFFFFE1D6, 0xFFFFF8A3,
                                                           0xFFE8DBFF};

/// What decides the background of a row's cell.
struct TRowStyleInput {
    bool Selected = false;   ///< the row is selected, the drag row or the drop row
    bool EditedCell = false; ///< the cell has the focus and its column is 4 or more
    bool ShowFocus = true;   ///< the document lists window changes
    QRgb GroupColor = 0;     ///< the colour of the leader of the row's group when it has members; 0: none
    int WindowPalette = -1;  ///< palette index of the row's window change (itself or the one before); -1: none
    bool Dark = false;
};
/// The result: Fill false keeps the default background.
struct TRowStyle {
    bool Fill = false;
    QRgb Background = 0;
    QRgb Text = 0;
    friend bool operator==(const TRowStyle&, const TRowStyle&) = default;
};
/// Selection beats group colour, group colour beats window colour; group and window colours only while
/// window changes are listed, adapted to the theme, with their contrast text colour.
[[nodiscard]] TRowStyle RowStyle(const TRowStyleInput& in);
/// The inputs of a row of the controller (selection, group, window palette, theme). The window palette is
/// looked up only when RowStyle shows it (not selected, window changes listed, no group colour); else -1.
[[nodiscard]] TRowStyleInput RowStyleInputFor(const ActionListController& list, int row, bool editedCell,
                                              bool dragOrDrop);

/// One drawn part of a value text: plain text or a variable chip at X (relative to the cell's left).
struct TValuePart {
    QString Text;
    bool IsVariable = false;
    int X = 0;
    int Width = 0; ///< chips: the name's width + 4
    friend bool operator==(const TValuePart&, const TValuePart&) = default;
};
/// Lays out the first line of a value text (up to its first CR, else its first LF) into `limit` units:
/// placeholders become chips, plain parts are cut with "…" at the limit and the layout stops there.
[[nodiscard]] std::vector<TValuePart> LayoutValueParts(const QString& text, int limit,
                                                       const std::function<int(const QString&)>& width);

/// Paints the cells. The host state the painting needs (cut actions, drag and drop rows, playing or
/// recording, the icon list) is set by the window.
class ActionListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    ActionListDelegate(ActionListController& list, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    /// The icons indexed by ActionImageIndex (the theme's list images); missing icons draw nothing.
    void SetImages(QList<QIcon> images) { m_images = std::move(images); }
    void SetShowLineNumbers(bool show) noexcept { m_showLineNumbers = show; }
    /// Whether an action waits to be cut (greyed).
    std::function<bool(const TMacroAction*)> IsCut;
    /// Playback or recording runs (no label placeholder).
    std::function<bool()> Busy;
    int DragRow = -1;
    int DropRow = -1;
    /// Width of the icon column, for the group square of the action column.
    int IconColumnWidth = 32;

    /// Draws a filled breakpoint circle with a 2-wide outline, centred on (X, Y).
    static void DrawBreakpointMark(QPainter& Canvas, int X, int Y, int Radius = 4);
    /// Whether the embedded macro file of a kind-32 action is missing; checked once per file name until the
    /// checks are forgotten.
    [[nodiscard]] bool EmbeddedFileMissing(const TMacroAction* action) const;
    /// Whether the program of a kind-16 action cannot be found (ProgramTargetMissing); checked once per
    /// program text and macro.
    [[nodiscard]] bool ProgramMissing(const TMacroAction* action) const;
    /// Forgets the file checks; the view does so before every paint.
    void ClearFileChecks() const { m_fileMissing.clear(); }

private:
    void DrawValueText(QPainter& p, const QRect& cell, const QString& text, QRgb color, QRgb background,
                       bool fill) const;

    ActionListController& m_list;
    QList<QIcon> m_images;
    bool m_showLineNumbers = false;
    mutable std::unordered_map<QString, bool> m_fileMissing;
};

} // namespace qv
