// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/list/ActionListDelegate.h"

#include "app/list/ActionListController.h"
#include "app/settings/Theme.h"
#include "engine/play/ActionKindIds.h"
#include "engine/screen/ScreenUtils.h"
#include "model/ActionFields.h"
#include "model/ActionListTexts.h"
#include "model/DesktopUtils.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "model/VariableTokens.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

namespace qv {

using C = ActionListController;

namespace {

// A single character, so LayoutValueParts can measure it together with the text it closes.
const QString kEllipsis = QStringLiteral("\u2026");

/// The kind's icon (button variants for kinds 1 and 3).
int kindImage(const TMacroAction& a)
{
    // Kinds 1 and 3 choose by Param1, where 3 and 4 share image 7. Each inner path returns, so
    // nothing falls through into case 2. A Param1 outside 0 to 4 gives -1, the same "no icon"
    // answer as an unlisted kind.
    switch (a.ActionType()) {
    case 0: return 3;
    case 1:
    case 3:
        switch (a.Param1()) {
        case 0: return 4;
        case 1: return 6;
        case 2: return 5;
        case 3:
        case 4: return 7;
        default: return -1;
        }
    case 2: return 8;
    case 4:
    case 5: return 2;
    case 6: return 10;
    case 7:
    case 45: return 1;
    case 8: return 0;
    case 9:
    case 41: return 11;
    case 10: return 22;
    case 11: return 21;
    case 12: return 12;
    case 14: return 13;
    case 15: return 14;
    case 16: return 9;
    case 17: return 15;
    case 18: return 16;
    case 19: return 17;
    case 20: return 18;
    case 21: return 19;
    case 22: return 20;
    case 23:
    case 43: return 36;
    case 24: return 34;
    case 25: return 35;
    case 26: return 28;
    case 27: return 25;
    case 28: return 24;
    case 29: return 31;
    case 30: return 29;
    case 31:
    case 39:
    case 42: return 30;
    case 32: return 33;
    case 33:
    case 37:
    case 38:
    case 40:
    case 44: return 32;
    case 34: return 37;
    case 35: return 38;
    case 36: return 39;
    default: return -1; // 13 and none
    }
}

// fromRgba keeps the alpha byte, unlike the QColor constructor that takes a QRgb. Values passed
// here therefore need their alpha set; a plain 0x00RRGGBB would paint fully transparent.
QColor color(QRgb c)
{
    return QColor::fromRgba(c);
}

} // namespace

int ActionImageIndex(const TMacroAction* Action, int Column, bool LeaderWithMembers)
{
    if (!Action)
        return -1;
    // The group tests run before the enabled test, so a disabled leader keeps 26 or 27 in the icon
    // column and a disabled member stays blank there. In other columns both go on to the tests
    // below and show 23 or their kind's icon.
    if (Column == C::IconCol) {
        if (LeaderWithMembers)
            return Action->Expanded() ? 27 : 26;
        if (Action->ChildOfGroup())
            return -1;
    }
    if (Column >= 0 && !Action->Enabled())
        return 23;
    return kindImage(*Action);
}

int ActionImageIndex(const TMacroAction* Action, int Column)
{
    // The null test guards the member call; a null action passes false and the other overload
    // answers -1.
    return ActionImageIndex(Action, Column, Action && Action->IsGroupActionWithChildren());
}

TRowStyle RowStyle(const TRowStyleInput& in)
{
    TRowStyle s;
    s.Text = ThemePalette(ThemeTextColor);
    // The early return keeps a selected row free of any tint, and its text stays in the theme's
    // text colour.
    if (in.Selected) {
        s.Fill = true;
        s.Background = ThemePalette(in.EditedCell ? ThemeSelectionColor : ThemeSelectionInactiveColor);
        return s;
    }
    s.Background = ThemePalette(ThemeBackColor);
    if (!in.ShowFocus)
        return s;
    QRgb tint = 0;
    // The OR makes the colour opaque, for example 0x00336699 becomes 0xFF336699. Tint 0 is kept
    // for "no tint", which an opaque colour can never equal.
    if (in.GroupColor != 0)
        tint = in.GroupColor | 0xFF000000u;
    else if (in.WindowPalette >= 0)
        tint = kWindowColorPalette[std::size_t(in.WindowPalette) % kWindowColorPalette.size()];
    // The contrast text is computed from the background after its theme adjustment, so these
    // assignments must stay in this order. The modulo above wraps long documents round the five
    // colours: index 7 takes entry 2.
    if (tint != 0) {
        s.Fill = true;
        s.Background = AdjustColorForTheme(tint, in.Dark);
        s.Text = ContrastTextColor(s.Background);
    }
    return s;
}

TRowStyleInput RowStyleInputFor(const ActionListController& list, int row, bool editedCell, bool dragOrDrop)
{
    TRowStyleInput in;
    in.Dark = DarkMode();
    const TMacroAction* a = list.ActionOfRow(row);
    // A row without an action returns with only Dark set; the other defaults lead RowStyle to an
    // unfilled background.
    if (!a)
        return in;
    in.Selected = dragOrDrop || list.IsRowSelected(row);
    in.EditedCell = editedCell;
    in.ShowFocus = a->ParentFile() && a->ParentFile()->ShowFocus();
    // A coloured leader without members leaves GroupColor at 0, so its row can still take the
    // window colour below.
    const TMacroAction* leader = a->GroupAction();
    if (leader && leader->GroupColor() != 0 && list.GroupHasMembers(leader))
        in.GroupColor = leader->GroupColor();
    // The window colour shows only where neither the selection nor a group colour covers it (RowStyle). The
    // first row drawn after an edit that asks for it has the list's line tables rebuilt, a walk of the whole
    // document: rows that cannot show it (the rows just pasted, selected) do not ask.
    if (!in.Selected && in.ShowFocus && in.GroupColor == 0)
        if (const TMacroAction* window = list.WindowForRow(row))
            in.WindowPalette = window->Param5();
    return in;
}

// Measuring goes through the callback, so the layout needs no painter or font. Parts run left to
// right from x = 0: with limit 200, plain text 20 wide sits at 0, a variable name 30 wide becomes
// a chip of 34 at 20, and the next part starts at 54.
std::vector<TValuePart> LayoutValueParts(const QString& text, int limit,
                                         const std::function<int(const QString&)>& width)
{
    int cut = text.indexOf(QLatin1Char('\r'));
    if (cut < 0)
        cut = text.indexOf(QLatin1Char('\n'));
    const QString line = cut < 0 ? text : text.left(cut);

    std::vector<TValuePart> parts;
    int x = 0;
    // Holds the running x and the result by reference and serves both routes below. Setting stop
    // is how it tells the token walk that no room is left.
    auto place = [&](const QString& part, bool isVariable, bool& stop) {
        if (part.isEmpty())
            return;
        if (isVariable) {
            // A chip is never shortened. With limit 50, a name 40 wide at x = 20 gives a chip that
            // ends at 64, past the limit, and the test at the end of the lambda then sets stop.
            const int w = width(part);
            parts.push_back({part, true, x, w + 4});
            x += w + 4;
        } else {
            QString t = part;
            // Text that exactly reaches the limit is cut too. With 10-unit characters, a 10-unit
            // ellipsis and limit 50, "abcdef" shrinks to "abc…", 40 wide. That leaves x below the
            // limit, so stop has to be set here; the test below would let later parts follow the
            // ellipsis. When not even one character fits, the ellipsis is placed alone.
            if (x + width(t) >= limit) {
                while (!t.isEmpty() && x + width(t + kEllipsis) >= limit)
                    t.chop(1);
                t += kEllipsis;
                stop = true;
            }
            const int w = width(t);
            parts.push_back({t, false, x, w});
            x += w;
        }
        if (x >= limit)
            stop = true;
    };
    // Text without a token opener is one plain part; an empty line yields no parts.
    if (!line.contains(kVarTokenOpener)) {
        bool stop = false;
        place(line, false, stop);
        return parts;
    }
    ForEachVariableToken(line, place);
    return parts;
}

// ---- The delegate ----

ActionListDelegate::ActionListDelegate(ActionListController& list, QObject* parent)
    : QStyledItemDelegate(parent), m_list(list)
{
}

void ActionListDelegate::DrawBreakpointMark(QPainter& Canvas, int X, int Y, int Radius)
{
    // Saved and restored so that the pen, brush and antialiasing do not carry over into the rest
    // of the cell's drawing.
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing);
    const QColor c = color(ThemePalette(ThemeMarkerColor));
    Canvas.setPen(QPen(c, 2));
    Canvas.setBrush(c);
    Canvas.drawEllipse(QPoint(X, Y), Radius, Radius);
    Canvas.restore();
}

