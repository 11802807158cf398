// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's optimise and combine commands, the search boxes in the list's header with the label
// index behind them, the editors' label-list and action-walk hooks, and the find-and-replace dialog.
#include "app/MainWindow.h"

#include "app/list/ActionListController.h"
#include "app/list/ActionListEditor.h"
#include "app/list/ActionListView.h"
#include "app/list/ActionOptimizer.h"
#include "app/list/FindRepDlg.h"
#include "app/list/FindReplace.h"
#include "app/list/ListHeaderSearch.h"
#include "app/list/ListCommands.h"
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

void TqvMainFMX::CreateSearch()
{
    ActionListController& list = m_list->Controller();
    const struct {
        const char* name;
        int textId;
        void (TqvMainFMX::*execute)();
    } commands[] = {
        {"OptimizeAct", 450, &TqvMainFMX::OptimizeActExecute},
        {"CombineClickAct", 412, &TqvMainFMX::CombineClickActExecute},
        {"CombinePressAct", 413, &TqvMainFMX::CombinePressActExecute},
    };
    QMenu* popup = m_listCommands->listPopup();
    popup->addSeparator()->setObjectName(QStringLiteral("Sep1Item"));
    for (const auto& c : commands) {
        auto* action = new QAction(UiText(c.textId), this);
        action->setObjectName(QLatin1String(c.name));
        connect(action, &QAction::triggered, this, [this, execute = c.execute] { RunCommand([this, execute] { (this->*execute)(); }); });
        addAction(action);
        popup->addAction(action);
    }
    // The command states' dry run: the same rules as the merge, nothing changed.
    m_listCommands->CanOptimizeSelection = [this] {
        const ActionListController& l = m_list->Controller();
        if (l.SelectedRows().size() > 1)
            return CombineActions(l.IndexOfAction(l.ActionOfRow(l.LastSelectedRow())),
                                  l.IndexOfAction(l.ActionOfRow(l.FirstSelectedRow())), true)
                   > 0;
        return CombineActions(m_document->ActionList().Count() - 1, 0, true) > 0;
    };

    m_headerSearch = std::make_unique<TListHeaderSearch>(list, m_list->ListView());
    // The line-number toggle moves the header's first column: the boxes follow it.
    LayoutHeaderControls = [this] { RelayoutHeaderSearch(); };
    m_headerSearch->SetButtonImages(m_theme->ButtonImages);
    m_headerSearch->CreateControls();
    // A change of the look: the buttons' pictures and the places of the boxes again (they are made once).
    m_theme->OnResourcesLoaded = [this, previous = std::move(m_theme->OnResourcesLoaded)] {
        if (previous)
            previous();
        if (m_headerSearch != nullptr) {
            m_headerSearch->SetButtonImages(m_theme->ButtonImages);
            m_headerSearch->LayoutControls();
        }
    };
    // Undo and Redo put actions back without label events: the index is read from the document again.
    for (TCommand c : {TCommand::Undo, TCommand::Redo})
        connect(Command(c), &QAction::triggered, this, [this] {
            if (m_headerSearch != nullptr)
                m_headerSearch->ReindexDocument();
        });

    TEditorContext& editors = EditorContext();
    editors.OnGetLabelNames = [this](QStringList& names) { m_headerSearch->GetLabelNames(names); };
    editors.OnIterateActions = [this](bool forward, const std::function<bool(TMacroAction&)>& visit) {
        m_headerSearch->IterateActions(forward, [&visit](TMacroAction& action, bool& stop, int) {
            stop = !visit(action);
        });
    };

    m_findReplace = std::make_unique<TFindReplace>(list);
    m_findReplace->MarkModified = [this] { SetModified(true); };
    m_findRepDlg = new TFindRepDlg(*m_findReplace, this);
    m_findRepDlg->ShowMessage = [this](const QString& text) {
        ButtonsDlgRequest request;
        request.Caption = UiText(1225);
        request.Text = text;
        request.ButtonNames = {UiText(14)};
        request.ButtonValues = {mrOk};
        request.DefaultResult = mrOk;
        dialogs().ShowButtonsDlg(request);
    };
    connect(Command(TCommand::Find), &QAction::triggered, this, [this] { RunCommand([this] { FindRepActExecute(); }); });
    // Its caption is translated with the window.
    SetTag(Command(TCommand::Find), 467);
}

