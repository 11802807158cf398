// SPDX-License-Identifier: GPL-3.0-or-later
// Flow and time executors: go to, repeat, condition, wait, random wait and wait until a time of day.
#include "engine/play/Player.h"

#include "engine/play/ActionKindIds.h"
#include "model/ActionListTexts.h"
#include "model/StrParse.h"
#include "model/VariableStore.h"
#include "platform/Platform.h"

#include <QRegularExpression>

#include <algorithm>

namespace qv {

namespace {

/// Poll step of a wait until a time of day.
constexpr int64_t kTimeOfDayStepMs = 100;

/// Repeat modes (`fParam1` of kind 12). Stored: never renumber.
enum RepeatMode : int {
    RepeatSeconds = 0,
    RepeatTimes = 1,
    RepeatForever = 2,
    // The end moment is counted from the start of playback, not from the loop's first pass.
    RepeatUntilTime = 3,
    // The pass count comes from LastTotalLinesCount, not from the action's own value.
    RepeatUntilLastItem = 4,
};

/// Units of a wait (`fParam5` of kind 7). Stored: never renumber.
enum WaitUnit : int {
    UnitMs = 0,
    UnitSeconds = 1,
    UnitMinutes = 2,
    UnitHours = 3,
};

/// A wait value in its unit as milliseconds, each unit capped so that the value stays below 2^31 ms.
int64_t waitValueMs(int64_t value, int unit)
{
    // Each cap is the largest whole number of units below 2^31 ms: 35791 minutes give 2147460000,
    // and 35792 would already be too much. Negative values pass through; PlayWaitAction raises the
    // final wait to 0. An unknown unit counts as milliseconds.
    switch (unit) {
    case UnitSeconds:
        return value > 2147483 ? 2147483000 : value * 1000;
    case UnitMinutes:
        return value > 35791 ? 2147460000 : value * 60000;
    case UnitHours:
        return value > 596 ? 2145600000 : value * 3600000;
    default:
        return value;
    }
}

} // namespace

QDateTime Player::NextTimeOfDay(int64_t Seconds, const QDateTime& From)
{
    // The model's rule takes the day after when the time is not ahead; a millisecond earlier makes the
    // moment itself count.
    const TTimeStamp stamp{int(std::clamp<int64_t>(Seconds, 0, 86399) * 1000), 0};
    // With From at 08:00:00.000 and Seconds at 28800 the result is From itself, so a wait for the
    // current moment ends at once instead of a day later.
    return NextOccurrenceOfTime(stamp, From.addMSecs(-1));
}

TWaitCheckResult Player::ExecuteGoto(TMacroAction* Act, int& Index)
{
    return JumpToTarget(Act, Field::TargetLabel, Index);
}

// Runs once per pass and either jumps back to the target label or leaves the loop. What must last
// between passes is kept per action in LoopListTime and LoopListCount; a missing entry marks the
// first pass.
TWaitCheckResult Player::ExecuteRepeat(TMacroAction* Act, int& Index)
{
    const QDateTime now = m_services.clock->now();
    const int64_t value = Act->GetFieldValueInt(Field::Delay);
    bool done = false;
    int64_t shown = 0;
    switch (Act->Param1()) {
    case RepeatForever:
        break;
    case RepeatUntilTime: {
        LoopListTime[Act] = now;
        // Counting from the start of playback keeps the target fixed. Started at 09:00 with 10:00
        // as the end, a pass at 10:00:05 finds the target behind it and ends; counted from now,
        // the target would move on to tomorrow and the loop would not end.
        const QDateTime target = NextTimeOfDay(value, PlayStartTime.isValid() ? PlayStartTime : now);
        const int64_t remaining = std::max<int64_t>(0, now.msecsTo(target));
        shown = remaining / 1000;
        done = remaining == 0;
        break;
    }
    case RepeatTimes:
    case RepeatUntilLastItem: {
        // The first visit only stores the count and jumps; later visits take one off before the
        // test. A value of 3 stores 3, 2 and 1 with a jump each, and the fourth visit reaches 0
        // and ends.
        const auto it = LoopListCount.find(Act);
        int count = 0;
        if (it != LoopListCount.end()) {
            count = it->second - 1;
            done = count <= 0;
        } else {
            count = Act->Param1() == RepeatTimes ? int(value) : LastTotalLinesCount - 1;
        }
        LoopListCount[Act] = count;
        shown = count;
        break;
    }
    default: { // a number of seconds
        // Time runs from the first visit to this action and is tested only here, so a pass under
        // way is finished even when the limit runs out in it. A limit of 0 ends at the first
        // visit.
        const int64_t limit = value * 1000;
        int64_t elapsed = 0;
        const auto it = LoopListTime.find(Act);
        if (it != LoopListTime.end())
            elapsed = it->second.msecsTo(now);
        else
            LoopListTime[Act] = now;
        shown = elapsed / 1000;
        done = elapsed >= limit;
        break;
    }
    }
    UpdateLoopDescription(shown, Act, -1);
    if (!done)
        return JumpToTarget(Act, Field::TargetLabel, Index);

    // Both entries must go before the loop is left: a leftover count or start time would make the
    // next run of the same loop continue the old one.
    LoopListTime.erase(Act);
    LoopListCount.erase(Act);
    UpdateLoopDescription(0, Act, -1);
    return ApplyTimeoutChoice(Act, Index, TWaitCheckResult::wcrWrongTarget);
}

void Player::ExecuteCondition(TMacroAction* Act, int& Index)
{
    const QString name = Act->GetFieldValueText(Field::Text);
    const TVariableStore& store = VariableStore();
    // Looked up apart from the value, because operator 15 asks whether the variable exists,
    // whatever it holds.
    const bool defined = store.VarValues().count(name) != 0;
    const bool holds =
        TestCondition(LoWord(Act->Param1()) & 0xFF, Act->GetFieldValueText(Field::Parameters),
                      store.GetVariable(name), defined);
    // An empty or unknown label resolves below 0, which the loop reports as a missing target (an empty label
    // is no "next" here).
    const TActionField target = holds ? Field::TargetLabel : Field::TimeoutLabel;
    Index = Act->GetFieldValueText(target).isEmpty() ? -1 : ResolveTarget(Act, target, Index);
}

// Comparisons of text are case-sensitive. An unknown operator gives false, which sends
// ExecuteCondition to the timeout label.
bool Player::TestCondition(int Op, const QString& Operand, const QString& Value, bool Defined)
{
    // An empty operand matches the start, the end and the inside of every value, so operators 1 to
    // 3 hold for it and 5 to 7 do not.
    const auto startsWith = [&] { return Value.left(Operand.size()) == Operand; };
    const auto endsWith = [&] { return Operand.size() <= Value.size() && Value.right(Operand.size()) == Operand; };
    const auto number = [](const QString& s) { return StrToFloatAnySep(s); };
    const auto length = [&] { return double(DecimalIntOrZero(Operand.trimmed())); };
    switch (Op) {
    case 0:
        return Value == Operand;
    case 1:
        return startsWith();
    case 2:
        return endsWith();
    case 3:
        return Value.contains(Operand);
    case 4:
        return Value != Operand;
    case 5:
        return !startsWith();
    case 6:
        return !endsWith();
    case 7:
        return !Value.contains(Operand);
    case 8:
        return double(Value.size()) > length();
    case 9:
        return double(Value.size()) < length();
    case 10:
        return number(Value) > number(Operand);
    case 11:
        return number(Value) < number(Operand);
    case 12:
        return number(Value) >= number(Operand);
    case 13:
        return number(Value) <= number(Operand);
    case 14: {
        const QRegularExpression re(Operand);
        // The pattern may match anywhere in the value: "b+" holds for "abbc". An invalid pattern
        // counts as not matching.
        return re.isValid() && re.match(Value).hasMatch();
    }
    case 15:
        return Defined;
    default:
        return false;
    }
}

int64_t Player::PlayWaitAction(TMacroAction* Act)
{
    const int unit = Act->Param5();
    const int64_t a = waitValueMs(Act->GetFieldValueInt(Field::WaitMin), unit);
    const int64_t b = waitValueMs(Act->GetFieldValueInt(Field::WaitMax), unit);
    // The two bounds may be given in either order: 5 and 2 seconds become 2000 and 5000, and the
    // random part is drawn from the difference of 3000. Equal bounds draw no random number.
    const int64_t low = std::min(a, b);
    const int64_t high = std::max(a, b);
    int64_t wait = low;
    if (high > 0 && high > low)
        wait = low + m_services.random->below(high - low);
    // Speed is applied after the draw, so it scales the whole wait, not just the lower bound.
    wait = std::max<int64_t>(0, ScaleBySpeed(wait, DocOf(Act)));

    // The callback only refreshes the countdown; its false result means that it does not end the
    // wait.
    WaitWhilePlaying(wait, 1, true, [&](int64_t elapsed) {
        UpdateWaitCountdown(elapsed, wait, Act);
        return false;
    });
    UpdateWaitCountdown(0, 0, Act);
    // This is the planned length, also when the wait was cut short.
    return wait;
}

TWaitCheckResult Player::WaitForInputOrTime(TMacroAction* Act, int& Index)
{
    return Act->ActionType() == ak::WaitUntilTime ? WaitUntilTime(Act, Index) : WaitForInput(Act, Index);
}

TWaitCheckResult Player::WaitUntilTime(TMacroAction* Act, int& Index)
{
    const QDateTime now = m_services.clock->now();
    const QDateTime target = NextTimeOfDay(Act->Delay(), now);
    // Fixed once at the start and, unlike PlayWaitAction, not scaled by the playback speed: a wait
    // at 23:00 for 01:00 plans 7200000 ms.
    const int64_t planned = std::max<int64_t>(0, now.msecsTo(target));
    WaitWhilePlaying(planned, kTimeOfDayStepMs, true, [&](int64_t elapsed) {
        UpdateWaitCountdown(elapsed, planned, Act);
        return false;
    });
    UpdateWaitCountdown(0, 0, Act);
    // The index moves on however the wait ended, since its result is not looked at.
    Index += 1;
    return TWaitCheckResult::wcrOK;
}

// A negative Row means that the row is looked up from the action. A Value of 0, or stopped
// playback, brings the plain description back; ExecuteRepeat uses this when a loop ends.
void Player::UpdateLoopDescription(int64_t Value, TMacroAction* Act, int Row)
{
    if (Row < 0)
        Row = m_host.RowOfAction(Act);
    // An action without a row in the list has nothing to update.
    if (Row < 0)
        return;
    if (Value != 0 && fPlaying)
        ShowRowText(Row, FormatUiText(ActionWaitDescription(*Act), {QString::number(Value)}));
    else
        ShowRowText(Row, ActionDescription(*Act));
}

} // namespace qv
