// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/list/ActionRows.h"

#include <algorithm>
#include <cassert>
#include <iterator>

namespace qv {

namespace {
/// Rows per block after a split or a bulk build; a block is split when it grows beyond twice this.
constexpr int kBlockRows = 512;
} // namespace

// Blocks are held by unique_ptr, so their addresses stay the same when m_blocks grows or shifts;
// the Place entries rely on that. No block stays empty between calls.
struct ActionRows::Block {
    std::vector<TMacroAction*> items;
    int start = 0; ///< row of items[0]; valid below m_dirty
};

ActionRows::ActionRows() = default;
// Defined here because destroying m_blocks needs the complete Block type.
ActionRows::~ActionRows() = default;

// Only ever lowers the mark, so an earlier stale block is not forgotten; ensureStarts raises it
// again.
void ActionRows::dirtyFrom(int blockIndex) const noexcept
{
    m_dirty = std::min(m_dirty, std::max(blockIndex, 0));
}

void ActionRows::ensureStarts() const
{
    const int n = int(m_blocks.size());
    if (m_dirty >= n)
        return;
    // Resumes from the last block with a valid start. With blocks of 512, 512 and 300 rows and
    // m_dirty at 1, it sets 512 and 1024.
    int start = 0;
    if (m_dirty > 0) {
        const Block& prev = *m_blocks[std::size_t(m_dirty - 1)];
        start = prev.start + int(prev.items.size());
    }
    for (int i = m_dirty; i < n; ++i) {
        m_blocks[std::size_t(i)]->start = start;
        start += int(m_blocks[std::size_t(i)]->items.size());
    }
    m_dirty = n;
}

// Needs at least one block. With starts 0, 512 and 1024, row 600 gives block 1, offset 88; row 512
// gives block 1, offset 0.
std::pair<int, int> ActionRows::locate(int row) const
{
    ensureStarts();
    // The last block whose start is at or before the row.
    auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), row,
                               [](int r, const std::unique_ptr<Block>& b) { return r < b->start; });
    const int bi = int(std::distance(m_blocks.begin(), it)) - 1;
    return {bi, row - m_blocks[std::size_t(bi)]->start};
}

TMacroAction* ActionRows::at(int row) const
{
    assert(row >= 0 && row < m_size);
    const auto [bi, offset] = locate(row);
    return m_blocks[std::size_t(bi)]->items[std::size_t(offset)];
}

PointerMap<ActionRows::Place>& ActionRows::index() const
{
    if (m_indexed)
        return m_where;
    // Entries left from before an assign() may point to blocks that are gone, so the map starts
    // empty.
    m_where.clear();
    m_where.reserve(std::size_t(m_size));
    for (const auto& b : m_blocks)
        for (std::size_t i = 0; i < b->items.size(); ++i)
            m_where.set(b->items[i], Place{b.get(), int(i)});
    m_indexed = true;
    return m_where;
}

int ActionRows::rowOf(const TMacroAction* action) const
{
    Place* where = index().find(action);
    if (!where)
        return -1;
    ensureStarts();
    const Block& b = *where->block;
    const int n = int(b.items.size());
    // The offset is a hint, as insert and erase do not renumber the other rows of a block. It may
    // even lie past the end after removals, hence the clamp. After three rows were inserted before
    // a hint of 10, the action is found at 13 and the hint is renewed.
    const int seen = std::clamp(where->offset, 0, n - 1);
    int at = -1;
    // Outwards from where it was seen; the block holds it.
    for (int d = 0; at < 0 && (seen + d < n || seen - d >= 0); ++d) {
        if (seen + d < n && b.items[std::size_t(seen + d)] == action)
            at = seen + d;
        else if (d > 0 && seen - d >= 0 && b.items[std::size_t(seen - d)] == action)
            at = seen - d;
    }
    assert(at >= 0);
    where->offset = at;
    return b.start + at;
}

