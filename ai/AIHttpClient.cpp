// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/AIHttpClient.h"

#include "model/net/Internet.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QObject>

#include <utility>

namespace qv {

namespace {

/// The token of the innermost AIRequestsCancelledBy of this thread; null: none.
thread_local const net::CancelToken* t_taskToken = nullptr;

// Gives a request that was never handed to the transport the same result kind as one aborted in
// flight, so callers need only one check.
net::HttpResult cancelledResult()
{
    net::HttpResult cancelled;
    cancelled.kind = net::HttpResult::Kind::Cancelled;
    cancelled.errorText = QStringLiteral("The request was cancelled");
    return cancelled;
}

// The time-outs are read and written as a whole struct under this lock, so a reader never sees a
// mix of old and new values.
std::mutex g_timeoutsMutex;
TAITimeouts g_timeouts; // guarded by g_timeoutsMutex

/// Why a request that carries `secret` may not be sent as it stands; empty when it may.
QString refusalFor(const AIHttpCall& call, const net::ProxyChoice& proxy)
{
    // QUrl keeps the scheme in lower case, so this exact comparison also catches an address typed
    // with "HTTP".
    if (call.secret.isEmpty() || call.url.scheme() != QLatin1String("http"))
        return {};
    // A proxy mode without a host counts as a direct connection.
    const bool proxied = proxy.mode != net::ProxyChoice::Mode::None && !proxy.host.isEmpty();
    // The proxy matters as much as the target: a request to localhost through a proxy on another
    // machine would carry the key there in the clear, so it is refused.
    if (IsLoopbackHost(call.url.host()) && (!proxied || IsLoopbackHost(proxy.host)))
        return {};
    return QStringLiteral("The API key is not sent over the unencrypted connection to %1; use an https address.")
        .arg(call.url.host());
}

} // namespace

TAITimeouts AITimeouts()
{
    const std::lock_guard lock(g_timeoutsMutex);
    return g_timeouts;
}

void SetAITimeouts(const TAITimeouts& timeouts)
{
    const std::lock_guard lock(g_timeoutsMutex);
    g_timeouts = timeouts;
}

int AIReadTimeout()
{
    return AITimeouts().ReadTimeout;
}

AIHttpClient::AIHttpClient(QByteArray userAgent) : m_userAgent(std::move(userAgent)) {}

// Cancels but does not wait for a thread inside Send(), which still needs m_mutex to untrack its
// token; such calls must have returned before the client is destroyed.
AIHttpClient::~AIHttpClient()
{
    CancelRunning();
}

// Reads the settings afresh for each call and fills the request even when it is refused, so both
// callers must look at `refusal` before sending.
net::HttpRequest AIHttpClient::prepare(const AIHttpCall& call, QString& refusal) const
{
    const TInternetSettings settings = InternetSettings();
    const TAITimeouts timeouts = AITimeouts();
    net::HttpRequest request;
    request.method = call.method;
    request.url = call.url;
    request.headers = {{QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")},
                       {QByteArrayLiteral("Accept-Charset"), QByteArrayLiteral("UTF-8")},
                       {QByteArrayLiteral("User-Agent"), call.userAgent.isEmpty() ? m_userAgent : call.userAgent}};
    request.headers += call.headers;
    request.body = call.body;
    request.contentType = call.contentType;
    request.parts = call.parts;
    request.onData = call.onData;
    // Only an unset limit falls back to the settings: unset gives 1000 by default, an explicit 0
    // stays 0 and -5 becomes 0.
    request.connectTimeoutMs = qMax(0, call.connectTimeoutMs.value_or(timeouts.ConnectTimeout));
    request.readTimeoutMs = qMax(0, call.readTimeoutMs.value_or(timeouts.ReadTimeout));
    request.proxy = call.proxy.value_or(ProxyForSettings(settings));
    request.sameOriginRedirectsOnly = !call.secret.isEmpty();
    // Comes after the proxy is chosen, because the check must judge the proxy this request will
    // really use.
    refusal = refusalFor(call, request.proxy);
    return request;
}

// The list and the sender share the token, so CancelRunning() cannot meet one that is already
// destroyed.
std::shared_ptr<net::CancelToken> AIHttpClient::track()
{
    auto token = std::make_shared<net::CancelToken>();
    const std::lock_guard lock(m_mutex);
    m_running.push_back(token);
    return token;
}

void AIHttpClient::untrack(const std::shared_ptr<net::CancelToken>& token)
{
    const std::lock_guard lock(m_mutex);
    // Compares pointers, so just this request's token goes; a token no longer in the list changes
    // nothing.
    std::erase(m_running, token);
}

net::HttpResult AIHttpClient::Send(const AIHttpCall& call)
{
    QString refusal;
    const net::HttpRequest request = prepare(call, refusal);
    if (!refusal.isEmpty()) {
        net::HttpResult refused;
        refused.kind = net::HttpResult::Kind::Unsupported;
        refused.errorText = refusal;
        return refused;
    }
    // Tracked first: a CancelRunning() from now on reaches the request, and one that came before it found
    // the task's token set already.
    const auto token = track();
    if (t_taskToken != nullptr && t_taskToken->isCancelled()) {
        // Every path after track() has to untrack, or the finished token would stay in the list
        // for the client's lifetime.
        untrack(token);
        return cancelledResult();
    }
    net::HttpResult result = net::executeBlocking(request, token.get());
    untrack(token);
    // Transport errors may quote the address or headers, so the key is masked before the text
    // leaves the client; the other fields pass unchanged.
    result.errorText = MaskSecret(result.errorText, call.secret);
    return result;
}

void AIHttpClient::SendAsync(const AIHttpCall& call, QObject* context,
                             std::function<void(const net::HttpResult&)> done)
{
    QString refusal;
    net::HttpRequest request = prepare(call, refusal);
    if (!refusal.isEmpty()) {
        net::HttpResult refused;
        refused.kind = net::HttpResult::Kind::Unsupported;
        refused.errorText = refusal;
        // Queued so that `done` never runs inside SendAsync() itself, and Qt drops the call if
        // `context` is destroyed first.
        QMetaObject::invokeMethod(
            context, [done = std::move(done), refused] { done(refused); }, Qt::QueuedConnection);
        return;
    }
    // The token lives as long as the pool task holds `done`; the client forgets it when the answer is in (the
    // client outlives the context, so it is still there when `done` runs).
    const auto token = track();
    net::executeAsync(
        std::move(request), context,
        [this, token, secret = call.secret, done = std::move(done)](const net::HttpResult& result) {
            untrack(token);
            net::HttpResult masked = result;
            masked.errorText = MaskSecret(masked.errorText, secret);
            done(masked);
        },
        token.get());
}

void AIHttpClient::CancelRunning()
{
    // Held over the whole loop, so no request can add or remove a token during the walk. The
    // tokens stay listed until their own requests untrack them.
    const std::lock_guard lock(m_mutex);
    for (const auto& token : m_running)
        token->cancel();
}

// Keeps only the address of `token`, which must therefore outlive this object.
AIRequestsCancelledBy::AIRequestsCancelledBy(const net::CancelToken& token) : m_outer(t_taskToken)
{
    t_taskToken = &token;
}

AIRequestsCancelledBy::~AIRequestsCancelledBy()
{
    // With A outside and B inside, ending B makes A count again. The pointer is per thread, so a
    // scope must end on the thread that began it, innermost first.
    t_taskToken = m_outer;
}

QUrl AIHttpClient::Resolve(const QString& base, const QString& resource)
{
    // "host/v1" with "models" or "/models" gives "host/v1/models"; an empty resource leaves the
    // base as it is.
    if (resource.isEmpty() || resource.startsWith(u'/'))
        return QUrl(base + resource);
    return QUrl(base + u'/' + resource);
}

bool IsLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Parses a numeric address without any name lookup, so another host name that merely resolves
    // to this machine gives false.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString MaskSecret(QString text, const QString& secret)
{
    // Replacing an empty string would insert the asterisks between all characters, hence the test.
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("***"));
    return text;
}

} // namespace qv
