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
        for (qsizetype i = 0; i < units; ++i)
            dst[i] = char16_t(src[2 * i] | (src[2 * i + 1] << 8));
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
    [[nodiscard]] QByteArray& data() noexcept { return m_data; }
    void reserve(qsizetype n) { m_data.reserve(n); }

    template <typename T>
    void writeInt(T v)
    {
        static_assert(std::is_integral_v<T>);
        using U = std::make_unsigned_t<T>;
        const auto u = U(v);
        char bytes[sizeof(T)];
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = char(std::uint8_t(u >> (8 * i)));
        m_data.append(bytes, qsizetype(sizeof(T)));
    }
    void writeBool(bool v) { m_data.append(char(v ? 1 : 0)); }
    void writeZeros(qsizetype n) { m_data.append(n, '\0'); }
    void writeBytes(const void* p, qsizetype n) { m_data.append(static_cast<const char*>(p), n); }
    /// Byte count (int32) followed by the UTF-16LE code units; four zero bytes for an empty text.
    void writeText(const QString& s)
    {
        writeInt(std::int32_t(s.size() * 2));
        const qsizetype at = m_data.size();
        m_data.resize(at + s.size() * 2);
        auto* dst = reinterpret_cast<std::uint8_t*>(m_data.data() + at);
        const char16_t* src = reinterpret_cast<const char16_t*>(s.constData());
        for (qsizetype i = 0; i < s.size(); ++i) {
            dst[2 * i] = std::uint8_t(src[i] & 0xFFu);
            dst[2 * i + 1] = std::uint8_t(src[i] >> 8);
        }
    }

private:
    QByteArray m_data;
};

} // namespace qv
