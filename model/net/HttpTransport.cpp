// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/net/HttpTransport.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace qv::net {

QByteArray HttpResult::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

namespace {

enum class Abort : int { None = 0, Cancelled = 1, Callback = 2 };

/// What the network thread hands to the calling thread.
struct Event {
    enum class Type { Headers, Data, Progress } type;
    QByteArray data;
    HttpHeaders headers;
    int status = 0;
    qint64 received = 0;
    qint64 total = -1;
};

/// Shared between the calling thread and the request's network thread; lives on the caller's stack until
/// the network thread has ended.
struct Exchange {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Event> events; // guarded by mutex
    bool done = false;        // guarded by mutex
    HttpResult result;        // written by the network thread before done, read by the caller after it
    std::atomic<int> abort{int(Abort::None)};

    void push(Event event)
    {
        {
            std::lock_guard lock(mutex);
            events.push_back(std::move(event));
        }
        wake.notify_one();
    }
};

/// Every request on its way. The network threads need Qt's event delivery for their timers and the reply's
/// signals, and Qt stops delivering events in every thread once the application object has begun to go away,
/// after its post routines. A request still running then would never end, and the application's last wait
/// for the thread pool would hang. So each application's post routine below aborts what is left and waits for
/// it, and from then on until the next application is made no request is sent: a pool task that comes to its
/// request only now (it was still queued, or ended one request and began the next) is answered at once.
class InFlight
{
public:
    static InFlight& instance()
    {
        static InFlight registry;
        return registry;
    }

    /// Runs in every application's constructor: requests are taken until the application goes.
    static void open()
    {
        InFlight& self = instance();
        {
            const std::lock_guard lock(self.m_mutex);
            self.m_open = true;
        }
        qAddPostRoutine(&InFlight::endAll);
    }

    /// False when no application takes requests (none was made, or it has begun to go away): the request
    /// must not be sent.
    [[nodiscard]] bool add(Exchange* exchange)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_open)
            return false;
        m_exchanges.push_back(exchange);
        return true;
    }

    void remove(Exchange* exchange)
    {
        {
            const std::lock_guard lock(m_mutex);
            std::erase(m_exchanges, exchange);
        }
        m_changed.notify_all();
    }

private:
    /// Takes no more requests, aborts every request on its way and waits, within a bound, until their
    /// callers have returned.
    static void endAll()
    {
        InFlight& self = instance();
        std::unique_lock lock(self.m_mutex);
        self.m_open = false;
        for (Exchange* exchange : self.m_exchanges) {
            int expected = int(Abort::None);
            exchange->abort.compare_exchange_strong(expected, int(Abort::Cancelled));
        }
        self.m_changed.wait_for(lock, kEndBound, [&self] { return self.m_exchanges.empty(); });
    }

    /// Aborted requests end within a few poll periods; the bound only keeps a stuck thread from holding
    /// the program.
    static constexpr std::chrono::seconds kEndBound{5};

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Exchange*> m_exchanges; // guarded by m_mutex
    bool m_open = false;                // guarded by m_mutex
};

Event dataEvent(const QByteArray& chunk)
{
    Event event{Event::Type::Data, chunk, {}};
    return event;
}

constexpr int kPollMs = 5;
constexpr int kMaxRedirects = 10;

