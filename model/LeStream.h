// SPDX-License-Identifier: GPL-3.0-or-later
// Little-endian binary reading and writing over memory, for the macro file, the clipboard stream of actions
// and the variable exchange file. Both sides work on a QByteArray: the file and clipboard code move whole
// buffers to and from devices, so no field is read or written through a device call of its own.
//
// The reader never reads outside its buffer. A read that finds fewer bytes than it needs takes what is there
// (the other bytes of the value keep what they held) and sets the `truncated` mark, so callers can tell a
// record that ended early from a complete one.
#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace qv {

class LeReader
{
public:
    explicit LeReader(QByteArray data, qsizetype pos = 0) : m_data(std::move(data)), m_pos(pos) {}

    [[nodiscard]] const QByteArray& data() const noexcept { return m_data; }
    [[nodiscard]] qsizetype pos() const noexcept { return m_pos; }
    [[nodiscard]] qsizetype size() const noexcept { return m_data.size(); }
    [[nodiscard]] qsizetype remaining() const noexcept { return m_data.size() - m_pos; }
    [[nodiscard]] bool atEnd() const noexcept { return m_pos >= m_data.size(); }
    /// Some read since construction (or the last clearTruncated) ended at the end of the data.
    [[nodiscard]] bool truncated() const noexcept { return m_truncated; }
    void clearTruncated() noexcept { m_truncated = false; }

    /// Copies up to `n` bytes to `dst` and returns how many there were.
    qsizetype read(void* dst, qsizetype n) noexcept
    {
        const qsizetype got = n < remaining() ? n : remaining();
        if (got > 0)
            std::memcpy(dst, m_data.constData() + m_pos, std::size_t(got));
        m_pos += got;
        if (got < n)
            m_truncated = true;
        return got;
    }
    /// Skips up to `n` bytes.
    void skip(qsizetype n) noexcept
    {
        const qsizetype got = n < remaining() ? n : remaining();
        m_pos += got;
        if (got < n)
            m_truncated = true;
    }

    /// An integer of sizeof(T) bytes; on a short read the bytes that were there replace the low bytes of `v`.
    template <typename T>
    void readInt(T& v) noexcept
    {
        static_assert(std::is_integral_v<T>);
        using U = std::make_unsigned_t<T>;
        if (remaining() >= qsizetype(sizeof(T))) { // the whole value (the compiler makes it one load)
            const auto* at = reinterpret_cast<const std::uint8_t*>(m_data.constData()) + m_pos;
            U u = 0;
            for (std::size_t i = 0; i < sizeof(T); ++i)
                u = U(u | U(U(at[i]) << (8 * i)));
            v = T(u);
            m_pos += qsizetype(sizeof(T));
            return;
        }
        std::uint8_t bytes[sizeof(T)];
        const qsizetype got = read(bytes, qsizetype(sizeof(T)));
        auto u = U(v);
        for (qsizetype i = 0; i < got; ++i) {
            const unsigned shift = unsigned(8 * i);
            u = U((u & ~U(U(0xFF) << shift)) | U(U(bytes[i]) << shift));
        }
        v = T(u);
    }
    template <typename T>
    [[nodiscard]] T take(T initial = 0) noexcept
    {
        readInt(initial);
        return initial;
    }
    /// A byte, 0 for False and anything else for True.
    void readBool(bool& v) noexcept
    {
        std::uint8_t b = v ? 1 : 0;
        readInt(b);
        v = b != 0;
    }
    /// `byteCount` bytes of UTF-16LE code units (an odd last byte is skipped); the caller has checked that
    /// `byteCount` is at most remaining().
    [[nodiscard]] QString utf16(qsizetype byteCount)
    {
        QString s;
        if (byteCount <= 0)
            return s;
        const qsizetype units = byteCount / 2;
        s.resize(units);
        const auto* src = reinterpret_cast<const std::uint8_t*>(m_data.constData() + m_pos);
        char16_t* dst = reinterpret_cast<char16_t*>(s.data());
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(dst, src, std::size_t(2 * units));
        } else {
            for (qsizetype i = 0; i < units; ++i)
                dst[i] = char16_t(src[2 * i] | (src[2 * i + 1] << 8));
        }
        m_pos += byteCount;
        return s;
    }

