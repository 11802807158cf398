// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/Preferences.h"

#include "app/settings/AppSettings.h"
#include "app/settings/SecretArrivals.h"
#include "app/settings/SecretStore.h"
#include "model/DialogService.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/i18n/Translator.h"

#include <QScopeGuard>

#include <algorithm>
#include <utility>

namespace qv {

// Takes the preferences command from the modal dialog through to the saved settings. DoShowPrefs
// calls Execute, which makes the dialog when needed, holds back late secrets while it is open and
// compares the secrets before and after. Only after OK does DoShowPrefs carry the mouse-path
// choice into the document, apply and save the settings, perhaps give the notice about secrets,
// and refresh the window. The methods share m_dialog: until the first Execute has made it, Visible
// answers false and HotkeyPressed drops the key.
Preferences::Preferences(TPreferencesHost host) : m_host(std::move(host))
{
    Q_ASSERT(m_host.Settings != nullptr && m_host.Dialogs != nullptr && m_host.Window != nullptr);
}

Preferences::~Preferences() = default;

bool Preferences::Execute(int HelpIndex, int TabIndex, bool& SecretsTyped)
{
    // Reset before any early return, so a caller sees false unless the dialog closed with OK and a
    // secret really differs.
    SecretsTyped = false;
    if (m_dialog == nullptr) {
        if (!m_host.MakeDialog)
            return false;
        // A factory that gives null leaves m_dialog null, so the next call tries again.
        m_dialog = m_host.MakeDialog(m_host.Window);
        if (m_dialog == nullptr)
            return false;
    } else if (m_dialog->IsVisible()) {
        return false;
    }
    m_dialog->PrepareBubbleHelp(HelpIndex, TabIndex);
    m_dialog->SetStayOnTop(m_host.StayOnTop());
    // The dialog shows the secrets and its OK writes them back: the keyring's are read first, and what comes
    // later waits until it closed.
    if (m_host.Arrivals != nullptr) {
        m_host.Arrivals->AwaitAll(kSecretsWaitMs);
        m_host.Arrivals->Hold();
    }
    // Runs on every way out, and only after the comparison below has been evaluated: a secret that
    // arrived late is put in place too late to be mistaken for a typed one.
    const auto release = qScopeGuard([this] {
        if (m_host.Arrivals != nullptr)
            m_host.Arrivals->Release();
    });
    const TAppSettings& settings = *m_host.Settings;
    // The pair holds copies, not references. The settings object is changed in place, so a
    // reference would compare the new values with themselves.
    const auto secretsOf = [](const TAppSettings& s) { return std::pair{s.ProxyPassword, s.APIKeys}; };
    const auto secretsBefore = secretsOf(settings);
    if (!m_host.RunModal([this] { return m_dialog->Execute(); }))
        return false;
    SecretsTyped = secretsOf(settings) != secretsBefore;
    return true;
}

void Preferences::DoShowPrefs(int HelpIndex, int TabIndex)
{
    bool secretsTyped = false;
    if (!Execute(HelpIndex, TabIndex, secretsTyped))
        return;
    const TAppSettings& settings = *m_host.Settings;
    TMacroFile& document = *m_host.Document;
    // Turning the default on changes the document without a question, since nothing is lost.
    // Turning it off would drop recorded paths, so that asks first; after No the two still differ
    // and the next OK asks again.
    if (settings.DefaultSaveMousePath != document.SaveMousePath()) {
        if (settings.DefaultSaveMousePath) {
            document.SetSaveMousePath(true);
            m_host.SetModified(true);
        } else {
            ButtonsDlgRequest question;
            question.Caption = UiText(21);
            question.Text = UiText(54);
            question.ButtonNames = {UiText(12), UiText(13)};
            question.ButtonValues = {mrYes, mrNo};
            question.DefaultResult = mrNo;
            if (m_host.Dialogs->ShowButtonsDlg(question) == mrYes) {
                document.SetSaveMousePath(false);
                m_host.MergeMouseMoves();
                m_host.SetModified(true);
            }
        }
    }
    m_host.ApplySettings();
    m_host.SaveSettings();
    if (secretsTyped)
        TellSecretsInSettingsFile();
    m_host.UpdateUI();
}

bool Preferences::Visible() const
{
    return m_dialog != nullptr && m_dialog->IsVisible();
}

void Preferences::HotkeyPressed(TExShortcut Key)
{
    if (m_dialog != nullptr)
        m_dialog->DoHotkeyPressed(Key);
}

void Preferences::TellSecretsInSettingsFile()
{
    const TAppSettings& settings = *m_host.Settings;
    const bool noKeyring = m_host.Secrets == nullptr || !m_host.Secrets->available();
    // The null test in noKeyring comes first, so refused() is asked only of a store that exists
    // and is available.
    if (m_toldSecretsInFile || (!noKeyring && !m_host.Secrets->refused()))
        return;
    const bool anySecret = !settings.ProxyPassword.isEmpty() ||
                           std::any_of(settings.APIKeys.begin(), settings.APIKeys.end(),
                                       [](const auto& key) { return !key.second.isEmpty(); });
    // Returns before the flag is set, so a call without secrets does not use up the one notice of
    // the run.
    if (!anySecret)
        return;
    // Once a run: where the key was typed, the user hears that it went to the settings file instead.
    m_toldSecretsInFile = true;
    ButtonsDlgRequest message;
    message.Caption = QString::fromUtf16(kAppTitle);
    message.Text = UiText(noKeyring ? kSecretsNoKeyringText : kSecretsKeyringRefusedText);
    message.ButtonNames = {UiText(14)};
    message.ButtonValues = {mrOk};
    message.DefaultResult = mrOk;
    m_host.Dialogs->ShowButtonsDlg(message);
}

} // namespace qv
