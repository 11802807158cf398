// SPDX-License-Identifier: GPL-3.0-or-later
// Which of the main window's commands, menu items and buttons the user may use next, as a pure function of
// a snapshot of the window's state. The window takes the snapshot, computes the states and applies them in
// one place (ListCommands::UpdateCommandStates); the targets it does not build are listed with their reasons.
//
// No widgets; any thread.
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace qv {

/// Everything the states depend on, read at one moment.
struct TCommandStateInput {
    bool Recording = false;
    bool Playing = false;
    bool Paused = false;
    /// False only when started with "-norec" outside export-exit mode.
    bool CanRecord = true;
    bool IsEmpty = true;
    /// Modified and not empty.
    bool Modified = false;
    int Rows = 0;
    /// The grid's current row, -1 when none.
    int CurrentRow = -1;
    int Selected = 0;

    // ---- the current row's action (all false without one) ----
    bool HasCurrentAction = false;
    /// It leads a group whose members are hidden.
    bool CurrentIsCollapsedLeader = false;
    bool CurrentIsBreakpoint = false;
    bool CurrentActionEnabled = false;
    bool CurrentIsWindowChange = false;

    // ---- the document and the selection ----
    bool HasBreakpoints = false;
    bool SelectionInOneGroup = false;
    bool SelectionHasBreakpoint = false;
    /// True without a current row.
    bool CurrentRowEnabled = true;
    bool CurrentRowInGroup = false;
    bool ClipboardHasActions = false;
    bool CanOptimizeSelection = false;
    /// The list's edit history has a step back / forward.
    bool CanUndo = false;
    bool CanRedo = false;

    // ---- the window ----
    bool ExportFolderKnown = false;
    bool ExportExitMode = false;
    /// Started with "-hidden".
    bool Hidden = false;
    bool ShowDepActs = false;
};

/// The state of one target. Unset parts are left as they are.
struct TTargetState {
    QString Name;
    std::optional<bool> Enabled;
    std::optional<bool> Visible;
    std::optional<bool> Checked;
    /// UI text number of the caption; 0 leaves the caption.
    int CaptionId = 0;
    /// The target's tag (read by the export command); -1 leaves it.
    int Tag = -1;
    /// For buttons and menu items: the command they run; empty leaves it.
    QString Runs;
    /// For buttons: the caption of this command is shown.
    QString CaptionOf;
};

/// Every target's state, in the order the rules are stated (a rule that reads another target's state reads
/// the value computed before it).
[[nodiscard]] std::vector<TTargetState> ComputeCommandStates(const TCommandStateInput& in);

/// A target the rules name that this window does not build, and why: the window skips it. Every other name
/// the rules produce is an object of the window.
struct TTargetNotBuilt {
    const char* Name;
    const char* Reason;
};
[[nodiscard]] const std::vector<TTargetNotBuilt>& TargetsNotBuilt();
[[nodiscard]] bool IsTargetNotBuilt(const QString& name);

/// The state named `name` in `states`; null when it is not there.
[[nodiscard]] const TTargetState* FindTargetState(const std::vector<TTargetState>& states, const QString& name);

/// The 42 insert commands: name, action kind and caption text (0: a plain caption), in menu order.
struct TInsertCommand {
    const char* Name;
    int Kind;
    int TextId;
    /// The submenu that lists it: 0 mouse, 1 keys, 2 waits, 3 screen, 4 variables and flow, 5 programs.
    int Group;
    /// Shown only with the setting "ShowDepActs".
    bool Deprecated;
};
[[nodiscard]] const std::vector<TInsertCommand>& InsertCommands();

} // namespace qv