// Paint asks this for each value cell it draws as text, so the disk answer is kept in
// m_fileMissing, which is mutable because painting is const. The key is the resolved path, so
// actions naming the same file share one check.
bool ActionListDelegate::EmbeddedFileMissing(const TMacroAction* action) const
{
    if (!action || action->ActionType() != ak::EmbedMacro)
        return false;
    const QString path = ResolveActionPath(action->Text(), action);
    const auto it = m_fileMissing.find(path);
    if (it != m_fileMissing.end())
        return it->second;
    // An empty path counts as missing without a disk check. The answer stays until
    // ClearFileChecks, even if the file appears meanwhile.
    const bool missing = path.isEmpty() || !QFileInfo::exists(path);
    m_fileMissing.emplace(path, missing);
    return missing;
}

bool ActionListDelegate::ProgramMissing(const TMacroAction* action) const
{
    if (!action || action->ActionType() != ak::Run)
        return false;
    // The document's name goes into both the check and the key, so the same program text in two
    // documents is checked separately. An action without a parent file uses an empty name.
    const TMacroFile* doc = action->ParentFile();
    const QString document = doc ? doc->FileName() : QString();
    const QString program = action->GetFieldValueText(Field::AppOrFile);
    // Keyed apart from the embedded files' paths: a line break starts no path.
    const QString key = u'\n' + document + u'\n' + program;
    const auto it = m_fileMissing.find(key);
    if (it != m_fileMissing.end())
        return it->second;
    const bool missing = ProgramTargetMissing(program, document);
    m_fileMissing.emplace(key, missing);
    return missing;
}

