// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/WaitScreenChangeDlg.h"

#include "dialogs/FormBuilder.h"
#include "dialogs/RegionSelect.h"
#include "dialogs/SearchFrame.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"

#include <QLabel>

namespace qv {

namespace {

constexpr int kKind = 41;

// Text numbers.
constexpr int kTextCaption = 1690;
constexpr int kTextDescription = 1691;
constexpr int kTextAreaGroup = 1692;
constexpr int kTextFoundGroup = 1693;
constexpr int kTextTimeoutGroup = 1694;

} // namespace

TWaitScreenChangeDlg::TWaitScreenChangeDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("WaitScreenChangeDlg"));
    setWindowTitle(UiText(kTextCaption));
    SetTag(this, kTextCaption);
    FormBuilder form(*this);
    form.label("Label2", kTextDescription)->setWordWrap(true);

    FormBuilder area = form.group("TextGroup", kTextAreaGroup);
    const RegionRow regionRow = BuildRegionRow(area);
    FormBuilder found = form.group("FoundGroup", kTextFoundGroup);
    const FoundRow foundRow = BuildFoundRow(found);
    const MouseActionRow mouseRow = BuildMouseActionRow(found, false);
    const PositionVarsRow varsRow = BuildPositionVarsRow(found);
    FormBuilder timeout = form.group("TimeoutGroup", kTextTimeoutGroup);
    const TimeoutRow timeoutRow = BuildTimeoutRow(timeout);
    form.stretch();

    m_region = addBinding(new TRegionSelector(*this, regionRow));
    addBinding(new MouseActionBinding(*this, mouseRow));
    addBinding(new FoundTargetBinding(*this, foundRow.LabelCombo, kKind));
    addBinding(new TimeoutBinding(*this, timeoutRow, kKind, 3));
    addBinding(new PositionVarsBinding(*this, varsRow));
    setMinimumWidth(480);
}

void TWaitScreenChangeDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    if (TMacroAction* action = MacroAction())
        action->SetActionType(kKind);
}

void TWaitScreenChangeDlg::HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2,
                                            intptr_t Param3, intptr_t Param4, bool Injected)
{
    m_region->HandleHookAction(Action, Param1, Param2, Param3, Param4, Injected);
}

} // namespace qv
