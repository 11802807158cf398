// SPDX-License-Identifier: GPL-3.0-or-later
// The list's commands in the main window: owns the undo engine and the list editor, the clipboard commands,
// the row mover and the undo replay, the editing, group, optimise and find commands with the insert menus,
// the list's context menu and its colour submenus, the header's search boxes and the find-and-replace
// dialog, and the one place where every command's state is applied. Talks down to the list's controller and
// view, the player and the dialog service; the run state, the hint panel and the window's own commands reach
// it through TListCommandsHost.
//
// Main thread only. The window, the list, the document and the services of the host must outlive it.
#pragma once

#include "app/list/CommandStates.h"
#include "dialogs/EditorContext.h"

#include <QHash>
#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QAction;
class QKeyEvent;
class QMenu;
class QTimer;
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
struct TAppSettings;
class TFindRepDlg;
class TFindReplace;
class TListHeaderSearch;
class TMacroAction;
class TMacroFile;
class TTheme;
class TUndoEngine;
class UndoReplay;
enum class StatusLabel : int;

/// What the list's commands need of the window around them.
struct TListCommandsHost {
    platform::PlatformServices* Platform = nullptr;
    IDialogService* Dialogs = nullptr;
    TAppSettings* Settings = nullptr;
    /// The look: the list's pictures, the swatches and the search buttons follow its changes.
    TTheme* Theme = nullptr;
    /// The main window: the owner of the commands and menus, where EditCommand finds them by name.
    QWidget* Window = nullptr;
    IMainActionList* List = nullptr;
    TMacroFile* Document = nullptr;
    /// The tag of the hint the hint panel shows (0: none), and the panel hidden alone (no notification beside
    /// it is withdrawn).
    std::function<int()> HintTag;
    std::function<void()> HideHintPanelAlone;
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
    QAction* Group = nullptr;
    QAction* Ungroup = nullptr;
    QAction* Find = nullptr;
    /// The player while it exists (null before it is made and after it went).
    std::function<Player*()> CurrentPlayer;
    /// The window is being created (the states are not applied yet) or has gone (nothing is reported).
    std::function<bool()> Initializing;
    std::function<bool()> Destroyed;
    std::function<bool()> Recording;
    std::function<bool()> Playing;
    /// A document is being loaded.
    std::function<bool()> Loading;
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
    /// The recorder host's merge of neighbouring actions from ToIndex back to FromIndex (CheckOnly: counted,
    /// nothing changed); returns the number of merges.
    std::function<int(int ToIndex, int FromIndex, bool CheckOnly)> CombineActions;
};

class ListCommands : public QObject
{
public:
    /// The undo engine, the list editor, the mover, the undo replay and the clipboard over the host's list;
    /// then the editing, clipboard, group, optimise and find commands, the insert menus, the list's context
    /// menu, the edit buttons, the header's search boxes and the find-and-replace dialog (after the window's
    /// own commands exist). The editors' label and action-walk hooks are bound until DestroySearch.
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
    /// The undo engine changed: the Undo and Redo commands follow it (enabled state and captions); inside a
    /// list update once, at its end.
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
    /// snapshot (ComputeCommandStates); then HideEditHints. `HasBreakpoints` as for CommandStateInput.
    void UpdateCommandStates(std::optional<bool> HasBreakpoints = std::nullopt);
    /// The window has just been refreshed as a whole (UpdateUI): the refresh that a selection change asked
    /// for on the next turn of the event loop would only repeat it.
    void WindowRefreshed();
    /// Hides the hint panel when it shows one of the editing hints (tags 10 to 13).
    void HideEditHints();
    /// The list's context menu and the insert menu.
    [[nodiscard]] QMenu* listPopup() const { return ListPopup; }
    [[nodiscard]] QMenu* insertPopup() const { return InsertPopup; }
    /// The snapshot UpdateCommandStates computes from. `HasBreakpoints`: the document's answer to
    /// TMacroFile::HasBreakpoints, when the caller has it for the document as it stands (a walk of its own
    /// over every action); nullopt: asked here.
    [[nodiscard]] TCommandStateInput CommandStateInput(std::optional<bool> HasBreakpoints = std::nullopt) const;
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

    // ==== Groups, enabling and breakpoints ====

