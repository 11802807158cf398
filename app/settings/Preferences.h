// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences as the window shows them: owns the preferences dialog (made on first use, kept for the
// run), what follows its OK (the document's mouse-path choice, the settings applied and saved) and the
// once-a-run notice that secrets are kept in the settings file. Talks down to the settings, the document and
// the secret store; the window's busy state, its stay-on-top flag and its refresh reach it through
// TPreferencesHost.
//
// Main thread only. The window, the settings and the services of the host must outlive it.
#pragma once

#include "model/ExShortcuts.h"

#include <functional>
#include <memory>

class QWidget;

namespace qv {

class IDialogService;
class ISecretStore;
struct TAppSettings;
class TSecretArrivals;
class TMacroFile;

/// The preferences dialog as the window drives it: made once, on first use, and kept for the run.
class IPrefsDialog
{
public:
    virtual ~IPrefsDialog() = default;
    /// The help bubble and the tab to show when the dialog opens.
    virtual void PrepareBubbleHelp(int HelpIndex, int TabIndex) = 0;
    [[nodiscard]] virtual bool IsVisible() = 0;
    virtual void SetStayOnTop(bool on) = 0;
    /// Shows the dialog modally; true when it closed with OK.
    virtual bool Execute() = 0;
    /// A registered hot key pressed while the dialog shows: the focused hot-key field takes it.
    virtual void DoHotkeyPressed(TExShortcut Key) = 0;
};

/// What the preferences need of the window around them.
struct TPreferencesHost {
    TAppSettings* Settings = nullptr;
    IDialogService* Dialogs = nullptr;
    /// Where secrets of the settings live; null keeps them scrambled in the file.
    ISecretStore* Secrets = nullptr;
    /// The reader of the secrets the keyring has not given yet; null: none are awaited.
    TSecretArrivals* Arrivals = nullptr;
    /// The main window: the dialog's owner.
    QWidget* Window = nullptr;
    /// Makes the dialog on first use; empty: the program has none.
    std::function<std::unique_ptr<IPrefsDialog>(QWidget* Owner)> MakeDialog;
    std::function<bool()> StayOnTop;
    /// Runs a modal dialog with the window busy meanwhile; returns its answer.
    std::function<bool(const std::function<bool()>& Dialog)> RunModal;
    /// The document whose recorded mouse paths follow the default of the settings, and its modified mark.
    TMacroFile* Document = nullptr;
    std::function<void(bool Value)> SetModified;
    /// Joins every recorded mouse path of the document into its move.
    std::function<void()> MergeMouseMoves;
    /// The settings into the player and the recorder; the settings file written; the window refreshed.
    std::function<void()> ApplySettings;
    std::function<void()> SaveSettings;
    std::function<void()> UpdateUI;
};

class Preferences
{
public:
    explicit Preferences(TPreferencesHost host);
    ~Preferences();

    /// Texts of our own: the secrets are kept scrambled in the settings file, as no keyring runs or the
    /// keyring turned them down.
    static constexpr int kSecretsNoKeyringText = 2108;
    static constexpr int kSecretsKeyringRefusedText = 2109;

    /// How long the dialog waits for the secrets the keyring has not given yet before it shows; what comes
    /// later is put in place after it closed, unless a new value was typed.
    static constexpr int kSecretsWaitMs = 5000;

    /// Shows the dialog (made on first use) with the help bubble and tab; true when it closed with OK.
    /// Nothing (false) without a dialog or while it shows. SecretsTyped: OK changed a password or a key.
    bool Execute(int HelpIndex, int TabIndex, bool& SecretsTyped);
    /// The preferences command (Execute); on OK the document's mouse-path choice follows the new default
    /// (dropping the paths asks first), the settings are applied and saved, the notice about secrets in the
    /// settings file follows and the window is refreshed.
    void DoShowPrefs(int HelpIndex, int TabIndex);
    [[nodiscard]] bool Visible() const;
    /// A registered hot key while the dialog shows (Visible).
    void HotkeyPressed(TExShortcut Key);
    /// After the preferences took a new password or key: tells once a run that the secrets are kept in the
    /// settings file (no keyring, or the keyring refused them); nothing while none is set.
    void TellSecretsInSettingsFile();

private:
    TPreferencesHost m_host;
    std::unique_ptr<IPrefsDialog> m_dialog;
    /// The user heard this run that the secrets are kept in the settings file.
    bool m_toldSecretsInFile = false;
};

} // namespace qv
