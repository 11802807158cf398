// SPDX-License-Identifier: GPL-3.0-or-later
// The row sequence of the action list: action pointers in row order, cut into blocks of a few hundred, so
// that the row of an action, the action of a row, and inserting or removing rows anywhere cost a block's
// work plus a look over the block starts, never a walk or a shift of the whole list. Holds no ownership.
// Main thread only.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

namespace qv {

class TMacroAction;

class ActionRows
{
public:
    ActionRows();
    ~ActionRows();
    ActionRows(const ActionRows&) = delete;
    ActionRows& operator=(const ActionRows&) = delete;

    [[nodiscard]] int size() const noexcept { return m_size; }
    [[nodiscard]] bool empty() const noexcept { return m_size == 0; }
    /// The action of row `row` (0 <= row < size()).
    [[nodiscard]] TMacroAction* at(int row) const;
    /// The row of the action; -1 when it has none. An action holds at most one row.
    [[nodiscard]] int rowOf(const TMacroAction* action) const;
    [[nodiscard]] bool contains(const TMacroAction* action) const { return m_where.count(action) != 0; }

    /// Inserts `count` actions before row `row` (0..size()); none of them may have a row already.
    void insert(int row, TMacroAction* const* actions, int count);
    void insert(int row, TMacroAction* action) { insert(row, &action, 1); }
    /// Removes rows row..row+count-1.
    void erase(int row, int count = 1);
    /// Replaces every row.
    void assign(const std::vector<TMacroAction*>& actions);
    void clear() { assign({}); }
    [[nodiscard]] std::vector<TMacroAction*> toVector() const;

private:
    struct Block;
    void ensureStarts() const;
    /// The block holding `row` and the row's offset in it; row == size() gives the last block's end.
    [[nodiscard]] std::pair<int, int> locate(int row) const;
    void split(int blockIndex);
    void dirtyFrom(int blockIndex) const noexcept;

    std::vector<std::unique_ptr<Block>> m_blocks;
    std::unordered_map<const TMacroAction*, Block*> m_where;
    int m_size = 0;
    /// Blocks from this index on have a stale start row.
    mutable int m_dirty = 0;
};

} // namespace qv
