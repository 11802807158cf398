// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/net/Internet.h"

#include "model/StrParse.h"
#include "model/settings/PendingSecrets.h"

#include <QBuffer>
#include <QFile>

#include <mutex>

namespace qv {

namespace {

std::mutex g_settingsMutex;
TInternetSettings g_settings; // guarded by g_settingsMutex

thread_local QString t_lastError;

constexpr qint64 kCopyBlock = 1024 * 1024;

/// The local path of a "file:///" address: "%" and two hex digits become that character code (1 to 255),
/// byte by byte; anything else stays.
QString localPathOfFileUrl(const QString& url)
{
    const QString rest = url.mid(8);
    QString path;
    path.reserve(rest.size());
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest[i] == u'%' && i + 2 < rest.size()) {
            bool ok = false;
            const int code = rest.mid(i + 1, 2).toInt(&ok, 16);
            if (ok && code >= 1 && code <= 255) {
                path += QChar(char16_t(code));
                i += 2;
                continue;
            }
        }
        path += rest[i];
    }
    return u'/' + path;
}

bool readLocalFile(const QString& url, QIODevice& stream)
{
    QFile file(localPathOfFileUrl(url));
    if (!file.open(QIODevice::ReadOnly)) {
        SetLastHttpError(file.errorString());
        return false;
    }
    // A QBuffer gets the whole file in one assignment after the read has succeeded, so a failed
    // read leaves its old bytes. Other devices are written block by block and keep what arrived
    // before a failure.
    if (auto* buffer = qobject_cast<QBuffer*>(&stream)) {
        const QByteArray data = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            SetLastHttpError(file.errorString());
            return false;
        }
        buffer->buffer() = data;
        buffer->seek(0);
        return true;
    }
    while (!file.atEnd()) {
        const QByteArray block = file.read(kCopyBlock);
        if (block.isEmpty() && file.error() != QFileDevice::NoError) {
            SetLastHttpError(file.errorString());
            return false;
        }
        if (stream.write(block) != block.size()) {
            SetLastHttpError(stream.errorString());
            return false;
        }
    }
    return true;
}

} // namespace

TInternetSettings InternetSettings()
{
    std::lock_guard lock(g_settingsMutex);
    return g_settings;
}

void SetInternetSettings(const TInternetSettings& settings)
{
    std::lock_guard lock(g_settingsMutex);
    g_settings = settings;
}

TInternetSettings PrepareInternetSettings(const QString& LibPath)
{
    Q_UNUSED(LibPath)
    TInternetSettings settings = InternetSettings();
    if (settings.Mode == TProxyMode::None) {
        settings.Host.clear();
        settings.User.clear();
        settings.Password.clear();
        settings.Port = 80;
    }
    return settings;
}

net::ProxyChoice ProxyForSettings(const TInternetSettings& settings)
{
    net::ProxyChoice proxy;
    if (settings.Mode == TProxyMode::None || settings.Host.isEmpty())
        return proxy;
    proxy.host = settings.Host;
    // The clamp comes before the narrowing: 70000 becomes 65535, where a bare quint16 would turn
    // it into 4464, and 0 becomes 1.
    proxy.port = quint16(qBound(1, settings.Port, 65535));
    proxy.user = settings.User;
    proxy.password = settings.Password;
    // The proxy's first use is when its password is read, when the keyring holds it.
    if (!proxy.user.isEmpty() && proxy.password.isEmpty() && PendingSecrets().IsPending(kProxyPasswordEntry)
        && PendingSecrets().Await(kProxyPasswordEntry))
        proxy.password = InternetSettings().Password;
    // Decided after the wait above, since a password that has just arrived changes the choice.
    proxy.mode = !proxy.user.isEmpty() && !proxy.password.isEmpty() ? net::ProxyChoice::Mode::AnswerChallenge
                                                                     : net::ProxyChoice::Mode::BasicUpFront;
    return proxy;
}

net::HttpRequest RequestForSettings(const QByteArray& method, const QUrl& url)
{
    const TInternetSettings settings = PrepareInternetSettings();
    net::HttpRequest request;
    request.method = method;
    request.url = url;
    request.proxy = ProxyForSettings(settings);
    request.connectTimeoutMs = qMax(0, settings.ConnectTimeout);
    // A server that takes the request and then sends nothing must not hold its caller for ever: without a read
    // limit of its own, the silence allowed is the connect time-out.
    request.readTimeoutMs = settings.ReadTimeout > 0 ? settings.ReadTimeout : qMax(0, settings.ConnectTimeout);
    if (!settings.UserAgent.isEmpty())
        request.headers.append({QByteArrayLiteral("User-Agent"), settings.UserAgent.toUtf8()});
    return request;
}