QNetworkProxy qtProxy(const ProxyChoice& choice)
{
    if (choice.mode == ProxyChoice::Mode::None || choice.host.isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    QNetworkProxy proxy(QNetworkProxy::HttpProxy, choice.host, choice.port);
    // With credentials on the proxy object Qt answers a challenge (also the one of an https tunnel).
    if (!choice.user.isEmpty() && !choice.password.isEmpty()) {
        proxy.setUser(choice.user);
        proxy.setPassword(choice.password);
    }
    return proxy;
}

QByteArray quotedFormValue(QByteArray text)
{
    text.replace('"', "%22");
    text.replace('\r', "%0D");
    text.replace('\n', "%0A");
    return '"' + text + '"';
}

bool isTransportError(QNetworkReply::NetworkError error)
{
    // Qt numbers network and proxy failures below 200; 2xx-4xx codes mirror an HTTP status.
    return error != QNetworkReply::NoError && int(error) < 200;
}

/// Runs on the request's own thread: sends the request, feeds events to the caller and fills the result.
void runRequest(const HttpRequest& request, Exchange& exchange)
{
    QNetworkAccessManager manager;
    manager.setProxy(qtProxy(request.proxy));
    if (!request.followRedirects)
        manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    else if (request.sameOriginRedirectsOnly)
        manager.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    else
        manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkRequest qtRequest(request.url);
    qtRequest.setMaximumRedirectsAllowed(kMaxRedirects);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    qtRequest.setSslConfiguration(tls);
    for (const auto& [name, value] : request.headers)
        qtRequest.setRawHeader(name, value);
    if (!request.contentType.isEmpty() && request.parts.isEmpty())
        qtRequest.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);

    const ProxyChoice& proxy = request.proxy;
    const bool proxied = proxy.mode != ProxyChoice::Mode::None && !proxy.host.isEmpty();
    if (proxied)
        qtRequest.setRawHeader(QByteArrayLiteral("Pragma"), QByteArrayLiteral("no-cache"));
    if (proxied && proxy.mode == ProxyChoice::Mode::BasicUpFront && !proxy.user.isEmpty() &&
        !proxy.password.isEmpty() && request.url.scheme() == QLatin1String("http")) {
        const QByteArray credentials = (proxy.user + u':' + proxy.password).toUtf8().toBase64();
        qtRequest.setRawHeader(QByteArrayLiteral("Proxy-Authorization"), "Basic " + credentials);
    }
    if (proxied && proxy.mode == ProxyChoice::Mode::AnswerChallenge) {
        // One answer only: a second challenge means the credentials were refused.
        auto answered = std::make_shared<bool>(false);
        QObject::connect(&manager, &QNetworkAccessManager::proxyAuthenticationRequired, &manager,
                         [answered, &proxy](const QNetworkProxy&, QAuthenticator* auth) {
                             if (*answered || proxy.user.isEmpty() || proxy.password.isEmpty())
                                 return;
                             *answered = true;
                             auth->setUser(proxy.user);
                             auth->setPassword(proxy.password);
                         });
    }

    QNetworkReply* reply = nullptr;
    if (!request.parts.isEmpty()) {
        auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const HttpPart& part : request.parts) {
            QHttpPart httpPart;
            QByteArray disposition = "form-data; name=" + quotedFormValue(part.name);
            if (!part.fileName.isEmpty())
                disposition += "; filename=" + quotedFormValue(part.fileName.toUtf8());
            httpPart.setRawHeader(QByteArrayLiteral("Content-Disposition"), disposition);
            if (!part.contentType.isEmpty())
                httpPart.setRawHeader(QByteArrayLiteral("Content-Type"), part.contentType);
            httpPart.setBody(part.data);
            multi->append(httpPart);
        }
        reply = manager.sendCustomRequest(qtRequest, request.method, multi);
        multi->setParent(reply);
    } else if (request.method == "GET" && request.body.isEmpty()) {
        reply = manager.get(qtRequest);
    } else if (request.method == "HEAD") {
        reply = manager.head(qtRequest);
    } else {
        reply = manager.sendCustomRequest(qtRequest, request.method, request.body);
    }

    QEventLoop loop;
    QTimer poll;
    QTimer connectTimer;
    QTimer readTimer;
    connectTimer.setSingleShot(true);
    readTimer.setSingleShot(true);
    QString timeoutText;
    bool headersSent = false;
    QByteArray body;

    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, reply, [&] {
        if (exchange.abort.load() != int(Abort::None) && reply->isRunning())
            reply->abort();
    });
    QObject::connect(&connectTimer, &QTimer::timeout, reply, [&] {
        timeoutText = QStringLiteral("Connection timed out");
        reply->abort();
    });
    QObject::connect(&readTimer, &QTimer::timeout, reply, [&] {
        timeoutText = QStringLiteral("Read timed out");
        reply->abort();
    });
    const auto activity = [&] {
        connectTimer.stop();
        if (request.readTimeoutMs > 0)
            readTimer.start(request.readTimeoutMs);
    };
    const auto sendHeaders = [&] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (headersSent || !status.isValid())
            return;
        headersSent = true;
        if (request.onHeaders)
            exchange.push({Event::Type::Headers, {}, reply->rawHeaderPairs(), status.toInt()});
    };
    QObject::connect(reply, &QNetworkReply::requestSent, &loop, activity);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, activity);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, [&](qint64 sent, qint64) {
        if (sent > 0)
            activity();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        activity();
        sendHeaders();
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        if (request.keepBody)
            body += chunk;
        if (request.onData)
            exchange.push(dataEvent(chunk));
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        activity();
        if (request.onProgress)
            exchange.push({Event::Type::Progress, {}, {}, 0, received, total});
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    poll.start();
    if (request.connectTimeoutMs > 0)
        connectTimer.start(request.connectTimeoutMs);
    if (!reply->isFinished())
        loop.exec();
    poll.stop();
    connectTimer.stop();
    readTimer.stop();

    sendHeaders();
    const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
    if (!rest.isEmpty()) {
        if (request.keepBody)
            body += rest;
        if (request.onData)
            exchange.push(dataEvent(rest));
    }

    HttpResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.status = status.isValid() ? status.toInt() : 0;
    result.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    result.headers = reply->rawHeaderPairs();
    result.body = std::move(body);
    result.finalUrl = reply->url();

    const QNetworkReply::NetworkError error = reply->error();
    const auto abort = Abort(exchange.abort.load());
    if (!timeoutText.isEmpty()) {
        result.kind = HttpResult::Kind::Timeout;
        result.errorText = timeoutText;
    } else if (abort == Abort::Cancelled) {
        result.kind = HttpResult::Kind::Cancelled;
        result.errorText = QStringLiteral("The request was cancelled");
    } else if (abort == Abort::Callback) {
        result.kind = HttpResult::Kind::Cancelled;
        result.errorText = QStringLiteral("The transfer was aborted");
    } else if (error == QNetworkReply::SslHandshakeFailedError) {
        result.kind = HttpResult::Kind::Tls;
        result.errorText = reply->errorString();
    } else if (result.status > 0 && !isTransportError(error)) {
        result.kind = result.status >= 400 ? HttpResult::Kind::HttpStatus : HttpResult::Kind::Ok;
        if (result.status >= 400)
            result.errorText = reply->errorString();
    } else {
        result.kind = HttpResult::Kind::Transport;
        result.errorText = reply->errorString();
    }
    delete reply;
    exchange.result = std::move(result);
}

