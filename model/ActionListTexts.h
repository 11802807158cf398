// SPDX-License-Identifier: GPL-3.0-or-later
// The texts an action shows of itself: its kind text in the action list, its longer text in the editors' list of
// programming actions, and the status text while it waits. Computed anew on every call from the action's
// members and the UI texts of the current language. Main thread only.
#pragma once

#include <QString>
#include <QStringList>

namespace qv {

class TMacroAction;

/// The kind column of the action list; empty for kind 13 and kinds outside the table.
[[nodiscard]] QString ActionDescription(const TMacroAction& action);
/// The text in the editors' list of programming actions.
[[nodiscard]] QString ActionLongDescription(const TMacroAction& action);
/// The status text while the action waits; it keeps a "%d" (or "%ds") for the caller's remaining seconds.
[[nodiscard]] QString ActionWaitDescription(const TMacroAction& action);

/// The first value column of the action list.
[[nodiscard]] QString Param1String(const TMacroAction& action);
/// The second value column of the action list.
[[nodiscard]] QString Param2String(const TMacroAction& action);

/// Fills "%s" and "%d" of a UI text with `args` in order ("%%" is one "%"); a specifier without an argument
/// is kept as it stands, so a caller can fill it later.
[[nodiscard]] QString FormatUiText(const QString& text, const QStringList& args);

} // namespace qv
