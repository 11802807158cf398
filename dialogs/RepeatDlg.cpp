// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/RepeatDlg.h"

#include "dialogs/EditorChecks.h"
#include "dialogs/EditorContext.h"
#include "dialogs/EditorIcons.h"
#include "dialogs/EditorMessage.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/JumpTargetCombo.h"
#include "dialogs/WaitTimeDlg.h"
#include "model/ActionFields.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "model/i18n/ui/FormTranslator.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTimeEdit>
#include <QToolButton>

namespace qv {

namespace {

// Edits an action that repeats from a label until a limit is reached: seconds, a count, a time of
// day, the last item of a data list, or none at all. fParam1 holds the mode and tells how to read
// the low half of fDelay, which seconds, count and time of day share; the high half tells what
// follows. LoadMacroAction fills the controls while m_skipCheck holds back the automatic ticking,
// and DoAfterLoad then empties the fields of the modes not in use. On OK, CloseQuery refuses a
// limit that does not fit before SaveMacroAction writes it.
constexpr int kKind = 12;
// Text numbers.
constexpr int kTextCaption = 820;
constexpr int kTextIntro = 821;
constexpr int kTextLabel = 822;
constexpr int kTextAfter = 823;
constexpr int kTextOptions = 824;
constexpr int kTextSeconds = 825;
constexpr int kTextRepetitions = 826;
constexpr int kTextInfinite = 827;
constexpr int kTextUntil = 828;
constexpr int kTextLastItem = 829;
constexpr int kTextNoDataList = 2033;
constexpr int kTextValueOrVariable = 2031;

// Modes (fParam1), stored: never renumber.
constexpr std::int32_t kModeSeconds = 0;
// The low half of fDelay is the number of repetitions, unless a variable is bound to the Delay
// field.
constexpr std::int32_t kModeCount = 1;
constexpr std::int32_t kModeInfinite = 2;
// The low half of fDelay counts seconds since midnight: 3630 stands for 01:00:30.
constexpr std::int32_t kModeTime = 3;
constexpr std::int32_t kModeLastItem = 4;
/// High half of fDelay: what follows the repetitions. Loaded 1 next, 2 start, 3 end, 4 fTimeoutLabel; saved 4.
/// Stored: never renumber.
constexpr std::uint16_t kAfterNext = 1;
constexpr std::uint16_t kAfterStart = 2;
constexpr std::uint16_t kAfterEnd = 3;
constexpr std::uint16_t kAfterLabel = 4;
/// Kinds of the data-list actions that the last-item mode counts on.
constexpr int kDataListKinds[] = {23, 43};

/// The largest value the low half of fDelay holds, and the time of day it stands for.
constexpr int kLowHalfMax = 0xFFFF;
// 65535 seconds after midnight is 18:12:15, the last time of day that fits into 16 bits.
const QTime kLatestTime = QTime::fromMSecsSinceStartOfDay(kLowHalfMax * 1000);

// Tells focus brought by mouse, Tab or shortcut from focus set by code or returned when a window
// becomes active. Without the distinction, coming back to the window could change the ticked mode.
// The event must be a focus event, since the cast does not check it; eventFilter tests the type
// first.
bool isUserFocus(const QEvent* event)
{
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

} // namespace

TRepeatDlg::TRepeatDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("RepeatDlg"));
    SetTag(this, kTextCaption);
    setWindowTitle(UiText(kTextCaption));
    FormBuilder form(*this);
    QLabel* intro = form.label("Label1", kTextIntro);
    intro->setWordWrap(true);
    intro->setMinimumWidth(380);
    FormBuilder labelRow = form.row();
    labelRow.label("Label3", kTextLabel);
    m_labelCombo = labelRow.target("LabelCombo", QString());
    labelRow.stretch();

