// SPDX-License-Identifier: GPL-3.0-or-later
// The list's optimise and combine commands, the search boxes in the list's header with the label index behind
// them, the editors' label-list and action-walk hooks, and the find-and-replace dialog.
#include "app/list/ListCommands.h"

#include "app/list/ActionListController.h"
#include "app/list/ActionListEditor.h"
#include "app/list/ActionListView.h"
#include "app/list/ActionOptimizer.h"
#include "app/list/FindRepDlg.h"
#include "app/list/FindReplace.h"
#include "app/list/ListHeaderSearch.h"
#include "app/list/MainActionList.h"
#include "app/settings/Theme.h"
#include "dialogs/EditorContext.h"
#include "model/DialogService.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/UndoEngine.h"
#include "model/i18n/ui/FormTranslator.h"

#include <QAction>
#include <QMenu>

namespace qv {

namespace {

constexpr int kMouseButton = 1, kClick = 3, kKeyDownUp = 4, kKeyPress = 5;
/// The hint panel's tag of the optimiser's report.
constexpr int kOptimizeHintTag = 7;

} // namespace

void ListCommands::CreateSearch()
{
    ActionListController& list = m_host.List->Controller();
    const TNamedCommand commands[] = {
        {"OptimizeAct", 450, &ListCommands::OptimizeActExecute},
        {"CombineClickAct", 412, &ListCommands::CombineClickActExecute},
        {"CombinePressAct", 413, &ListCommands::CombinePressActExecute},
    };
    ListPopup->addSeparator()->setObjectName(QStringLiteral("Sep1Item"));
    MakeCommands(commands, ListPopup);
    // The command states' dry run: the same rules as the merge, nothing changed.
    CanOptimizeSelection = [this] {
        const ActionListController& l = m_host.List->Controller();
        if (l.SelectedRows().size() > 1)
            return m_host.CombineActions(l.IndexOfAction(l.ActionOfRow(l.LastSelectedRow())),
                                         l.IndexOfAction(l.ActionOfRow(l.FirstSelectedRow())), true)
                   > 0;
        return m_host.CombineActions(m_host.Document->ActionList().Count() - 1, 0, true) > 0;
    };

    TTheme* theme = m_host.Theme;
    m_headerSearch = std::make_unique<TListHeaderSearch>(list, m_host.List->ListView());
    m_headerSearch->SetButtonImages(theme->ButtonImages);
    m_headerSearch->CreateControls();
    // A change of the look: the buttons' pictures and the places of the boxes again (they are made once).
    theme->OnResourcesLoaded = [this, theme, previous = std::move(theme->OnResourcesLoaded)] {
        if (previous)
            previous();
        if (m_headerSearch != nullptr) {
            m_headerSearch->SetButtonImages(theme->ButtonImages);
            m_headerSearch->LayoutControls();
        }
    };
    // Undo and Redo put actions back without label events: the index is read from the document again, once
    // it is next needed.
    for (QAction* command : {m_host.Undo, m_host.Redo})
        connect(command, &QAction::triggered, this, [this] {
            if (m_headerSearch != nullptr)
                m_headerSearch->ReindexWhenNeeded();
        });

    TEditorContext& editors = EditorContext();
    editors.OnGetLabelNames = [this](QStringList& names) { m_headerSearch->GetLabelNames(names); };
    editors.OnIterateActions = [this](bool forward, const std::function<bool(TMacroAction&)>& visit) {
        m_headerSearch->IterateActions(forward, [&visit](TMacroAction& action, bool& stop, int) {
            stop = !visit(action);
        });
    };

    m_findReplace = std::make_unique<TFindReplace>(list);
    m_findReplace->MarkModified = [this] { m_host.SetModified(true); };
    m_findRepDlg = new TFindRepDlg(*m_findReplace, m_host.Window);
    m_findRepDlg->ShowMessage = [this](const QString& text) {
        ButtonsDlgRequest request;
        request.Caption = UiText(1225);
        request.Text = text;
        request.ButtonNames = {UiText(14)};
        request.ButtonValues = {mrOk};
        request.DefaultResult = mrOk;
        m_host.Dialogs->ShowButtonsDlg(request);
    };
    connect(m_host.Find, &QAction::triggered, this, [this] { m_host.RunCommand([this] { FindRepActExecute(); }); });
    // Its caption is translated with the window.
    SetTag(m_host.Find, 467);
}

void ListCommands::DestroySearch()
{
    TEditorContext& editors = EditorContext();
    editors.OnGetLabelNames = nullptr;
    editors.OnIterateActions = nullptr;
    if (m_headerSearch != nullptr)
        m_headerSearch->ReleaseLabelHandler();
}

// ==== Optimising ========================================================================================

void ListCommands::DeleteRecordedAction(int Index)
{
    // The recorder's and the optimiser's removals record no step: the history's indexes no longer hold.
    if (DeleteAction(nullptr, Index, -1, false, false))
        m_undoEngine->Clear();
}

void ListCommands::DeleteActions(const std::vector<int>& indexesDescending)
{
    // The recorder's merge of its newest pair removes one action, as a deletion always did.
    if (indexesDescending.size() == 1) {
        DeleteRecordedAction(indexesDescending.front());
        return;
    }
    if (DeleteActionsWithoutUndo(m_host.List->Controller(), m_editor->Hooks(), indexesDescending))
        m_undoEngine->Clear();
}

void ListCommands::OptimizeActExecute()
{
    if (m_host.Recording() || m_host.Playing())
        return;
    ActionListController& list = m_host.List->Controller();
    int merges = 0;
    if (list.SelectedRows().size() > 1) {
        const int to = list.IndexOfAction(list.ActionOfRow(list.LastSelectedRow()));
        const int from = list.IndexOfAction(list.ActionOfRow(list.FirstSelectedRow()));
        list.BeginListUpdate();
        merges = m_host.CombineActions(to, from, false);
        list.EndListUpdate();
    } else {
        ButtonsDlgRequest question;
        question.Caption = UiText(21);
        question.Text = UiText(71);
        question.ButtonNames = {UiText(12), UiText(13)};
        question.ButtonValues = {mrYes, mrNo};
        question.DefaultResult = mrNo;
        if (m_host.Dialogs->ShowButtonsDlg(question) != mrYes)
            return;
        list.BeginListUpdate();
        merges = m_host.CombineActions(m_host.Document->ActionList().Count() - 1, 0, false);
        list.EndListUpdate();
    }
    if (merges == 0) {
        m_host.ShowHint(UiText(68), kOptimizeHintTag);
    } else {
        // The merges recorded no steps: the history's steps no longer point at their actions.
        m_undoEngine->Clear();
        m_host.SetModified(true);
        m_host.ShowHint(UiText(67).replace(QLatin1String("%d"), QString::number(merges)), kOptimizeHintTag);
    }
    m_host.UpdateUI();
}

void ListCommands::CombineLowest(int fromKind, int toKind)
{
    if (m_host.Recording() || m_host.Playing())
        return;
    if (!CombineLowestRows(m_host.List->Controller(), *m_editor, fromKind, toKind))
        return;
    m_undoEngine->Clear();
    m_host.SetModified(true);
    m_host.UpdateUI();
}

void ListCommands::CombineClickActExecute()
{
    CombineLowest(kMouseButton, kClick);
}

void ListCommands::CombinePressActExecute()
{
    CombineLowest(kKeyDownUp, kKeyPress);
}

// ==== Header search and label index =====================================================================

void ListCommands::RelayoutHeaderSearch()
{
    if (m_headerSearch != nullptr)
        m_headerSearch->LayoutControls();
}

void ListCommands::BeginLoadLabels()
{
    m_headerSearch->BeginIndexing();
}

void ListCommands::FillLabelDropDown()
{
    m_headerSearch->FillLabelDropDown();
}

void ListCommands::DoIndexLabel(TMacroAction* Action, const QString& OldName, const QString& NewName)
{
    m_headerSearch->DoIndexLabel(Action, OldName, NewName);
}

// ==== Find and replace ==================================================================================

void ListCommands::FindRepActExecute()
{
    m_findRepDlg->ShowFor(m_host.Window);
}

} // namespace qv
