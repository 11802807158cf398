// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SleepDlg.h"

#include "dialogs/EditorChecks.h"
#include "dialogs/EditorContext.h"
#include "dialogs/EditorMessage.h"
#include "dialogs/FormBuilder.h"
#include "model/ActionFields.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <limits>

namespace qv {

namespace {

constexpr int kKind = 7;
// Text numbers.
constexpr int kTextCaption = 770;
constexpr int kTextIntro = 771;
constexpr int kTextValue = 772;
constexpr int kTextMax = 773;
constexpr int kTextMin = 774;
constexpr int kTextRandomize = 1275;
/// "ms", "s", "m", "h", "days": the text of unit u is kTextUnit + u.
constexpr int kTextUnit = 2080;
/// Units the menu offers (0..3); 4 ("days") is shown when stored but not offered.
constexpr int kOfferedUnits = 4;
// Texts are used for units 0 to 4; SetUnit() shows a unit outside that range as a bare number.
constexpr int kShownUnits = 5;
/// The longest wait a limit holds (fParam1 and fParam2 are 32-bit).
constexpr qint64 kLargestWait = std::numeric_limits<std::int32_t>::max();
/// A limit shown when the action has none and nothing is remembered.
constexpr int kFallbackValue = 200;
// Keys of the remembered limits in the editor context's memory of kind 7.
constexpr char kMemMin[] = "min";
constexpr char kMemMax[] = "max";

} // namespace

TSleepDlg::TSleepDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("SleepDlg"));
    SetTag(this, kTextCaption);
    setWindowTitle(UiText(kTextCaption));
    FormBuilder form(*this);
    form.label("Label1", kTextIntro);
    m_rndCheck = form.check("RndCheck", kTextRandomize);
    m_minLbl = form.label("MinLbl", kTextValue);
    FormBuilder minRow = form.row();
    m_valCombo = minRow.combo("ValCombo", 0, 0, true);
    m_msLbl1 = minRow.label("msLbl1", kTextUnit);
    m_maxLbl = form.label("MaxLbl", kTextMax);
    FormBuilder maxRow = form.row();
    m_valComboMax = maxRow.combo("ValComboMax", 0, 0, true);
    m_msLbl2 = maxRow.label("msLbl2", kTextUnit);
    form.stretch();
    m_valCombo->setMinimumWidth(180);
    m_valComboMax->setMinimumWidth(180);

    m_measurePopup = new QMenu(this);
    m_measurePopup->setObjectName(QStringLiteral("MeasurePopup"));
    auto* items = new QActionGroup(m_measurePopup);
    // The optional policy lets no item be checked, as with a stored unit 4. It also lets a click
    // uncheck the checked item, but triggered still fires and MeasurePopupPopup() sets the check
    // again at the next opening.
    items->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const char* const names[kOfferedUnits] = {"msItem", "sItem", "mItem", "hItem"};
    for (int i = 0; i < kOfferedUnits; ++i) {
        QAction* item = m_measurePopup->addAction(UiText(kTextUnit + i));
        item->setObjectName(QLatin1String(names[i]));
        SetTag(item, kTextUnit + i);
        item->setCheckable(true);
        items->addAction(item);
        connect(item, &QAction::triggered, this, [this, i] { msItemClick(i); });
    }
    connect(m_measurePopup, &QMenu::aboutToShow, this, &TSleepDlg::MeasurePopupPopup);
    for (QLabel* unitLbl : {m_msLbl1, m_msLbl2}) {
        unitLbl->setCursor(Qt::PointingHandCursor);
        // A QLabel has no clicked signal, so presses on the unit labels are caught in
        // eventFilter().
        unitLbl->installEventFilter(this);
    }
    connect(m_rndCheck, &QCheckBox::toggled, this, &TSleepDlg::RndCheckChange);

    RegisterFieldControl(Field::WaitMin, m_valCombo);
    RegisterFieldControl(Field::WaitMax, m_valComboMax);
    // The check box starts unticked and has emitted nothing yet, so this call hides the upper row.
    RndCheckChange();
}

bool TSleepDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Any mouse button opens the menu just below the pressed label. Returning true consumes the
    // press; all other events go on to the base class.
    if ((watched == m_msLbl1 || watched == m_msLbl2) && event->type() == QEvent::MouseButtonPress) {
        const auto* label = static_cast<QLabel*>(watched);
        m_measurePopup->popup(label->mapToGlobal(QPoint(0, label->height())));
        return true;
    }
    return TMacroDlg::eventFilter(watched, event);
}

void TSleepDlg::SetUnit(int Unit)
{
    m_unit = Unit;
    // An unknown unit such as 7 is shown as the number 7 and stays in m_unit, so saving writes it
    // back unchanged unless the user picks another.
    const bool known = Unit >= 0 && Unit < kShownUnits;
    for (QLabel* unitLbl : {m_msLbl1, m_msLbl2}) {
        SetTag(unitLbl, known ? kTextUnit + Unit : 0);
        unitLbl->setText(known ? UiText(kTextUnit + Unit) : QString::number(Unit));
    }
}

void TSleepDlg::msItemClick(int Index)
{
    SetUnit(Index);
}

