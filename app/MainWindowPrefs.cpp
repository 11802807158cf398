// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindowPrefs.h"

#include "ai/ui/PluginConfWiz.h"
#include "app/settings/AppSettings.h"
#include "app/MainWindow.h"
#include "app/settings/PrefsDlg.h"
#include "app/settings/WindowOptions.h"
#include "dialogs/EditorContext.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <QUrl>

namespace qv {

namespace {

using THotkeyKind = RunControl::THotkeyKind;

/// The window's own hot-key kind of a preferences field; Capture has none (the editors keep it).
THotkeyKind WindowKind(TPrefsHotkey Kind)
{
    switch (Kind) {
    case TPrefsHotkey::Rec: return THotkeyKind::Rec;
    case TPrefsHotkey::NewRec: return THotkeyKind::NewRec;
    case TPrefsHotkey::Stop: return THotkeyKind::Stop;
    case TPrefsHotkey::Play: return THotkeyKind::Play;
    case TPrefsHotkey::PlayPos: return THotkeyKind::PlayPos;
    case TPrefsHotkey::PlaySel: return THotkeyKind::PlaySel;
    // Capture ends up here, as does a value outside the enum. Hotkey and SetHotkey both test for
    // Capture before they call this, so Count does not reach RunControl from them.
    default: return THotkeyKind::Count;
    }
}

/// The window's settings record field of a hot key.
int& SettingOf(TAppSettings& s, TPrefsHotkey Kind)
{
    // Returns a reference into the record, so assigning to the result changes the setting itself:
    // for Play, s.PlayPause. Capture takes the default branch and gets RecordAction.
    switch (Kind) {
    case TPrefsHotkey::Rec: return s.RecordStartStop;
    case TPrefsHotkey::NewRec: return s.NewRecord;
    case TPrefsHotkey::Stop: return s.Stop;
    case TPrefsHotkey::Play: return s.PlayPause;
    case TPrefsHotkey::PlayPos: return s.PlayPos;
    case TPrefsHotkey::PlaySel: return s.PlaySel;
    default: return s.RecordAction;
    }
}

/// The window as the dialog's target: its record, its hot-key and option setters, its services.
class TMainWindowPrefsTarget final : public IPrefsTarget
{
public:
    explicit TMainWindowPrefsTarget(TqvMainFMX& Window) : m_window(Window) {}

    // Hands out a reference and not a copy: what the dialog writes through it stands at once, with
    // no later step to commit it.
    TAppSettings& Settings() override { return m_window.settings(); }

    TExShortcut Hotkey(TPrefsHotkey Kind) override
    {
        // The capture key is read from the record because RunControl has no kind for it; the other
        // keys come from RunControl, which holds the ones in force.
        if (Kind == TPrefsHotkey::Capture)
            return TExShortcut(Settings().RecordAction);
        return m_window.run().Hotkey(WindowKind(Kind));
    }
    // Writes a key to both places that hold it. For Play, the record's PlayPause is set and then
    // RunControl's Play key. CaptureSettings later reads the six window keys back from RunControl
    // but not the capture key, so for Capture the record written here is what gets saved.
    void SetHotkey(TPrefsHotkey Kind, TExShortcut Value) override
    {
        // The record follows, so that applying it again keeps the new word.
        SettingOf(Settings(), Kind) = Value;
        if (Kind == TPrefsHotkey::Capture)
            EditorContext().CaptureHotkey = Value;
        else
            m_window.run().SetHotkey(WindowKind(Kind), Value);
    }

    // The option setters from here on go through the window's options object and do not touch the
    // record themselves.
    void SetRelativeMouseMove(bool Value) override { m_window.options().SetRelativeMouseMove(Value); }
    void SetShowOverlayVis(bool Value) override { m_window.options().SetShowOverlayVis(Value); }
    void SetMinimizeToTray(bool Value) override { m_window.options().SetMinimizeToTray(Value); }
    void SetShowDepActs(bool Value) override { m_window.options().SetShowDepActs(Value); }
    void SetDoUpdates(bool Value) override { m_window.options().SetDoUpdates(Value); }
    void SetSilentUpdates(bool Value) override { m_window.options().SetSilentUpdates(Value); }
    void SetUseGreyScaleForClicks(bool Value) override { m_window.options().SetUseGreyScaleForClicks(Value); }
    void SetDefaultClickColorTolerance(int Value) override { m_window.options().SetDefaultClickColorTolerance(Value); }

    bool DoExpert() override { return m_window.options().DoExpert(); }
    bool PreRelease() override { return m_window.options().PreRelease(); }
    QString AppVersionText() override { return m_window.options().GetAppVersionStr(false); }
    void TranslateUI(bool Automatic) override { m_window.TranslateUI(Automatic); }

    IDialogService& Dialogs() override { return m_window.dialogs(); }
    void OpenURL(const QString& Url) override { m_window.platformServices().workspace->openUrl(QUrl(Url)); }
    void ConfigureAIEngine(const std::shared_ptr<TAIEngine>& Engine) override
    {
        if (m_wizard == nullptr)
            m_wizard = std::make_unique<TPluginConfWiz>(*m_window.platformServices().workspace, m_window.dialogs(),
                                                        &m_window);
        // One wizard serves every engine, so the engine is handed over on each call, before exec.
        m_wizard->PrepareDialog(Engine);
        m_wizard->exec();
    }
    // Reads the process-wide values back into the record. Without this the record would keep the
    // old ones, and the next ApplySettings would put them back over what the dialog stored.
    void PrefsStored() override
    {
        // The dialog wrote the proxy, the read time-out, the default engine and the keys where they live.
        CaptureProcessWide(Settings());
    }

private:
    TqvMainFMX& m_window;
    /// The plug-in wizard, made on first use and kept.
    std::unique_ptr<TPluginConfWiz> m_wizard;
};

} // namespace

std::unique_ptr<IPrefsTarget> MakeMainWindowPrefsTarget(TqvMainFMX& Window)
{
    return std::make_unique<TMainWindowPrefsTarget>(Window);
}

std::unique_ptr<IPrefsDialog> MakeMainWindowPrefsDlg(QWidget* Owner)
{
    // The cast also gives null for a null Owner. The check must come before the target is made,
    // since that takes the window by reference.
    auto* window = qobject_cast<TqvMainFMX*>(Owner);
    if (window == nullptr)
        return nullptr;
    return MakePrefsDlg(MakeMainWindowPrefsTarget(*window), window);
}

} // namespace qv
