// SPDX-License-Identifier: GPL-3.0-or-later
// The window's options: the document's and the window's properties with their side work, the version text,
// the pointer step and the language switch.
#include "app/settings/WindowOptions.h"

#include "app/settings/AppSettings.h"
#include "app/settings/BuildInfo.h"
#include "app/settings/Theme.h"
#include "engine/play/MousePath.h"
#include "engine/play/Player.h"
#include "engine/ui/FormHelpers.h"
#include "model/MacroActions.h"
#include "platform/Platform.h"

#include <QAction>
#include <QToolButton>

#include <utility>

namespace qv {

namespace {

// Puts one set of getters and setters in front of options that live in several places: the
// settings, the current document, the player, the theme and process-wide defaults. A getter reads
// one of these places or combines two. A setter writes the copies its users read and then runs the
// side work through the host's callbacks or on the window's named controls. Some setters return
// early on an unchanged value, while others write through again.
constexpr int kEnglishId = 9;
constexpr int kGermanId = 7;

/// Sets the checked state of the window's child action and the pressed state of the button named.
void reflect(QObject* window, const char* actionName, const char* buttonName, bool on)
{
    // The lookup goes by object name through all descendants, and a missing action or button is
    // skipped. setChecked emits toggled on a change but not triggered, so a handler on triggered
    // does not run from here.
    if (auto* action = window->findChild<QAction*>(QLatin1String(actionName)))
        action->setChecked(on);
    if (auto* button = window->findChild<QToolButton*>(QLatin1String(buttonName))) {
        // A button that is not checkable ignores setChecked, so this has to come first.
        button->setCheckable(true);
        button->setChecked(on);
    }
}

} // namespace

WindowOptions::WindowOptions(TWindowOptionsHost host) : m_host(std::move(host))
{
    // The test reads m_host because host has already been moved from. It covers the pointers only
    // and is compiled out where Qt's asserts are off; the callbacks must be filled in as well,
    // since most are called without a test.
    Q_ASSERT(m_host.Platform != nullptr && m_host.Settings != nullptr && m_host.Document != nullptr
             && m_host.Play != nullptr && m_host.Theme != nullptr && m_host.Window != nullptr);
}

// ==== The document's options ============================================================================

bool WindowOptions::SaveMousePath() const
{
    return m_host.Document->SaveMousePath();
}

void WindowOptions::SetSaveMousePath(bool Value)
{
    // Without this return, writing the same value again would mark the document modified.
    if (Value == m_host.Document->SaveMousePath())
        return;
    m_host.Document->SetSaveMousePath(Value);
    // Only switching off touches recorded moves; switching on leaves the existing ones as they
    // are.
    if (!Value)
        m_host.MergeMouseMoves();
    m_host.SetModified(true);
}

bool WindowOptions::RelativeMouseMove() const
{
    // Either flag is enough: with the setting false and the document's flag true, the result is
    // true.
    return m_host.Settings->RelativeMouseMove || m_host.Document->RelativeMouseMove();
}

void WindowOptions::SetRelativeMouseMove(bool Value)
{
    m_host.Settings->RelativeMouseMove = Value;
    // The player holds its own copy of the flag, so it must be written together with the setting.
    m_host.Play->fRelativeMouseMove = Value;
    // The getter joins both flags with OR, so false has to clear the document's flag too, or the
    // option would still read true. The document is marked modified only if its flag really
    // changed.
    if (!Value && m_host.Document->RelativeMouseMove()) {
        m_host.Document->SetRelativeMouseMove(false);
        m_host.SetModified(true);
    }
}

// ==== The window's and the process's options ============================================================

bool WindowOptions::ShowDepActs() const
{
    return m_host.Settings->ShowDepActs;
}

void WindowOptions::SetShowDepActs(bool Value)
{
    if (Value == m_host.Settings->ShowDepActs)
        return;
    m_host.Settings->ShowDepActs = Value;
    m_host.UpdateActions();
}

bool WindowOptions::StartMinimized() const
{
    return m_host.StartMinimizedRequested() || m_host.Settings->StartMinimized;
}

void WindowOptions::SetStartMinimized(bool Value)
{
    // This goes to the document's option word and leaves Settings->StartMinimized alone. While
    // that setting is on, StartMinimized() returns true whatever is written here.
    m_host.SetDocumentStartMinimized(Value);
}

bool WindowOptions::ForceMinToTray() const
{
    return m_host.ForceMinToTrayRequested();
}

bool WindowOptions::MinimizeToTray() const
{
    return m_host.Settings->MinimizeToTray;
}

void WindowOptions::SetMinimizeToTray(bool Value)
{
    m_host.Settings->MinimizeToTray = Value;
}

bool WindowOptions::ShowOverlayVis() const
{
    return m_host.Settings->ShowMousePathVis;
}

void WindowOptions::SetShowOverlayVis(bool Value)
{
    m_host.Settings->ShowMousePathVis = Value;
    // The player reads its own copy, so both are written, even when the value is unchanged.
    m_host.Play->fShowOverlayVis = Value;
    reflect(m_host.Window, "OverlayToggleAct", "ShowOverlaysBtn", Value);
}

bool WindowOptions::ShowVariables() const
{
    return m_host.Settings->ShowVariables;
}

void WindowOptions::SetShowVariables(bool Value)
{
    m_host.Settings->ShowVariables = Value;
    reflect(m_host.Window, "DebugToggleAct", "ShowVarsBtn", Value);
    m_host.ShowVariableExplorer(Value);
}

bool WindowOptions::ShowLineNumbers() const
{
    return m_host.Settings->ShowLineNumbers;
}

void WindowOptions::SetShowLineNumbers(bool Value)
{
    // The stored flag and the visible column can differ, so both must match before the call is
    // skipped. With the setting true but the column still hidden, SetShowLineNumbers(true) goes on
    // and shows it.
    if (Value == m_host.Settings->ShowLineNumbers && Value == m_host.LineNumbersShown())
        return;
    m_host.Settings->ShowLineNumbers = Value;
    m_host.ShowLineNumbers(Value);
    reflect(m_host.Window, "LineNumToggleAct", "ShowLNBtn", Value);
    // Runs last, so that the header controls are laid out against the column's new state. The
    // callback is optional, and calling an empty one would throw.
    if (LayoutHeaderControls)
        LayoutHeaderControls();
}

bool WindowOptions::doUpdates() const
{
    return m_host.Settings->CheckUpdates;
}

void WindowOptions::SetDoUpdates(bool Value)
{
    m_host.Settings->CheckUpdates = Value;
}

bool WindowOptions::SilentUpdates() const
{
    return m_host.Settings->SilentUpdates;
}

void WindowOptions::SetSilentUpdates(bool Value)
{
    m_host.Settings->SilentUpdates = Value;
}

bool WindowOptions::UseGreyScaleForClicks() const
{
    // The getter reads the process-wide default, not the setting, so a value written to the
    // settings alone would not show up here.
    return DefUseGreyScaleForClicks;
}

void WindowOptions::SetUseGreyScaleForClicks(bool Value)
{
    // Three copies are kept equal: the process-wide default, the stored setting and the player's
    // own flag.
    DefUseGreyScaleForClicks = Value;
    m_host.Settings->UseGreyScaleForClicks = Value;
    m_host.Play->UseGreyScaleForClicks = Value;
}

int WindowOptions::DefaultClickColorTolerance() const
{
    return DefClickColorTolerance;
}

void WindowOptions::SetDefaultClickColorTolerance(int Value)
{
    DefClickColorTolerance = Value;
    m_host.Settings->DefaultClickColorTolerance = Value;
}

int WindowOptions::DefaultImgSearchAlgo() const
{
    return DefImgSearchAlgo;
}

void WindowOptions::SetDefaultImgSearchAlgo(int Value)
{
    // The process-wide default is a single byte, while the setting keeps the whole int. A Value
    // from 0 to 255 is the same in both.
    DefImgSearchAlgo = std::uint8_t(Value);
    m_host.Settings->DefaultImgSearchAlgo = Value;
}

bool WindowOptions::AutoThemeChange() const
{
    return m_host.Theme->fAutoThemeChange;
}

void WindowOptions::SetAutoThemeChange(bool Value)
{
    m_host.Theme->fAutoThemeChange = Value;
    platform::IAppearance* appearance = m_host.Platform->appearance.get();
    // Switching off keeps the current look. Switching on without an appearance service stores the
    // flag and leaves both modes unchanged.
    if (!Value || appearance == nullptr)
        return;
    // Read once, so that both modes get the same answer and the application's mode catches up with
    // the system at once instead of at its next change.
    const bool light = appearance->isLight();
    m_host.Theme->SetOSLight(light);
    m_host.Theme->SetAppsLight(light);
}

bool WindowOptions::AppsLight() const
{
    return m_host.Theme->AppsLight();
}

void WindowOptions::SetAppsLight(bool Value)
{
    m_host.Theme->SetAppsLight(Value);
}

bool WindowOptions::OSLight() const
{
    return m_host.Theme->OSLight();
}

void WindowOptions::SetOSLight(bool Value)
{
    m_host.Theme->SetOSLight(Value);
}

// ==== Functions =========================================================================================

bool WindowOptions::PreRelease() const
{
    return IsBetaBuild && !fDoNoBeta;
}

QString WindowOptions::GetAppVersionStr(bool Long) const
{
    (void)Long;
    QString text = QLatin1Char(' ') + m_host.VersionStr();
    if (PreRelease())
        text += QStringLiteral(" Beta");
    return text;
}

int WindowOptions::GetMouseDelta(int Speed)
{
    // The qualifier is needed: a plain GetMouseDelta would find this member first and call itself
    // without end.
    return qv::GetMouseDelta(Speed);
}

bool WindowOptions::IsWindowMinimized() const
{
    // The windows service is dereferenced, so it must exist by the time this is called; unlike the
    // appearance service, it is not optional.
    return TFormHelper::IsWindowMinimized(*m_host.Platform->windows, m_host.Window);
}

int WindowOptions::SwitchLanguageId(int CurrentId)
{
    // From 9 the switch goes to 7 and then back to 9. From another id such as 12 it goes to 9, and
    // further calls stay between 9 and 7.
    return CurrentId == kEnglishId ? kGermanId : kEnglishId;
}

} // namespace qv
