// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/record/CombineActions.h"

#include "engine/record/RecorderHost.h"
#include "model/MacroActions.h"

#include <vector>

namespace qv {

namespace {

// Kinds the rules look at.
constexpr int kMove = 0, kButton = 1, kWheel = 2, kClick = 3, kKeyDownUp = 4, kKeyPress = 5, kChars = 6,
              kWait = 7, kWindow = 8, kText = 10;

/// How a pair merges; the survivor is A for every rule but Repeat, where B survives.
enum class Merge { None, JoinText, KeyPress, Click, Waits, Wheel, Window, Repeat, Path };

/// The first rule that applies to the pair, regardless of what the removed action carries.
Merge ruleOf(IRecorderHost& host, const TMacroAction& a, const TMacroAction& b)
{
    const int ka = a.ActionType(), kb = b.ActionType();
    if (ka == kMove) {
        if (kb == kMove && b.Visible() && b.Param5() <= 0 && b.LabelName().isEmpty() && b.Group().isEmpty())
            return Merge::Path;
        return Merge::None;
    }
    if (ka == kText && a.Count() == 1 && kb == kText)
        return Merge::JoinText;
    if (host.CharsAsText() && ka == kChars && a.Count() == 1 && kb == kChars)
        return Merge::JoinText;
    if (ka == kKeyDownUp && a.Count() == 1 && a.Param3() > 0 && kb == kKeyDownUp && b.Count() == 1
        && b.Param1() == a.Param1() && b.Param3() == 0)
        return Merge::KeyPress;
    if (ka == kButton && a.Count() == 1 && a.Param2() > 0 && kb == kButton && b.Count() == 1
        && b.Param1() == a.Param1() && b.Param2() == 0)
        return Merge::Click;
    if (ka == kWait && kb == kWait)
        return Merge::Waits;
    if (ka == kWheel && kb == kWheel && a.Param1() == b.Param1())
        return Merge::Wheel;
    if (ka == kWindow && kb == kWindow)
        return Merge::Window;
    const bool repeatable = host.CountSameActions() || (ka == kKeyDownUp && a.Param3() == 1)
                            || (ka == kClick && a.Count() == 1);
    if (repeatable && SameActionParams(a, b))
        return Merge::Repeat;
    return Merge::None;
}

/// Whether `gone` may be folded into `kept`: what the merged action could not carry (a label that a jump
/// targets, a comment, variable bindings, a breakpoint, the group it leads or closes) stays, and a disabled
/// action never merges into an enabled one, nor the other way round. Recorded actions carry none of these.
bool mayRemove(const TMacroAction& gone, const TMacroAction& kept)
{
    return gone.LabelName().isEmpty() && gone.Comment().isEmpty() && gone.TrueSubActions().isEmpty()
           && gone.FalseSubActions().isEmpty() && !gone.IsBreakpoint() && gone.Group().isEmpty()
           && !gone.EndOfGroup() && gone.Enabled() == kept.Enabled();
}

Merge mergeOf(IRecorderHost& host, const TMacroAction& a, const TMacroAction& b)
{
    const Merge merge = ruleOf(host, a, b);
    if (merge == Merge::None || merge == Merge::Path)
        return merge;
    // Rules 1 to 7 remove B, the repeat rule removes A.
    const bool removesA = merge == Merge::Repeat;
    return mayRemove(removesA ? a : b, removesA ? b : a) ? merge : Merge::None;
}

} // namespace

bool SameActionParams(const TMacroAction& a, const TMacroAction& b)
{
    return a.ActionType() == b.ActionType() && a.Param1() == b.Param1() && a.Param2() == b.Param2()
           && a.Param3() == b.Param3() && a.Param4() == b.Param4() && a.Param5() == b.Param5();
}

int CombineDocumentActions(IRecorderHost& host, int ToIndex, int FromIndex, bool CheckOnly)
{
    MacroActionList& list = host.Document().ActionList();
    if (FromIndex < 0)
        FromIndex = ToIndex - 1;
    if (ToIndex < 1 || ToIndex >= list.Count() || FromIndex < 0 || FromIndex > ToIndex - 1)
        return 0;
    int merges = 0;
    bool pathPending = false;
    // Removed actions stay in the list until the walk ends and then go in one pass, so that a long range
    // costs one compaction rather than a shift of the list per merge. `next` is the action that follows
    // action i once the removed ones are gone.
    std::vector<int> removed;
    int next = ToIndex;
    for (int i = ToIndex - 1; i >= FromIndex; --i) {
        TMacroAction* a = list[i];
        TMacroAction* b = list[next];
        const Merge merge = mergeOf(host, *a, *b);
        if (a->ActionType() == kMove && merge == Merge::None) {
            if (a->Visible() && pathPending)
                host.RefreshRow(a);
            pathPending = false;
            next = i;
            continue;
        }
        if (merge == Merge::None) {
            next = i;
            continue;
        }
        if (CheckOnly)
            return 1;
        ++merges;
        switch (merge) {
        case Merge::JoinText:
            a->SetText(a->Text() + b->Text());
            break;
        case Merge::KeyPress:
            a->SetActionType(kKeyPress);
            break;
        case Merge::Click:
            a->SetActionType(kClick);
            break;
        case Merge::Waits:
            a->SetDelay(a->Delay() + b->Delay());
            a->SetParam1(a->Delay());
            break;
        case Merge::Wheel:
            a->SetParam2(a->Param2() + b->Param2());
            break;
        case Merge::Repeat:
            // The later action survives and keeps following the action before A.
            b->SetCount(b->Count() + a->Count());
            host.RefreshRow(b);
            removed.push_back(i);
            continue;
        case Merge::Path:
            host.RemoveActionRow(b);
            pathPending = true;
            next = i;
            continue;
        case Merge::Window:
        case Merge::None:
            break;
        }
        host.RefreshRow(a);
        removed.push_back(next);
        next = i;
    }
    if (!removed.empty())
        host.DeleteActions(removed);
    return merges;
}

} // namespace qv
