// SPDX-License-Identifier: GPL-3.0-or-later
// Planning of animated pointer moves: the playback speed rules, the step size per speed, the points and step
// delays of a linear, spline or natural path, the ±3 point jitter, and the extent and duration of a recorded
// path inside a document. Pure computation: nothing here posts input or sleeps; the player plays a plan.
#pragma once

#include "model/MacroTypes.h"

#include <QPoint>

#include <cstdint>
#include <vector>

namespace qv {

namespace platform {
class IRandom;
}

class TMacroFile;

/// The speed a document plays at, in percent: its stored speed, or 100 when that is 0 or less (the stored
/// value is kept; it only never divides).
[[nodiscard]] int EffectivePlaybackSpeed(std::int32_t Speed) noexcept;
/// Ms / (Speed / 100), rounded half to even, in 64 bits; Speed through EffectivePlaybackSpeed.
[[nodiscard]] std::int64_t ScaleDurationToSpeed(std::int64_t Ms, std::int32_t Speed) noexcept;
/// The pointer step of animated moves for a playback speed in percent: 14 points up to 10 %, rising to 31
/// above 1000 %.
[[nodiscard]] int GetMouseDelta(int Speed) noexcept;

/// An offset of -3 to +3 points on each axis, drawn independently.
[[nodiscard]] QPoint MouseJitter(platform::IRandom& random);

/// One intermediate move of a path and the sleep that follows it (ms).
struct TMousePathStep {
    QPoint Pos;
    std::int64_t DelayMs = 0;
};

/// A planned path: the steps in order, then one final move to End. RemainingMs is what is left of the
/// duration after the steps' delays; it is paused after the final move always when PauseAlways is set (a
/// path whose start is its end), otherwise only when the document plays waits.
struct TMousePathPlan {
    std::vector<TMousePathStep> Steps;
    QPoint End;
    std::int64_t RemainingMs = 0;
    bool PauseAlways = false;
};

/// The plan of an animated move from Start to End over DurationMs (already scaled to the speed) in Mode
/// linear, spline or natural (as-recorded plans as linear); StepSize is GetMouseDelta of the speed.
/// - linear and spline: Floor(distance / (StepSize × 1.2)) steps, each delay Floor(duration / steps) less 2
///   when above 2; linear points start + Floor(i × delta / steps), spline points on the Bezier curve of
///   MousePathControlPoints, for i = 0 … steps - 1;
/// - natural: the human-like path over Floor(duration × 0.9) ms (gravity 9, wind 3, step 15, target area 12)
///   drawn from random, with nothing remaining.
[[nodiscard]] TMousePathPlan PlanMousePath(TPathMode Mode, QPoint Start, QPoint End, std::int64_t DurationMs,
                                           int StepSize, platform::IRandom& random);

/// From Index + 1 on, the last of the consecutive hidden mouse moves; Index when the next action is not one.
[[nodiscard]] int MousePathEnd(int Index, const TMacroFile& Doc);
/// The sum of the movement durations of the consecutive mouse moves after Index (visible or not); the
/// action's own duration when the next action is not a mouse move. 0 for an index outside the document.
[[nodiscard]] std::int64_t MousePathDuration(int Index, const TMacroFile& Doc);

} // namespace qv
