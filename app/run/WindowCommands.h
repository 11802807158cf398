// SPDX-License-Identifier: GPL-3.0-or-later
// The window's commands as its parts name them: one row each in the window's command table, and how a
// command behaves while the window is busy. No Qt types: any part may include it.
#pragma once

#include <cstdint>

namespace qv {

/// The window's commands, one row each in the command table. The order is the table's.
enum class TCommand : int {
    New, Open, Save, SaveAs, Exit,
    Play, PlayPos, PlaySel, PlayToPos, PlaySingle, Resume, PlayNoDebug, Pause, Stop,
    Rec, RecAppend, RecInsert, RecSmart, RecSmartAppend, RecSmartInsert, OpenMainWnd,
    Find, Group, Ungroup, Undo, Redo, DebugToggle, Settings, Help,
    Count
};

/// How a command behaves while the window is busy (a modal dialog of the window waits, or a document loads).
enum class TBusyRule : std::uint8_t {
    /// Does nothing: the command would change the document or start a run under the dialog or the loader.
    Swallow,
    /// Acts anyway: stopping or pausing a run and showing the window touch no action.
    StillRuns
};

} // namespace qv
