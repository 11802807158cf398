// SPDX-License-Identifier: GPL-3.0-or-later
// A throwaway certificate authority made by the openssl command, with a server certificate for 127.0.0.1 signed
// by it, and the switch that makes this process's TLS connections trust it: for tests whose clients must accept
// a local https server.
#pragma once

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace qv::test {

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
    const auto writeExtensions = [&] {
        QFile ext(dir.filePath(u"ext.cnf"_qs));
        return ext.open(QIODevice::WriteOnly) && ext.write("subjectAltName=IP:127.0.0.1\n") > 0;
    };
    if (!dir.isValid() || !writeExtensions()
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
