// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QIODevice>

namespace qv::test {

/// A sequential device that accepts the first `failAfter` bytes written (kept in data()) and fails every
/// write after that; reads serve `readData` and fail once `failAfter` bytes have been read. Used to prove that
/// writers report a failed device and that readers stop cleanly.
class FailDevice : public QIODevice
{
public:
    explicit FailDevice(qint64 failAfter, QByteArray readData = {});

    [[nodiscard]] const QByteArray& data() const { return m_written; }
    [[nodiscard]] bool isSequential() const override { return true; }
    [[nodiscard]] qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    qint64 m_failAfter;
    QByteArray m_source;
    qint64 m_readPos = 0;
    QByteArray m_written;
};

} // namespace qv::test
