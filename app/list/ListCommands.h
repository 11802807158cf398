// SPDX-License-Identifier: GPL-3.0-or-later
// The list's commands in the main window: owns the undo engine and the list editor, the clipboard commands,
// the row mover and the undo replay, the editing commands with the insert menus and the list's context menu,
// and the one place where every command's state is applied. Talks down to the list's controller and view,
// the player and the dialog service; the run state, the hint panel and the window's own commands reach it
// through TListCommandsHost.
//
// Main thread only. The window, the list, the document and the services of the host must outlive it.
#pragma once

#include "app/shell/CommandStates.h"
#include "dialogs/EditorContext.h"

#include <QKeyCombination>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QAction;
class QMenu;
class QToolButton;
class QWidget;

namespace qv {

namespace platform {
struct PlatformServices;
}
class ActionClipboard;
class ActionListEditor;
class ActionMover;
class IDialogService;
class IMainActionList;
class Player;
class TAppSettings;
class THintPanel;
class TMacroAction;
class TMacroFile;
class TUndoEngine;
class UndoReplay;
enum class StatusLabel : int;

/// A selection after the row `Row` was deleted: Row leaves it, rows behind it move up one; the current row
/// moves up one when it lay behind Row, and becomes the first selected row (or -1) when it was Row.
struct TSelectionAfterDelete {
    std::vector<int> Selected;
    int GridRow = -1;
};
[[nodiscard]] TSelectionAfterDelete SelectionAfterDelete(const std::vector<int>& Selected, int GridRow, int Row);

/// What the list's commands need of the window around them.
struct TListCommandsHost {
    platform::PlatformServices* Platform = nullptr;
    IDialogService* Dialogs = nullptr;
    TAppSettings* Settings = nullptr;
    /// The main window: the owner of the commands and menus, where EditCommand finds them by name.
    QWidget* Window = nullptr;
    IMainActionList* List = nullptr;
    TMacroFile* Document = nullptr;
    THintPanel* HintPanel = nullptr;
    /// The bar of the record and play buttons, where the edit and insert buttons go.
    QWidget* ButtonBar = nullptr;
    /// The window's own commands the list's commands and menus use.
    QAction* Undo = nullptr;
    QAction* Redo = nullptr;
    QAction* RecInsert = nullptr;
    QAction* RecSmartInsert = nullptr;
    QAction* PlayPos = nullptr;
    QAction* PlaySel = nullptr;
    QAction* PlayToPos = nullptr;
    /// The player while it exists (null before it is made and after it went).
    std::function<Player*()> CurrentPlayer;
    /// The window is being created (the states are not applied yet) or has gone (nothing is reported).
    std::function<bool()> Initializing;
    std::function<bool()> Destroyed;
    std::function<bool()> Recording;
    std::function<bool()> Playing;
    /// The window's share of the command states' snapshot: the run state, the document's state, the export
    /// and the start-up options.
    std::function<void(TCommandStateInput& In)> WindowState;
    /// Runs a command through the window's one entry (nothing while the window is busy).
    std::function<void(const std::function<void()>& Command)> RunCommand;
    /// Runs a modal dialog with the window busy meanwhile; returns its answer.
    std::function<bool(const std::function<bool()>& Dialog)> RunModal;
    std::function<void(bool Value)> SetModified;
    /// Caption, status bar, command states and tray icon.
    std::function<void()> UpdateUI;
    /// The command states with the window's own rules on top.
    std::function<void()> UpdateActions;
    std::function<QString()> CurrentFileName;
    std::function<void(const QString& Text)> ShowError;
    std::function<void(StatusLabel Label, const QString& Text)> SetStatusText;
    /// Paints the status bar at once.
    std::function<void()> RepaintStatusBar;
    /// The hint panel through the window (ShowHintPanel, HideHintPanel, HintTag).
    std::function<void(const QString& Text, int Tag)> ShowHint;
    std::function<void()> HideHint;
    /// Hides the menu's separators that separate nothing.
    std::function<void(QMenu* Menu)> UpdatePopupSeparators;
    /// A pasted action's label enters the label index; after a paste the label drop-down is filled again.
    std::function<void(TMacroAction* Action, const QString& Label)> IndexLabel;
    std::function<void()> LabelsChanged;
};

class ListCommands : public QObject
{
public:
    /// The undo engine, the list editor, the mover, the undo replay and the clipboard over the host's list;
    /// then the editing and clipboard commands, the insert menus, the list's context menu and the edit
    /// buttons (after the window's own commands exist).
    explicit ListCommands(TListCommandsHost host);
    ~ListCommands() override;

    // ==== Editing the document ====

    /// The history of the list's edits; its change event is DoUndoChange.
    [[nodiscard]] TUndoEngine& UndoEngine() { return *m_undoEngine; }
    [[nodiscard]] ActionListEditor& editor() { return *m_editor; }
    /// Inserts the action (and with Multi the editor's further results) at the current position; see
    /// ActionListEditor::InsertActionEx. Returns the last action added, null when none.
    TMacroAction* InsertActionEx(std::unique_ptr<TMacroAction> Action, bool Multi, bool AddUndo, bool ShowInList);
    /// Removes one action with its collapsed members or path points; see ActionListEditor::DeleteAction.
    bool DeleteAction(TMacroAction* Action, int Index, int Row, bool AddUndo, bool KeepMembers);
    /// Removes every selected action in one undo step; returns the first selected row.
    int DeleteSelectedActions();
    [[nodiscard]] bool SelectionHasMousePath() const;
    /// The undo engine changed: the Undo and Redo commands follow it (enabled state and captions).
    void DoUndoChange(TUndoEngine* Sender);

