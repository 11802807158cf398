// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the update tests: a ZIP writer that can also write what no honest tool writes (names that leave
// the folder, links, device entries, sizes that lie), and a throwaway certificate authority made by the
// openssl command whose server certificate for 127.0.0.1 the test's default TLS configuration trusts.
#pragma once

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

/// A small good update: the program and one more file.
inline QByteArray goodUpdateZip(const QByteArray& program = "#!/bin/sh\nexit 0\n")
{
    return makeZip({{"Quorvel.app/", {}, S_IFDIR | 0755, -1}, zipFile("Quorvel.app/Quorvel", program, S_IFREG | 0755),
                    zipFile("Quorvel.app/lang/en.txt", "hello")});
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct TestAuthority {
    QSslCertificate ca;
    QSslCertificate server;
    QSslKey serverKey;
};

/// A CA and a server certificate for 127.0.0.1 signed by it, made by the openssl command; none when that
/// fails. The openssl command is a declared test dependency: callers fail, they do not skip.
inline std::optional<TestAuthority> makeTestAuthority()
{
    QTemporaryDir dir;
    auto run = [&](const QStringList& args) {
        QProcess openssl;
        openssl.setWorkingDirectory(dir.path());
        openssl.start(u"openssl"_qs, args);
        return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
    };
    const QStringList ec = {u"-newkey"_qs, u"ec"_qs, u"-pkeyopt"_qs, u"ec_paramgen_curve:prime256v1"_qs, u"-nodes"_qs};
    if (!dir.isValid() || !writeBytes(dir.filePath(u"ext.cnf"_qs), "subjectAltName=IP:127.0.0.1\n")
        || !run(QStringList{u"req"_qs, u"-x509"_qs} + ec
                + QStringList{u"-days"_qs, u"2"_qs, u"-subj"_qs, u"/CN=Quorvel test CA"_qs, u"-keyout"_qs, u"ca.key"_qs,
                              u"-out"_qs, u"ca.pem"_qs, u"-addext"_qs, u"basicConstraints=critical,CA:TRUE"_qs,
                              u"-addext"_qs, u"keyUsage=critical,keyCertSign"_qs})
        || !run(QStringList{u"req"_qs} + ec
                + QStringList{u"-subj"_qs, u"/CN=127.0.0.1"_qs, u"-keyout"_qs, u"srv.key"_qs, u"-out"_qs, u"srv.csr"_qs})
        || !run({u"x509"_qs, u"-req"_qs, u"-in"_qs, u"srv.csr"_qs, u"-CA"_qs, u"ca.pem"_qs, u"-CAkey"_qs, u"ca.key"_qs,
                 u"-CAcreateserial"_qs, u"-days"_qs, u"2"_qs, u"-extfile"_qs, u"ext.cnf"_qs, u"-out"_qs, u"srv.pem"_qs}))
        return std::nullopt;
    auto read = [&](const char* name) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    TestAuthority authority{QSslCertificate(read("ca.pem")), QSslCertificate(read("srv.pem")),
                            QSslKey(read("srv.key"), QSsl::Ec)};
    if (authority.ca.isNull() || authority.server.isNull() || authority.serverKey.isNull())
        return std::nullopt;
    return authority;
}

/// Makes `ca` trusted by every TLS connection of this process that starts from the default configuration.
inline void trustAuthority(const QSslCertificate& ca)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(ca);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

} // namespace qv::test
