// SPDX-License-Identifier: GPL-3.0-or-later
// The window's options: owns the run's switches (expert, debug, the language following the system's) and
// gives every option of the document and the window its side work, with the version text, the pointer step
// and the language switch. Talks down to the settings, the document, the player, the theme and the platform;
// the list's columns, the Variable Explorer, the command states, the start-up options and the document's
// modified mark reach it through TWindowOptionsHost.
//
// Each setter stores a changed value and does its side work; writing the current value again changes nothing
// and marks nothing modified. The document's options act on the current document and mark it modified; the
// others live in the settings (and the player, the theme or the process-wide defaults that use them).
// Options without side work (DefaultSaveMousePath, MinimizeOnRecord, …) are written straight into the
// settings. Main thread only. The window, the settings, the document, the player, the theme and the services
// of the host must outlive it.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace qv {

namespace platform {
struct PlatformServices;
}
class Player;
struct TAppSettings;
class TMacroFile;
class TTheme;

/// What the options need of the window around them.
struct TWindowOptionsHost {
    platform::PlatformServices* Platform = nullptr;
    TAppSettings* Settings = nullptr;
    TMacroFile* Document = nullptr;
    Player* Play = nullptr;
    TTheme* Theme = nullptr;
    /// The main window: where the toggles of the options are found by name, whose minimized state is asked.
    QWidget* Window = nullptr;
    /// The running version as text.
    std::function<QString()> VersionStr;
    std::function<void(bool Value)> SetModified;
    /// Joins every recorded mouse path into its move.
    std::function<void()> MergeMouseMoves;
    /// The command states follow the options.
    std::function<void()> UpdateActions;
    /// The list's line-number column: whether it shows, and showing or hiding it.
    std::function<bool()> LineNumbersShown;
    std::function<void(bool Show)> ShowLineNumbers;
    /// Shows or hides the Variable Explorer.
    std::function<void(bool Show)> ShowVariableExplorer;
    /// The start-up options: bit 7 ("-minimized", "-play=", "-record") and bit 15 ("-run=", "-record") of
    /// their word, and setting bit 7 of the document's word.
    std::function<bool()> StartMinimizedRequested;
    std::function<bool()> ForceMinToTrayRequested;
    std::function<void(bool Value)> SetDocumentStartMinimized;
    /// "-hidden", kept by the start-up options.
    std::function<bool()> Hidden;
    std::function<void(bool Value)> SetHidden;
};

class WindowOptions
{
public:
    explicit WindowOptions(TWindowOptionsHost host);

    /// Whether the document keeps recorded mouse paths; switched off, its paths are merged into their moves.
    [[nodiscard]] bool SaveMousePath() const;
    void SetSaveMousePath(bool Value);
    /// The window's flag or the document's. False clears the document's flag too (and marks it modified);
    /// True never changes the document.
    [[nodiscard]] bool RelativeMouseMove() const;
    void SetRelativeMouseMove(bool Value);
    /// "-expert", "-debug" and "-hidden".
    [[nodiscard]] bool DoExpert() const { return fDoExpert; }
    void SetDoExpert(bool Value) { fDoExpert = Value; }
    [[nodiscard]] bool DoHidden() const { return m_host.Hidden(); }
    void SetDoHidden(bool Value) { m_host.SetHidden(Value); }
    [[nodiscard]] bool DoDebug() const { return fDoDebug; }
    void SetDoDebug(bool Value) { fDoDebug = Value; }
    /// Lists the deprecated action kinds; the command states follow.
    [[nodiscard]] bool ShowDepActs() const;
    void SetShowDepActs(bool Value);
    /// Start-up option bit 7 or the "StartMinimized" setting; writing sets bit 7 of the document's option word.
    [[nodiscard]] bool StartMinimized() const;
    void SetStartMinimized(bool Value);
    /// Start-up option bit 15 ("-run=", "-record").
    [[nodiscard]] bool ForceMinToTray() const;
    [[nodiscard]] bool MinimizeToTray() const;
    void SetMinimizeToTray(bool Value);
    /// The action overlays while moving through the list; OverlayToggleAct and ShowOverlaysBtn follow.
    [[nodiscard]] bool ShowOverlayVis() const;
    void SetShowOverlayVis(bool Value);
    /// The Variable Explorer's flag; DebugToggleAct and ShowVarsBtn follow, the Explorer shows or hides.
    [[nodiscard]] bool ShowVariables() const;
    void SetShowVariables(bool Value);
    /// The line-number column; LineNumToggleAct and ShowLNBtn follow, the columns are re-fitted and the header
    /// controls laid out again (LayoutHeaderControls).
    [[nodiscard]] bool ShowLineNumbers() const;
    void SetShowLineNumbers(bool Value);
    /// Lays the list's in-header controls out again after the line-number column changed; empty: none.
    std::function<void()> LayoutHeaderControls;
    /// "CheckUpdates" and the update unit's silent installation.
    [[nodiscard]] bool doUpdates() const;
    void SetDoUpdates(bool Value);
    [[nodiscard]] bool SilentUpdates() const;
    void SetSilentUpdates(bool Value);
    /// The process-wide defaults of new picture-search and SmartClick actions.
    [[nodiscard]] bool UseGreyScaleForClicks() const;
    void SetUseGreyScaleForClicks(bool Value);
    [[nodiscard]] int DefaultClickColorTolerance() const;
    void SetDefaultClickColorTolerance(int Value);
    [[nodiscard]] int DefaultImgSearchAlgo() const;
    void SetDefaultImgSearchAlgo(int Value);
    /// The look (the theme's): following the system reads its appearance again; the application's and the
    /// system's mode reload the style and the tray pictures on a change.
    [[nodiscard]] bool AutoThemeChange() const;
    void SetAutoThemeChange(bool Value);
    [[nodiscard]] bool AppsLight() const;
    void SetAppsLight(bool Value);
    [[nodiscard]] bool OSLight() const;
    void SetOSLight(bool Value);
    /// The language follows the system's (the window's translation sets it; "Language" 0).
    [[nodiscard]] bool DefLang() const { return fDefLang; }
    void SetDefLang(bool Value) { fDefLang = Value; }

    /// A pre-release build whose beta mark is not switched off ("-nobeta" is accepted and switches nothing).
    [[nodiscard]] bool PreRelease() const;
    /// " " + the version, then " Beta" in a pre-release build. The argument selects nothing.
    [[nodiscard]] QString GetAppVersionStr(bool Long = false) const;
    /// The pointer step for a playback speed in percent (the engine's table).
    [[nodiscard]] static int GetMouseDelta(int Speed);
    [[nodiscard]] bool IsWindowMinimized() const;
    /// The language the status bar's hidden switch goes to from `CurrentId`: English (9) to German (7), any
    /// other to English; a language whose table does not ship is not taken (the translator keeps its own).
    [[nodiscard]] static int SwitchLanguageId(int CurrentId);

private:
    TWindowOptionsHost m_host;
    bool fDoExpert = false;
    bool fDoDebug = false;
    bool fDoNoBeta = false;
    bool fDefLang = true;
};

} // namespace qv
