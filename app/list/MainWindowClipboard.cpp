// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's clipboard commands, the row drag and Undo and Redo: thin forwards to ActionClipboard,
// ActionMover and UndoReplay over the window's list, editor and undo engine.
#include "app/MainWindow.h"

#include "app/list/ActionClipboard.h"
#include "app/list/ActionListController.h"
#include "app/list/ActionListDelegate.h"
#include "app/list/ActionListView.h"
#include "app/list/ActionMoves.h"
#include "app/settings/AppPaths.h"
#include "app/list/MainActionList.h"
#include "app/list/UndoReplay.h"
#include "model/ActionListTexts.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "platform/Platform.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QStatusBar>

#include <cmath>

namespace qv {

void TqvMainFMX::CreateClipboard()
{
    ActionListController& list = m_list->Controller();
    m_mover = std::make_unique<ActionMover>(list, *m_editor, *m_undoEngine);
    m_replay = std::make_unique<UndoReplay>(list, *m_editor, *m_mover, *m_undoEngine);
    ActionClipboardHooks hooks;
    hooks.UpdateActions = [this] {
        if (!m_destroyed)
            UpdateActions();
    };
    hooks.Repaint = [this] {
        if (!m_destroyed)
            m_list->ListView().viewport()->update();
    };
    hooks.ShowError = [this](const QString& text) { ShowErrorMessage(text); };
    hooks.IndexLabel = [this](TMacroAction* action, const QString& label) { DoIndexLabel(action, QString(), label); };
    hooks.LabelsChanged = [this] { FillLabelDropDown(); };
    hooks.PasteProgress = [this](int done, int count) { ShowPasteProgress(done, count); };
    m_clipboard = std::make_unique<ActionClipboard>(list, *m_editor, *m_undoEngine,
                                                    m_services.Platform ? m_services.Platform->clipboard.get()
                                                                        : nullptr,
                                                    std::move(hooks));
    m_list->ListView().Delegate()->IsCut = [this](const TMacroAction* a) {
        return m_clipboard != nullptr && m_clipboard->IsCut(a);
    };

    connect(Command(TCommand::Undo), &QAction::triggered, this, [this] { RunCommand([this] { UndoActExecute(); }); });
    connect(Command(TCommand::Redo), &QAction::triggered, this, [this] { RunCommand([this] { RedoActExecute(); }); });
    // The list's Command+C, X and V trigger these by name while they are enabled (the command states).
    const struct {
        const char* name;
        int textId;
        void (TqvMainFMX::*execute)();
    } commands[] = {
        {"EditCutAct", 425, &TqvMainFMX::EditCutActExecute},
        {"EditCopyAct", 426, &TqvMainFMX::EditCopyActExecute},
        {"EditPasteAct", 427, &TqvMainFMX::EditPasteActExecute},
    };
    for (const auto& c : commands) {
        auto* action = new QAction(UiText(c.textId), this);
        action->setObjectName(QLatin1String(c.name));
        connect(action, &QAction::triggered, this,
                [this, execute = c.execute] { RunCommand([this, execute] { (this->*execute)(); }); });
        addAction(action);
    }
    ListPopupItem("EditPasteItem", EditCommand(QStringLiteral("EditPasteAct")),
                  ListPopup->findChild<QAction*>(QStringLiteral("PasteSepItem")));
    ClipboardHasActions = [this] { return m_clipboard != nullptr && m_clipboard->ClipboardHasActions(); };
    ActionListView& view = m_list->ListView();
    connect(&view, &ActionListView::DragStartRequested, this, [this] { StartRowDrag(); });
    connect(&view, &ActionListView::RowsDropped, this, [this](int row) { MoveSelectionTo(row); });
}

void TqvMainFMX::ShowPasteProgress(int Done, int Count)
{
    // The paste handles no messages (nothing may change the list meanwhile): the status bar is painted at
    // once, with how far the paste got and the rows so far. The refresh after the paste writes it anew.
    SetStatusText(StatusLabel::State, QStringLiteral("%1%").arg(std::lround(double(Done) * 100.0 / Count)));
    SetStatusText(StatusLabel::Count, FormatUiText(UiText(691), {QString::number(RowCount())}));
    statusBar()->repaint();
}

void TqvMainFMX::EditCopyActExecute()
{
    if (fRecording || Playing() || m_list->SelectedRows().empty())
        return;
    m_clipboard->EditCopyActExecute();
}

void TqvMainFMX::EditCutActExecute()
{
    if (fRecording || Playing() || m_list->SelectedRows().empty())
        return;
    m_clipboard->EditCutActExecute();
}

void TqvMainFMX::EditPasteActExecute()
{
    if (fRecording || Playing() || !m_clipboard->ClipboardHasActions())
        return;
    if (m_clipboard->EditPasteActExecute())
        SetModified(true);
    UpdateUI();
}

void TqvMainFMX::UndoActExecute()
{
    if (fRecording || Playing() || !Command(TCommand::Undo)->isEnabled())
        return;
    m_replay->UndoActExecute();
    UpdateUI();
}

void TqvMainFMX::RedoActExecute()
{
    if (fRecording || Playing() || !Command(TCommand::Redo)->isEnabled())
        return;
    m_replay->RedoActExecute();
    UpdateUI();
}

void TqvMainFMX::StartRowDrag()
{
    // Nothing reads the file: it is only written, into the private folder, never over another file.
    QString base = QFileInfo(fCurrentFileName).completeBaseName();
    if (base.isEmpty())
        base = UiText(398);
    m_dragFileName = m_clipboard->WriteDragFile(TempPath(), base, m_list->GridRow());
}

void TqvMainFMX::MoveSelectionTo(int Row)
{
    if (fRecording || Playing())
        return;
    m_mover->MoveSelectionTo(Row);
    UpdateUI();
}

} // namespace qv
