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
namespace platform {
class IRandom;
}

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
    /// Removes the entry at `index`; an index outside 0..Count()-1 changes nothing.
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

/// `value` changed by every queued modifier whose target field is `field`, first to last.
[[nodiscard]] std::int32_t ApplyIntModifiers(std::int32_t value, TActionField field);
/// `text` changed by every queued modifier whose target field is `field`, first to last.
[[nodiscard]] QString ApplyTextModifiers(const QString& text, TActionField field);

/// Item `position` (from 1) of a list cut at every carriage return; an empty stretch after the last one is not
/// an item. Past the end: empty, or with `wrap` counted on from the first item. Empty for positions below 1.
[[nodiscard]] QString ListItemAt(const QString& list, std::int32_t position, bool wrap);
/// The text of a list file with each of its line breaks (CR LF, LF or CR) as the one carriage return that
/// ListItemAt cuts at.
[[nodiscard]] QString ListWithCarriageReturns(QString fileText);

/// The sum of `count` draws, each in 0 .. range - 1 (0 for a count below 1 or a range below 2).
[[nodiscard]] std::int32_t RandomSum(std::int32_t range, std::int32_t count);
/// A stored colour tolerance as shown: 0 for 0, else value / 2 rounded up.
[[nodiscard]] std::int32_t HalveTolerance(std::int32_t value);
/// A shown tolerance as stored: 0 for 0, else value × 2.
[[nodiscard]] std::int32_t DoubleTolerance(std::int32_t value);

/// The generator the modifiers draw from: null (the default) is the process-wide generator, seeded once;
/// tests install their own. Not owned.
void SetModifierRandom(platform::IRandom* random);

} // namespace qv
