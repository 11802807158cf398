// SPDX-License-Identifier: GPL-3.0-or-later
// Checks an editor runs before it accepts what the user entered. Each refusal tells the user why in an editor
// message (EditorMessage.h; no dialog service: refused silently) and changes nothing.
// Main thread only.
#pragma once

#include <optional>

class QString;
class QWidget;

namespace qv {

class EscapedParts;

/// Whether Name may become a known variable name. A name holding "}" is refused: its placeholder
/// "{#get a}b}" would read back as the variable "a" followed by the text "b}". Every other name is accepted as
/// it stands.
bool AcceptVariableName(const QWidget& Editor, const QString& Name);

/// Asks for a new variable name ("New variable", "Variable name:") until the answer is blank, cancelled or
/// accepted by AcceptVariableName (a refused name is offered again for mending). The accepted name is made
/// known. None without a dialog service, on cancel or for a blank answer.
std::optional<QString> AskNewVariableName(const QWidget& Editor);

/// Whether Parts would read back as written; a part after the first that begins with the separator is
/// refused: in the stored text its first separator would join the run that ends the part before it.
bool AcceptEscapedParts(const QWidget& Editor, const EscapedParts& Parts);

} // namespace qv
