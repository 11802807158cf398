// SPDX-License-Identifier: GPL-3.0-or-later
// The request helper of the AI engines: every request of an engine goes through its AIHttpClient, which adds
// the common headers, takes the time-outs and the proxy of the process-wide internet settings at each call,
// refuses to send a key in the clear and gives each request its own cancel token.
//
// Keys: a request names the secret it carries (`AIHttpCall::secret`). Such a request goes only over https, or
// over plain http when the target and the proxy (if any) are on this machine; otherwise nothing is sent and
// the result is Kind::Unsupported with a refusal text. Error texts of the result never contain the secret.
//
// Threads: Send() runs on the requesting thread (an engine's worker) and blocks until the answer is complete;
// CancelRunning() may be called from any thread, typically the main thread while Send() blocks on a worker.
#pragma once

#include "model/net/HttpTransport.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>
#include <mutex>

namespace qv {

/// One request of an engine.
struct AIHttpCall {
    QByteArray method = QByteArrayLiteral("POST");
    QUrl url;
    net::HttpHeaders headers;     ///< besides the common ones (an "Authorization" here, for instance)
    QByteArray body;
    QByteArray contentType;       ///< of body; empty: none
    QList<net::HttpPart> parts;   ///< not empty: a multipart/form-data body instead of body
    QString secret;               ///< the key this request carries; empty: none
};

class AIHttpClient
{
public:
    /// `userAgent` goes with every request.
    explicit AIHttpClient(QByteArray userAgent);
    AIHttpClient(const AIHttpClient&) = delete;
    AIHttpClient& operator=(const AIHttpClient&) = delete;

    /// Sends `call` with "Accept: application/json", "Accept-Charset: UTF-8" and the user agent, the connect
    /// and read time-outs and the proxy of InternetSettings() as they are now (no proxy host: direct). One
    /// request at a time per client.
    [[nodiscard]] net::HttpResult Send(const AIHttpCall& call);
    /// Aborts the request that Send() runs now; Send() then returns Kind::Cancelled. Without a request in
    /// flight it does nothing: the next request is not affected.
    void CancelRunning();

    /// `base` followed by "/" and `resource` (a resource that starts with "/" or is empty is appended as is).
    [[nodiscard]] static QUrl Resolve(const QString& base, const QString& resource);

private:
    QByteArray m_userAgent;
    std::mutex m_mutex;
    std::shared_ptr<net::CancelToken> m_running; // guarded by m_mutex; the token of the request in flight
};

/// Whether `host` names this machine: "localhost" or a loopback address.
[[nodiscard]] bool IsLoopbackHost(const QString& host);
/// `text` with every occurrence of `secret` replaced by "***" (an empty secret changes nothing).
[[nodiscard]] QString MaskSecret(QString text, const QString& secret);

} // namespace qv
