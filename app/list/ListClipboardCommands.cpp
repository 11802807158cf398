// SPDX-License-Identifier: GPL-3.0-or-later
// The list's clipboard commands, the row drag and Undo and Redo: thin forwards to ActionClipboard,
// ActionMover and UndoReplay over the list, the editor and the undo engine.
#include "app/list/ListCommands.h"

#include "app/list/ActionClipboard.h"
#include "app/list/ActionListController.h"
#include "app/list/ActionListDelegate.h"
#include "app/list/ActionListView.h"
#include "app/list/ActionMoves.h"
#include "app/settings/AppPaths.h"
#include "app/settings/AppSettings.h"
#include "app/list/MainActionList.h"
#include "app/list/UndoReplay.h"
#include "engine/play/PlaybackHost.h"
#include "model/ActionListTexts.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "platform/Platform.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include <cmath>

namespace qv {

void ListCommands::CreateClipboard()
{
    IMainActionList& main = *m_host.List;
    ActionListController& list = main.Controller();
    m_mover = std::make_unique<ActionMover>(list, *m_editor, *m_undoEngine);
    m_replay = std::make_unique<UndoReplay>(list, *m_editor, *m_mover, *m_undoEngine);
    ActionClipboardHooks hooks;
    hooks.UpdateActions = [this] {
        if (!m_host.Destroyed())
            m_host.UpdateActions();
    };
    hooks.Repaint = [this] {
        if (!m_host.Destroyed())
            m_host.List->ListView().viewport()->update();
    };
    hooks.ShowError = [this](const QString& text) { m_host.ShowError(text); };
    hooks.IndexLabel = [this](TMacroAction* action, const QString& label) { DoIndexLabel(action, QString(), label); };
    hooks.LabelsChanged = [this] { FillLabelDropDown(); };
    hooks.PasteProgress = [this](int done, int count) { ShowPasteProgress(done, count); };
    hooks.RelativeMouseMoves = [this] { return m_host.Settings != nullptr && m_host.Settings->RelativeMouseMove; };
    m_clipboard = std::make_unique<ActionClipboard>(list, *m_editor, *m_undoEngine,
                                                    m_host.Platform ? m_host.Platform->clipboard.get() : nullptr,
                                                    std::move(hooks));
    main.ListView().Delegate()->IsCut = [this](const TMacroAction* a) {
        return m_clipboard != nullptr && m_clipboard->IsCut(a);
    };

    connect(m_host.Undo, &QAction::triggered, this, [this] { m_host.RunCommand([this] { UndoActExecute(); }); });
    connect(m_host.Redo, &QAction::triggered, this, [this] { m_host.RunCommand([this] { RedoActExecute(); }); });
    // The list's Command+C, X and V trigger these by name while they are enabled (the command states).
    const TNamedCommand commands[] = {
        {"EditCutAct", 425, &ListCommands::EditCutActExecute},
        {"EditCopyAct", 426, &ListCommands::EditCopyActExecute},
        {"EditPasteAct", 427, &ListCommands::EditPasteActExecute},
    };
    MakeCommands(commands);
    ListPopupItem("EditPasteItem", EditCommand(QStringLiteral("EditPasteAct")),
                  ListPopup->findChild<QAction*>(QStringLiteral("PasteSepItem")));
    ClipboardHasActions = [this] { return m_clipboard != nullptr && m_clipboard->ClipboardHasActions(); };
    ActionListView& view = main.ListView();
    connect(&view, &ActionListView::DragStartRequested, this, [this] { StartRowDrag(); });
    connect(&view, &ActionListView::RowsDropped, this, [this](int row) { MoveSelectionTo(row); });
}

void ListCommands::ShowPasteProgress(int Done, int Count)
{
    // The paste handles no messages (nothing may change the list meanwhile): the status bar is painted at
    // once, with how far the paste got and the rows so far. The refresh after the paste writes it anew.
    m_host.SetStatusText(StatusLabel::State, QStringLiteral("%1%").arg(std::lround(double(Done) * 100.0 / Count)));
    m_host.SetStatusText(StatusLabel::Count, FormatUiText(UiText(691), {QString::number(m_host.List->RowCount())}));
    m_host.RepaintStatusBar();
}

void ListCommands::EditCopyActExecute()
{
    if (m_host.Recording() || m_host.Playing() || m_host.List->SelectedRows().empty())
        return;
    m_clipboard->EditCopyActExecute();
}

void ListCommands::EditCutActExecute()
{
    if (m_host.Recording() || m_host.Playing() || m_host.List->SelectedRows().empty())
        return;
    m_clipboard->EditCutActExecute();
}

void ListCommands::EditPasteActExecute()
{
    if (m_host.Recording() || m_host.Playing() || !m_clipboard->ClipboardHasActions())
        return;
    if (m_clipboard->EditPasteActExecute())
        m_host.SetModified(true);
    m_host.UpdateUI();
}

void ListCommands::UndoActExecute()
{
    if (m_host.Recording() || m_host.Playing() || !m_host.Undo->isEnabled())
        return;
    // A replayed step refreshes the window itself (the list's UpdateUI hook); one that could not be
    // replayed leaves that to here.
    if (!m_replay->UndoActExecute())
        m_host.UpdateUI();
}

void ListCommands::RedoActExecute()
{
    if (m_host.Recording() || m_host.Playing() || !m_host.Redo->isEnabled())
        return;
    if (!m_replay->RedoActExecute())
        m_host.UpdateUI();
}

void ListCommands::StartRowDrag()
{
    // Nothing reads the file: it is only written, into the private folder, never over another file.
    QString base = QFileInfo(m_host.CurrentFileName()).completeBaseName();
    if (base.isEmpty())
        base = UiText(398);
    m_dragFileName = m_clipboard->WriteDragFile(TempPath(), base, m_host.List->GridRow());
}

void ListCommands::MoveSelectionTo(int Row)
{
    if (m_host.Recording() || m_host.Playing())
        return;
    m_mover->MoveSelectionTo(Row);
    m_host.UpdateUI();
}

} // namespace qv
