// SPDX-License-Identifier: GPL-3.0-or-later
// The field of a local model server's address, beside the engine in the preferences and in the set-up wizard.
// It shows the address the engine's requests go to. An edit the user finishes is checked: a usable address
// takes effect at once for every request and check of that engine (and is stored with the settings); a bad
// one leaves the address in use as it was and says why in the field's tool tip and in Problem().
// Main thread.
#pragma once

#include <QLineEdit>

namespace qv {

class TAIEngine;

class TServerAddressEdit final : public QLineEdit
{
    Q_OBJECT

public:
    explicit TServerAddressEdit(QWidget* parent = nullptr);

    /// Shows the server address of `engine`; false (the field shows nothing) for an engine without a server
    /// of the user's own or without an engine: the caller hides the field then.
    bool ShowEngine(TAIEngine* engine);
    /// Why the text is not a usable address; empty when it is (or when no engine is shown).
    [[nodiscard]] QString Problem() const;

signals:
    /// The engine's requests go to another address now.
    void AddressChanged();

private:
    void apply();
    void markProblem();

    QString m_provider;
};

} // namespace qv
