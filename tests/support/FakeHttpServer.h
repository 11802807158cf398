// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted HTTP/1.1 server on 127.0.0.1 for tests. It runs on its own thread, so a test may block its main
// thread in a client call while the server answers. Routes match method and path; answers can be plain,
// chunked with delays, held until released, or an abrupt close. Every request is logged (method, target,
// path, query, headers, body and multipart parts). Requests in absolute form ("GET http://host/p") are
// routed by their path, so the server also stands in for an HTTP proxy. Optionally speaks TLS.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace qv::test {

using FakeHeaders = QList<QPair<QByteArray, QByteArray>>;

struct FakeMultipartPart {
    QByteArray name;
    QByteArray fileName;
    QByteArray contentType;
    QByteArray data;
};

struct FakeHttpRequest {
    QByteArray method;
    QByteArray target; ///< as on the request line: "/p?q" or, to a proxy, "http://host:port/p?q"
    QByteArray path;   ///< the path of target, without query
    QByteArray query;  ///< without "?"
    FakeHeaders headers;
    QByteArray body;
    QList<FakeMultipartPart> parts; ///< filled for multipart/form-data bodies

    /// First header of that name, compared without regard to case; empty when absent.
    [[nodiscard]] QByteArray header(const QByteArray& name) const;
};

struct FakeHttpResponse {
    int status = 200;
    FakeHeaders headers;
    QByteArray body;
    QList<QByteArray> chunks; ///< not empty: sent with chunked transfer coding instead of body
    int chunkDelayMs = 0;     ///< pause before each chunk
    bool hang = false;        ///< hold the answer until releaseHanging()
    bool closeAbruptly = false; ///< drop the connection instead of answering

    [[nodiscard]] static FakeHttpResponse text(int status, const QByteArray& body,
                                               const QByteArray& contentType = "text/plain");
};

using FakeHttpHandler = std::function<FakeHttpResponse(const FakeHttpRequest&)>;

/// A certificate for 127.0.0.1 that no authority signed, with its key, for servers that clients must refuse.
struct SelfSignedCertificate {
    QSslCertificate certificate;
    QSslKey key;
};
/// Made by the openssl command; none when that command is missing or fails (the caller skips).
[[nodiscard]] std::optional<SelfSignedCertificate> makeSelfSignedCertificate();

class FakeHttpServer
{
public:
    FakeHttpServer();
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    /// Listens on 127.0.0.1 at a free port; false when that fails.
    [[nodiscard]] bool listen();
    /// The same with TLS, presenting certificate and key.
    [[nodiscard]] bool listenTls(const QSslCertificate& certificate, const QSslKey& key);
    /// A TLS server answers each new connection's handshake only `ms` after accepting it, so a client's
    /// connection phase lasts that long.
    void setHandshakeDelayMs(int ms);
    [[nodiscard]] quint16 port() const;
    /// "http://127.0.0.1:<port>" (or https) followed by pathAndQuery.
    [[nodiscard]] QUrl url(const QString& pathAndQuery) const;

    /// Answers method (or "*") and path with response, or with what handler returns (called on the
    /// server's thread). A later route for the same method and path replaces the earlier one. The route
    /// "*" "*" answers what no other route takes; unrouted requests get 404.
    void route(const QByteArray& method, const QByteArray& path, const FakeHttpResponse& response);
    void route(const QByteArray& method, const QByteArray& path, FakeHttpHandler handler);

    /// Sends the answers held by `hang` now.
    void releaseHanging();

    /// Copies of the requests received so far, in arrival order.
    [[nodiscard]] QList<FakeHttpRequest> requests() const;
    /// Number of TCP connections accepted so far.
    [[nodiscard]] int connectionCount() const;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QThread> m_thread;
    QObject* m_server = nullptr; // lives on m_thread
    bool m_tls = false;
};

} // namespace qv::test
