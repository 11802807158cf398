// SPDX-License-Identifier: GPL-3.0-or-later
// The row sequence of the action list: action pointers in row order, cut into blocks of a few hundred, so
// that the row of an action, the action of a row, and inserting or removing rows anywhere cost a block's
// work plus a look over the block starts, never a walk or a shift of the whole list. The index from action
// to row is built the first time an action's row is asked for after assign(), not by assign() itself: a
// list filled anew and only drawn (its first paint) never pays for it. Holds no ownership. Main thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace qv {

class TMacroAction;

/// A hash map from object pointers to small values, open addressing with linear probing: one array, no
/// node per entry, so that building it for every row of a long list stays cheap. Null keys are not allowed.
template <typename V>
class PointerMap
{
public:
    [[nodiscard]] std::size_t size() const noexcept { return m_count; }
    /// Empties the map and keeps its storage.
    void clear()
    {
        std::fill(m_slots.begin(), m_slots.end(), std::pair<const void*, V>{});
        m_count = 0;
    }
    void reserve(std::size_t n)
    {
        std::size_t capacity = 16;
        while (capacity < n * 2)
            capacity *= 2;
        if (capacity > m_slots.size())
            rehash(capacity);
    }
    /// The value of the key, null when there is none.
    [[nodiscard]] V* find(const void* key)
    {
        if (m_slots.empty())
            return nullptr;
        for (std::size_t i = slotOf(key);; i = (i + 1) & mask()) {
            if (m_slots[i].first == key)
                return &m_slots[i].second;
            if (!m_slots[i].first)
                return nullptr;
        }
    }
    [[nodiscard]] const V* find(const void* key) const { return const_cast<PointerMap*>(this)->find(key); }
    [[nodiscard]] bool contains(const void* key) const { return find(key) != nullptr; }
    /// Inserts or replaces.
    void set(const void* key, V value)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            rehash(m_slots.empty() ? 16 : m_slots.size() * 2);
        std::size_t i = slotOf(key);
        for (; m_slots[i].first && m_slots[i].first != key; i = (i + 1) & mask()) {
        }
        if (!m_slots[i].first)
            ++m_count;
        m_slots[i] = {key, value};
    }
    void erase(const void* key)
    {
        if (m_slots.empty())
            return;
        std::size_t i = slotOf(key);
        for (; m_slots[i].first != key; i = (i + 1) & mask())
            if (!m_slots[i].first)
                return;
        // Backward-shift deletion keeps every probe chain unbroken.
        for (std::size_t j = (i + 1) & mask(); m_slots[j].first; j = (j + 1) & mask()) {
            const std::size_t home = slotOf(m_slots[j].first);
            if (((j - home) & mask()) >= ((j - i) & mask())) {
                m_slots[i] = m_slots[j];
                i = j;
            }
        }
        m_slots[i] = {};
        --m_count;
    }

private:
    [[nodiscard]] std::size_t mask() const noexcept { return m_slots.size() - 1; }
    /// Keys within one aligned megabyte take slots in the order of their 16-byte granules, from a place that
    /// a mix of the megabyte's number chooses. Objects made one after the other (the actions of a paste, a
    /// load) lie side by side, and so do their slots: a pass over them reads the table in order and stays in
    /// the cache, where a mix of every key's bits would miss it once per key as soon as the table outgrows
    /// the cache. Heap objects start on a granule and never share one, so keys of one megabyte collide only
    /// in a table of fewer slots than its granules; the megabytes' places are spread like any hash, and so
    /// are keys within a granule (never two heap objects, but keys all the same).
    [[nodiscard]] std::size_t slotOf(const void* key) const noexcept
    {
        const auto k = std::uint64_t(reinterpret_cast<std::uintptr_t>(key));
        const std::uint64_t place = ((k >> 20) * 0x9E3779B97F4A7C15ull) >> 32;
        const std::uint64_t within = (k & 15) * 0x9E3779B1ull;
        return std::size_t((k >> 4) + place + within) & mask();
    }
    void rehash(std::size_t capacity)
    {
        std::vector<std::pair<const void*, V>> old(capacity);
        old.swap(m_slots);
        m_count = 0;
        for (const auto& [key, value] : old)
            if (key)
                set(key, value);
    }

    std::vector<std::pair<const void*, V>> m_slots;
    std::size_t m_count = 0;
};

/// A set of row numbers, one bit per row: adding, removing and testing a row cost no allocation and touch
/// one word, so that selecting every row of a long list stays as cheap as the list. Negative rows are never
/// members.
class RowSet
{
public:
    /// Adds the row; false when it was a member already.
    bool insert(int row)
    {
        if (row < 0)
            return false;
        const std::size_t word = std::size_t(row) / 64;
        if (word >= m_words.size())
            m_words.resize(std::max(word + 1, m_words.size() * 2), 0);
        m_used = std::max(m_used, word + 1);
        const std::uint64_t bit = std::uint64_t(1) << (unsigned(row) % 64);
        if (m_words[word] & bit)
            return false;
        m_words[word] |= bit;
        return true;
    }
    template <typename It>
    void insert(It first, It last)
    {
        for (; first != last; ++first)
            insert(*first);
    }
    /// Removes the row; false when it was no member.
    bool erase(int row)
    {
        if (!contains(row))
            return false;
        m_words[std::size_t(row) / 64] &= ~(std::uint64_t(1) << (unsigned(row) % 64));
        return true;
    }
    [[nodiscard]] bool contains(int row) const
    {
        return row >= 0 && std::size_t(row) / 64 < m_used
               && (m_words[std::size_t(row) / 64] >> (unsigned(row) % 64) & 1) != 0;
    }
    /// Empties the set in time proportional to the highest row it held since the last clear.
    void clear()
    {
        std::fill(m_words.begin(), m_words.begin() + std::ptrdiff_t(m_used), 0);
        m_used = 0;
    }

private:
    std::vector<std::uint64_t> m_words;
    /// Words from here on are zero.
    std::size_t m_used = 0;
};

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
    [[nodiscard]] bool contains(const TMacroAction* action) const { return index().contains(action); }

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

    /// Where an action's row lies: its block, and its offset there when it was last seen (later insertions
    /// before it in the block move it on by a few, so the search for it starts there).
    struct Place {
        Block* block = nullptr;
        int offset = 0;
    };
    /// m_where, built from the blocks when it does not hold every row.
    PointerMap<Place>& index() const;

    std::vector<std::unique_ptr<Block>> m_blocks;
    /// Valid while m_indexed; insert() and erase() keep it up to date then, and leave it alone otherwise.
    mutable PointerMap<Place> m_where;
    mutable bool m_indexed = false;
    int m_size = 0;
    /// Blocks from this index on have a stale start row.
    mutable int m_dirty = 0;
};

} // namespace qv
