// SPDX-License-Identifier: GPL-3.0-or-later
// The model's way to the UI translator. The model names a few fixed texts by number (for example the jump-target
// names "Start", "End" and "Next"); the translator installs itself here at start-up. Until it does, and in tests,
// the model's own English wording is used. Main thread only.
#pragma once

#include <QString>

#include <functional>

namespace qv {

/// Returns the UI text of the given number in the current language.
using UiTextProvider = std::function<QString(int textId)>;

/// Installs the translator's lookup; an empty function restores the English fallback.
void SetUiTextProvider(UiTextProvider provider);

/// The UI text of the given number: the installed provider's answer, or the model's English wording for the
/// numbers the model uses itself (empty for any other number).
[[nodiscard]] QString UiText(int textId);

} // namespace qv
