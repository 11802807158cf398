// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/variables/VariableExplorer.h"

#include "app/settings/AppSettings.h"
#include "model/VariableStore.h"

#include <QWidget>

namespace qv {

// Carries one lazily made dialog through its life: the first permitted Show builds it, later calls
// show or hide the same object, and Destroy frees it. Options go from the settings into the dialog
// when it is shown or restored, and come back through KeepOptions or the OnClose handler. The free
// functions hold the copying and closing steps; the class feeds them the live dialog and the
// host's callbacks.
void DoVarsNeedSaveSettings(const TVarsViewOptions& explorer, TVarsViewOptions& window)
{
    window = explorer;
}

void DoVarsViewClose(const TVarsViewOptions& explorer, TVarsViewOptions& window,
                     const std::function<void(bool)>& setShowVariables)
{
    DoVarsNeedSaveSettings(explorer, window);
    if (setShowVariables)
        setShowVariables(false);
}

void ClearVariables()
{
    // The Variable Explorer, once it exists, brackets this with its own update.
    VariableStore().Clear();
}

namespace {

TVarsViewOptions explorerOptions(const TVarsViewDlg& Explorer)
{
    return {Explorer.PreviewLast(), Explorer.PreviewWordWrap(), Explorer.AlwaysOnTop()};
}

void keepOptions(TAppSettings& Settings, const TVarsViewOptions& Kept)
{
    Settings.VarPreviewLast = Kept.fVarPreviewLast;
    Settings.VarPreviewWrap = Kept.fVarPreviewWordWrap;
    Settings.VarsOnTop = Kept.fVarsOnTop;
}

} // namespace

VariableExplorer::VariableExplorer(TVariableExplorerHost host) : m_host(std::move(host))
{
    // Only the two pointers are asserted. The host's four callbacks are called without a test for
    // empty, so each must be set.
    Q_ASSERT(m_host.Settings != nullptr && m_host.Window != nullptr);
}

VariableExplorer::~VariableExplorer() = default;

void VariableExplorer::Clear()
{
    // The bracket opens before either side is emptied and closes only after the store is, so the
    // dialog treats both as one update.
    if (m_view != nullptr) {
        m_view->BeginVarUpdate();
        m_view->Clear();
    }
    qv::ClearVariables();
    if (m_view != nullptr)
        m_view->EndVarUpdate();
}

void VariableExplorer::KeepOptions()
{
    if (m_view == nullptr)
        return;
    TVarsViewOptions kept;
    DoVarsNeedSaveSettings(explorerOptions(*m_view), kept);
    keepOptions(*m_host.Settings, kept);
}

void VariableExplorer::Show(bool Value)
{
    TAppSettings& settings = *m_host.Settings;
    // Hiding never builds the dialog: without one, Show(false) returns here.
    if (m_view == nullptr) {
        // Until the deferred start-up reopens it, only the flag is set.
        if (!Value || !m_host.MayCreate())
            return;
        m_view = std::make_unique<TVarsViewDlg>(VariableStore(), m_host.Services, m_host.Window);
        m_view->SetCanEditVars(m_host.Paused());
        m_view->fOnJumpToAction = [this](TMacroAction* Action) { m_host.JumpToAction(Action); };
        m_view->fOnNeedSaveSettings = [this](TVarsViewDlg*) { KeepOptions(); };
        // Closing goes through the host's SetShowVariables, so the window's flag and toggles
        // follow. That leads back into Show(false), which hides the dialog.
        m_view->OnClose = [this](TVarsViewDlg* Explorer) {
            TVarsViewOptions kept;
            DoVarsViewClose(explorerOptions(*Explorer), kept, [this](bool Show) { m_host.SetShowVariables(Show); });
            keepOptions(*m_host.Settings, kept);
        };
    }
    TVarsViewDlg& view = *m_view;
    if (!Value) {
        KeepOptions();
        view.hide();
        return;
    }
    view.Translate();
    view.SetPreviewWordWrap(settings.VarPreviewWrap);
    view.SetPreviewLast(settings.VarPreviewLast);
    // Set before show(), because Qt hides a visible window when its flags change.
    view.SetAlwaysOnTop(settings.VarsOnTop);
    view.UpdatePosition(m_host.Window->frameGeometry());
    view.show();
}

void VariableExplorer::Restore()
{
    const TAppSettings& settings = *m_host.Settings;
    if (settings.ShowVariables) {
        // Goes through the host, not straight to Show, so the window's toggles agree with the
        // dialog.
        m_host.SetShowVariables(true); // translates it and applies the kept options
        return;
    }
    if (m_view != nullptr) {
        m_view->Translate();
        m_view->SetPreviewWordWrap(settings.VarPreviewWrap);
        m_view->SetPreviewLast(settings.VarPreviewLast);
        m_view->SetAlwaysOnTop(settings.VarsOnTop);
    }
}

void VariableExplorer::Destroy()
{
    m_view.reset();
}

void VariableExplorer::Translate()
{
    if (m_view != nullptr)
        m_view->Translate();
}

void VariableExplorer::SetCanEdit(bool Paused)
{
    if (m_view != nullptr)
        m_view->SetCanEditVars(Paused);
}

} // namespace qv
