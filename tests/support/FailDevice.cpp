// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/FailDevice.h"

#include <algorithm>
#include <cstring>

namespace qv::test {

// Imitates a device that breaks after a set number of bytes. Reads and writes are counted apart,
// and a request that crosses the limit is cut short; only the next one returns -1 with an error
// string.
FailDevice::FailDevice(qint64 failAfter, QByteArray readData)
    : m_failAfter(failAfter)
    , m_source(std::move(readData))
{
}

qint64 FailDevice::bytesAvailable() const
{
    const qint64 left = std::min<qint64>(m_source.size(), m_failAfter) - m_readPos;
    return std::max<qint64>(left, 0) + QIODevice::bytesAvailable();
}

qint64 FailDevice::readData(char* data, qint64 maxSize)
{
    const qint64 limit = std::min<qint64>(m_source.size(), m_failAfter);
    if (m_readPos >= limit) {
        // Tells failure from a normal end: with 10 source bytes, a limit of 4 fails at position 4,
        // while a limit of 10 or more gives 0 at position 10.
        if (m_readPos < m_source.size()) {
            setErrorString(QStringLiteral("simulated read failure"));
            return -1;
        }
        return 0;
    }
    const qint64 n = std::min(maxSize, limit - m_readPos);
    std::memcpy(data, m_source.constData() + m_readPos, size_t(n));
    m_readPos += n;
    return n;
}

qint64 FailDevice::writeData(const char* data, qint64 size)
{
    const qint64 room = m_failAfter - m_written.size();
    if (room <= 0) {
        setErrorString(QStringLiteral("simulated write failure"));
        return -1;
    }
    const qint64 n = std::min(size, room);
    m_written.append(data, n);
    return n;
}

} // namespace qv::test