void TqvMainFMX::DestroySearch()
{
    TEditorContext& editors = EditorContext();
    editors.OnGetLabelNames = nullptr;
    editors.OnIterateActions = nullptr;
    if (m_headerSearch != nullptr)
        m_headerSearch->ReleaseLabelHandler();
}

// ==== Optimising ========================================================================================

void TqvMainFMX::DeleteActions(const std::vector<int>& indexesDescending)
{
    // The recorder's merge of its newest pair removes one action, as a deletion always did.
    if (indexesDescending.size() == 1) {
        DeleteAction(indexesDescending.front());
        return;
    }
    if (DeleteActionsWithoutUndo(m_list->Controller(), m_listCommands->editor().Hooks(), indexesDescending))
        m_listCommands->UndoEngine().Clear();
}

void TqvMainFMX::OptimizeActExecute()
{
    if (fRecording || Playing())
        return;
    ActionListController& list = m_list->Controller();
    int merges = 0;
    if (list.SelectedRows().size() > 1) {
        const int to = list.IndexOfAction(list.ActionOfRow(list.LastSelectedRow()));
        const int from = list.IndexOfAction(list.ActionOfRow(list.FirstSelectedRow()));
        list.BeginListUpdate();
        merges = CombineActions(to, from, false);
        list.EndListUpdate();
    } else {
        ButtonsDlgRequest question;
        question.Caption = UiText(21);
        question.Text = UiText(71);
        question.ButtonNames = {UiText(12), UiText(13)};
        question.ButtonValues = {mrYes, mrNo};
        question.DefaultResult = mrNo;
        if (dialogs().ShowButtonsDlg(question) != mrYes)
            return;
        list.BeginListUpdate();
        merges = CombineActions(m_document->ActionList().Count() - 1, 0, false);
        list.EndListUpdate();
    }
    if (merges == 0) {
        ShowHintPanel(UiText(68), QString(), kOptimizeHintTag);
    } else {
        // The merges recorded no steps: the history's steps no longer point at their actions.
        m_listCommands->UndoEngine().Clear();
        SetModified(true);
        ShowHintPanel(UiText(67).replace(QLatin1String("%d"), QString::number(merges)), QString(), kOptimizeHintTag);
    }
    UpdateUI();
}

void TqvMainFMX::CombineLowest(int fromKind, int toKind)
{
    if (fRecording || Playing())
        return;
    if (!CombineLowestRows(m_list->Controller(), m_listCommands->editor(), fromKind, toKind))
        return;
    m_listCommands->UndoEngine().Clear();
    SetModified(true);
    UpdateUI();
}

void TqvMainFMX::CombineClickActExecute()
{
    CombineLowest(kMouseButton, kClick);
}

void TqvMainFMX::CombinePressActExecute()
{
    CombineLowest(kKeyDownUp, kKeyPress);
}

// ==== Header search and label index =====================================================================

void TqvMainFMX::RelayoutHeaderSearch()
{
    if (m_headerSearch != nullptr)
        m_headerSearch->LayoutControls();
}

void TqvMainFMX::BeginLoadLabels()
{
    m_headerSearch->BeginIndexing();
}

void TqvMainFMX::FillLabelDropDown()
{
    m_headerSearch->FillLabelDropDown();
}

void TqvMainFMX::DoIndexLabel(TMacroAction* Action, const QString& OldName, const QString& NewName)
{
    m_headerSearch->DoIndexLabel(Action, OldName, NewName);
}

// ==== Find and replace ==================================================================================

void TqvMainFMX::FindRepActExecute()
{
    m_findRepDlg->ShowFor(this);
}

} // namespace qv