    FormBuilder group = form.group("TimeoutGroup", kTextOptions);
    FormBuilder timeRow = group.row();
    m_timeRadio = timeRow.radio("TimeRadio", 0);
    m_timeoutCombo = timeRow.combo("TimeoutCombo", 0, 0, true);
    timeRow.label("TimeLbl", kTextSeconds);
    timeRow.stretch();
    FormBuilder countRow = group.row();
    m_countRadio = countRow.radio("CountRadio", 0);
    m_countCombo = countRow.variableCombo("CountCombo");
    countRow.label("CountLbl", kTextRepetitions);
    countRow.stretch();
    m_infiniteRadio = group.radio("InfiniteRadio", kTextInfinite);
    FormBuilder timeOfDayRow = group.row();
    m_dateTimeRadio = timeOfDayRow.radio("DateTimeRadio", 0);
    timeOfDayRow.label("UntilLbl", kTextUntil);
    m_timeEdit = timeOfDayRow.time("TimeEdit");
    timeOfDayRow.stretch();
    FormBuilder lastItemRow = group.row();
    m_lastItemRadio = lastItemRow.radio("LastItemRadio", kTextLastItem);
    m_warnListImg = new QToolButton;
    lastItemRow.add(m_warnListImg, "WarnListImg");
    m_warnListImg->setIcon(EditorStandardIcon(this, QStyle::SP_MessageBoxWarning));
    m_warnListImg->setAutoRaise(true);
    m_warnListImg->setToolTip(UiText(kTextNoDataList));
    lastItemRow.stretch();

    form.label("TipLbl", kTextAfter);
    FormBuilder jumpRow = form.row();
    m_jumpCombo = jumpRow.target("JumpCombo", QString(kTargetEnd));
    jumpRow.stretch();
    form.stretch();
    for (QComboBox* combo : {static_cast<QComboBox*>(m_labelCombo), m_timeoutCombo, m_countCombo,
                             static_cast<QComboBox*>(m_jumpCombo)})
        combo->setMinimumWidth(160);
    m_jumpCombo->SetTarget(QString(kTargetEnd));

    // The count combo handles its own variable: the known names, and the prompt of a variable combo.
    m_countCombo->lineEdit()->setPlaceholderText(UiText(kTextValueOrVariable));
    // The seconds combo alone is registered for this field. The count uses the same field, so
    // LoadMacroAction and SaveMacroAction handle its variable themselves.
    RegisterFieldControl(Field::Delay, m_timeoutCombo);

    // Typing in, picking in or entering a mode's control ticks its mode.
    connect(m_timeoutCombo->lineEdit(), &QLineEdit::textEdited, this, [this] { Tick(m_timeRadio); });
    connect(m_timeoutCombo, &QComboBox::activated, this, [this] { Tick(m_timeRadio); });
    connect(m_countCombo->lineEdit(), &QLineEdit::textEdited, this, [this] { Tick(m_countRadio); });
    connect(m_countCombo, &QComboBox::activated, this, [this] { Tick(m_countRadio); });
    // This signal also fires when loading sets the text, unlike textEdited, so the focus test
    // keeps such changes from ticking the mode.
    connect(m_countCombo, &QComboBox::editTextChanged, this, [this] {
        if (m_countCombo->hasFocus())
            Tick(m_countRadio);
    });
    // setTime in LoadMacroAction raises this signal too; a change counts as the user's only while
    // the field has the focus.
    connect(m_timeEdit, &QTimeEdit::timeChanged, this, [this] {
        if (m_timeEdit->hasFocus())
            Tick(m_dateTimeRadio);
    });
    for (QWidget* control : {static_cast<QWidget*>(m_timeoutCombo->lineEdit()),
                             static_cast<QWidget*>(m_countCombo->lineEdit()), static_cast<QWidget*>(m_timeEdit)})
        control->installEventFilter(this);
    // The infinite and last-item modes have no field to move to and are left out. toggled also
    // reports the radio that goes off, hence the test of on.
    for (QRadioButton* radio : {m_timeRadio, m_countRadio, m_dateTimeRadio})
        connect(radio, &QRadioButton::toggled, this, [this, radio](bool on) {
            if (on)
                RadioClick(radio);
        });
    connect(m_warnListImg, &QToolButton::clicked, this, &TRepeatDlg::WarnListImgClick);

    // Keeps OK from storing an empty label as the action's text.
    okEnabledWhen([this] { return !m_labelCombo->Target().isEmpty(); });
}

bool TRepeatDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && isUserFocus(event)) {
        if (watched == m_timeoutCombo->lineEdit())
            Tick(m_timeRadio);
        else if (watched == m_countCombo->lineEdit())
            Tick(m_countRadio);
        else if (watched == m_timeEdit)
            Tick(m_dateTimeRadio);
    }
    return TMacroDlg::eventFilter(watched, event);
}

// The one gate for automatic ticking: nothing happens while a load runs or when the mode is
// already on. Otherwise checking the radio raises toggled, which leads on to RadioClick and puts
// the focus into the mode's field.
void TRepeatDlg::Tick(QRadioButton* Radio)
{
    if (!m_skipCheck && !Radio->isChecked())
        Radio->setChecked(true);
}

