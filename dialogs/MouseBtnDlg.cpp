// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/MouseBtnDlg.h"

#include "dialogs/EditorContext.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/KeyCapture.h"
#include "dialogs/MouseCapture.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace qv {

namespace {
// Edits a mouse click or button action and can fill it from hook events while recording.
// HandleHookAction passes presses and the hot key to Capture, which saves the form into the
// action, overwrites the captured fields and loads the form again, so the action links input and
// widgets. Absolute and relative positions are remembered as two pairs, and the relative box
// switches which pair the fields show.
constexpr int kKindDownUp = 1;
constexpr int kKindClick = 3;
constexpr int kTextCaption = 737;
constexpr int kTextHotkeyHint = 722;
constexpr int kTextPlainHint = 738;
constexpr int kTextButton = 739;
constexpr int kTextAction = 740;
constexpr int kTextFirstButton = 741; // 741..745
constexpr int kTextFirstAction = 746; // 746..749
constexpr int kTextRelative = 759;
constexpr int kTextWiggle = 767;
constexpr int kTextDeltaX = 768;
constexpr int kTextDeltaY = 769;
constexpr int kButtons = 5;

// The view is the popup part of the combo. HandleHookAction ignores presses while it shows, or
// picking an item could count as a captured click.
bool listOpen(const QComboBox* combo)
{
    return combo->view() && combo->view()->isVisible();
}
} // namespace

TMouseBtnDlg::TMouseBtnDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("MouseBtnDlg"));
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    setWindowTitle(UiText(kTextCaption));
    SetTag(this, kTextCaption);
    FormBuilder form(*this);
    m_hkLbl = form.label("HkLbl", 0);
    m_hkLbl->setWordWrap(true);
    FormBuilder what = form.row();
    what.label("Label2", kTextButton);
    m_btnCombo = what.combo("BtnCombo", kTextFirstButton, kButtons);
    what.label("Label3", kTextAction);
    m_actCombo = what.combo("ActCombo", kTextFirstAction, 4);
    what.stretch();
    FormBuilder where = form.row();
    m_xLbl = where.label("xLbl", 0);
    m_xVarCombo = where.combo("XVarCombo");
    m_yLbl = where.label("yLbl", 0);
    m_yVarCombo = where.combo("YVarCombo");
    where.stretch();
    m_relativeCheck = form.check("RelativeCheck", kTextRelative);
    m_wiggleCheck = form.check("WiggleCheck", kTextWiggle);
    form.stretch();
    m_xLbl->setText(QStringLiteral("X:"));
    m_yLbl->setText(QStringLiteral("Y:"));
    RegisterFieldControl(Field::X, m_xVarCombo);
    RegisterFieldControl(Field::Y, m_yVarCombo);
    m_flash = new TFieldFlash(this, {m_xVarCombo, m_yVarCombo});
    new TCaptureKeyGuard(*this);
    connect(m_relativeCheck, &QCheckBox::toggled, this, &TMouseBtnDlg::RelativeCheckChange);
    setFocusProxy(m_btnCombo);
    setMinimumWidth(420);
}

void TMouseBtnDlg::ShowPair(int x, int y)
{
    m_xVarCombo->setEditText(QString::number(x));
    m_yVarCombo->setEditText(QString::number(y));
}

void TMouseBtnDlg::LoadMacroAction()
{
    TMacroDlg::LoadMacroAction();
    const TMacroAction* action = MacroAction();
    if (!action)
        return;
    const int kind = action->ActionType();
    if (kind == kKindClick)
        m_actCombo->setCurrentIndex(action->Count() == 2 ? DoubleClick : Click);
    else if (kind == kKindDownUp)
        m_actCombo->setCurrentIndex(action->Param2() > 0 ? Down : Up);
    else
        m_actCombo->setCurrentIndex(Click);
    const int button = action->Param1();
    m_btnCombo->setCurrentIndex(button >= 0 && button < kButtons ? button : 0);
    // Two flags share fParam5: the low 16 bits for relative, the high 16 for wiggle. 65537
    // (0x10001) sets both, 65536 wiggle alone. The unsigned type makes the shift bring in zeros.
    const auto halves = std::uint32_t(action->Param5());
    const bool relative = (halves & 0xFFFFu) == 1;
    {
        // The labels, fields and remembered pairs are set below from the action, so
        // RelativeCheckChange, meant for the user's toggle, is kept out.
        const QSignalBlocker block(m_relativeCheck);
        m_relativeCheck->setChecked(relative);
    }
    m_xLbl->setText(relative ? UiText(kTextDeltaX) : QStringLiteral("X:"));
    m_yLbl->setText(relative ? UiText(kTextDeltaY) : QStringLiteral("Y:"));
    m_wiggleCheck->setChecked((halves >> 16) == 1);
    // A new action starts with blank fields instead of zeros. FirstLoad is cleared at the end, so
    // the reload after a capture shows the numbers.
    if (IsNewAction() && FirstLoad) {
        m_xVarCombo->setEditText(QString());
        m_yVarCombo->setEditText(QString());
    } else {
        ShowPair(action->Param3(), action->Param4());
    }
    // The loaded pair seeds its own mode and the other starts at 0, 0. After loading absolute 300,
    // 200, ticking the box shows 0, 0 and unticking it brings 300, 200 back.
    if (relative) {
        oldRelX = action->Param3();
        oldRelY = action->Param4();
        oldAbsX = oldAbsY = 0;
    } else {
        oldAbsX = action->Param3();
        oldAbsY = action->Param4();
        oldRelX = oldRelY = 0;
    }
    FirstLoad = false;
}

