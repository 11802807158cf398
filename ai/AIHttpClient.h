// SPDX-License-Identifier: GPL-3.0-or-later
// The request helper of the AI engines: every request of an engine goes through its AIHttpClient, which adds
// the common headers, takes the AI time-outs and the proxy of the process-wide internet settings at each call,
// refuses to send a key in the clear and gives each request its own cancel token.
//
// Keys: a request names the secret it carries (`AIHttpCall::secret`). Such a request goes only over https, or
// over plain http when the target and the proxy (if any) are on this machine; otherwise nothing is sent and
// the result is Kind::Unsupported with a refusal text. It follows a redirect only to the same scheme, host and
// port, so the key never reaches another address. Error texts of the result never contain the secret.
//
// Threads: Send() runs on the requesting thread (an engine's worker, or the main thread for a connection check)
// and blocks until the answer is complete; SendAsync() starts from the main thread and answers there.
// CancelRunning() may be called from any thread, typically the main thread while Send() blocks on a worker;
// it aborts every request of the client that is in flight. A worker's task runs under AIRequestsCancelledBy
// so that its cancellation also stops the requests it would send next.
#pragma once

#include "model/net/HttpTransport.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QObject;

namespace qv {

/// The "AI" time-outs of the settings, in milliseconds: the limits of the AI engines' requests. Web extraction
/// and the update check keep the limits of the internet settings.
struct TAITimeouts {
    int ConnectTimeout = 1000;
    int ReadTimeout = 120000; ///< `AIReadTimeout`; the preferences show it in seconds
    int WriteTimeout = 60000; ///< stored and kept; a request has no write limit of its own
};
/// The process-wide AI time-outs. Any thread; a change takes effect with the next request.
[[nodiscard]] TAITimeouts AITimeouts();
void SetAITimeouts(const TAITimeouts& timeouts);
/// The AI services' read time-out.
[[nodiscard]] int AIReadTimeout();

/// One request of an engine.
struct AIHttpCall {
    QByteArray method = QByteArrayLiteral("POST");
    QUrl url;
    net::HttpHeaders headers;     ///< besides the common ones (an "Authorization" here, for instance)
    QByteArray body;
    QByteArray contentType;       ///< of body; empty: none
    QList<net::HttpPart> parts;   ///< not empty: a multipart/form-data body instead of body
    QString secret;               ///< the key this request carries; empty: none
    /// The engine's own limits and proxy; unset: the AI time-outs and the internet settings' proxy.
    std::optional<int> connectTimeoutMs;
    std::optional<int> readTimeoutMs;
    std::optional<net::ProxyChoice> proxy;
    QByteArray userAgent; ///< not empty: sent in place of the client's own
    /// Set: every piece of the answer's body as it arrives, on the sending thread; false aborts the request.
    std::function<bool(const QByteArray& chunk)> onData;
};

class AIHttpClient
{
public:
    /// `userAgent` goes with every request.
    explicit AIHttpClient(QByteArray userAgent);
    AIHttpClient(const AIHttpClient&) = delete;
    AIHttpClient& operator=(const AIHttpClient&) = delete;

    /// Sends `call` with "Accept: application/json", "Accept-Charset: UTF-8" and the user agent, the connect
    /// and read time-outs of AITimeouts() and the proxy of InternetSettings() as they are now (switched off or
    /// no host: direct) unless the call names its own.
    [[nodiscard]] net::HttpResult Send(const AIHttpCall& call);
    /// The same on the global thread pool (net::executeAsync); `done` runs on the main thread, and not at all
    /// when `context` is destroyed first. CancelRunning() and the client's destruction abort it; the client
    /// must outlive `context` (declare the context after the client).
    void SendAsync(const AIHttpCall& call, QObject* context, std::function<void(const net::HttpResult&)> done);
    /// Aborts every request of this client in flight; each then returns Kind::Cancelled. Without a request in
    /// flight it does nothing: the next request is not affected.
    void CancelRunning();
    /// Aborts what is in flight.
    ~AIHttpClient();

    /// `base` followed by "/" and `resource` (a resource that starts with "/" or is empty is appended as is).
    [[nodiscard]] static QUrl Resolve(const QString& base, const QString& resource);

private:
    /// The transport's request for `call`; `refusal` gets why it may not be sent (empty: it may).
    [[nodiscard]] net::HttpRequest prepare(const AIHttpCall& call, QString& refusal) const;
    [[nodiscard]] std::shared_ptr<net::CancelToken> track();
    void untrack(const std::shared_ptr<net::CancelToken>& token);

    QByteArray m_userAgent;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<net::CancelToken>> m_running; // guarded by m_mutex; the requests in flight
};

/// While it lives, the requests this thread sends through any AIHttpClient's Send() also answer to `token`:
/// once it is set, a request not yet begun is not sent at all (Kind::Cancelled). A task that makes several
/// requests one after another runs under it, so that its cancellation also reaches the requests it has not
/// begun yet (CancelRunning() only reaches those in flight). Scopes nest; the innermost token counts.
class AIRequestsCancelledBy
{
public:
    explicit AIRequestsCancelledBy(const net::CancelToken& token);
    ~AIRequestsCancelledBy();
    AIRequestsCancelledBy(const AIRequestsCancelledBy&) = delete;
    AIRequestsCancelledBy& operator=(const AIRequestsCancelledBy&) = delete;

private:
    const net::CancelToken* m_outer;
};

/// Whether `host` names this machine: "localhost" or a loopback address.
[[nodiscard]] bool IsLoopbackHost(const QString& host);
/// `text` with every occurrence of `secret` replaced by "***" (an empty secret changes nothing).
[[nodiscard]] QString MaskSecret(QString text, const QString& secret);

} // namespace qv
