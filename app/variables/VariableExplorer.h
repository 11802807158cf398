// SPDX-License-Identifier: GPL-3.0-or-later
// The Variable Explorer as the window shows it: owns the explorer dialog (made on its first showing, kept for
// the run) and keeps the dialog's options in the settings. Talks down to the settings and the variable store;
// the run's paused state and the list's jump to an action reach it through TVariableExplorerHost.
//
// Main thread only. The window, the settings and the services of the host must outlive it.
#pragma once

#include "app/variables/VarsViewDlg.h"

#include <functional>
#include <memory>

class QWidget;

namespace qv {

struct TAppSettings;
class TMacroAction;

/// The Variable Explorer's remembered options.
struct TVarsViewOptions {
    bool fVarPreviewLast = false;
    bool fVarPreviewWordWrap = false;
    bool fVarsOnTop = false;
    friend bool operator==(const TVarsViewOptions&, const TVarsViewOptions&) = default;
};
/// The Explorer asks the window to keep its options: they are copied into the window's.
void DoVarsNeedSaveSettings(const TVarsViewOptions& explorer, TVarsViewOptions& window);
/// The Explorer closes: its options are kept, then the window's ShowVariables becomes false.
void DoVarsViewClose(const TVarsViewOptions& explorer, TVarsViewOptions& window,
                     const std::function<void(bool)>& setShowVariables);
/// Empties the variable store (names, values, binary values, change times, setters).
void ClearVariables();

/// What the Explorer needs of the window around it.
struct TVariableExplorerHost {
    TAppSettings* Settings = nullptr;
    TVarsViewServices Services;
    /// The main window: the Explorer's owner, placed beside it.
    QWidget* Window = nullptr;
    /// Whether the run is paused (the variables may then be edited).
    std::function<bool()> Paused;
    /// False while the window initialises or goes: the Explorer is not made then.
    std::function<bool()> MayCreate;
    /// Selects and shows the row of an action (the Explorer's jump).
    std::function<void(TMacroAction* Action)> JumpToAction;
    /// The window's SetShowVariables: its flag and toggles, then Show (the close button, the reopening).
    std::function<void(bool Value)> SetShowVariables;
};

class VariableExplorer
{
public:
    explicit VariableExplorer(TVariableExplorerHost host);
    ~VariableExplorer();

    /// The Explorer; null until it was first shown.
    [[nodiscard]] TVarsViewDlg* view() const { return m_view.get(); }
    /// Created on the first showing (when MayCreate), its three events bound, then hidden with its options
    /// kept, or translated, given the kept options, placed beside the window and shown.
    void Show(bool Value);
    /// The deferred start-up's step: translated, reopened when it was open at the last exit, options given.
    void Restore();
    /// Copies the Explorer's preview-last, word-wrap and stay-on-top options into the settings.
    void KeepOptions();
    /// Before the settings are saved at destruction: the Explorer goes and hands its options over.
    void Destroy();
    /// Empties the variable store; the Explorer, when it exists, is emptied with it in one update.
    void Clear();
    void Translate();
    /// The run was paused or resumed: edits are allowed while paused.
    void SetCanEdit(bool Paused);

private:
    TVariableExplorerHost m_host;
    std::unique_ptr<TVarsViewDlg> m_view;
};

} // namespace qv
