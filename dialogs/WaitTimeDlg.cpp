// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/WaitTimeDlg.h"

#include "dialogs/EditorContext.h"
#include "dialogs/FormBuilder.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "model/i18n/ui/FormTranslator.h"
#include "platform/Clock.h"
#include "platform/Platform.h"

#include <QLabel>
#include <QTimeEdit>

#include <algorithm>

namespace qv {

namespace {
// Moves a time of day between an action's delay, held in whole seconds, and a time edit. Loading
// turns the stored seconds into a clock time through NextOccurrenceOfTime, and saving turns the
// edit's time back into seconds since midnight.
constexpr int kKind = 45;
constexpr int kTextCaption = 2060;
constexpr int kTextIntro = 2061;
constexpr int kTextTime = 2062;
constexpr int kMsPerSecond = 1000;
/// The last second of a day; a stored time beyond it shows as this one.
constexpr int kLastSecond = 86399;
} // namespace

QDateTime EditorNow()
{
    const platform::PlatformServices* services = EditorContext().Platform;
    return services && services->clock ? services->clock->now() : QDateTime::currentDateTime();
}

TWaitTimeDlg::TWaitTimeDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("WaitTimeDlg"));
    SetTag(this, kTextCaption);
    setWindowTitle(UiText(kTextCaption));
    FormBuilder form(*this);
    form.label("Label1", kTextIntro);
    FormBuilder row = form.row();
    row.label("Label3", kTextTime);
    m_timeEdit = row.time("TimeEdit");
    row.stretch();
    form.stretch();
    m_timeEdit->setFocus(Qt::OtherFocusReason); // the active control: typing sets the hours at once
}

void TWaitTimeDlg::LoadMacroAction()
{
    TMacroDlg::LoadMacroAction();
    const TMacroAction* action = MacroAction();
    if (!action)
        return;
    const QDateTime now = EditorNow();
    // Clamping comes before the multiplication, so the product fits an int: a delay of 90000
    // becomes 86399, then 86399000 ms.
    if (IsNewAction())
        m_timeEdit->setTime(now.time());
    else
        m_timeEdit->setTime(NextOccurrenceOfTime({std::clamp(action->Delay(), 0, kLastSecond) * kMsPerSecond, 0}, now).time());
}

void TWaitTimeDlg::SaveMacroAction()
{
    TMacroAction* action = MacroAction();
    if (!action)
        return;
    action->SetActionType(kKind);
    // The delay and the count are set after the base class has saved, so nothing it writes can
    // replace them.
    TMacroDlg::SaveMacroAction();
    // The integer division drops a fraction of a second: 01:00:00.250 is 3600250 ms and is stored
    // as 3600.
    action->SetDelay(m_timeEdit->time().msecsSinceStartOfDay() / kMsPerSecond);
    action->SetCount(1);
}

} // namespace qv
