// SPDX-License-Identifier: GPL-3.0-or-later
// Input and program executors: pointer moves and paths, buttons, clicks, wheel, keys, typing, run, the
// sibling's phrase, beep, calculation and embedded macro files. Every sleep here processes no messages and
// ends early when playback stops or pauses (PauseNoMessages); the steps of a path also stop then, but the
// pointer still makes its final move.
#include "engine/play/Player.h"

#include "engine/input/IO.h"
#include "engine/play/ActionKindIds.h"
#include "engine/play/MousePath.h"
#include "engine/play/TypedText.h"
#include "model/ActionFields.h"
#include "model/ActionListTexts.h"
#include "model/DesktopUtils.h"
#include "model/MacroFileFormat.h"
#include "model/StartupEvents.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "model/expr/MathExpression.h"
#include "platform/Platform.h"

#include <QFileInfo>


namespace qv {

namespace {

constexpr int64_t kInputPauseMs = 10;

/// The character a recorded key typed (its fourth parameter), 0 when it holds none that is one.
char16_t RecordedCharOf(const TMacroAction* Act)
{
    const std::int32_t ch = Act->Param4();
    return ch > 0 && ch <= 0xFFFF ? char16_t(ch) : char16_t(0);
}
/// "Could not start %s: %s" (the program, document or address; the reason).
constexpr int kProgramFailedText = 2112;

/// The canonical form of a macro file name, for comparing the files being played; the cleaned absolute path
/// when the file does not exist.
QString macroFileKey(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

bool Player::RelativeMoveOn() const
{
    const TMacroFile* doc = m_playingDoc != nullptr ? m_playingDoc : CurrentMacro();
    return fRelativeMouseMove || (doc != nullptr && doc->RelativeMouseMove());
}

int Player::PlayInputAction(TMacroAction* Act, int Index)
{
    const int kind = Act->ActionType();
    TInputUtilities& io = Input();
    const int32_t p5 = Act->Param5();
    if (kind == ak::MouseButton || kind == ak::MouseClick) {
        const int x = Act->GetFieldValueInt(Field::X);
        const int y = Act->GetFieldValueInt(Field::Y);
        const bool jitter = HiWord(p5) == 1;
        if (LoWord(p5) != 0)
            MoveMouseRelative(x, y, jitter);
        else
            MoveMouse(x, y, RelativeMoveOn(), jitter);
        PauseNoMessages(kInputPauseMs);
    }

    int result = 1;
    const int repeats = Act->GetFieldValueInt(Field::KeyCount);
    for (int pass = 0; pass < repeats; ++pass) {
        switch (kind) {
        case ak::MouseMove:
            result = PlayMouseMove(Act, Index);
            break;
        case ak::MouseButton: {
            const bool down = Act->Param2() > 0;
            io.SetButtonHeld(Act->Param1(), down);
            io.SimulateMouseButton(Act->Param1(), down, p5 == 1);
            break;
        }
        case ak::MouseWheel:
            io.SimulateMouseWheel(Act->Param1(), Act->GetFieldValueInt(Field::Value));
            break;
        case ak::MouseClick:
            io.SimulateMouseButton(Act->Param1(), true, p5 == 1);
            io.SimulateMouseButton(Act->Param1(), false, p5 == 1);
            PauseNoMessages(kInputPauseMs);
            break;
        case ak::Key:
            PlayKeyAction(Act);
            PauseNoMessages(kInputPauseMs);
            break;
        case ak::KeyPress: {
            const auto key = static_cast<uint16_t>(Act->Param1());
            SkipStopAction = io.ShortcutFromPressedKeys(static_cast<uint8_t>(key)) == fStopHotkey;
            io.SimulateKey(key, RecordedCharOf(Act), true, fAlwaysUseVK);
            PauseNoMessages(kInputPauseMs);
            io.SimulateKey(key, RecordedCharOf(Act), false, fAlwaysUseVK);
            break;
        }
        case ak::Characters:
        case ak::TextOutput:
            PlayTypedText(Act);
            break;
        default:
            break;
        }
    }
    return result;
}

void Player::PlayTypedText(TMacroAction* Act)
{
    TInputUtilities& io = Input();
    const TTypingPlan plan = PlanTypedText(Act->ActionType(), Act->GetFieldValueText(Field::Text), Act->Param1(),
                                           Act->Param4(), DocOf(Act) != nullptr ? DocOf(Act)->Speed() : 100);
    switch (plan.Mode) {
    case TTypingMode::Nothing:
        break;
    case TTypingMode::KeyPress: {
        // The key that typed the character when it was recorded types it again in the same layout; in another
        // one, or when the character took more than the key (AltGr, a key mapped for the moment), the character
        // is typed itself.
        const auto key = static_cast<uint16_t>(Act->Param2());
        const char16_t ch = plan.Text.at(0).unicode();
        io.SimulateKey(key, ch, true, fAlwaysUseVK);
        io.SimulateKey(key, ch, false, fAlwaysUseVK);
        break;
    }
    case TTypingMode::Type:
        io.TypeText(plan.Text);
        PauseNoMessages(plan.AfterMs);
        break;
    case TTypingMode::Paste:
        Services().clipboard->setText(plan.Text);
        io.SimulatePasteShortcut();
        break;
    case TTypingMode::Human:
        HumanTypeText(
            *Services().random, plan.Text,
            [this](const QString& Chunk, int DelayMs, int PauseMs) { TypeChunk(Chunk, DelayMs, PauseMs); },
            plan.TotalMs, plan.Chunks);
        break;
    }
}

int Player::PlayMouseMove(TMacroAction* Act, int Index)
{
    TMacroFile* doc = DocOf(Act);
    const int speed = EffectiveSpeed(doc);
    const QPoint first(Act->GetFieldValueInt(Field::X), Act->GetFieldValueInt(Field::Y));
    const QPoint last(Act->GetFieldValueInt(Field::EndX), Act->GetFieldValueInt(Field::EndY));
    const bool relativeSwitch = RelativeMoveOn();
    const bool relativeAction = Act->Param5() == 1;
    const int count = doc != nullptr ? doc->ActionList().Count() : 0;

    TPathMode mode = doc != nullptr ? doc->PathMode() : kPathModeLinear;
    if (mode == kPathModeAsRecorded) {
        const bool hiddenPointFollows =
            Index >= 0 && Index + 1 < count && !doc->ActionList()[Index + 1]->Visible();
        if (!hiddenPointFollows)
            mode = kPathModeLinear;
    }
    if (mode == kPathModeAsRecorded) {
        // The recorded points follow as hidden actions; the loop plays each of them.
        if (relativeAction) {
            MoveMouseRelative(first.x(), first.y(), false);
        } else {
            if (!doc->SaveMousePath() && first != last)
                MoveMouse(first.x(), first.y(), relativeSwitch, false);
            MoveMouse(last.x(), last.y(), relativeSwitch, false);
        }
        PauseNoMessages(ScaleBySpeed(Act->GetFieldValueInt(Field::MoveDuration), doc));
        return 1;
    }

    int result = 1;
    QPoint start = first;
    QPoint end = last;
    int64_t duration = 0;
    if (relativeAction) {
        // The path starts where the pointer is; every step below adds the window offset again, so the
        // start is taken without it.
        start = Input().GetMousePos() - MousePosWndOffset;
        end = start + first;
        duration = ScaleBySpeed(Act->GetFieldValueInt(Field::MoveDuration), doc);
    } else if (doc != nullptr && doc->SaveMousePath() && Index != -1) {
        const int pathEnd = MousePathEnd(Index, doc);
        const TMacroAction* endAct = doc->ActionList()[pathEnd];
        end = QPoint(endAct->GetFieldValueInt(Field::EndX), endAct->GetFieldValueInt(Field::EndY));
        duration = ScaleBySpeed(MousePathDuration(Index, doc), doc);
        result = pathEnd - Index + 1;
    } else {
        duration = ScaleBySpeed(Act->GetFieldValueInt(Field::MoveDuration), doc);
    }

    const TMousePathPlan plan = PlanMousePath(mode, start, end, duration, GetMouseDelta(speed), *Services().random);
    if (plan.PauseAlways) {
        MoveMouse(start.x(), start.y(), relativeSwitch, false);
        PauseNoMessages(plan.RemainingMs);
        return result;
    }
    for (const TMousePathStep& step : plan.Steps) {
        if (!Running())
            break;
        if (mode == kPathModeNatural) {
            HumanMoveStep(step.Pos.x(), step.Pos.y(), static_cast<int>(step.DelayMs));
        } else {
            MoveMouse(step.Pos.x(), step.Pos.y(), relativeSwitch, false);
            PauseNoMessages(step.DelayMs);
        }
    }
    MoveMouse(plan.End.x(), plan.End.y(), relativeSwitch, false);
    if (plan.RemainingMs > 0 && IsKindShown(doc, ak::Wait))
        PauseNoMessages(plan.RemainingMs);
    return result;
}

void Player::MoveMouse(int X, int Y, bool Relative, bool Jitter)
{
    QPoint target = QPoint(X, Y) + MousePosWndOffset;
    if (Jitter)
        target += MouseJitter(*Services().random);
    if (Relative)
        Input().SimulateMouseMove(target.x() - LastRelativePos.x(), target.y() - LastRelativePos.y(), true);
    else
        Input().SimulateMouseMove(target.x(), target.y(), false);
    LastRelativePos = target;
}

void Player::MoveMouseToFoundPoint(const QPoint& Point, bool Jitter, int Duration, TMacroFile* Doc)
{
    const QPoint unshifted = Point - MousePosWndOffset;
    if (Duration != 0)
        MoveMouseAlongPath(unshifted.x(), unshifted.y(), Duration, Doc);
    else
        MoveMouse(unshifted.x(), unshifted.y(), false, Jitter);
}

void Player::MoveMouseRelative(int DX, int DY, bool Jitter)
{
    QPoint delta(DX, DY);
    if (Jitter)
        delta += MouseJitter(*Services().random);
    Input().SimulateMouseMove(delta.x(), delta.y(), true);
    if (RelativeMoveOn())
        LastRelativePos += delta;
}

int Player::MousePathEnd(int Index, TMacroFile* Doc)
{
    return Doc != nullptr ? qv::MousePathEnd(Index, *Doc) : Index;
}

int64_t Player::MousePathDuration(int Index, TMacroFile* Doc)
{
    return Doc != nullptr ? qv::MousePathDuration(Index, *Doc) : 0;
}

void Player::PlayKeyAction(TMacroAction* Act)
{
    TInputUtilities& io = Input();
    const auto key = static_cast<uint16_t>(Act->Param1());
    const bool down = Act->Param3() > 0;
    if (down)
        SkipStopAction = io.ShortcutFromPressedKeys(static_cast<uint8_t>(key)) == fStopHotkey;
    io.SetKeyHeld(key, down);
    io.SimulateKey(key, RecordedCharOf(Act), down, fAlwaysUseVK);
}

void Player::TypeChunk(const QString& Chunk, int DelayMs, int PauseMs)
{
    const auto length = static_cast<int>(Chunk.size());
    for (const QChar c : Chunk) {
        Input().TypeText(QString(c));
        PauseNoMessages(DelayMs / length);
    }
    PauseNoMessages(PauseMs);
}

void Player::HumanMoveStep(int X, int Y, int Delay)
{
    MoveMouse(X, Y, false, false);
    PauseNoMessages(Delay);
}

void Player::PlayBeep()
{
    // The platform's beep; nothing when the platform has none.
    if (Services().bell)
        Services().bell->bell();
}

void Player::RunProgram(TMacroAction* Act)
{
    // Run and phrase actions alike. Nothing goes through a shell: the parameters are split as a command line
    // is and the workspace starts the program with that argument list. A program that does not start stops
    // nothing; the user is told which one and why.
    const TMacroFile* document = Act->ParentFile();
    const QString target = ResolveLaunchTarget(Act->GetFieldValueText(Field::AppOrFile),
                                               document != nullptr ? document->FileName() : QString());
    QString reason;
    if (!LaunchApplication(*Services().workspace, target, Act->GetFieldValueText(Field::Parameters), &reason))
        ReportActionFailure(Act, QStringLiteral("Execute program"), target + QStringLiteral(": ") + reason,
                            FormatUiText(UiText(kProgramFailedText), {target, reason}));
}

void Player::ExecuteCalculation(TMacroAction* Act)
{
    const QString expr = CalculationExpression(Act->GetFieldValueText(Field::Text));
    QString result = QStringLiteral("0");
    if (!expr.isEmpty()) {
        QString value;
        if (EvaluateExpression(expr, value) == kExprOK)
            result = value;
    }
    VariableStore().SetVariable(Act->GetFieldValueText(Field::TargetLabel), result, Act);
}

void Player::PlayEmbeddedMacro(TMacroAction* Act)
{
    const QString fileName = GetActionFilePath(Field::Text, Act);
    auto doc = std::make_unique<TMacroFile>();
    doc->SetParentAction(Act);

    // A file that is already being played (the macro embeds itself, directly or through others) would
    // recurse until the stack runs out: it is not played, and reported as a load error of that file.
    const QString key = macroFileKey(fileName);
    for (const TMacroFile* playing = DocOf(Act); playing != nullptr;) {
        if (!playing->FileName().isEmpty() && macroFileKey(playing->FileName()) == key) {
            doc->fFileName = fileName;
            if (OnLoadError)
                OnLoadError(doc.get(), 0, QStringLiteral("%1: the macro file embeds itself").arg(fileName));
            return;
        }
        const TMacroAction* parent = playing->ParentAction();
        playing = parent != nullptr ? parent->ParentFile() : nullptr;
    }

    doc->LoadFromFile(fileName);
    if (!doc->Loaded())
        return;
    MarkPathPoints(*doc);
    TMacroFile* owner = DocOf(Act);
    PlayMacro(0, doc->ActionList().Count() - 1, doc->DocRepeatCount(), doc.get(), false, false, false);
    UpdateEmbedProgress(owner);
}

} // namespace qv