/// Every application, once made, takes requests.
void takeRequests()
{
    InFlight::open();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(takeRequests)

HttpResult executeBlocking(const HttpRequest& request, const CancelToken* cancel)
{
    const QString scheme = request.url.scheme();
    if (!request.url.isValid() || request.url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        HttpResult refused;
        refused.kind = HttpResult::Kind::Unsupported;
        refused.errorText = QStringLiteral("Unsupported URL: %1").arg(request.url.toDisplayString());
        return refused;
    }

    Exchange exchange;
    if (!InFlight::instance().add(&exchange)) {
        HttpResult closing;
        closing.kind = HttpResult::Kind::Cancelled;
        closing.errorText = QStringLiteral("The request was cancelled: the program is closing");
        return closing;
    }
    std::unique_ptr<QThread> thread(QThread::create([&request, &exchange] {
        runRequest(request, exchange);
        {
            std::lock_guard lock(exchange.mutex);
            exchange.done = true;
        }
        exchange.wake.notify_one();
    }));
    thread->setObjectName(QStringLiteral("qv-http"));
    thread->start();

    const auto stopWith = [&exchange](Abort why) {
        int expected = int(Abort::None);
        exchange.abort.compare_exchange_strong(expected, int(why));
    };
    for (;;) {
        std::deque<Event> events;
        bool done = false;
        {
            std::unique_lock lock(exchange.mutex);
            exchange.wake.wait_for(lock, std::chrono::milliseconds(10),
                                   [&] { return exchange.done || !exchange.events.empty(); });
            events.swap(exchange.events);
            done = exchange.done;
        }
        for (const Event& event : events) {
            if (exchange.abort.load() != int(Abort::None))
                break;
            bool goOn = true;
            switch (event.type) {
            case Event::Type::Headers: goOn = request.onHeaders(event.status, event.headers); break;
            case Event::Type::Data: goOn = request.onData(event.data); break;
            case Event::Type::Progress: goOn = request.onProgress(event.received, event.total); break;
            }
            if (!goOn)
                stopWith(Abort::Callback);
        }
        if (cancel && cancel->isCancelled())
            stopWith(Abort::Cancelled);
        if (done)
            break;
    }
    thread->wait();
    InFlight::instance().remove(&exchange);
    return std::move(exchange.result);
}

void executeAsync(HttpRequest request, QObject* context, std::function<void(const HttpResult&)> done,
                  const CancelToken* cancel)
{
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([request = std::move(request), guard, done = std::move(done), cancel] {
        HttpResult result = executeBlocking(request, cancel);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, result = std::move(result)] {
                if (guard)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

} // namespace qv::net