// Text without variables is elided by Qt in one call; text with variables goes through
// LayoutValueParts and is drawn part by part.
void ActionListDelegate::DrawValueText(QPainter& p, const QRect& cell, const QString& text, QRgb textColor,
                                       QRgb background, bool fill) const
{
    const QFontMetrics fm = p.fontMetrics();
    const QRect area = cell.adjusted(2, 0, -2, 0);
    if (!text.contains(kVarTokenOpener)) {
        int cut = text.indexOf(QLatin1Char('\r'));
        if (cut < 0)
            cut = text.indexOf(QLatin1Char('\n'));
        const QString line = cut < 0 ? text : text.left(cut);
        p.setPen(color(textColor));
        p.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(line, Qt::ElideRight, area.width()));
        return;
    }
    if (fill)
        p.fillRect(QRect(cell.left(), cell.top() - 2, cell.width() - 2, cell.height() + 4), color(background));
    // The limit is the padded width: a cell 100 wide gives 96. Part positions start from that
    // area's left edge, which is added back when drawing.
    const auto parts = LayoutValueParts(text, area.width(), [&](const QString& s) {
        return fm.horizontalAdvance(s);
    });
    const int h = fm.height();
    for (const TValuePart& part : parts) {
        const int x = area.left() + part.X;
        if (part.IsVariable) {
            // Limits the missing outline, the chip brush and the antialiasing to the rounded box;
            // the text after it needs a pen again. Of the 4 extra units in a chip's width, 2 fall
            // on the left through the x + 2 below.
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(color(ThemePalette(ThemeVarLabelColor)));
            p.drawRoundedRect(QRectF(x, cell.center().y() - h / 2.0, part.Width, h), 4, 4);
            p.restore();
            p.setPen(color(textColor));
            p.drawText(QRect(x + 2, cell.top(), part.Width, cell.height()), Qt::AlignVCenter | Qt::AlignLeft,
                       part.Text);
        } else {
            p.setPen(color(textColor));
            p.drawText(QRect(x, cell.top(), part.Width + 1, cell.height()), Qt::AlignVCenter | Qt::AlignLeft,
                       part.Text);
        }
    }
}