    /// Groups the selected rows and collapses the new group.
    void GroupActExecute();
    /// Dissolves the groups of the selected rows.
    void UngroupActExecute();
    /// Enables or disables the selection (the command's check mark flips as it is triggered).
    void EnDisActExecute();
    /// Enables or disables the whole groups of the selection.
    void EnDisGroupActExecute();
    void ToggleBreakpointActExecute();
    void RemAllBreaksActExecute();
    /// The two colour submenus of the list's menu: "None", then one swatch per palette colour.
    void BuildColorMenus();
    /// A colour item at Position (0 "None", 1 to 5 the palette) of the group or the window submenu.
    void DoGroupColorClick(int Position);
    void DoWindowColorClick(int Position);
    /// Paints the swatches again in the colours of the current theme.
    void RepaintColorSwatches();
    /// The list's key check: the main row's "0" key alone groups without collapsing, with Shift alone it
    /// ungroups, each while its command is available; true when the key was used.
    bool ListGroupKey(QKeyEvent* event);
    [[nodiscard]] QMenu* groupColorMenu() const { return GroupColorItem; }
    [[nodiscard]] QMenu* windowColorMenu() const { return WndColorItem; }

    // ==== Optimising, the header search boxes, find and replace ====

    /// Merges the recorded input of the selected range, or (after asking) of the whole document; reports the
    /// number of merges in the hint panel. A run that merged anything clears the undo history.
    void OptimizeActExecute();
    /// A button down and up on the two lowest selected rows become a click; a key down and up a key press.
    void CombineClickActExecute();
    void CombinePressActExecute();
    /// Removes the action at the document index and its path points without an undo step (the recorder's and
    /// the optimiser's removals); the undo history is cleared when anything went.
    void DeleteRecordedAction(int Index);
    /// Removes the merged-away actions of a merge run in one pass; the undo history is cleared.
    void DeleteActions(const std::vector<int>& indexesDescending);
    /// Shows the find-and-replace dialog (made once, at start-up).
    void FindRepActExecute();
    [[nodiscard]] TListHeaderSearch& headerSearch() { return *m_headerSearch; }
    [[nodiscard]] TFindReplace& findReplace() { return *m_findReplace; }
    [[nodiscard]] TFindRepDlg* findRepDlg() const { return m_findRepDlg; }
    /// Lays the header's search boxes out again: call after the line-number column was switched on or off.
    void RelayoutHeaderSearch();
    /// Before a file is read: the label index is emptied and takes the labels the loader reads.
    void BeginLoadLabels();
    /// After a load or a paste: the label drop-down from the label index, and the editing handler again.
    void FillLabelDropDown();
    /// The loader's and the paste's label-change handler: the label enters the label index.
    void DoIndexLabel(TMacroAction* Action, const QString& OldName, const QString& NewName);
    /// Unbinds the editors' label and action-walk hooks and the label handler (the window's shutdown).
    void DestroySearch();

private:
    /// The undo engine and the list editor over the list's controller.
    void CreateEditing();
    /// The editing commands, the insert menus, the list's context menu and the edit buttons.
    void CreateEditCommands();
    /// The clipboard commands, the mover and the undo replay.
    void CreateClipboard();
    /// The group, enable and breakpoint commands, their items in the list's menu, the colour submenus and
    /// the list's group key.
    void CreateGroupCommands();
    /// The optimise and combine commands, the header search boxes, the label index, the editors' label and
    /// action-walk hooks and the find-and-replace dialog.
    void CreateSearch();
    void CombineLowest(int fromKind, int toKind);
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
    /// The Undo and Redo captions wait for the end of the list update that changed the history.
    bool m_undoCaptionsPending = false;
    void refreshUndoCaptions(const TUndoEngine& engine);
    std::unique_ptr<ActionListEditor> m_editor;
    std::unique_ptr<ActionMover> m_mover;
    std::unique_ptr<UndoReplay> m_replay;
    std::unique_ptr<ActionClipboard> m_clipboard;
    /// The targets of the command states by name, as UpdateCommandStates found them.
    QHash<QString, QPointer<QObject>> m_stateTargets;
    /// The window's refresh after a selection change, on the next turn of the event loop.
    QTimer* m_selectionRefresh = nullptr;
    QString m_dragFileName;
    QMenu* InsertPopup = nullptr;
    QMenu* ListPopup = nullptr;
    /// The insert submenus: mouse, keys, waits, screen, variables and flow, programs.
    std::array<QMenu*, 6> m_insertMenus{};
    QToolButton* EditActBtn = nullptr;
    /// The colour submenus of the list's menu (owned by it).
    QMenu* GroupColorItem = nullptr;
    QMenu* WndColorItem = nullptr;
    std::unique_ptr<TFindReplace> m_findReplace;
    TFindRepDlg* m_findRepDlg = nullptr;
    std::unique_ptr<TListHeaderSearch> m_headerSearch;
};

} // namespace qv
