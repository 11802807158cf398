// SPDX-License-Identifier: GPL-3.0-or-later
// Checks an editor runs before it accepts what the user entered. Each refusal tells the user why in an editor
// message (EditorMessage.h; no dialog service: refused silently) and changes nothing.
// Main thread only.
#pragma once

#include <QtGlobal>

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

/// Whether Text, trimmed, is a typed whole number (an optional sign and digits) outside Minimum..Maximum;
/// any other text (empty, a variable name, a number within) is not.
[[nodiscard]] bool IsWholeNumberOutside(const QString& Text, qint64 Minimum, qint64 Maximum);

/// Whether a name the action cannot do without was given: a blank one is refused with a message that What
/// (for example "The variable name") must be given.
bool AcceptRequiredName(const QWidget& Editor, const QString& Name, const QString& What);

/// Whether a calculation can give a result: an empty expression, or one the evaluator refuses (brackets that
/// do not pair, a missing operand, an unknown function, a division by zero...), is refused naming the fault.
/// Variable placeholders are read as the number 1, and with them only the faults that no value of a
/// variable can mend are refused (the brackets, the empty expression).
bool AcceptCalculation(const QWidget& Editor, const QString& Expression);

/// Whether Pattern is a regular expression that playback's matching can read; refused with the reader's
/// complaint and where it lies. A pattern with variable placeholders is read only once they are filled in,
/// at playback.
bool AcceptPattern(const QWidget& Editor, const QString& Pattern);

/// Whether Parts would read back as written; a part after the first that begins with the separator is
/// refused: in the stored text its first separator would join the run that ends the part before it.
bool AcceptEscapedParts(const QWidget& Editor, const EscapedParts& Parts);

} // namespace qv
