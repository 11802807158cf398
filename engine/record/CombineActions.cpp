// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/record/CombineActions.h"

#include "engine/record/RecorderHost.h"
#include "model/MacroActions.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

namespace qv {

namespace {

// Kinds the rules look at.
constexpr int kMove = 0, kButton = 1, kWheel = 2, kClick = 3, kKeyDownUp = 4, kKeyPress = 5, kChars = 6,
              kWait = 7, kWindow = 8, kText = 10;

/// How a pair merges; the survivor is A for every rule but Repeat, where B survives.
enum class Merge { None, JoinText, KeyPress, Click, Waits, Wheel, Window, Repeat, Path };

/// A wait as it plays, in its unit (fParam5: 0 ms, 1 s, 2 min, 3 h): its time or lower limit (fParam1) and
/// its upper limit, which is the time itself while the wait is fixed (fParam2 0).
struct WaitSpan {
    int64_t low = 0;
    int64_t high = 0;
    bool random = false;
    int unit = 0;
};

/// How many of the next smaller unit make one of each unit.
constexpr int64_t kUnitSteps[] = {1, 1000, 60, 60};
constexpr int kUnitCount = int(std::size(kUnitSteps));

/// The wait that lasts what a and b last one after the other, as the list shows them, in the finer of their
/// units; none when the sum does not fit a wait or a unit is not one of the four.
std::optional<WaitSpan> waitSum(const TMacroAction& a, const TMacroAction& b)
{
    const auto spanOf = [](const TMacroAction& w) {
        return WaitSpan{w.Param1(), std::max(w.Param1(), w.Param2()), w.Param2() > 0, w.Param5()};
    };
    WaitSpan x = spanOf(a), y = spanOf(b);
    if (x.unit != y.unit) {
        if (std::min(x.unit, y.unit) < 0 || std::max(x.unit, y.unit) >= kUnitCount)
            return std::nullopt;
        WaitSpan& coarse = x.unit > y.unit ? x : y;
        const int fine = std::min(x.unit, y.unit);
        for (; coarse.unit > fine; --coarse.unit) {
            coarse.low *= kUnitSteps[coarse.unit];
            coarse.high *= kUnitSteps[coarse.unit];
        }
    }
    // A wait whose limits came out equal (or in the wrong order, which plays as its time) is a fixed one.
    const WaitSpan sum{x.low + y.low, x.high + y.high, (x.random || y.random) && x.high + y.high > x.low + y.low,
                       x.unit};
    if (sum.low < 0 || sum.high > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return sum;
}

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
        return waitSum(a, b) ? Merge::Waits : Merge::None;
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
        case Merge::Waits: {
            // What the list shows adds up, not the times recorded before an edit; fDelay follows the time.
            const WaitSpan sum = *waitSum(*a, *b);
            a->SetParam1(int32_t(sum.low));
            a->SetParam2(sum.random ? int32_t(sum.high) : 0);
            a->SetParam5(sum.unit);
            a->SetDelay(a->Param1());
            break;
        }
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