private:
    QByteArray m_data;
    qsizetype m_pos = 0;
    bool m_truncated = false;
};

class LeWriter
{
public:
    /// The bytes written so far. Writing may go on afterwards: it appends to the array as the caller left it.
    [[nodiscard]] QByteArray& data()
    {
        if (m_room != nullptr) {
            m_data.resize(m_used);
            m_room = nullptr;
            m_capacity = 0;
        }
        return m_data;
    }
    [[nodiscard]] qsizetype size() const noexcept { return m_room != nullptr ? m_used : m_data.size(); }
    /// Forgets the bytes written and keeps the room they took, for the next piece of a long output.
    void clear()
    {
        if (m_room == nullptr)
            m_data.resize(0);
        m_used = 0;
    }
    void reserve(qsizetype n)
    {
        if (m_capacity - m_used < n)
            grow(n);
    }

    template <typename T>
    void writeInt(T v)
    {
        static_assert(std::is_integral_v<T>);
        char* at = room(qsizetype(sizeof(T)));
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(at, &v, sizeof(T));
        } else {
            using U = std::make_unsigned_t<T>;
            const auto u = U(v);
            for (std::size_t i = 0; i < sizeof(T); ++i)
                at[i] = char(std::uint8_t(u >> (8 * i)));
        }
    }
    /// Fixed fields gathered on the stack, to be written in one piece: `put` them in order, then writeBlock.
    template <std::size_t N>
    class Block
    {
    public:
        template <typename T>
        void put(T v) noexcept
        {
            static_assert(std::is_integral_v<T>);
            using U = std::make_unsigned_t<T>;
            const auto u = U(v);
            for (std::size_t i = 0; i < sizeof(T); ++i)
                m_bytes[m_used + i] = char(std::uint8_t(u >> (8 * i)));
            m_used += sizeof(T);
        }
        [[nodiscard]] const char* bytes() const noexcept { return m_bytes; }
        [[nodiscard]] std::size_t size() const noexcept { return m_used; }

    private:
        char m_bytes[N];
        std::size_t m_used = 0;
    };
    template <std::size_t N>
    void writeBlock(const Block<N>& block)
    {
        writeBytes(block.bytes(), qsizetype(block.size()));
    }

    void writeBool(bool v) { *room(1) = char(v ? 1 : 0); }
    void writeZeros(qsizetype n) { std::memset(room(n), 0, std::size_t(n)); }
    void writeBytes(const void* p, qsizetype n)
    {
        if (n > 0)
            std::memcpy(room(n), p, std::size_t(n));
    }
    /// Byte count (int32) followed by the UTF-16LE code units; four zero bytes for an empty text.
    void writeText(const QString& s)
    {
        const qsizetype units = s.size();
        char* at = room(4 + 2 * units);
        const auto count = std::int32_t(units * 2);
        const char16_t* src = reinterpret_cast<const char16_t*>(s.constData());
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(at, &count, 4);
            if (units > 0)
                std::memcpy(at + 4, src, std::size_t(2 * units));
        } else {
            for (int i = 0; i < 4; ++i)
                at[i] = char(std::uint8_t(std::uint32_t(count) >> (8 * i)));
            for (qsizetype i = 0; i < units; ++i) {
                at[4 + 2 * i] = char(std::uint8_t(src[i] & 0xFFu));
                at[4 + 2 * i + 1] = char(std::uint8_t(src[i] >> 8));
            }
        }
    }

private:
    // The array is kept larger than the bytes written (m_used of m_capacity), so that a field is one copy
    // into room already there; data() cuts it to the bytes written.
    char* room(qsizetype n)
    {
        if (m_capacity - m_used < n)
            grow(n);
        char* at = m_room + m_used;
        m_used += n;
        return at;
    }
    void grow(qsizetype n)
    {
        if (m_room == nullptr)
            m_used = m_data.size(); // after data(): the array as its user left it
        const qsizetype want = std::max({m_used + n, 2 * m_capacity, m_data.capacity(), qsizetype(256)});
        m_data.resize(want);
        m_room = m_data.data();
        m_capacity = want;
    }

    QByteArray m_data;
    char* m_room = nullptr; // m_data's bytes while they are the writer's; null after data()
    qsizetype m_used = 0;
    qsizetype m_capacity = 0;
};

} // namespace qv