void TSleepDlg::MeasurePopupPopup()
{
    const QList<QAction*> items = m_measurePopup->actions();
    for (int i = 0; i < items.size(); ++i)
        items[i]->setChecked(i == m_unit);
}

void TSleepDlg::RndCheckChange()
{
    const bool random = m_rndCheck->isChecked();
    m_valComboMax->setVisible(random);
    m_maxLbl->setVisible(random);
    m_msLbl2->setVisible(random);
    const int minText = random ? kTextMin : kTextValue;
    SetTag(m_minLbl, minText);
    m_minLbl->setText(UiText(minText));
}

// Each limit comes from the action if it is at least 1, else, for a new action, from the memory.
// Failing both, the lower limit becomes 200 and the upper one stays empty, which DoAfterLoad()
// reads as a fixed wait. An existing action with limits 500 and 0 shows 500 and no upper limit,
// whatever is remembered.
void TSleepDlg::LoadMacroAction()
{
    TMacroDlg::LoadMacroAction();
    const TMacroAction* action = MacroAction();
    if (!action)
        return;
    const QVariantMap& memory = EditorContext().memory(kKind);
    const int rememberedMin = memory.value(QLatin1String(kMemMin)).toInt();
    const int rememberedMax = memory.value(QLatin1String(kMemMax)).toInt();
    // Remembered limits are proposals for new actions; an existing action shows its own (or the fallback).
    const bool propose = IsNewAction();
    int minimum = kFallbackValue;
    if (action->Param1() >= 1)
        minimum = action->Param1();
    else if (propose && rememberedMin >= 1)
        minimum = rememberedMin;
    int maximum = 0;
    if (action->Param2() >= 1)
        maximum = action->Param2();
    else if (propose && rememberedMax >= 1)
        maximum = rememberedMax;
    SetUnit(action->Param5());
    // On the first load of a new action with nothing remembered, the field controls are reset and
    // the limits computed above go unused. A later load into the same editor, or a remembered
    // limit, fills in the numbers.
    if (IsNewAction() && m_firstLoad && rememberedMin <= 0 && rememberedMax <= 0) {
        ResetFieldControls();
    } else {
        m_valCombo->setEditText(QString::number(minimum));
        m_valComboMax->setEditText(maximum > 0 ? QString::number(maximum) : QString());
    }
    m_firstLoad = false;
}

// Derives the check box from the upper limit's text, so it must run after that text is set.
// setChecked() emits no signal when the state is unchanged, hence the direct call to
// RndCheckChange().
void TSleepDlg::DoAfterLoad()
{
    m_rndCheck->setChecked(!m_valComboMax->currentText().isEmpty());
    RndCheckChange();
}

bool TSleepDlg::CloseQuery(int result)
{
    if (result != Accepted)
        return true;
    for (QComboBox* limit : {m_valCombo, m_valComboMax}) {
        // isHidden() tells whether RndCheckChange() has hidden the upper row, so a leftover number
        // there cannot block OK. 2147483647 passes, 2147483648 is refused, and text that is no
        // whole number is let through.
        if (limit->isHidden() || !IsWholeNumberOutside(limit->currentText(), 0, kLargestWait))
            continue;
        ShowEditorMessage(*this, QStringLiteral("\"%1\" cannot be waited: a wait must lie between 0 and %2.")
                                     .arg(limit->currentText().trimmed())
                                     .arg(kLargestWait));
        limit->setFocus();
        return false;
    }
    return true;
}

void TSleepDlg::SaveMacroAction()
{
    TMacroAction* action = MacroAction();
    if (!action)
        return;
    action->SetActionType(kKind);
    TMacroDlg::SaveMacroAction();
    const bool random = m_rndCheck->isChecked();
    const std::int32_t minimum = DecimalIntOrZero(m_valCombo->currentText().trimmed());
    // The hidden upper row can still hold text, so it counts as 0 unless Randomize is ticked.
    const std::int32_t maximum = random ? DecimalIntOrZero(m_valComboMax->currentText().trimmed()) : 0;
    if (random && maximum > 0) {
        // Limits typed in reverse are swapped: 900 and 300 are stored as 300 and 900.
        action->SetParam1(std::min(minimum, maximum));
        action->SetParam2(std::max(minimum, maximum));
    } else {
        // Also reached with Randomize ticked when the upper text yields 0; the upper field's
        // registration is then left in place.
        action->SetParam1(minimum);
        action->SetParam2(0);
    }
    // A fixed wait must not keep a variable for the upper limit: playback would still randomize.
    if (!random)
        UnRegisterFieldControl(Field::WaitMax);
    action->SetParam5(m_unit);
    // The number is copied without converting the unit: a wait of 5 seconds gives fDelay 5 with
    // fParam5 1.
    action->SetDelay(action->Param1());
    action->SetCount(1);
    QVariantMap& memory = EditorContext().memory(kKind);
    // A fixed wait remembers 0 as its upper limit, and LoadMacroAction() ignores values below 1,
    // so the next new action is proposed as fixed too.
    memory.insert(QLatin1String(kMemMin), action->Param1());
    memory.insert(QLatin1String(kMemMax), action->Param2());
}

} // namespace qv
