// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/MouseMoveDlg.h"

#include "dialogs/EditorContext.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/MouseCapture.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace qv {

namespace {
// Edits mouse movements and wheel turns, filled in by hand or from hook events. In both editors
// HandleHookAction writes what it captures straight into the macro action and then calls
// LoadMacroAction to show it, while SaveMacroAction carries the fields back into the action.
// DoAfterLoad starts the recording, in the move editor only when the action is not relative, so it
// relies on the fields being loaded. The move editor fills its start and end point in alternation,
// and its done turns OK into Rejected when ActionChanged finds no difference in an existing
// action.
constexpr int kKindMove = 0;
constexpr int kKindWheel = 2;
constexpr int kTextMoveCaption = 750;
constexpr int kTextMoveHint = 751;
constexpr int kTextStartX = 752;
constexpr int kTextStartY = 753;
constexpr int kTextEndX = 754;
constexpr int kTextEndY = 755;
constexpr int kTextDelay = 756;
constexpr int kTextMs = 757;
constexpr int kTextRelative = 758;
constexpr int kTextMoveHotkeyHint = 766;
constexpr int kTextDeltaX = 768;
constexpr int kTextDeltaY = 769;
constexpr int kTextWheelCaption = 760;
constexpr int kTextWheelHint = 761;
constexpr int kTextOrientation = 762;
constexpr int kTextValue = 763;
constexpr int kTextFirstOrientation = 764; // 764, 765
constexpr std::int32_t kVertical = 2048;
constexpr std::int32_t kHorizontal = 4096;
constexpr int kWheelRange = 23400;

void setBold(QLabel* label, bool bold)
{
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
}

// Surrounding blanks are ignored, so " 200 " gives 200. An empty field or a variable name gives
// 50, while a typed 0 is a number and stays 0.
int durationOf(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : TMouseMoveDlg::DefaultDuration;
}
} // namespace

// ---- move ----

TMouseMoveDlg::TMouseMoveDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("MouseMoveDlg"));
    setWindowTitle(UiText(kTextMoveCaption));
    SetTag(this, kTextMoveCaption);
    FormBuilder form(*this);
    m_tipLbl = form.label("TipLbl", 0);
    m_tipLbl->setWordWrap(true);
    FormBuilder startRow = form.row();
    m_startXLbl = startRow.label("StartXLbl", kTextStartX);
    m_startX = startRow.combo("StartXVarCombo");
    m_startYLbl = startRow.label("StartYLbl", kTextStartY);
    m_startY = startRow.combo("StartYVarCombo");
    startRow.stretch();
    FormBuilder endRow = form.row();
    m_endXLbl = endRow.label("EndXLbl", kTextEndX);
    m_endX = endRow.combo("EndXVarCombo");
    m_endYLbl = endRow.label("EndYLbl", kTextEndY);
    m_endY = endRow.combo("EndYVarCombo");
    endRow.stretch();
    // The labels of a row share one width, so the fields of both rows line up.
    for (QLabel* label : {m_startXLbl, m_endXLbl, m_startYLbl, m_endYLbl})
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(UiText(kTextDeltaX) + QStringLiteral("  ")));
    FormBuilder delayRow = form.row();
    delayRow.label("DelayLbl1", kTextDelay);
    m_delayCombo = delayRow.combo("DelayCombo");
    delayRow.label("DelayLbl2", kTextMs);
    delayRow.stretch();
    m_relativeCheck = form.check("RelativeCheck", kTextRelative);
    form.stretch();
    RegisterFieldControl(Field::X, m_startX);
    RegisterFieldControl(Field::Y, m_startY);
    RegisterFieldControl(Field::EndX, m_endX);
    RegisterFieldControl(Field::EndY, m_endY);
    RegisterFieldControl(Field::MoveDuration, m_delayCombo);
    // No pointer is kept: the guard makes itself a child of this dialog, which deletes it, and it
    // works from its constructor on.
    new TCaptureKeyGuard(*this);
    connect(m_relativeCheck, &QCheckBox::toggled, this, &TMouseMoveDlg::RelativeCheckChange);
    setFocusProxy(m_delayCombo);
    setMinimumWidth(440);
}

void TMouseMoveDlg::UpdateUI()
{
    // Both conditions are needed, because fIsStart keeps its value after a recording stops; with
    // recording off, all four labels are regular.
    const bool recording = Recording();
    setBold(m_startXLbl, recording && fIsStart);
    setBold(m_startYLbl, recording && fIsStart);
    setBold(m_endXLbl, recording && !fIsStart);
    setBold(m_endYLbl, recording && !fIsStart);
}

