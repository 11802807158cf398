// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run/ActionOverlays.h"

#include "engine/play/ActionKindIds.h"
#include "engine/screen/WindowUtils.h"
#include "model/MacroActions.h"
#include "model/MacroTypes.h"
#include "model/StrParse.h"

namespace qv {

namespace {

// Values of the low word of ExtraData that ActionSearchRect accepts: an area relative to a window,
// or one in screen coordinates.
constexpr int kRegionWindow = 2;
constexpr int kRegionScreen = 3;

bool windowChangesShown(const TMacroFile& Doc)
{
    // While this kind is inactive in the document, recorded positions are not shifted and
    // PrecedingWindowInfo answers with the front window.
    return Doc.IsKindActive(ak::WindowChange);
}

/// The nearest enabled window change at or before Index; null when none.
const TMacroAction* precedingWindowChange(const TMacroFile& Doc, int Index)
{
    const MacroActionList& list = Doc.ActionList();
    // An Index past the end starts at the last action, and a negative one finds nothing. The
    // action at Index itself counts.
    for (int i = std::min(Index, list.Count() - 1); i >= 0; --i) {
        const TMacroAction* act = list[i];
        if (act->ActionType() == ak::WindowChange && act->Enabled())
            return act;
    }
    return nullptr;
}

/// The application and title patterns of a window change; false when its text has fewer than two parts.
bool windowPatterns(const TMacroAction& Change, QString& App, QString& Title)
{
    TSplitResult parts;
    // App and Title are written only once both parts are there, so they stay unchanged on false.
    if (SplitEscaped(Change.Text(), parts, u'|', QStringLiteral("????"), 0, 0) < 2)
        return false;
    App = parts[0];
    Title = parts[1];
    return true;
}

int indexIn(const TMacroAction* Act)
{
    const TMacroFile* doc = Act != nullptr ? Act->ParentFile() : nullptr;
    return doc != nullptr ? doc->ActionList().IndexOf(Act) : -1;
}

} // namespace

TOverlayKind OverlayKindOf(int Kind)
{
    // A kind not listed here gets no overlay; a new kind that acts on a place on the screen has to
    // be added to one of the groups.
    switch (Kind) {
    case ak::MouseButton:
    case ak::MouseClick: return TOverlayKind::Click;
    case ak::MouseMove: return TOverlayKind::Path;
    case ak::WaitPixel: return TOverlayKind::Pixel;
    case ak::SearchImage:
    case ak::OcrSearch:
    case ak::GetText:
    case ak::GetImage:
    case ak::GetBarcode:
    case ak::WaitScreenChange: return TOverlayKind::Region;
    default: return TOverlayKind::None;
    }
}

QPoint WindowShiftAtIndex(platform::IWindows& Windows, int Index, const TMacroFile* Doc)
{
    if (Doc == nullptr || Index <= 0 || !windowChangesShown(*Doc))
        return {};
    const TMacroAction* change = precedingWindowChange(*Doc, Index);
    QString app;
    QString title;
    // The null test must stay first, because windowPatterns reads the change. The recorded
    // position is used only when the low word of ExtraData is 0.
    if (change == nullptr || !windowPatterns(*change, app, title) || LoWord(change->ExtraData()) != 0)
        return {};
    const TOSXWindowInfo found = FindWindowByName(Windows, app, title);
    // A window that is not on screen has no position to compare: no shift rather than minus the recorded one.
    if (found.WID == -1)
        return {};
    // Where the window is now minus where it was recorded: recorded at (100, 100) and found at
    // (150, 120) gives (50, 20), so a click recorded at (300, 200) is marked at (350, 220).
    return found.Bounds.topLeft() - QPoint(change->Param1(), change->Param2());
}

QPoint WindowShiftForAction(platform::IWindows& Windows, const TMacroAction* Act)
{
    // Tested here as well as in WindowShiftAtIndex, which saves searching the list for the index
    // when no shift can result.
    if (Act == nullptr || Act->ParentFile() == nullptr || !windowChangesShown(*Act->ParentFile()))
        return {};
    return WindowShiftAtIndex(Windows, indexIn(Act), Act->ParentFile());
}

TOSXWindowInfo PrecedingWindowInfo(platform::IWindows& Windows, int Index, const TMacroFile* Doc)
{
    // Where WindowShiftAtIndex gives no shift, this falls back to the window in front, so the
    // caller still gets a window to measure from.
    if (Doc == nullptr || Index <= 0 || !windowChangesShown(*Doc))
        return FrontAppWindowInfo(Windows);
    const TMacroAction* change = precedingWindowChange(*Doc, Index);
    if (change == nullptr)
        return FrontAppWindowInfo(Windows);
    TSplitResult parts;
    SplitEscaped(change->Text(), parts, u'|', QStringLiteral("????"), 2, 0);
    return FindWindowByName(Windows, parts[0], parts[1]);
}

bool ActionSearchRect(platform::IWindows& Windows, const TMacroAction& Act, QRect& R)
{
    switch (LoWord(Act.ExtraData())) {
    case kRegionWindow: {
        const TOSXWindowInfo window = PrecedingWindowInfo(Windows, indexIn(&Act), Act.ParentFile());
        // The window in front can be one of this program's own, above all after the fallback; a
        // region is not measured from it.
        if (IsOwnProcess(Windows, window.PID))
            return false;
        // Only the corner is moved, the size stays: with the window at (100, 50), parameters 10,
        // 20, 300, 200 give a 300 by 200 area at (110, 70).
        R = QRect(window.Bounds.topLeft() + QPoint(Act.Param1(), Act.Param2()), QSize(Act.Param3(), Act.Param4()));
        return true;
    }
    case kRegionScreen: R = QRect(Act.Param1(), Act.Param2(), Act.Param3(), Act.Param4()); return true;
    default: return false;
    }
}

int HeldButtonBefore(const TMacroFile& Doc, int Index)
{
    const MacroActionList& list = Doc.ActionList();
    // Starts one before Index, so the action at Index does not count; an Index past the end is cut
    // to the list's length.
    for (int i = std::min(Index, list.Count()) - 1; i >= 0; --i) {
        const TMacroAction* act = list[i];
        // The nearest button action decides alone. With Param2 of 1 or more its button is held;
        // otherwise the answer is -1, even if another button was pressed further up.
        if (act->ActionType() == ak::MouseButton)
            return act->Param2() >= 1 ? act->Param1() : -1;
    }
    return -1;
}

QPoint PathPointOfAction(const TMacroFile* Doc, int Index, bool Start)
{
    // An index outside the list, like an action that is not a mouse move, gives the point (0, 0).
    if (Doc == nullptr || Index < 0 || Index >= Doc->ActionList().Count())
        return {};
    const TMacroAction* act = Doc->ActionList()[Index];
    if (act->ActionType() != ak::MouseMove)
        return {};
    return Start ? QPoint(act->Param1(), act->Param2()) : QPoint(act->Param3(), act->Param4());
}

} // namespace qv
