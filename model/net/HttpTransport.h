// SPDX-License-Identifier: GPL-3.0-or-later
// The one HTTP client of Quorvel. Web extraction, the update check and every AI engine send their requests
// through executeBlocking() (or executeAsync() from the main thread), so proxy, time-outs, TLS verification,
// redirects, cancellation and streaming behave the same everywhere.
//
// Threads: executeBlocking() may be called from any thread, the main thread included. Each call runs its
// request on a private network thread and blocks the caller until the answer is complete, the request failed,
// a time-out expired, the cancel token was set or a callback asked to stop. The caller's own event loop does
// not run meanwhile (no re-entry into the UI). The request's callbacks run on the calling thread, in order.
//
// TLS: Qt's default verification of the peer and TLS 1.2 or later; certificate errors are never ignored.
// Only "http" and "https" URLs are sent; any other scheme fails with Kind::Unsupported.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>

namespace qv::net {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

/// The proxy a request goes through.
struct ProxyChoice {
    enum class Mode {
        None,            ///< direct connection, whatever the system's proxy settings say
        BasicUpFront,    ///< proxy Host:Port; when User and Password are both set, Basic credentials go with
                         ///< the first request
        AnswerChallenge, ///< proxy Host:Port; User and Password answer the proxy's 407 challenge only
    };
    Mode mode = Mode::None;
    QString host;
    quint16 port = 80;
    QString user;
    QString password;
};

/// Set from any thread (typically the main thread when the user stops a playback) to end a running
/// executeBlocking() soon; the call then returns Kind::Cancelled. One token may serve several requests.
class CancelToken
{
public:
    void cancel() noexcept { m_cancelled.store(true, std::memory_order_relaxed); }
    void reset() noexcept { m_cancelled.store(false, std::memory_order_relaxed); }
    [[nodiscard]] bool isCancelled() const noexcept { return m_cancelled.load(std::memory_order_relaxed); }

private:
    std::atomic_bool m_cancelled{false};
};

/// One part of a multipart/form-data body.
struct HttpPart {
    QByteArray name;        ///< the form field name
    QString fileName;       ///< empty: a plain field; else sent as filename="..."
    QByteArray contentType; ///< empty: none sent
    QByteArray data;
};

struct HttpRequest {
    QByteArray method = QByteArrayLiteral("GET"); ///< any verb; DELETE and others may carry a body
    QUrl url;
    HttpHeaders headers;      ///< sent as they stand (a "User-Agent" here replaces Qt's)
    QByteArray body;          ///< ignored when parts is not empty
    QByteArray contentType;   ///< Content-Type of body; empty: none sent
    QList<HttpPart> parts;    ///< not empty: the body is multipart/form-data made of these parts
    int connectTimeoutMs = 60000; ///< until the request is on its way (TCP, proxy, TLS); 0: no limit
    int readTimeoutMs = 0;        ///< longest silence once connected; 0: no limit
    ProxyChoice proxy;
    bool followRedirects = true;  ///< at most 10, never from https to http
    /// With followRedirects: only to the same scheme, host and port (a request that carries a secret).
    bool sameOriginRedirectsOnly = false;
    bool keepBody = true;         ///< false: the body is only handed to onData, HttpResult::body stays empty

    /// Once, when the final answer's status line and headers are in. Return false to abort.
    std::function<bool(int status, const HttpHeaders& headers)> onHeaders;
    /// Every piece of the body as it arrives, in order. Return false to abort.
    std::function<bool(const QByteArray& chunk)> onData;
    /// Bytes of the body received so far and the announced total (-1 unknown). Return false to abort.
    std::function<bool(qint64 received, qint64 total)> onProgress;
};

struct HttpResult {
    enum class Kind {
        Ok,          ///< an answer with a status below 400
        HttpStatus,  ///< an answer with a status of 400 or more; body and headers are still there
        Transport,   ///< no answer: refused, unreachable, closed early, proxy failure
        Tls,         ///< the TLS handshake failed or the certificate was not accepted
        Timeout,     ///< the connect or read time-out expired
        Cancelled,   ///< the cancel token was set or a callback returned false
        Unsupported, ///< a URL that is not http or https, or an invalid one; nothing was sent
    };
    Kind kind = Kind::Transport;
    int status = 0;          ///< HTTP status; 0 without an answer
    QByteArray reason;       ///< the status line's reason text
    HttpHeaders headers;     ///< of the final answer
    QByteArray body;         ///< what arrived, also after an abort or a time-out (see keepBody)
    QString errorText;       ///< empty for Kind::Ok; else a message for the user or the log
    QUrl finalUrl;           ///< the URL of the final answer, after redirects

    /// Whether an answer arrived (any status).
    [[nodiscard]] bool answered() const noexcept { return kind == Kind::Ok || kind == Kind::HttpStatus; }
    [[nodiscard]] bool ok() const noexcept { return kind == Kind::Ok; }
    /// The value of the first header of that name (compared without regard to case); empty when absent.
    [[nodiscard]] QByteArray header(const QByteArray& name) const;
};

/// Sends the request and waits for the whole answer; see the file comment for threads and TLS. Never
/// throws for network errors. Requires a QCoreApplication.
[[nodiscard]] HttpResult executeBlocking(const HttpRequest& request, const CancelToken* cancel = nullptr);

/// Runs executeBlocking() on the global thread pool and calls done(result) on the main thread through its
/// event loop; nothing is called when context (an object of the main thread) is destroyed first. The
/// request's callbacks run on the pool thread; cancel, when given, must outlive the request.
void executeAsync(HttpRequest request, QObject* context, std::function<void(const HttpResult&)> done,
                  const CancelToken* cancel = nullptr);

} // namespace qv::net
