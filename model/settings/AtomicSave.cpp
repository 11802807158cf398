// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/settings/AtomicSave.h"

#include <QBuffer>
#include <QSaveFile>

namespace qv {

namespace {

// Copies a readable device block by block into a QSaveFile and commits it as the last step, so a
// return before that leaves the old target in place; the byte-array variant wraps its data in a
// QBuffer and takes the same path.
bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

bool SaveDeviceAtomically(QIODevice& source, const QString& fileName, QFileDevice::Permissions mode, QString* error)
{
    if (!source.isReadable())
        return fail(error, QStringLiteral("the data to save cannot be read"));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    char block[64 * 1024];
    for (;;) {
        const qint64 got = source.read(block, sizeof block);
        if (got < 0) {
            file.cancelWriting();
            return fail(error, QStringLiteral("reading the data to save failed: ") + source.errorString());
        }
        // A read of 0 bytes ends the copy, so an empty source still produces an empty file.
        if (got == 0)
            break;
        if (file.write(block, got) != got) {
            // Taken before cancelWriting, which puts a message of its own in errorString.
            const QString reason = file.errorString();
            file.cancelWriting();
            return fail(error, reason);
        }
    }
    // The temporary file gets the final mode before it replaces the old file, so the data is never readable
    // by others, not even for a moment.
    if (!file.setPermissions(mode)) {
        file.cancelWriting();
        return fail(error, file.errorString());
    }
    if (!file.commit())
        return fail(error, file.errorString());
    return true;
}

bool SaveBytesAtomically(const QByteArray& bytes, const QString& fileName, QFileDevice::Permissions mode,
                         QString* error)
{
    QBuffer buffer;
    buffer.setData(bytes);
    // SaveDeviceAtomically refuses a device that is not readable, so the buffer must be open
    // before the call.
    buffer.open(QIODevice::ReadOnly);
    return SaveDeviceAtomically(buffer, fileName, mode, error);
}

} // namespace qv