// Runs after the box has changed, while the fields still hold the pair of the mode just left. That
// pair must be stored before ShowPair overwrites the fields.
void TMouseBtnDlg::RelativeCheckChange()
{
    if (m_relativeCheck->isChecked()) {
        oldAbsX = FieldNumber(m_xVarCombo);
        oldAbsY = FieldNumber(m_yVarCombo);
        ShowPair(oldRelX, oldRelY);
        m_xLbl->setText(UiText(kTextDeltaX));
        m_yLbl->setText(UiText(kTextDeltaY));
    } else {
        oldRelX = FieldNumber(m_xVarCombo);
        oldRelY = FieldNumber(m_yVarCombo);
        ShowPair(oldAbsX, oldAbsY);
        m_xLbl->setText(QStringLiteral("X:"));
        m_yLbl->setText(QStringLiteral("Y:"));
    }
}

void TMouseBtnDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    TMacroAction* action = MacroAction();
    if (!action)
        return;
    const int act = m_actCombo->currentIndex();
    if (act == Down || act == Up) {
        action->SetActionType(kKindDownUp);
        action->SetParam2(act == Down ? 1 : 0);
        action->SetCount(1);
    } else {
        action->SetActionType(kKindClick);
        action->SetCount(act == DoubleClick ? 2 : 1);
    }
    // The index is -1 when nothing is selected, so it is raised to button 0.
    action->SetParam1(std::max(m_btnCombo->currentIndex(), 0));
    action->SetParam3(FieldNumber(m_xVarCombo));
    action->SetParam4(FieldNumber(m_yVarCombo));
    action->SetParam5(std::int32_t((m_wiggleCheck->isChecked() ? 1u : 0u) << 16 | (m_relativeCheck->isChecked() ? 1u : 0u)));
}

void TMouseBtnDlg::DoAfterLoad()
{
    ShowCaptureHint(m_hkLbl, kTextHotkeyHint, kTextPlainHint);
    LastShift = 0;
    m_recordPosition = true;
    ToggleRecording();
}

void TMouseBtnDlg::ToggleRecording()
{
    // The base class runs first, so Recording() tells the new state. The zero count makes the
    // first press count as 1 even within DoubleClickMs of the start.
    TMacroDlg::ToggleRecording();
    if (Recording()) {
        m_count = 0;
        m_lastTime = EditorTickCount();
    }
}

void TMouseBtnDlg::HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t, intptr_t, intptr_t Param4,
                                    bool)
{
    switch (Action) {
    case THookActionType::MouseButton:
        if (Param4 == 1 && !listOpen(m_btnCombo) && !listOpen(m_actCombo))
            Capture(int(Param1), 1);
        break;
    case THookActionType::Key:
        // The hot key is matched against LastShift, which is why modifier changes are tracked
        // below. Button -1 stands for no button.
        if (Param4 != 0 && IsCaptureHotkey(Param1, LastShift))
            Capture(-1, 1);
        break;
    case THookActionType::ModifierChange:
        LastShift = HookModifiersToShiftState(THookModifiers(Param1));
        break;
    default:
        break;
    }
}

void TMouseBtnDlg::Capture(int Button, int DownFlag)
{
    TMacroAction* action = MacroAction();
    const TEditorContext& context = EditorContext();
    // This test and the window test come before any change, so an ignored event leaves form and
    // action as they were.
    if (!action || m_relativeCheck->isChecked() || !context.GetMousePos)
        return;
    const QPoint p = context.GetMousePos();
    if (context.IsOwnWindowAtPoint && context.IsOwnWindowAtPoint(p))
        return;
    m_recordPosition = false;
    ShowPair(p.x(), p.y());
    const std::int64_t now = EditorTickCount();
    // Compares with the action's button before SaveMacroAction replaces it with the list's choice.
    // Left presses at 1000 and 1400 ms are 400 apart and give 2; a gap of exactly 500 starts again
    // at 1.
    m_count = Button == action->Param1() && now - m_lastTime < DoubleClickMs ? m_count + 1 : 1;
    // Stores pending edits, such as the wiggle box, which LoadMacroAction below would otherwise
    // reset. The captured values are written afterwards so that they win over the form's.
    SaveMacroAction();
    if (Button >= 0) {
        action->SetActionType(kKindClick);
        action->SetCount(m_count);
        action->SetParam1(Button);
        // The hot key takes the position alone: a press or release stays what it is.
        action->SetParam2(DownFlag);
    }
    action->SetParam3(p.x());
    action->SetParam4(p.y());
    m_lastTime = now;
    LoadMacroAction();
    m_flash->Start();
    if (const auto& overlay = context.OnShowActionOverlay)
        overlay(*action);
}

} // namespace qv
