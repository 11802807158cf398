// SPDX-License-Identifier: GPL-3.0-or-later
// Copy, cut and paste of the list's actions through the clipboard's private format, and the file a row drag
// writes. The stream is the model's (ClipboardStream.h); this class picks what the selection carries (the
// hidden points of a listed mouse move, the members of a collapsed group), remembers a cut until the next
// paste, and fits pasted actions into the groups at the paste position.
//
// A paste reads and checks the whole stream before anything changes: an unreadable stream shows one error
// and leaves the document, the cut actions and the undo history as they were.
//
// Main thread only. The controller, the editor, the undo engine and the clipboard (may be null: no private
// format) must outlive this object.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <unordered_set>
#include <vector>

namespace qv {

namespace platform {
class IClipboard;
}
class ActionListController;
class ActionListEditor;
class TMacroAction;
class TUndoEngine;

/// What the clipboard commands need of the window. Empty hooks do nothing.
struct ActionClipboardHooks {
    /// The command states (after copy, cut, paste and a clipboard change).
    std::function<void()> UpdateActions;
    /// The list is drawn again (the cut rows are drawn grey while a cut waits).
    std::function<void()> Repaint;
    /// One error message box.
    std::function<void(const QString& text)> ShowError;
    /// A pasted action with a label enters the window's label index (DoIndexLabel).
    std::function<void(TMacroAction* action, const QString& label)> IndexLabel;
    /// After a paste that brought labels: the label drop-down is filled again (FillLabelDropDown).
    std::function<void()> LabelsChanged;
    /// The window's relative-mouse-move setting (the stream's relative mode is on when it or the document's
    /// is on).
    std::function<bool()> RelativeMouseMoves;
    /// A long paste (more than kPasteProgressFrom actions) tells every kPasteProgressStep actions how far it
    /// got, so that the window can show it; nothing may change the list meanwhile.
    std::function<void(int done, int count)> PasteProgress;
};

inline constexpr int kPasteProgressFrom = 2000;
inline constexpr int kPasteProgressStep = 500;

/// The text shown when a paste finds data it cannot read.
[[nodiscard]] QString PasteErrorText();

class ActionClipboard
{
public:
    ActionClipboard(ActionListController& list, ActionListEditor& editor, TUndoEngine& undo,
                    platform::IClipboard* clipboard, ActionClipboardHooks hooks = {});
    ~ActionClipboard();
    ActionClipboard(const ActionClipboard&) = delete;
    ActionClipboard& operator=(const ActionClipboard&) = delete;

    void SetHooks(ActionClipboardHooks hooks) { m_hooks = std::move(hooks); }

    /// The actions the selected rows stand for, in document order: each selected row's action, followed by
    /// the hidden points of its path (a mouse move) or the members of its collapsed group.
    [[nodiscard]] std::vector<TMacroAction*> SelectionRecords() const;
    /// The stream of the selection (WriteClipboardStream); empty when no row is selected.
    [[nodiscard]] QByteArray WriteSelectionToStream() const;

    /// Puts the selection on the clipboard (when the backend offers private formats); with Cut the carried
    /// actions become the cut list.
    void CopySelection(bool Cut);
    void EditCopyActExecute();
    void EditCutActExecute();
    /// Paste at the current row (at the start of the document without one). False when nothing could be
    /// pasted (no data, or unreadable data: then the error was shown and nothing changed).
    bool EditPasteActExecute();

    /// The clipboard offers the private format. When it no longer does while a cut waits, the cut is
    /// forgotten and the list repainted.
    [[nodiscard]] bool ClipboardHasActions();
    [[nodiscard]] bool IsCutting() const noexcept { return m_isCutting; }
    /// The action belongs to the waiting cut (drawn grey).
    [[nodiscard]] bool IsCut(const TMacroAction* action) const;
    [[nodiscard]] const std::vector<TMacroAction*>& ClbList() const noexcept { return m_clbList; }

    /// Deletes the cut actions, last first, each with an undo step; then the cut list is empty.
    void DeleteCutSources();
    /// The action leaves the cut list (it is being deleted).
    void RemoveFromCutList(TMacroAction* action);

    /// Inserts the stream's actions behind Target (at the start without one), fitting them into the group
    /// there, each with an undo step, and selects their rows. The stream is read and checked first; false
    /// (nothing changed) when it cannot be read.
    bool PasteFromStream(const QByteArray& stream, TMacroAction* Target);

    /// Writes the selection's stream to a new file in `folder` named `baseName`, the row and ".qvf" (another
    /// name when that one is taken; an existing file is never touched). The path, or empty when no file
    /// could be made.
    [[nodiscard]] QString WriteDragFile(const QString& folder, const QString& baseName, int row) const;

private:
    void actionDestroyed(const TMacroAction* action);
    void clipboardChanged();
    void clearCut();
    /// Takes a cut action that left the cut set out of ClbList.
    void forgetCut(const TMacroAction* action);
    void updateActions() const;
    void repaint() const;

    ActionListController& m_list;
    ActionListEditor& m_editor;
    TUndoEngine& m_undo;
    platform::IClipboard* m_clipboard;
    ActionClipboardHooks m_hooks;
    int m_destroyedHandler = -1;
    /// An action the paste keeps using across deletions; cleared when it is freed.
    const TMacroAction* m_watched = nullptr;
    bool m_isCutting = false;
    /// DeleteCutSources runs: ClbList is emptied at its end.
    bool m_deletingCut = false;
    std::vector<TMacroAction*> m_clbList;
    std::unordered_set<const TMacroAction*> m_cutSet;
};

} // namespace qv
