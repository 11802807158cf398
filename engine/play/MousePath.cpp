// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/play/MousePath.h"

#include "engine/input/IO.h"
#include "engine/screen/ScreenUtils.h"
#include "model/ActionFields.h"
#include "model/MacroActions.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {

/// Floor(a / b) for b > 0, also for negative a.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) noexcept
{
    const std::int64_t q = a / b;
    // C++ division drops the fraction towards zero, so -7 / 2 gives -3 with a remainder and is
    // lowered to -4.
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

bool isMouseMove(const TMacroAction* act) noexcept
{
    return act != nullptr && act->ActionType() == 0;
}

} // namespace

int EffectivePlaybackSpeed(std::int32_t Speed) noexcept
{
    // Zero and negative speeds count as 100, which also keeps the division in ScaleDurationToSpeed
    // away from zero.
    return Speed > 0 ? Speed : 100;
}

std::int64_t ScaleDurationToSpeed(std::int64_t Ms, std::int32_t Speed) noexcept
{
    // At the usual speed a duration stays as it is: the estimate of a long macro scales every action's.
    if (EffectivePlaybackSpeed(Speed) == 100)
        return Ms;
    // A higher speed shortens the time: 250 ms becomes 125 at speed 200 and 500 at speed 50.
    const double scaled = static_cast<double>(Ms) * 100.0 / EffectivePlaybackSpeed(Speed);
    return roundHalfEven(scaled);
}

int GetMouseDelta(int Speed) noexcept
{
    struct Row {
        int upTo;
        int step;
    };
    // The first row whose bound is not exceeded wins, so the bounds must stay in ascending order.
    // Speed 100 gives 18, 101 gives 19, anything above 1000 gives 31, and zero or less falls in
    // the first row with 14.
    static constexpr Row kSteps[] = {{10, 14},  {25, 15},  {50, 16},  {80, 17},  {100, 18}, {125, 19},
                                     {150, 20}, {175, 21}, {200, 22}, {300, 23}, {400, 24}, {500, 25},
                                     {600, 26}, {700, 27}, {800, 28}, {900, 29}, {1000, 30}};
    for (const Row& r : kSteps)
        if (Speed <= r.upTo)
            return r.step;
    return 31;
}

QPoint MouseJitter(platform::IRandom& random)
{
    // Subtracting 3 centres the draw, so 0 to 6 becomes -3 to 3. The x offset is drawn before y;
    // swapping them changes the result for a repeatable random source.
    const int dx = static_cast<int>(random.below(7)) - 3;
    const int dy = static_cast<int>(random.below(7)) - 3;
    return {dx, dy};
}

TMousePathPlan PlanMousePath(TPathMode Mode, QPoint Start, QPoint End, std::int64_t DurationMs, int StepSize,
                             platform::IRandom& random)
{
    TMousePathPlan plan;
    plan.End = End;
    plan.RemainingMs = std::max<std::int64_t>(DurationMs, 0);
    // Without a distance there are no steps, and the whole duration stays in RemainingMs.
    if (Start == End) {
        plan.PauseAlways = true;
        return plan;
    }
    if (Mode == kPathModeNatural) {
        const double natural = std::floor(static_cast<double>(plan.RemainingMs) * 0.9);
        // Capped before the cast, because converting a double beyond the 32-bit range is
        // undefined. A duration of 1000 ms passes 900 to HumanMouseMove.
        const auto ms = static_cast<std::uint32_t>(
            std::min(natural, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
        HumanMouseMove(
            random, [&plan](int X, int Y, int DelayMs) { plan.Steps.push_back({QPoint(X, Y), DelayMs}); }, ms,
            Start.x(), Start.y(), End.x(), End.y(), 9, 3, 15, 12);
        plan.RemainingMs = 0;
        return plan;
    }
    const std::int64_t dx = std::int64_t(End.x()) - Start.x();
    const std::int64_t dy = std::int64_t(End.y()) - Start.y();
    const double distance = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
    // 600 pixels with a step size of 18 give 600 / 21.6, rounded down to 27 steps. A distance
    // shorter than one step gives none, and the return below then also avoids dividing by zero.
    const auto steps = static_cast<std::int64_t>(std::floor(distance / (std::max(StepSize, 1) * 1.2)));
    if (steps <= 0)
        return plan;
    // For 1000 ms and 27 steps the share is 37, lowered to 35. The steps use 945 ms and 55 stay in
    // RemainingMs, which cannot go negative because the share is rounded down.
    std::int64_t delay = plan.RemainingMs / steps;
    if (delay > 2)
        delay -= 2;
    QPoint c1;
    QPoint c2;
    if (Mode == kPathModeSpline)
        MousePathControlPoints(Start, End, c1, c2);
    plan.Steps.reserve(static_cast<std::size_t>(steps));
    // Counting from 0 makes the first straight-line point Start itself, and the last stops short
    // of End, which the plan carries separately. The products are 64-bit, and floorDiv rounds
    // leftward and rightward moves in the same direction.
    for (std::int64_t i = 0; i < steps; ++i) {
        QPoint p;
        if (Mode == kPathModeSpline)
            p = BezierPoint(Start, c1, c2, End, static_cast<int>(steps), static_cast<int>(i));
        else
            p = QPoint(static_cast<int>(Start.x() + floorDiv(i * dx, steps)),
                       static_cast<int>(Start.y() + floorDiv(i * dy, steps)));
        plan.Steps.push_back({p, delay});
        plan.RemainingMs -= delay;
    }
    return plan;
}

int MousePathEnd(int Index, const TMacroFile& Doc)
{
    const MacroActionList& list = Doc.ActionList();
    int last = Index;
    // Only hidden moves directly after Index belong to its path; a visible one begins another. For
    // a visible move, two hidden ones and a visible one, index 0 gives 2. With nothing to add,
    // Index itself comes back.
    for (int i = Index + 1; i >= 0 && i < list.Count(); ++i) {
        const TMacroAction* act = list[i];
        if (!isMouseMove(act) || act->Visible())
            break;
        last = i;
    }
    return last;
}

std::int64_t MousePathDuration(int Index, const TMacroFile& Doc)
{
    const MacroActionList& list = Doc.ActionList();
    if (Index < 0 || Index >= list.Count())
        return 0;
    // The action's own duration counts only when no mouse move follows it. Otherwise the following
    // moves are summed without it: 100 followed by moves of 20 and 30 gives 50. Unlike
    // MousePathEnd, the sum does not stop at a visible move.
    if (Index + 1 >= list.Count() || !isMouseMove(list[Index + 1]))
        return list[Index]->GetFieldValueInt(Field::MoveDuration);
    std::int64_t total = 0;
    for (int i = Index + 1; i < list.Count() && isMouseMove(list[i]); ++i)
        total += list[i]->GetFieldValueInt(Field::MoveDuration);
    return total;
}

} // namespace qv
