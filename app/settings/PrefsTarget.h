// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as the preferences dialog sees it. The dialog loads every option from here when it is shown
// and writes it back on OK; it never includes the window. The window implements it (app/MainWindowPrefs.cpp),
// tests a fake.
//
// Plain options are fields of the window's settings record, read and written in place; options whose change
// has side effects go through a setter that carries them (the record follows the setter). The process-wide
// values (proxy, AI read time-out, default text engine, API keys) are written by the dialog itself where they
// live. Main thread only.
#pragma once

#include "model/ExShortcuts.h"

#include <QString>

#include <memory>

namespace qv {

class IDialogService;
class TAIEngine;
struct TAppSettings;

/// The seven hot-key fields, in the order of the dialog's field array. Capture is the action editors' capture
/// key (setting "RecordAction").
enum class TPrefsHotkey : int { Rec, NewRec, Stop, Play, PlayPos, PlaySel, Capture, Count };
inline constexpr int kPrefsHotkeyCount = int(TPrefsHotkey::Count);

class IPrefsTarget
{
public:
    virtual ~IPrefsTarget() = default;

    /// The window's settings record; valid for the target's life.
    [[nodiscard]] virtual TAppSettings& Settings() = 0;

    [[nodiscard]] virtual TExShortcut Hotkey(TPrefsHotkey Kind) = 0;
    /// Through the window's setter: a registered kind is registered again with the new word.
    virtual void SetHotkey(TPrefsHotkey Kind, TExShortcut Value) = 0;

    // ---- Options with side effects; each value is read back from Settings() ----
    virtual void SetRelativeMouseMove(bool Value) = 0;
    virtual void SetShowOverlayVis(bool Value) = 0;
    virtual void SetMinimizeToTray(bool Value) = 0;
    virtual void SetShowDepActs(bool Value) = 0;
    virtual void SetDoUpdates(bool Value) = 0;
    virtual void SetSilentUpdates(bool Value) = 0;
    virtual void SetUseGreyScaleForClicks(bool Value) = 0;
    virtual void SetDefaultClickColorTolerance(int Value) = 0;

    // ---- The run ----
    /// Started with "-expert": the beta-test options show.
    [[nodiscard]] virtual bool DoExpert() = 0;
    /// A pre-release build run without "-nobeta": the update check stays on, beta versions are included.
    [[nodiscard]] virtual bool PreRelease() = 0;
    /// The program's version text as the window's caption shows it.
    [[nodiscard]] virtual QString AppVersionText() = 0;
    /// The UI language changed (the translator holds the new one): the window translates itself again;
    /// Automatic: the language follows the system's.
    virtual void TranslateUI(bool Automatic) = 0;

    // ---- Services ----
    [[nodiscard]] virtual IDialogService& Dialogs() = 0;
    virtual void OpenURL(const QString& Url) = 0;
    /// Shows the AI plug-in wizard modally for the engine; returns when it closed.
    virtual void ConfigureAIEngine(const std::shared_ptr<TAIEngine>& Engine) = 0;
    /// OK stored every value (the window takes the process-wide ones into its record).
    virtual void PrefsStored() = 0;
};

} // namespace qv
