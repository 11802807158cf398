// SPDX-License-Identifier: GPL-3.0-or-later
// Pending parameter modifiers: the modifier actions (randomize, increment, list item, value from variable) that
// playback has executed and whose range it has not yet left. While queued they change what the field view of
// every action returns for their target field. Main thread only.
#pragma once

#include "model/ActionFields.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace qv {

class TMacroAction;

/// The ordered, non-owning list of queued modifiers. An action that is freed while queued removes itself, so
/// the list never holds a freed action.
class TPendingModifiers
{
public:
    [[nodiscard]] int Count() const noexcept { return int(m_items.size()); }
    [[nodiscard]] TMacroAction* Items(int index) const { return m_items.at(std::size_t(index)); }
    [[nodiscard]] int IndexOf(const TMacroAction* modifier) const noexcept;
    /// Appends `modifier` (not owned); a null pointer is ignored.
    void Add(TMacroAction* modifier);
    void Delete(int index);
    /// Removes every entry of `modifier`.
    void Remove(const TMacroAction* modifier);
    void Clear() noexcept { m_items.clear(); }

    [[nodiscard]] auto begin() const noexcept { return m_items.begin(); }
    [[nodiscard]] auto end() const noexcept { return m_items.end(); }

private:
    std::vector<TMacroAction*> m_items;
};

/// The process-wide list; empty between playbacks.
[[nodiscard]] TPendingModifiers& PendingModifiers();

/// Act is given and of a modifier kind (21, 22, 23, 25, 43).
[[nodiscard]] bool IsParamModifierAction(const TMacroAction* act);

} // namespace qv
