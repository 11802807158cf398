// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/ui/ServerAddressEdit.h"

#include "ai/AIEngine.h"
#include "ai/AIServiceAddresses.h"

namespace qv {

// Lets the user edit the address an engine sends its requests to. Typing only refreshes the tool
// tip, while finishing an edit stores a usable address in the shared service settings. ShowEngine
// has to run first, because an empty m_provider turns both checking and storing off.
TServerAddressEdit::TServerAddressEdit(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("ServerAddressEdit"));
    connect(this, &QLineEdit::editingFinished, this, &TServerAddressEdit::apply);
    connect(this, &QLineEdit::textEdited, this, &TServerAddressEdit::markProblem);
}

bool TServerAddressEdit::ShowEngine(TAIEngine* engine)
{
    const QString address = engine != nullptr ? engine->ServerAddress() : QString();
    m_provider = address.isEmpty() ? QString() : engine->EngineProviderName();
    setText(address);
    setPlaceholderText(m_provider.isEmpty() ? QString() : DefaultAIServiceBaseURL(m_provider));
    markProblem();
    return !m_provider.isEmpty();
}

QString TServerAddressEdit::Problem() const
{
    return m_provider.isEmpty() ? QString() : AIServiceBaseURLProblem(text());
}

void TServerAddressEdit::markProblem()
{
    setToolTip(Problem());
}

void TServerAddressEdit::apply()
{
    markProblem();
    if (m_provider.isEmpty() || !Problem().isEmpty())
        return;
    // Both addresses are read back from the settings, so the comparison uses stored forms and an
    // edit that changes nothing emits no signal.
    const QString before = AIServiceAddressOf(m_provider).baseURL;
    if (!SetAIServiceBaseURL(m_provider, text()))
        return;
    const QString now = AIServiceAddressOf(m_provider).baseURL;
    setText(now);
    if (now != before)
        emit AddressChanged();
}

} // namespace qv