// Moves the focus into the field of the mode just ticked. setFocus() without an argument reports
// OtherFocusReason, which isUserFocus turns down, so the move does not tick a mode in its turn.
// While loading, the focus stays where it is.
void TRepeatDlg::RadioClick(QRadioButton* Radio)
{
    if (m_skipCheck)
        return;
    if (Radio == m_timeRadio && m_timeoutCombo->isVisible())
        m_timeoutCombo->setFocus();
    else if (Radio == m_countRadio)
        m_countCombo->setFocus();
    else if (Radio == m_dateTimeRadio)
        m_timeEdit->setFocus();
}

// The Delay field belongs to the seconds combo, so a new selection for it means the seconds mode.
void TRepeatDlg::DoFieldSelectionChanged(TActionField AField)
{
    if (AField == Field::Delay)
        Tick(m_timeRadio);
}

void TRepeatDlg::WarnListImgClick()
{
    ShowEditorMessage(*this, m_warnListImg->toolTip());
}

void TRepeatDlg::LoadMacroAction()
{
    TMacroDlg::LoadMacroAction();
    TMacroAction* action = MacroAction();
    if (!action)
        return;
    // Held until all controls are filled, because setChecked, setEditText and setTime raise
    // signals that would tick modes or move the focus. A return added before the reset below would
    // leave the automatic ticking switched off.
    m_skipCheck = true;
    m_labelCombo->FillTargets();
    m_labelCombo->SetTarget(action->Text());
    m_jumpCombo->FillTargets();
    const std::uint16_t low = LoWord(action->Delay());
    // The mode decides how the low half is read. An unknown mode is shown as seconds, with the low
    // half as a plain number.
    switch (action->Param1()) {
    case kModeInfinite:
        m_infiniteRadio->setChecked(true);
        break;
    case kModeCount: {
        m_countRadio->setChecked(true);
        // A bound variable takes precedence over the number: its name is shown, and the low half
        // only when there is no binding.
        const TMacroAction* binding = action->VarSubActionForField(Field::Delay, false);
        m_countCombo->setEditText(binding ? binding->Text() : QString::number(low));
        break;
    }
    case kModeTime:
        m_dateTimeRadio->setChecked(true);
        m_timeEdit->setTime(NextOccurrenceOfTime({low * 1000, 0}, EditorNow()).time());
        break;
    case kModeLastItem:
        m_lastItemRadio->setChecked(true);
        break;
    default:
        m_timeRadio->setChecked(true);
        m_timeoutCombo->setEditText(QString::number(low));
        break;
    }
    // 1 to 3 stand for fixed targets, 4 for the one in fTimeoutLabel, and an unknown value counts
    // as next. Saving writes 4 in every case, so an action loaded with 2 is stored with 4 and the
    // combo's target as its label.
    switch (HiWord(action->Delay())) {
    case kAfterStart:
        m_jumpCombo->SetTarget(QString(kTargetStart));
        break;
    case kAfterEnd:
        m_jumpCombo->SetTarget(QString(kTargetEnd));
        break;
    case kAfterLabel:
        m_jumpCombo->SetTarget(action->TimeoutLabel());
        break;
    case kAfterNext:
    default:
        m_jumpCombo->SetTarget(QString(kTargetNext));
        break;
    }
    // A new action opens with an empty seconds field instead of a 0. m_firstLoad limits this to
    // the first load, so a later one shows the 0.
    if (IsNewAction() && m_firstLoad && low == 0) {
        m_timeoutCombo->setEditText(QString());
        ResetFieldControls();
    }
    m_skipCheck = false;
    m_firstLoad = false;
}

void TRepeatDlg::DoAfterLoad()
{
    // Relies on the ticks set by LoadMacroAction. The shared low half belongs to the ticked mode
    // alone, so the field of a mode that is not ticked is emptied.
    if (!m_timeRadio->isChecked())
        m_timeoutCombo->setEditText(QString());
    if (!m_countRadio->isChecked())
        m_countCombo->setEditText(QString());

    // The last-item mode is offered after a data list only; a loaded action in that mode without one warns.
    const bool ticked = m_lastItemRadio->isChecked();
    // Starts from the case without a data list: the row shows only if its mode is ticked, and then
    // with the warning. A list found below turns this round, showing the radio without the
    // warning. With no iteration function bound, the first state stays.
    m_lastItemRadio->setVisible(ticked);
    m_warnListImg->setVisible(ticked);
    if (const auto& iterate = EditorContext().OnIterateActions) {
        bool found = false;
        iterate(false, [&found](TMacroAction& action) {
            for (const int kind : kDataListKinds)
                if (action.ActionType() == kind)
                    found = true;
            return !found;
        });
        if (found) {
            m_lastItemRadio->setVisible(true);
            m_warnListImg->setVisible(false);
        }
    }
}

