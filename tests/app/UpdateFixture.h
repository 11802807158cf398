// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the update tests: a ZIP writer that can also write what no honest tool writes (names that leave
// the folder, links, device entries, sizes that lie), and the throwaway certificate authority of
// tests/support/TestAuthority.h.
#pragma once

#include "tests/support/TestAuthority.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <zlib.h>

#include <optional>

namespace qv::test {

struct ZipEntry {
    QByteArray name;
    QByteArray data;
    quint32 mode = S_IFREG | 0644; ///< type and permission bits, stored as Unix attributes
    qint64 announced = -1;         ///< the size written into the headers; -1: the real one
};

inline ZipEntry zipFile(const QByteArray& name, const QByteArray& data, quint32 mode = S_IFREG | 0644)
{
    return {name, data, mode, -1};
}
inline ZipEntry zipLink(const QByteArray& name, const QByteArray& target)
{
    return {name, target, S_IFLNK | 0777, -1};
}

/// The bytes of a ZIP archive of stored (uncompressed) entries.
inline QByteArray makeZip(const QList<ZipEntry>& entries)
{
    QByteArray out;
    QByteArray central;
    auto u16 = [](QByteArray& b, quint32 v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto u32 = [&](QByteArray& b, quint32 v) {
        u16(b, v & 0xFFFF);
        u16(b, v >> 16);
    };
    for (const ZipEntry& e : entries) {
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(e.data.constData()), uInt(e.data.size())));
        const quint32 size = quint32(e.announced >= 0 ? e.announced : e.data.size());
        const quint32 offset = quint32(out.size());
        u32(out, 0x04034b50);
        u16(out, 20);
        u16(out, 0);
        u16(out, 0);
        u16(out, 0);
        u16(out, 0x21);
        u32(out, crc);
        u32(out, size);
        u32(out, size);
        u16(out, quint32(e.name.size()));
        u16(out, 0);
        out += e.name;
        out += e.data;
        u32(central, 0x02014b50);
        u16(central, (3u << 8) | 20u);
        u16(central, 20);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0x21);
        u32(central, crc);
        u32(central, size);
        u32(central, size);
        u16(central, quint32(e.name.size()));
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u32(central, e.mode << 16);
        u32(central, offset);
        central += e.name;
    }
    const quint32 centralOffset = quint32(out.size());
    out += central;
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, quint32(entries.size()));
    u16(out, quint32(entries.size()));
    u32(out, quint32(central.size()));
    u32(out, centralOffset);
    u16(out, 0);
    return out;
}

/// A small good update in the installed layout: the program "bin/Quorvel" and one more file.
inline QByteArray goodUpdateZip(const QByteArray& program = "#!/bin/sh\nexit 0\n")
{
    return makeZip({{"Quorvel.app/", {}, S_IFDIR | 0755, -1}, {"Quorvel.app/bin/", {}, S_IFDIR | 0755, -1},
                    zipFile("Quorvel.app/bin/Quorvel", program, S_IFREG | 0755),
                    zipFile("Quorvel.app/lang/en.txt", "hello")});
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace qv::test
