// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's editing of the document: the undo engine and the list editor it drives, and the Undo and
// Redo captions that follow the engine.
#include "app/MainWindow.h"

#include "app/ActionListController.h"
#include "app/ActionListEditor.h"
#include "app/MainActionList.h"
#include "engine/play/Player.h"
#include "model/MacroActions.h"
#include "model/UndoEngine.h"

#include <QAction>

namespace qv {

void TqvMainFMX::CreateEditing()
{
    m_undoEngine = std::make_unique<TUndoEngine>();
    m_list->Controller().SetUndoEngine(m_undoEngine.get());
    ActionListEditorHooks hooks;
    hooks.ForgetPausedAction = [this](TMacroAction* action) {
        if (m_player == nullptr)
            return;
        if (m_player->PausedOnAct == action)
            m_player->PausedOnAct = nullptr;
        if (m_player->PauseEndAct == action)
            m_player->PauseEndAct = nullptr;
    };
    m_editor = std::make_unique<ActionListEditor>(m_list->Controller(), *m_undoEngine, std::move(hooks));
    // The engine outlives the window's body: it clears itself (and reports) while the members go.
    m_undoEngine->SetOnChange([this](TUndoEngine* sender) {
        if (!m_destroyed)
            DoUndoChange(sender);
    });
}

TMacroAction* TqvMainFMX::InsertActionEx(std::unique_ptr<TMacroAction> Action, bool Multi, bool AddUndo,
                                         bool ShowInList)
{
    return m_editor->InsertActionEx(std::move(Action), Multi, AddUndo, ShowInList);
}

bool TqvMainFMX::DeleteAction(TMacroAction* Action, int Index, int Row, bool AddUndo, bool KeepMembers)
{
    return m_editor->DeleteAction(Action, Index, Row, AddUndo, KeepMembers);
}

int TqvMainFMX::DeleteSelectedActions()
{
    return m_editor->DeleteSelectedActions();
}

bool TqvMainFMX::SelectionHasMousePath() const
{
    return m_list->Controller().SelectionHasMousePath();
}

void TqvMainFMX::DoUndoChange(TUndoEngine* Sender)
{
    if (Sender == nullptr)
        return;
    if (QAction* undo = Command(TCommand::Undo)) {
        undo->setEnabled(Sender->CanUndo());
        undo->setText(UndoCaption(475, Sender->UndoActionName()));
    }
    if (QAction* redo = Command(TCommand::Redo)) {
        redo->setEnabled(Sender->CanRedo());
        redo->setText(UndoCaption(476, Sender->RedoActionName()));
    }
}

} // namespace qv
