// SPDX-License-Identifier: GPL-3.0-or-later
// The row pass of the action list: one walk over a document's actions that applies the path rule and the
// kind filter to every action's shown state and collects the actions that own rows with their line, window
// and index tables. A long document is cut into stretches that pool threads walk beside the calling thread:
// the walk is bound by the memory it reads (an action is a cache miss of its own), and each thread brings
// its own misses in flight.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

class MacroActionList;
class TMacroAction;

/// The tables of one stretch of the row pass, with its line numbers counted from 0 and its windows from
/// none.
struct RowStretch {
    std::vector<TMacroAction*> rows;
    std::vector<int> lines;
    std::vector<const TMacroAction*> windows;
    std::vector<int> indexes;
    int shownCount = 0;
    /// Rows at the start that play in the window of an earlier stretch (their entry is null unless the
    /// row's action is a window change itself).
    int openRows = 0;
    /// The last enabled window change of the stretch.
    const TMacroAction* lastWindow = nullptr;
};

/// What the row pass gives, one entry per row in each table.
struct RowTables {
    std::vector<TMacroAction*> rows;
    /// The line number of the row's action (1-based; the shown actions count).
    std::vector<int> lines;
    /// The window change the row's action plays in: the last enabled one before it, or the action itself
    /// when it is a window change; null when there is none.
    std::vector<const TMacroAction*> windows;
    /// The document index of the row's action.
    std::vector<int> indexes;
    /// How many actions show (the last line number).
    int lineCount = 0;
    /// The stretches of the last pass, kept for their memory: a pass then allocates nothing.
    std::vector<RowStretch> stretches;
};

/// Actions per stretch of the row pass; a document of fewer than two stretches is walked on the calling
/// thread alone.
inline constexpr int kRowPassStretch = 8192;

/// Sets every action's shown state (Visible: its kind is in `shown`, and it does not continue a mouse path)
/// and fills `out` anew (keeping its storage). Main thread: the document must not change during the call,
/// which returns when every stretch is done; the pool threads that help touch only the actions and the
/// tables of the stretches they take. `stretch` > 0.
void buildRowTables(const MacroActionList& list, std::uint64_t shown, RowTables& out,
                    int stretch = kRowPassStretch);

} // namespace qv
