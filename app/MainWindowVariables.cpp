// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of the Variable Explorer: showing and hiding it, its three events, its kept options,
// the paused state that allows edits, and the store's clearing.
#include "app/MainWindow.h"

#include "app/AppSettings.h"
#include "app/MainActionList.h"
#include "app/PlaybackPanel.h"
#include "app/VarsViewDlg.h"
#include "model/VariableStore.h"
#include "platform/Platform.h"

namespace qv {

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
    const TVarsViewOptions explorer{m_varsView->PreviewLast(), m_varsView->PreviewWordWrap(),
                                    m_varsView->AlwaysOnTop()};
    TVarsViewOptions kept;
    DoVarsNeedSaveSettings(explorer, kept);
    m_settings.VarPreviewLast = kept.fVarPreviewLast;
    m_settings.VarPreviewWrap = kept.fVarPreviewWordWrap;
    m_settings.VarsOnTop = kept.fVarsOnTop;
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
        m_varsView->fOnJumpToAction = [this](TMacroAction* Action) {
            // An action hidden by the filter or inside a collapsed group has no row: nothing is selected.
            if (const int row = RowOfAction(Action); row >= 0)
                SelectAndShowRow(row);
        };
        m_varsView->fOnNeedSaveSettings = [this](TVarsViewDlg*) { KeepVarsViewOptions(); };
        // Hiding keeps the options (below).
        m_varsView->OnClose = [this](TVarsViewDlg*) { SetShowVariables(false); };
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