QString LastHttpError()
{
    return t_lastError;
}

void SetLastHttpError(const QString& message)
{
    t_lastError = message;
}

THTTPWrapper::THTTPWrapper(THTTPCallbackProc ACallback)
    : m_settings(PrepareInternetSettings()), m_callback(std::move(ACallback))
{
}

THTTPWrapper::~THTTPWrapper()
{
    // The callback runs while the members still exist, so it can query the wrapper, but it must
    // not keep a reference to it.
    if (m_callback)
        m_callback(*this, kHttpMsgDestroyed, 0);
}

void THTTPWrapper::HTTPNoProxy()
{
    m_proxy = {};
}

void THTTPWrapper::HTTPAdvancedAuthProxy()
{
    m_proxy = ProxyForSettings(m_settings);
    // Overrides the mode ProxyForSettings picked: with a host, the credentials wait for the
    // proxy's challenge even when one of them is empty.
    m_proxy.mode = m_proxy.host.isEmpty() ? net::ProxyChoice::Mode::None : net::ProxyChoice::Mode::AnswerChallenge;
}

void THTTPWrapper::HTTPBasicAuthProxy()
{
    m_proxy = ProxyForSettings(m_settings);
    m_proxy.mode = m_proxy.host.isEmpty() ? net::ProxyChoice::Mode::None : net::ProxyChoice::Mode::BasicUpFront;
}

void THTTPWrapper::SetProxy(const net::ProxyChoice& proxy)
{
    m_proxy = proxy;
}

net::HttpResult THTTPWrapper::send(net::HttpRequest request, QIODevice* sink)
{
    // What the previous request left is dropped here, so an Abort called between two requests has
    // no effect on the next one.
    m_response.clear();
    m_status = 0;
    m_abort = false;
    // Replaces the proxy that RequestForSettings filled in; the wrapper's own choice decides.
    request.proxy = m_proxy;
    request.keepBody = false;
    request.onHeaders = [this](int status, const net::HttpHeaders&) {
        // Stored before the callback, which may ask for Status(), and needed by onData to tell an
        // error page from a wanted body.
        m_status = status;
        if (m_callback)
            m_callback(*this, kHttpMsgHeaders, 0);
        return !m_abort;
    };
    // A GET streams into its sink and keeps nothing here, so a large download is never held in memory twice.
    request.onData = [this, sink](const QByteArray& chunk) {
        // With a sink, the bytes of an answer with status 400 or more are dropped; a Post, which
        // has none, collects them in m_response. A short write to the sink returns false just as
        // an abort does.
        if (!sink)
            m_response += chunk;
        else if (m_status < 400 && sink->write(chunk) != chunk.size())
            return false;
        return !m_abort;
    };
    request.onProgress = [this](qint64 received, qint64) {
        // Data is an int, so the count is clamped to INT_MAX; 5000 bytes received are reported as
        // 4.
        if (m_callback)
            m_callback(*this, kHttpMsgProgress, int(qMin<qint64>(received / 1024, INT_MAX)));
        return !m_abort;
    };
    net::HttpResult result = net::executeBlocking(request, m_cancel);
    m_status = result.status;
    if (!result.ok())
        SetLastHttpError(result.errorText);
    return result;
}

bool THTTPWrapper::Get(const QString& AURL, QIODevice& AStream)
{
    // The test is case-sensitive and made on the untrimmed address. A local read sends no
    // callbacks and leaves Status() as it was.
    if (AURL.startsWith(QLatin1String("file:///")))
        return readLocalFile(AURL, AStream);
    net::HttpRequest request = RequestForSettings(QByteArrayLiteral("GET"), QUrl(AURL.trimmed()));
    return send(std::move(request), &AStream).ok();
}

bool THTTPWrapper::Post(const QString& AURL, const QString& ABody)
{
    net::HttpRequest request = RequestForSettings(QByteArrayLiteral("POST"), QUrl(AURL.trimmed()));
    request.body = ABody.toUtf8();
    request.contentType = QByteArrayLiteral("text/plain; charset=utf-8");
    return send(std::move(request), nullptr).ok();
}

QString HttpGetText(const QString& URL, const net::CancelToken* cancel)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    THTTPWrapper wrapper;
    wrapper.SetCancelToken(cancel);
    wrapper.SetProxy(ProxyForSettings(PrepareInternetSettings()));
    if (!wrapper.Get(URL, buffer))
        return {};
    return DecodeTextBytes(buffer.data());
}

bool HttpPostText(const QString& URL, const QString& Body, const THTTPCallbackProc& Callback)
{
    THTTPWrapper wrapper(Callback);
    wrapper.SetProxy(ProxyForSettings(PrepareInternetSettings()));
    return wrapper.Post(URL, Body);
}

} // namespace qv
