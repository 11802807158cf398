// SPDX-License-Identifier: GPL-3.0-or-later
// What the field view and the parameter modifiers need of the variable store: a variable's text or byte value
// and the expansion of "{#get name}" tokens. The store installs its functions at start-up; until it does (and
// in tests that install nothing) no variable has a value and texts are returned without expansion.
// Main thread only.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace qv {

struct VariableReader
{
    /// The text value of the variable; false when it has none.
    std::function<bool(const QString& name, QString& value)> textValue;
    /// The byte value (a picture, for example) of the variable; false when it has none.
    std::function<bool(const QString& name, QByteArray& value)> bytesValue;
    /// The text with every variable token replaced by the variable's text value and the escapes between the
    /// tokens decoded. Unset: the text unchanged.
    std::function<QString(const QString& text)> expandTokens;
};

/// Installs the store's functions (an empty reader removes them).
void SetVariableReader(VariableReader reader);
[[nodiscard]] const VariableReader& CurrentVariableReader();

} // namespace qv
