// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run/ActionOverlayView.h"

#include "app/list/ActionListView.h"
#include "app/list/MainActionList.h"
#include "app/run/ActionOverlays.h"
#include "dialogs/MacroDlg.h"
#include "engine/OverlayHooks.h"
#include "engine/input/IO.h"
#include "engine/play/ActionKindIds.h"
#include "engine/play/Player.h"
#include "engine/ui/OverlayForms.h"
#include "model/MacroActions.h"
#include "platform/Platform.h"
#include "platform/ScreenPixels.h"

#include <QApplication>
#include <QWidget>

namespace qv {

namespace {

// The index is looked up in the document the action itself names, not in the current one. An
// action that is null or belongs to no document gives -1.
int indexInDocument(const TMacroAction* Act)
{
    const TMacroFile* doc = Act != nullptr ? Act->ParentFile() : nullptr;
    return doc != nullptr ? doc->ActionList().IndexOf(Act) : -1;
}

} // namespace

ActionOverlayView::ActionOverlayView(TActionOverlayHost host, std::unique_ptr<IScreenOverlays> overlays)
    : m_host(std::move(host)), m_overlays(std::move(overlays))
{
    // Checked in debug builds only. Running must hold a callable as well, because calling an empty
    // std::function throws.
    Q_ASSERT(m_host.Platform != nullptr && m_host.Play != nullptr && m_host.List != nullptr && m_overlays);
}

// Defaulted here rather than in the header, where IScreenOverlays is only declared: the unique_ptr
// needs the complete type to delete it.
ActionOverlayView::~ActionOverlayView() = default;

void ActionOverlayView::ShowActionOverlay(const TMacroAction* Act)
{
    // These tests come before FreeAll, so a refused call leaves the overlays on the screen as they
    // are.
    if (Act == nullptr || m_host.List->ListView().IsEditing() || m_host.Running())
        return;
    // Showing an overlay must not take the focus from the window the user works in; an editor keeps it by
    // itself.
    QWidget* active = QApplication::activeWindow();
    // Read before any overlay appears, since showing one can change the active window. With no
    // active window the user is in another program, and the main window must not come up over it.
    const bool showMainAgain = active != nullptr && qobject_cast<TMacroDlg*>(active) == nullptr
                               && dynamic_cast<TOverlayForm*>(active) == nullptr;
    // Freed before the kind is looked at, so selecting an action without an overlay still clears
    // the previous one.
    m_overlays->FreeAll();
    switch (OverlayKindOf(Act->ActionType())) {
    case TOverlayKind::Click: ShowClickOverlay(Act); break;
    case TOverlayKind::Path: ShowPathOverlay(Act); break;
    case TOverlayKind::Pixel: ShowPixelOverlay(Act, true); break;
    case TOverlayKind::Region: ShowRegionOverlay(Act, true, kRegionOverlayColor); break;
    case TOverlayKind::None: return;
    }
    if (showMainAgain)
        m_host.Window->show();
}

void ActionOverlayView::PreviewSelectedAction()
{
    const int row = m_host.List->GridRow();
    // A row without an action needs no test here, as ShowActionOverlay returns on null.
    if (row >= 0)
        ShowActionOverlay(m_host.List->ActionOfRow(row));
}

void ActionOverlayView::ShowClickOverlay(const TMacroAction* Act)
{
    if (Act == nullptr || !m_host.Play->fShowOverlayVis)
        return;
    const QPoint shift = WindowShiftForAction(Act);
    const int kind = Act->ActionType();
    // A mouse move also arrives here, from ShowPathOverlay, and its Param1 is an x coordinate; it
    // must not be passed on as a button, so it gets -1.
    const int button = kind == ak::MouseButton || kind == ak::MouseClick ? Act->Param1() : -1;
    m_overlays->ShowClickMarker(indexInDocument(Act), QPoint(Act->Param3(), Act->Param4()) + shift, button, -1,
                                [this](int Index, TMacroFile* Doc) { return IsPointerOverActionRow(Index, Doc); });
}

void ActionOverlayView::ShowPathOverlay(const TMacroAction* Act)
{
    if (Act == nullptr || !m_host.Play->fShowOverlayVis)
        return;
    TMacroFile* doc = Act->ParentFile();
    const int start = indexInDocument(Act);
    // Consecutive moves are drawn as one path up to MousePathEnd. Without an index the end stays
    // -1 and the action stands alone as its own last one; an end of 0 or more implies that doc is
    // not null.
    const int end = start >= 0 ? m_host.Play->MousePathEnd(start, doc) : -1;
    const TMacroAction* last = end >= 0 ? doc->ActionList()[end] : Act;
    if (QPoint(Act->Param1(), Act->Param2()) == QPoint(last->Param3(), last->Param4())) {
        ShowClickOverlay(Act); // a path without length is a point
        return;
    }
    const TMacroFile* modeOf = doc != nullptr ? doc : m_host.Document;
    // One shift, taken at the first move, is passed for the whole path. A start of -1 gives no
    // shift.
    m_overlays->ShowMousePath(
        *Act, start, end, HeldButtonBefore(Act, start), WindowShiftAtIndex(start, doc), modeOf->PathMode(),
        [this](int Index, bool Start, TMacroFile* Doc) { return PathPointOfAction(Index, Start, Doc); },
        [this](int Index, TMacroFile* Doc) { return IsPointerOverActionRow(Index, Doc); }, kMaxPathOverlaySide);
}

void ActionOverlayView::ShowRegionOverlay(const TMacroAction* Act, bool AutoHide, uint32_t Color)
{
    // The player's fShowOverlayVis counts only for a region that hides by itself; with AutoHide
    // false the region is shown regardless.
    if (Act == nullptr || (AutoHide && !m_host.Play->fShowOverlayVis))
        return;
    QRect region;
    if (!ActionSearchRect(Act, region))
        return;
    m_overlays->ShowRegionFlash(region, AutoHide, Color, {});
}

void ActionOverlayView::ShowPixelOverlay(const TMacroAction* Act, bool AutoHide)
{
    // Goes through the player instead of m_overlays, and fShowOverlayVis is not tested here.
    if (Act != nullptr)
        m_host.Play->ShowPixelOverlay(Act, AutoHide);
}

QPoint ActionOverlayView::WindowShiftAtIndex(int Index, TMacroFile* Doc)
{
    // The qualifier is needed: the member of the same name hides the free function. The same holds
    // for the other forwarding methods.
    return qv::WindowShiftAtIndex(*m_host.Platform->windows, Index, Doc);
}

QPoint ActionOverlayView::WindowShiftForAction(const TMacroAction* act)
{
    return qv::WindowShiftForAction(*m_host.Platform->windows, act);
}

TOSXWindowInfo ActionOverlayView::PrecedingWindowInfo(int Index, TMacroFile* Doc)
{
    return qv::PrecedingWindowInfo(*m_host.Platform->windows, Index, Doc);
}

bool ActionOverlayView::ActionSearchRect(const TMacroAction* Act, QRect& R)
{
    // On false R keeps the value the caller gave it.
    return Act != nullptr && qv::ActionSearchRect(*m_host.Platform->windows, *Act, R);
}

int ActionOverlayView::HeldButtonBefore(const TMacroAction* Act, int Index)
{
    const TMacroFile* doc = Act != nullptr ? Act->ParentFile() : nullptr;
    return doc != nullptr ? qv::HeldButtonBefore(*doc, Index) : -1;
}

bool ActionOverlayView::IsPointerOverActionRow(int Index, TMacroFile* Doc)
{
    const TMacroFile* doc = Doc != nullptr ? Doc : m_host.Document;
    // The overlays ask through a callback with an index taken earlier, so it is checked against
    // the list as it is now.
    if (doc == nullptr || Index < 0 || Index >= doc->ActionList().Count())
        return false;
    ActionListView& view = m_host.List->ListView();
    if (!view.isVisible())
        return false;
    // The player reports the pointer in screen pixels; it has to be converted to Qt's coordinates
    // before it is mapped into the viewport, or the row would be wrong on a scaled display.
    const QPoint local =
        view.viewport()->mapFromGlobal(platform::fromScreenPixels(QPointF(m_host.Play->Input().GetMousePos()))).toPoint();
    // rowAt looks at the height only, so a pointer beside the list has to be ruled out first.
    if (!view.viewport()->rect().contains(local))
        return false;
    const int row = view.rowAt(local.y());
    // Compares the actions themselves, so a row number need not equal the index in the document.
    return row >= 0 && m_host.List->ActionOfRow(row) == doc->ActionList()[Index];
}

QPoint ActionOverlayView::PathPointOfAction(int Index, bool Start, TMacroFile* Doc)
{
    return qv::PathPointOfAction(Doc != nullptr ? Doc : m_host.Document, Index, Start);
}

} // namespace qv