// Works out the low half for the ticked mode, with a control and a message when the value does not
// fit. CloseQuery and SaveMacroAction both use it, so the value checked is the value stored. The
// infinite and last-item modes have no number and leave the message empty.
TRepeatDlg::LowHalf TRepeatDlg::TickedLowHalf() const
{
    LowHalf out;
    if (m_timeRadio->isChecked() || m_countRadio->isChecked()) {
        const bool seconds = m_timeRadio->isChecked();
        QComboBox* combo = seconds ? m_timeoutCombo : m_countCombo;
        const QString text = combo->currentText().trimmed();
        out.value = DecimalIntOrZero(text);
        if (IsWholeNumberOutside(text, 0, kLowHalfMax)) {
            out.control = combo;
            out.error = seconds ? QStringLiteral("The number of seconds must lie between 0 and %1.").arg(kLowHalfMax)
                                : QStringLiteral("The number of repetitions must lie between 0 and %1.").arg(kLowHalfMax);
        }
    } else if (m_dateTimeRadio->isChecked()) {
        // 18:12:15 gives 65535 and is accepted; 18:12:16 gives 65536 and is refused below.
        out.value = m_timeEdit->time().msecsSinceStartOfDay() / 1000;
        if (out.value > kLowHalfMax) {
            out.control = m_timeEdit;
            out.error = QStringLiteral("The time of day must not be later than %1.")
                            .arg(kLatestTime.toString(QStringLiteral("HH:mm:ss")));
        }
    }
    return out;
}

// Only an accepted close is checked, so Cancel works with a number out of range in a field.
// Returning false keeps the editor open, with the focus on the field at fault.
bool TRepeatDlg::CloseQuery(int result)
{
    if (result != Accepted)
        return true;
    const LowHalf low = TickedLowHalf();
    if (low.error.isEmpty())
        return true;
    ShowEditorMessage(*this, low.error);
    if (low.control)
        low.control->setFocus();
    return false;
}

void TRepeatDlg::SaveMacroAction()
{
    TMacroAction* action = MacroAction();
    if (!action)
        return;
    action->SetActionType(kKind);
    TMacroDlg::SaveMacroAction();
    action->SetText(m_labelCombo->Target());
    action->SetTimeoutLabel(m_jumpCombo->Target());
    if (!m_timeRadio->isChecked())
        UnRegisterFieldControl(Field::Delay);
    // Read after the base class has saved, so it starts from what the action holds by then. The
    // infinite and last-item modes store this half back unchanged.
    std::uint16_t low = LoWord(action->Delay());
    if (m_infiniteRadio->isChecked()) {
        action->SetParam1(kModeInfinite);
    } else if (m_lastItemRadio->isChecked()) {
        action->SetParam1(kModeLastItem);
    } else {
        // OK refused a value beyond the low half; a direct call stores what fits.
        low = std::uint16_t(TickedLowHalf().value);
        if (m_countRadio->isChecked()) {
            action->SetParam1(kModeCount);
            const QString name = m_countCombo->currentText();
            TVariableStore& store = VariableStore();
            // A variable's name goes into the sub-action bound to the Delay field, the place
            // LoadMacroAction reads it from, and is added to the known names.
            if (store.IsVariableName(name)) {
                if (TMacroAction* binding = action->VarSubActionForField(Field::Delay, true))
                    binding->SetText(name);
                store.AddVarName(name);
            }
        } else if (m_dateTimeRadio->isChecked()) {
            action->SetParam1(kModeTime);
        } else {
            action->SetParam1(kModeSeconds);
        }
    }
    // The high half 4 points to fTimeoutLabel, which was set above, so the two must be written
    // together. Ten repetitions give 4 × 65536 + 10 = 262154.
    action->SetDelay(MakeLong(low, kAfterLabel));
}

} // namespace qv