void TMouseMoveDlg::LoadMacroAction()
{
    TMacroDlg::LoadMacroAction();
    const TMacroAction* action = MacroAction();
    if (!action)
        return;
    // A new action opens with empty coordinates instead of zeros. Later loads, such as the one
    // after a capture, show the numbers of the action.
    QComboBox* const coordinates[]{m_startX, m_startY, m_endX, m_endY};
    const std::int32_t values[]{action->Param1(), action->Param2(), action->Param3(), action->Param4()};
    for (int i = 0; i < 4; ++i)
        coordinates[i]->setEditText(IsNewAction() && FirstLoad ? QString() : QString::number(values[i]));
    // A reload after a capture must not wipe a duration the user has typed, so the field is filled
    // only on the first load or when it is empty. OldDelayText moves along only then, which lets
    // ActionChanged still notice the typed text.
    if (FirstLoad || m_delayCombo->currentText().isEmpty()) {
        m_delayCombo->setEditText(QString::number(action->Delay()));
        OldDelayText = m_delayCombo->currentText();
    }
    {
        // Without the blocker, setting the box would run RelativeCheckChange and could toggle the
        // recording in the middle of a load. The layout is therefore applied by hand below.
        const QSignalBlocker block(m_relativeCheck);
        m_relativeCheck->setChecked(action->Param5() == 1);
    }
    ApplyRelativeLayout();
    if (!action->TrueSubActions().isEmpty())
        fChanged = true;
    FirstLoad = false;
}

// The end fields are only hidden in relative mode. They keep their text, and SaveMacroAction goes
// on storing their numbers.
void TMouseMoveDlg::ApplyRelativeLayout()
{
    const bool relative = m_relativeCheck->isChecked();
    for (QWidget* end : std::initializer_list<QWidget*>{m_endXLbl, m_endX, m_endYLbl, m_endY})
        end->setVisible(!relative);
    m_startXLbl->setText(UiText(relative ? kTextDeltaX : kTextStartX));
    m_startYLbl->setText(UiText(relative ? kTextDeltaY : kTextStartY));
}

void TMouseMoveDlg::RelativeCheckChange()
{
    ApplyRelativeLayout();
    // Capture is meant to run in absolute mode and to rest in relative mode, so equal flags mean
    // that the two are out of step and one toggle corrects it. Toggling when the flags differ
    // would break a state that already fits.
    const bool relative = m_relativeCheck->isChecked();
    if (relative == Recording())
        ToggleRecording(); // relative: the capture stops; absolute: it starts when it was off
    UpdateUI();
}

void TMouseMoveDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    TMacroAction* action = MacroAction();
    if (!action)
        return;
    action->SetActionType(kKindMove);
    // A coordinate field that holds a variable name or nothing is stored as 0.
    action->SetParam1(FieldNumber(m_startX));
    action->SetParam2(FieldNumber(m_startY));
    action->SetParam3(FieldNumber(m_endX));
    action->SetParam4(FieldNumber(m_endY));
    action->SetParam5(m_relativeCheck->isChecked() ? 1 : 0);
    action->SetDelay(durationOf(m_delayCombo->currentText()));
    OldDelayText = m_delayCombo->currentText();
    action->SetCount(1);
}

void TMouseMoveDlg::DoAfterLoad()
{
    ShowCaptureHint(m_tipLbl, kTextMoveHotkeyHint, kTextMoveHint);
    // The hook reports modifiers only as changes, so the state starts empty here and
    // HandleHookAction keeps it up to date.
    LastShift = 0;
    if (!m_relativeCheck->isChecked())
        ToggleRecording();
}

void TMouseMoveDlg::ToggleRecording()
{
    TMacroDlg::ToggleRecording();
    // The base class has already flipped the state, so this is true only when a recording begins.
    // Without the reset, a recording stopped after one capture would resume with the end point.
    if (Recording()) {
        m_recordPosition = true;
        fIsStart = true;
    }
    UpdateUI();
}

void TMouseMoveDlg::HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t, intptr_t, intptr_t Param4,
                                     bool)
{
    // A key event is matched together with the modifiers stored in LastShift, not with any of its
    // own. For a hot key with Ctrl, the ModifierChange event therefore has to arrive before the
    // key event.
    if (Action == THookActionType::MouseButton && Param4 == 1)
        Capture();
    else if (Action == THookActionType::Key && Param4 != 0 && IsCaptureHotkey(Param1, LastShift))
        Capture();
    else if (Action == THookActionType::ModifierChange)
        LastShift = HookModifiersToShiftState(THookModifiers(Param1));
}

