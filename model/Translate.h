// SPDX-License-Identifier: GPL-3.0-or-later
// The model's way to the UI translator. The model names a few fixed texts by number (for example the jump-target
// names "Start", "End" and "Next"); they come from the process-wide translator (model/i18n/Translator.h) unless a
// provider is installed (tests); without any language table the model's own English wording is used.
// Main thread only.
#pragma once

#include <QString>

#include <functional>

namespace qv {

/// Returns the UI text of the given number in the current language.
using UiTextProvider = std::function<QString(int textId)>;

/// Installs a lookup in place of the translator; an empty function restores the translator.
void SetUiTextProvider(UiTextProvider provider);

/// The UI text of the given number: the installed provider's answer, else the translator's text in the current
/// language, else (no table loaded) the model's English wording for the numbers it uses itself.
[[nodiscard]] QString UiText(int textId);

} // namespace qv
