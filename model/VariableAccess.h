// SPDX-License-Identifier: GPL-3.0-or-later
// What the field view and the parameter modifiers need of the variable store: a variable's text or byte value
// and the expansion of "{#get name}" tokens. By default they read the process-wide variable store and expand
// tokens with its text values; tests may install a reader of their own. Main thread only.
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

/// Installs a reader in place of the store; functions left empty mean "no value" (or, for the expansion, the
/// text unchanged). Call RestoreStoreVariableReader to go back to the store.
void SetVariableReader(VariableReader reader);
void RestoreStoreVariableReader();
[[nodiscard]] const VariableReader& CurrentVariableReader();

} // namespace qv