void ActionRows::split(int blockIndex)
{
    Block& big = *m_blocks[std::size_t(blockIndex)];
    std::vector<std::unique_ptr<Block>> parts;
    // A block of 1100 rows keeps 512 and yields parts of 512 and 76.
    for (std::size_t from = kBlockRows; from < big.items.size(); from += kBlockRows) {
        auto part = std::make_unique<Block>();
        const std::size_t to = std::min(big.items.size(), from + kBlockRows);
        part->items.assign(big.items.begin() + std::ptrdiff_t(from), big.items.begin() + std::ptrdiff_t(to));
        // Moved actions need their new block in the index, since rowOf searches no other; those
        // that stay keep their entries.
        if (m_indexed)
            for (std::size_t i = 0; i < part->items.size(); ++i)
                m_where.set(part->items[i], Place{part.get(), int(i)});
        parts.push_back(std::move(part));
    }
    big.items.resize(kBlockRows);
    m_blocks.insert(m_blocks.begin() + blockIndex + 1, std::make_move_iterator(parts.begin()),
                    std::make_move_iterator(parts.end()));
    dirtyFrom(blockIndex + 1);
}

void ActionRows::insert(int row, TMacroAction* const* actions, int count)
{
    assert(row >= 0 && row <= m_size);
    if (count <= 0)
        return;
    // locate cannot work without a block; the new one is filled right below.
    if (m_blocks.empty()) {
        m_blocks.push_back(std::make_unique<Block>());
        m_dirty = 0;
    }
    const auto [bi, offset] = locate(row);
    Block& b = *m_blocks[std::size_t(bi)];
    b.items.insert(b.items.begin() + offset, actions, actions + count);
    if (m_indexed)
        for (int i = 0; i < count; ++i)
            m_where.set(actions[i], Place{&b, offset + i});
    m_size += count;
    // The block's own start does not change, only those behind it.
    dirtyFrom(bi + 1);
    if (int(b.items.size()) > 2 * kBlockRows)
        split(bi);
}

// Works block by block at the same row, because later rows slide into it. Removing 30 rows at 500
// from a first block of 512 takes 12 there and 18 from the next. The rebuild at the end sets in
// when 1000 remaining rows are spread over more than 15 blocks (1000 / 128 + 8).
void ActionRows::erase(int row, int count)
{
    assert(row >= 0 && count >= 0 && row + count <= m_size);
    while (count > 0) {
        const auto [bi, offset] = locate(row);
        Block& b = *m_blocks[std::size_t(bi)];
        const int n = std::min(count, int(b.items.size()) - offset);
        if (m_indexed)
            for (int i = 0; i < n; ++i)
                m_where.erase(b.items[std::size_t(offset + i)]);
        b.items.erase(b.items.begin() + offset, b.items.begin() + offset + n);
        m_size -= n;
        count -= n;
        if (b.items.empty())
            m_blocks.erase(m_blocks.begin() + bi);
        // Starts at bi itself: if the emptied block was dropped, its successor now stands there
        // with a stale start.
        dirtyFrom(bi);
    }
    // Many small blocks after scattered removals: build them anew.
    if (m_blocks.size() > std::size_t(m_size / (kBlockRows / 4) + 8))
        assign(toVector());
}

void ActionRows::assign(const std::vector<TMacroAction*>& actions)
{
    // The blocks there are take the new rows in their storage: a reload of a long list then frees and
    // allocates nothing, where a hundred freed blocks would also have the allocator merge its free lists.
    const std::size_t count = (actions.size() + kBlockRows - 1) / kBlockRows;
    // The count is rounded up, so 1100 rows need three blocks, and no rows leave no block at all.
    if (m_blocks.size() > count)
        m_blocks.resize(count);
    while (m_blocks.size() < count)
        m_blocks.push_back(std::make_unique<Block>());
    // The old entries no longer match the blocks; the next rowOf or contains builds the index
    // again.
    m_indexed = false;
    for (std::size_t bi = 0; bi < count; ++bi) {
        const std::size_t from = bi * kBlockRows;
        const std::size_t to = std::min(actions.size(), from + kBlockRows);
        m_blocks[bi]->items.assign(actions.begin() + std::ptrdiff_t(from), actions.begin() + std::ptrdiff_t(to));
    }
    m_size = int(actions.size());
    m_dirty = 0;
}

std::vector<TMacroAction*> ActionRows::toVector() const
{
    std::vector<TMacroAction*> all;
    all.reserve(std::size_t(m_size));
    for (const auto& b : m_blocks)
        all.insert(all.end(), b->items.begin(), b->items.end());
    return all;
}

} // namespace qv