// Works out the row's colours through RowStyleInputFor and RowStyle, fills the cell, then draws
// the column's content. Rows without an action go to the base class before the painter is saved.
// After that point each case must leave by break, since a return would skip the restore at the
// end.
void ActionListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int row = index.row();
    const int col = index.column();
    TMacroAction* a = m_list.ActionOfRow(row);
    if (!a || row < 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QPainter& p = *painter;
    p.save();
    p.setFont(option.font);
    const QRect cell = option.rect;
    const bool editedCell = (option.state & QStyle::State_HasFocus) && col >= C::LabelCol;
    // The drag row and the drop row are styled as selected rows, whatever the real selection is.
    const TRowStyle style = RowStyle(RowStyleInputFor(m_list, row, editedCell, row == DragRow || row == DropRow));
    const QRgb background = style.Fill ? style.Background : ThemePalette(ThemeBackColor);
    p.fillRect(cell, color(background));

    // IsCut is optional; calling an empty std::function would throw, hence the test before the
    // call.
    const bool greyed = !a->Enabled() || (IsCut && IsCut(a));
    const QRgb grey = ThemePalette(ThemeGrayColor);
    const QRgb text = style.Text;
    // Greying applies only where shown is used: line numbers, for example, keep the row's own text
    // colour on a disabled action.
    const QRgb shown = greyed ? grey : text;
    const QFontMetrics fm = p.fontMetrics();
    const QRect area = cell.adjusted(2, 0, -2, 0);
    const bool leaderWithMembers = m_list.RowHasGroupMembers(row);
    const qreal scale = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    auto drawIcon = [&](int image, const QRect& box) {
        // Catches both -1 for "no icon" and an index beyond the icons that were set.
        if (image < 0 || image >= m_images.size())
            return;
        const int side = std::min({16, box.width(), box.height()});
        // The + 1 makes up for QRect::center rounding down. In a box 32 wide at 0 the centre is
        // 15, so a 16-wide icon starts at 8 and leaves 8 on each side.
        const QRect r(box.center().x() - side / 2 + 1, box.center().y() - side / 2 + 1, side, side);
        m_images[image].paint(&p, r);
    };
    auto drawText = [&](const QRect& r, const QString& s, QRgb c, Qt::Alignment align = Qt::AlignLeft) {
        p.setPen(color(c));
        p.drawText(r, Qt::AlignVCenter | align, fm.elidedText(s, Qt::ElideRight, r.width()));
    };

    switch (col) {
    case C::LNCol:
        if (a->IsBreakpoint())
            DrawBreakpointMark(p, cell.right() - 6, cell.center().y());
        else
            drawText(area, QString::number(m_list.LineNumberOfRow(row)), text, Qt::AlignRight);
        break;
    case C::IconCol:
        // Without line numbers the breakpoint mark moves into this column. A leader with members
        // keeps its expand icon here and shows the mark in the action column's square instead.
        if (!m_showLineNumbers && a->IsBreakpoint() && !leaderWithMembers)
            DrawBreakpointMark(p, cell.center().x(), cell.center().y());
        else
            drawIcon(ActionImageIndex(a, C::IconCol, leaderWithMembers), cell);
        break;
    case C::ActCol: {
        const QString description = m_list.RowDescription(row);
        if (leaderWithMembers || a->ChildOfGroup()) {
            // Group rows are indented by a square that holds their own icon. The default column
            // width of 32 gives 16; a width below 16 gives 0 instead of a negative size.
            const int side = std::max(IconColumnWidth - 16, 0);
            const QRect square(cell.left(), cell.top(), side, cell.height());
            if (!m_showLineNumbers && a->IsBreakpoint())
                DrawBreakpointMark(p, square.center().x(), square.center().y());
            else
                drawIcon(ActionImageIndex(a, C::ActCol, leaderWithMembers), square);
            // Starts 6 after the square and ends at the cell's right edge: a cell from 100 to 299
            // with a 16-wide square gives text from 122 to 299.
            QRect textArea(square.right() + 1 + 6, cell.top(), cell.right() - square.right() - 6, cell.height());
            // A collapsed leader gets a grey "(…)" at the right. The description's area is
            // shortened to end 4 before it, so a long description is elided there and does not run
            // under the mark.
            if (leaderWithMembers && !a->Expanded()) {
                const QString more = QStringLiteral("(\u2026)");
                const int moreWidth = fm.horizontalAdvance(more);
                drawText(area, more, grey, Qt::AlignRight);
                textArea.setRight(area.right() - moreWidth - 4);
            }
            drawText(textArea, description, shown);
        } else {
            drawText(area, description, shown);
        }
        break;
    }
    case C::ValCol: {
        const QString value = m_list.RowValueText(row);
        const int kind = a->ActionType();
        if (kind == ak::WaitPixel) {
            drawText(area, value, text);
            // The rest of the cell after the text is filled with the colour held in Param3, made
            // opaque. The gap grows with the device pixel ratio, 12 at ratio 2, and a value that
            // leaves no room gets no colour block.
            const int start = area.left() + fm.horizontalAdvance(value) + int(6 * scale);
            if (start < cell.right())
                p.fillRect(QRect(start, cell.top() + 2, cell.right() - start, cell.height() - 4),
                           color(QRgb(a->Param3()) | 0xFF000000u));
        } else if (kind == ak::SearchImage || kind == ak::SmartClick) {
            // When a variable supplies the image, its token name is drawn as text in place of a
            // picture.
            if (a->VarSubActionForField(Field::Image, false)) {
                drawText(area, VariableTokenName(FieldValueOrVariableText(a, Field::Image, 0)), shown);
            } else {
                const QImage image = a->ImageData();
                if (!image.isNull()) {
                    QSize size = image.size();
                    // Pictures are only shrunk, never enlarged: 200 x 100 in a cell of 100 x 20
                    // becomes 40 x 20, centred. A null image leaves the cell blank.
                    if (size.width() > cell.width() || size.height() > cell.height())
                        size.scale(cell.size(), Qt::KeepAspectRatio);
                    const QRect target(cell.center().x() - size.width() / 2, cell.center().y() - size.height() / 2,
                                       size.width(), size.height());
                    p.drawImage(target, image);
                }
            }
        } else {
            // Each check first tests its own action kind, so at most one of them looks at the
            // disk. Grey wins over the alert colour, so a disabled or cut action does not show its
            // missing file.
            const bool missing = EmbeddedFileMissing(a) || ProgramMissing(a);
            const QRgb c = greyed ? grey : missing ? ThemePalette(ThemeAlertColor) : text;
            DrawValueText(p, cell, value, c, background, true);
        }
        break;
    }
    case C::LabelCol: {
        // The grey placeholder appears only when this row is the whole selection, has no label and
        // nothing is playing or recording. Busy may be unset, which counts as idle.
        const bool onlySelected = m_list.SelectedRows().size() == 1 && m_list.IsRowSelected(row);
        if (onlySelected && a->LabelName().isEmpty() && !(Busy && Busy()))
            drawText(area, UiText(399), grey);
        else
            drawText(area, a->LabelName(), onlySelected ? shown : text);
        break;
    }
    case C::ComCol:
        drawText(area, a->Comment(), shown);
        break;
    default:
        break;
    }
    p.restore();
}

} // namespace qv