    /// A command of the window by its name (the insert commands, DelAct, EditDlgAct, …); null when none.
    [[nodiscard]] QAction* EditCommand(const QString& name) const;
    /// An item of the list's menu that runs `command` and follows its enabled state and caption, while the
    /// command states show or hide the item apart from the command; inserted before `before` (null: at the
    /// end).
    QAction* ListPopupItem(const char* name, QAction* command, QAction* before = nullptr);
    /// Sets the editors' target window: the window of the nearest enabled window change at or before the
    /// current row (its title, else any title of its program), else the front-most window of another program.
    void SetEditorTargetWindow();
    /// Opens the editor of a new action of the kind and inserts what it produced (AI kinds only with a
    /// configured engine, else the offer to set one up). Alias InsertActionOfKind.
    void InsertAction(int Kind);
    /// InsertAction with the new action's values preset (the hint panel's link, the typed letters).
    void InsertPresetAction(int Kind, const TNewActionPreset& Preset);
    /// The hint panel's create link, by the hint's tag: behind the last row a repeat of the whole macro (the
    /// data-list hint), at the start a window action (the window-focus hint, only with rows); then the panel
    /// hides.
    void CreateLblClick();
    void DelActExecute();
    void EditDlgActExecute();
    void EditSelDlgActExecute();
    void GoToLineActExecute();
    void SelectAllActExecute();
    /// Every command's enabled, visible and checked state and the captions that follow the state, from one
    /// snapshot (ComputeCommandStates); then HideEditHints.
    void UpdateCommandStates();
    /// Hides the hint panel when it shows one of the editing hints (tags 10 to 13).
    void HideEditHints();
    /// The list's context menu and the insert menu.
    [[nodiscard]] QMenu* listPopup() const { return ListPopup; }
    [[nodiscard]] QMenu* insertPopup() const { return InsertPopup; }
    /// The snapshot UpdateCommandStates computes from.
    [[nodiscard]] TCommandStateInput CommandStateInput() const;
    /// Whether the clipboard holds copied actions; empty: the system clipboard carries the format "QVXCLBFMT".
    std::function<bool()> ClipboardHasActions;
    /// Whether the current selection holds something to merge (the optimiser's check run); empty: nothing.
    std::function<bool()> CanOptimizeSelection;
    /// A typed letter other than the click letters: the key-action shortcut table's insertion; empty: none.
    std::function<void(const QString& letter)> KeyActionList;

    // ==== Clipboard, moves, Undo and Redo ====

    [[nodiscard]] ActionClipboard& clipboard() { return *m_clipboard; }
    [[nodiscard]] ActionMover& mover() { return *m_mover; }
    void EditCopyActExecute();
    void EditCutActExecute();
    void EditPasteActExecute();
    /// The status bar during a long paste: the share done ("40%") and the rows so far, painted at once.
    void ShowPasteProgress(int Done, int Count);
    void UndoActExecute();
    void RedoActExecute();
    /// A row drag starts: the selection is written to a new file in the private temporary folder.
    void StartRowDrag();
    /// The dragged rows were dropped on Row.
    void MoveSelectionTo(int Row);
    /// The drag file of the last row drag; empty when none was written.
    [[nodiscard]] const QString& DragFileName() const { return m_dragFileName; }

private:
    /// The undo engine and the list editor over the list's controller.
    void CreateEditing();
    /// The editing commands, the insert menus, the list's context menu and the edit buttons.
    void CreateEditCommands();
    /// The clipboard commands, the mover and the undo replay.
    void CreateClipboard();
    /// Edit and Edit-selection: a working copy of the action, a recorded path shown as one move.
    [[nodiscard]] std::unique_ptr<TMacroAction> EditCopyOf(TMacroAction* action, bool& hasPath);
    /// The editor of Edit and Edit-selection on the working copy, the window busy meanwhile; true for OK.
    bool RunEditor(TMacroAction& copy, const QString& caption);
    /// The question before a recorded path is removed; true for Yes.
    bool AskRemovePath();
    /// One row of a command table: the command's name, caption text, handler and shortcut.
    struct TNamedCommand {
        const char* Name;
        int TextId;
        void (ListCommands::*Execute)();
        QKeyCombination Shortcut{};
    };
    /// A command of the window that runs `execute` through the window's one entry.
    QAction* MakeCommand(const QString& name, const QString& caption, std::function<void()> execute);
    /// The commands of a table, in its order; each also goes at the end of `menu` when one is given.
    void MakeCommands(std::span<const TNamedCommand> rows, QMenu* menu = nullptr);

    TListCommandsHost m_host;
    std::unique_ptr<TUndoEngine> m_undoEngine;
    std::unique_ptr<ActionListEditor> m_editor;
    std::unique_ptr<ActionMover> m_mover;
    std::unique_ptr<UndoReplay> m_replay;
    std::unique_ptr<ActionClipboard> m_clipboard;
    QString m_dragFileName;
    QMenu* InsertPopup = nullptr;
    QMenu* ListPopup = nullptr;
    /// The insert submenus: mouse, keys, waits, screen, variables and flow, programs.
    std::array<QMenu*, 6> m_insertMenus{};
    QToolButton* EditActBtn = nullptr;
};

} // namespace qv
