// SPDX-License-Identifier: GPL-3.0-or-later
// Variable and parameter executors: set variable, parameter modifiers and their expiry.
#include "engine/play/Player.h"

namespace qv {

bool Player::ExecuteProgrammingAction(TMacroAction* Act, int Index, TMacroAction* Owner)
{
    (void)Act, (void)Index, (void)Owner;
    return false; // variables family not built yet
}

void Player::ExecuteParamModifier(TMacroAction* Act, int Index)
{
    (void)Act, (void)Index; // variables family not built yet
}

void Player::ExecuteSetVariable(TMacroAction* Act, TMacroAction* Owner)
{
    (void)Act, (void)Owner; // variables family not built yet
}

void Player::ExecuteSetVarSubActions(MacroActionList& List, int Index, TMacroAction* Owner)
{
    (void)List, (void)Index, (void)Owner; // variables family not built yet
}

void Player::ApplyFieldBindings(MacroActionList& List, int Index)
{
    (void)List, (void)Index; // variables family not built yet
}

void Player::ExpirePendingModifiers(int NextIndex, TMacroFile* Doc)
{
    (void)NextIndex, (void)Doc; // variables family not built yet
}

void Player::ResetModifierCounters(TMacroFile* Doc)
{
    (void)Doc; // variables family not built yet
}

void Player::SaveVariableToFile(TMacroAction* Act)
{
    (void)Act; // variables family not built yet
}

} // namespace qv
