// SPDX-License-Identifier: GPL-3.0-or-later
// Which editor opens for which action kind, and the two routines through which the rest of the program opens
// an editor: ExecuteNewActionDialog for a new action, ExecuteEditActionDialog for an existing one (through a
// working copy). One table row per kind -1..45: the editor's class name, the help keyword its Help button
// opens, and the factory that makes it. A kind whose editor is not built yet opens a placeholder dialog that
// names the kind; kinds 34, 36 and -1 have no editor at all.
//
// Main thread only.
#pragma once

#include "model/MacroTypes.h"

#include <QString>

#include <memory>

namespace qv {

class TMacroAction;
class TMacroDlg;

/// Makes an editor (its constructor builds the controls); the registry then runs FormCreate.
using TEditorFactory = std::unique_ptr<TMacroDlg> (*)();

struct EditorRow {
    int kind;
    /// The editor class; null: the kind has no editor.
    const char* className;
    const char* helpKeyword;
    /// Null while the editor is not built: the placeholder opens.
    TEditorFactory factory;
};

/// The row of the editor for `kind`; null for kinds without editor (34, 36, outside 0..45). With `edited` (an
/// existing action) of kind 23 whose Param5 has the high half 1, the row of the data-list editor.
[[nodiscard]] const EditorRow* FindEditorRow(int kind, const TMacroAction* edited = nullptr);

/// Replaces the factory of the kind's row (null: back to the built-in one). For tests, and for editors that
/// register themselves.
void SetEditorFactory(int kind, TEditorFactory factory);

/// Makes, creates and configures the editor of `row` (the placeholder when its factory is null), with the
/// row's help keyword; the caller translates and runs it.
[[nodiscard]] std::unique_ptr<TMacroDlg> CreateEditor(const EditorRow& row);

/// A new action of Kind edited in its editor: the action (kind defaults, then the active NewActionPreset) on
/// OK, null when the user cancelled. A kind without editor returns its plain new action at once. Multi: more
/// than one action was produced (never, with the editors of this program). IsDev: the action becomes a
/// sub-action of another action. Always brings the main window to the front.
[[nodiscard]] std::unique_ptr<TMacroAction> ExecuteNewActionDialog(TActionType Kind, bool& Multi, bool IsDev);

/// Action edited through a copy: True on OK, and Action then holds the edited values and sub-actions; False
/// when cancelled or when the kind has no editor, and Action is unchanged. A non-empty Caption replaces the
/// editor's title. Always brings the main window to the front.
bool ExecuteEditActionDialog(TMacroAction& Action, const QString& Caption, bool IsDev);

/// Registers the variable an action fills as a known name: the target label of kinds 33, 35, 37, 38, 39, 40
/// and 42, the text field of kinds 24, 27, 28 and 29; nothing when empty.
void RegisterResultVariableName(const TMacroAction& Action);

} // namespace qv
