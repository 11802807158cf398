// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/AIHttpClient.h"

#include "model/net/Internet.h"

#include <QHostAddress>

#include <utility>

namespace qv {

namespace {

/// Why a request that carries `secret` may not be sent as it stands; empty when it may.
QString refusalFor(const AIHttpCall& call, const net::ProxyChoice& proxy)
{
    if (call.secret.isEmpty() || call.url.scheme() != QLatin1String("http"))
        return {};
    const bool proxied = proxy.mode != net::ProxyChoice::Mode::None && !proxy.host.isEmpty();
    if (IsLoopbackHost(call.url.host()) && (!proxied || IsLoopbackHost(proxy.host)))
        return {};
    return QStringLiteral("The API key is not sent over the unencrypted connection to %1; use an https address.")
        .arg(call.url.host());
}

} // namespace

AIHttpClient::AIHttpClient(QByteArray userAgent) : m_userAgent(std::move(userAgent)) {}

net::HttpResult AIHttpClient::Send(const AIHttpCall& call)
{
    const TInternetSettings settings = InternetSettings();
    net::HttpRequest request;
    request.method = call.method;
    request.url = call.url;
    request.headers = {{QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")},
                       {QByteArrayLiteral("Accept-Charset"), QByteArrayLiteral("UTF-8")},
                       {QByteArrayLiteral("User-Agent"), m_userAgent}};
    request.headers += call.headers;
    request.body = call.body;
    request.contentType = call.contentType;
    request.parts = call.parts;
    request.connectTimeoutMs = settings.ConnectTimeout;
    request.readTimeoutMs = settings.ReadTimeout;
    request.proxy = ProxyForSettings(settings);

    if (const QString refusal = refusalFor(call, request.proxy); !refusal.isEmpty()) {
        net::HttpResult refused;
        refused.kind = net::HttpResult::Kind::Unsupported;
        refused.errorText = refusal;
        return refused;
    }

    auto token = std::make_shared<net::CancelToken>();
    {
        const std::lock_guard lock(m_mutex);
        m_running = token;
    }
    net::HttpResult result = net::executeBlocking(request, token.get());
    {
        const std::lock_guard lock(m_mutex);
        if (m_running == token)
            m_running.reset();
    }
    result.errorText = MaskSecret(result.errorText, call.secret);
    return result;
}

void AIHttpClient::CancelRunning()
{
    const std::lock_guard lock(m_mutex);
    if (m_running)
        m_running->cancel();
}

QUrl AIHttpClient::Resolve(const QString& base, const QString& resource)
{
    if (resource.isEmpty() || resource.startsWith(u'/'))
        return QUrl(base + resource);
    return QUrl(base + u'/' + resource);
}

bool IsLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString MaskSecret(QString text, const QString& secret)
{
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("***"));
    return text;
}

} // namespace qv