void TMouseMoveDlg::Capture()
{
    TMacroAction* action = MacroAction();
    const TEditorContext& context = EditorContext();
    // Buttons and the hot key both end up here, also while recording is off, so the state is
    // tested here for both.
    if (!action || !Recording() || !context.GetMousePos)
        return;
    const QPoint p = context.GetMousePos();
    // Without this test, the click that presses OK or enters a field of this dialog would itself
    // be stored as a point.
    if (context.IsOwnWindowAtPoint && context.IsOwnWindowAtPoint(p))
        return;
    fChanged = true;
    if (fIsStart) {
        action->SetParam1(p.x());
        action->SetParam2(p.y());
    } else {
        m_recordPosition = false;
        action->SetParam3(p.x());
        action->SetParam4(p.y());
        // The typed duration goes into the action before the overlay is called, since the overlay
        // receives the action and not the field.
        action->SetDelay(durationOf(m_delayCombo->currentText()));
        if (context.OnShowActionOverlay)
            context.OnShowActionOverlay(*action);
    }
    // Captures alternate: a first one at (100, 200) sets Param1 and Param2, a second at (300, 400)
    // sets Param3 and Param4 and calls the overlay, and a third sets the start again.
    fIsStart = !fIsStart;
    UpdateUI();
    // The reload overwrites the coordinate fields from the action, so it has to come after the new
    // point is stored.
    LoadMacroAction();
}

bool TMouseMoveDlg::ActionChanged() const
{
    const TMacroAction* action = MacroAction();
    if (!action || fChanged || m_delayCombo->currentText() != OldDelayText || !action->TrueSubActions().isEmpty())
        return true;
    // FieldNumber gives 0 for a variable name as well as for an empty field, and the stored
    // numbers cannot tell these apart. A 0 therefore counts as changed even when 0 is also stored.
    const int shown[]{FieldNumber(m_startX), FieldNumber(m_startY), FieldNumber(m_endX), FieldNumber(m_endY)};
    const std::int32_t stored[]{action->Param1(), action->Param2(), action->Param3(), action->Param4()};
    for (int i = 0; i < 4; ++i)
        if (shown[i] == 0 || shown[i] != stored[i])
            return true;
    return false;
}

void TMouseMoveDlg::done(int result)
{
    // The check has to run before the fields are saved: once SaveMacroAction has copied them into
    // the action, the comparison of fields and action no longer shows an edit. A new action skips
    // it and stays accepted even when untouched.
    if (result == Accepted && !IsNewAction() && !ActionChanged())
        result = Rejected;
    TMacroDlg::done(result);
}

// ---- wheel ----

TMouseWheelDlg::TMouseWheelDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("MouseWheelDlg"));
    setWindowTitle(UiText(kTextWheelCaption));
    SetTag(this, kTextWheelCaption);
    FormBuilder form(*this);
    form.label("Label1", kTextWheelHint)->setWordWrap(true);
    FormBuilder row = form.row();
    row.label("Label2", kTextOrientation);
    // Entry 0 is vertical and entry 1 horizontal; loading and saving both rely on this order.
    m_wheelCombo = row.combo("WheelCombo", kTextFirstOrientation, 2);
    row.label("Label3", kTextValue);
    m_valEdit = row.spin("ValEdit", -kWheelRange, kWheelRange);
    row.stretch();
    form.stretch();
    setFocusProxy(m_wheelCombo);
    setMinimumWidth(400);
}

void TMouseWheelDlg::LoadMacroAction()
{
    TMacroDlg::LoadMacroAction();
    if (const TMacroAction* action = MacroAction()) {
        // Any value other than 4096 is shown as vertical, and saving then stores 2048.
        m_wheelCombo->setCurrentIndex(action->Param1() == kHorizontal ? 1 : 0);
        m_valEdit->setValue(action->Param2());
    }
}

void TMouseWheelDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    // The count is not written here, because HandleHookAction has already put it into the action
    // as the turns came in.
    if (TMacroAction* action = MacroAction()) {
        action->SetActionType(kKindWheel);
        action->SetParam1(m_wheelCombo->currentIndex() == 1 ? kHorizontal : kVertical);
        action->SetParam2(m_valEdit->value());
    }
}

void TMouseWheelDlg::DoAfterLoad()
{
    ToggleRecording();
}

void TMouseWheelDlg::ToggleRecording()
{
    TMacroDlg::ToggleRecording();
    // Starting from 0 makes the first turn of a recording count as 1, even when it equals the turn
    // already stored in the action.
    if (Recording())
        m_count = 0;
}

void TMouseWheelDlg::HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t, intptr_t,
                                      bool)
{
    TMacroAction* action = MacroAction();
    if (Action != THookActionType::MouseWheel || !action)
        return;
    // The comparison needs the previous turn, so it must come before the parameters are
    // overwritten. Turns of 120, 120, 120 and -120 on the same wheel give the counts 1, 2, 3 and
    // 1.
    m_count = Param1 == action->Param1() && Param2 == action->Param2() ? m_count + 1 : 1;
    action->SetCount(m_count);
    action->SetParam1(std::int32_t(Param1));
    action->SetParam2(std::int32_t(Param2));
    LoadMacroAction();
}

} // namespace qv
