// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of the Variable Explorer: showing and hiding it, its three events, its kept options,
// the paused state that allows edits, and the store's clearing.
#include "app/MainWindow.h"

#include "app/list/ActionListController.h"
#include "app/settings/AppSettings.h"
#include "app/list/MainActionList.h"
#include "app/list/PlaybackPanel.h"
#include "app/variables/VarsViewDlg.h"
#include "model/VariableStore.h"
#include "platform/Platform.h"

namespace qv {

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

void TqvMainFMX::ClearVariables()
{
    if (m_varsView != nullptr) {
        m_varsView->BeginVarUpdate();
        m_varsView->Clear();
    }
    qv::ClearVariables();
    if (m_varsView != nullptr)
        m_varsView->EndVarUpdate();
}

void TqvMainFMX::KeepVarsViewOptions()
{
    if (m_varsView == nullptr)
        return;
    TVarsViewOptions kept;
    DoVarsNeedSaveSettings(explorerOptions(*m_varsView), kept);
    keepOptions(m_settings, kept);
}

void TqvMainFMX::ShowVarsView(bool Value)
{
    if (m_varsView == nullptr) {
        // Until the deferred start-up reopens it, only the flag is set.
        if (!Value || isInitializing || m_destroyed)
            return;
        platform::PlatformServices& platform = *m_services.Platform;
        m_varsView = std::make_unique<TVarsViewDlg>(
            VariableStore(), TVarsViewServices{platform.clipboard.get(), platform.displays.get(), &dialogs()}, this);
        m_varsView->SetCanEditVars(Paused());
        // An action hidden by the filter or inside a collapsed group has no row: nothing is selected.
        m_varsView->fOnJumpToAction = [this](TMacroAction* Action) { m_list->Controller().DoJumpToAction(Action); };
        m_varsView->fOnNeedSaveSettings = [this](TVarsViewDlg*) { KeepVarsViewOptions(); };
        m_varsView->OnClose = [this](TVarsViewDlg* Explorer) {
            TVarsViewOptions kept;
            DoVarsViewClose(explorerOptions(*Explorer), kept, [this](bool Show) { SetShowVariables(Show); });
            keepOptions(m_settings, kept);
        };
    }
    TVarsViewDlg& view = *m_varsView;
    if (!Value) {
        KeepVarsViewOptions();
        view.hide();
        return;
    }
    view.Translate();
    view.SetPreviewWordWrap(m_settings.VarPreviewWrap);
    view.SetPreviewLast(m_settings.VarPreviewLast);
    view.SetAlwaysOnTop(m_settings.VarsOnTop);
    view.UpdatePosition(frameGeometry());
    view.show();
}

void TqvMainFMX::RestoreVarsView()
{
    if (m_settings.ShowVariables) {
        SetShowVariables(true); // translates it and applies the kept options
        return;
    }
    if (m_varsView != nullptr) {
        m_varsView->Translate();
        m_varsView->SetPreviewWordWrap(m_settings.VarPreviewWrap);
        m_varsView->SetPreviewLast(m_settings.VarPreviewLast);
        m_varsView->SetAlwaysOnTop(m_settings.VarsOnTop);
    }
}

void TqvMainFMX::DestroyVarsView()
{
    m_varsView.reset();
}

} // namespace qv
