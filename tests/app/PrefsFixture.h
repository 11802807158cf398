// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences dialog over a fake window: the target keeps a settings record and the hot keys, writes down
// every setter call, the addresses opened, the engines handed to the wizard and the translations asked for,
// and answers questions through a scripted dialog service.
#pragma once

#include "ai/AIHttpClient.h"
#include "app/settings/AppSettings.h"
#include "app/settings/PrefsDlg.h"
#include "model/net/Internet.h"
#include "tests/support/FakeDialogService.h"

#include <QStringList>

#include <array>
#include <memory>

namespace qv::test {

struct FakePrefsTarget final : IPrefsTarget {
    TAppSettings settings;
    std::array<TExShortcut, kPrefsHotkeyCount> hotkeys{};
    bool expert = false;
    bool preRelease = false;
    FakeDialogService dialogs;
    QStringList calls; ///< "SetHotkey 3 601", "SetDoUpdates 1", "TranslateUI 0", "PrefsStored", ...
    QStringList urls;
    std::vector<std::shared_ptr<TAIEngine>> configured;

    FakePrefsTarget()
    {
        hotkeys[std::size_t(TPrefsHotkey::Stop)] = 53;
        hotkeys[std::size_t(TPrefsHotkey::Capture)] = 49;
    }

    TAppSettings& Settings() override { return settings; }
    TExShortcut Hotkey(TPrefsHotkey Kind) override { return hotkeys[std::size_t(Kind)]; }
    void SetHotkey(TPrefsHotkey Kind, TExShortcut Value) override
    {
        hotkeys[std::size_t(Kind)] = Value;
        log(QStringLiteral("SetHotkey %1 %2").arg(int(Kind)).arg(Value));
    }
    void SetRelativeMouseMove(bool Value) override { set(settings.RelativeMouseMove, Value, "RelativeMouseMove"); }
    void SetShowOverlayVis(bool Value) override { set(settings.ShowMousePathVis, Value, "ShowOverlayVis"); }
    void SetMinimizeToTray(bool Value) override { set(settings.MinimizeToTray, Value, "MinimizeToTray"); }
    void SetShowDepActs(bool Value) override { set(settings.ShowDepActs, Value, "ShowDepActs"); }
    void SetDoUpdates(bool Value) override { set(settings.CheckUpdates, Value, "SetDoUpdates"); }
    void SetSilentUpdates(bool Value) override { set(settings.SilentUpdates, Value, "SetSilentUpdates"); }
    void SetUseGreyScaleForClicks(bool Value) override { set(settings.UseGreyScaleForClicks, Value, "Grey"); }
    void SetDefaultClickColorTolerance(int Value) override { set(settings.DefaultClickColorTolerance, Value, "Tolerance"); }
    bool DoExpert() override { return expert; }
    bool PreRelease() override { return preRelease; }
    QString AppVersionText() override { return QStringLiteral(" 9.8.7"); }
    void TranslateUI(bool Automatic) override { log(QStringLiteral("TranslateUI %1").arg(int(Automatic))); }
    IDialogService& Dialogs() override { return dialogs; }
    void OpenURL(const QString& Url) override { urls << Url; }
    void ConfigureAIEngine(const std::shared_ptr<TAIEngine>& Engine) override { configured.push_back(Engine); }
    void PrefsStored() override { log(QStringLiteral("PrefsStored")); }

private:
    template <class T>
    void set(T& field, T value, const char* name)
    {
        if (field != value)
            log(QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(int(value)));
        field = value;
    }
    void log(const QString& line) { calls << line; }
};

/// A dialog over its own fake target, made by show() (set up the target first). The process-wide internet
/// settings are restored afterwards.
struct PrefsFixture {
    TInternetSettings savedNet = InternetSettings();
    FakePrefsTarget target;
    std::unique_ptr<TPrefsDlg> dlg;

    PrefsFixture() = default;
    PrefsFixture(const PrefsFixture&) = delete;
    PrefsFixture& operator=(const PrefsFixture&) = delete;
    ~PrefsFixture()
    {
        dlg.reset();
        SetInternetSettings(savedNet);
    }

    /// Makes the dialog on first use and loads it as the window's settings command does.
    TPrefsDlg& show(int HelpIndex = -1, int TabIndex = -1)
    {
        if (dlg == nullptr)
            dlg = std::make_unique<TPrefsDlg>(target);
        dlg->PrepareBubbleHelp(HelpIndex, TabIndex);
        dlg->FormShow();
        return *dlg;
    }
    /// OK as the user presses it, then the close.
    void ok()
    {
        dlg->OKBtnClick();
        dlg->FormClose();
    }
};

} // namespace qv::test
