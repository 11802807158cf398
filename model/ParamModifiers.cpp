// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ParamModifiers.h"

#include "model/ActionKinds.h"
#include "model/MacroActions.h"

#include <algorithm>

namespace qv {

int TPendingModifiers::IndexOf(const TMacroAction* modifier) const noexcept
{
    const auto it = std::find(m_items.begin(), m_items.end(), modifier);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

void TPendingModifiers::Add(TMacroAction* modifier)
{
    if (modifier)
        m_items.push_back(modifier);
}

void TPendingModifiers::Delete(int index)
{
    (void)m_items.at(std::size_t(index)); // bounds check
    m_items.erase(m_items.begin() + index);
}

void TPendingModifiers::Remove(const TMacroAction* modifier)
{
    m_items.erase(std::remove(m_items.begin(), m_items.end(), modifier), m_items.end());
}

TPendingModifiers& PendingModifiers()
{
    static TPendingModifiers list;
    return list;
}

bool IsParamModifierAction(const TMacroAction* act)
{
    return act && actionKindInfo(act->fActionType).isParamModifier;
}

} // namespace qv
