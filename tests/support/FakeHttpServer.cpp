// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/FakeHttpServer.h"

#include <QFile>
#include <QHostAddress>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <mutex>

namespace qv::test {

// Answers scripted HTTP requests on a worker thread while the test drives the server from its own.
// An accepted connection becomes a plain or TLS socket, its bytes collect in a buffer per socket,
// and each complete request is parsed, logged and matched to a handler whose response is written
// at once, in timed chunks, or held. Routes, log and settings sit in one mutex-guarded Shared
// block that both threads use; sockets, buffers and held answers belong to the server thread
// alone. FakeHttpServer reaches that thread by invoking functions on the Server object, so
// listen() must come before port(), url() or releaseHanging() have any use.
QByteArray FakeHttpRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

FakeHttpResponse FakeHttpResponse::text(int status, const QByteArray& body, const QByteArray& contentType)
{
    FakeHttpResponse response;
    response.status = status;
    response.body = body;
    response.headers.append({QByteArrayLiteral("Content-Type"), contentType});
    return response;
}

// Owned jointly by the FakeHttpServer and its Server. Every field is read and written under the
// mutex, because tests may add routes or read the log while requests are being served.
struct FakeHttpServer::Shared {
    mutable std::mutex mutex;
    QMap<QByteArray, FakeHttpHandler> routes; // key: method + ' ' + path
    QList<FakeHttpRequest> log;
    int connections = 0;
    QSslCertificate certificate;
    QSslKey key;
    int handshakeDelayMs = 0;
};

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Items without "=" are skipped and names must match whole, so for form-data; name="f";
// filename="a.txt" the name "filename" gives a.txt and "name" gives f. One pair of surrounding
// quotes is removed; an absent parameter gives an empty array.
QByteArray headerParam(const QByteArray& value, const QByteArray& name)
{
    // name=value or name="value" inside a header value such as Content-Disposition.
    const QList<QByteArray> items = value.split(';');
    for (const QByteArray& item : items) {
        const QByteArray trimmed = item.trimmed();
        const int eq = trimmed.indexOf('=');
        if (eq < 0 || trimmed.left(eq).trimmed().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QByteArray v = trimmed.mid(eq + 1).trimmed();
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2);
        return v;
    }
    return {};
}

// Walks from delimiter to delimiter; a delimiter directly followed by "--" is the closing one. A
// part that lacks its blank line or a following delimiter ends the walk, and the parts found until
// then are returned.
QList<FakeMultipartPart> parseMultipart(const QByteArray& body, const QByteArray& boundary)
{
    QList<FakeMultipartPart> parts;
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break;
        pos += 2; // CRLF after the delimiter
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        // The CRLF before a delimiter belongs to the delimiter, not to the data, so it is part of
        // the search and stays out of part.data.
        const qsizetype next = body.indexOf(QByteArray("\r\n" + delimiter), pos);
        if (headersEnd < 0 || next < 0 || headersEnd > next)
            break;
        FakeMultipartPart part;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed() takes
        // off the value.
        for (const QByteArray& line : body.mid(pos, headersEnd - pos).split('\n')) {
            const int colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name.compare("Content-Disposition", Qt::CaseInsensitive) == 0) {
                part.name = headerParam(value, "name");
                part.fileName = headerParam(value, "filename");
            } else if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) {
                part.contentType = value;
            }
        }
        part.data = body.mid(headersEnd + 4, next - headersEnd - 4);
        parts.append(part);
        // Skips only the CRLF, so pos stands on the "--" of the next delimiter, as the loop
        // expects.
        pos = next + 2;
    }
    return parts;
}

// Runs wholly on the server thread once listening, which is why m_buffers and m_held need no lock.
// The sockets are its children and go when it is deleted.
class Server : public QTcpServer
{
public:
    Server(std::shared_ptr<FakeHttpServer::Shared> shared, bool tls) : m_shared(std::move(shared)), m_tls(tls) {}

    void releaseHanging()
    {
        // The list is emptied before any answer is written, so each held answer is sent once. A
        // socket whose client has left meanwhile reads as null and is skipped.
        const auto held = std::exchange(m_held, {});
        for (const auto& [socket, response] : held) {
            if (socket)
                answer(socket, response, false);
        }
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        int delayMs = 0;
        {
            // The lock covers only this read; takeConnection() locks the same non-recursive mutex
            // and would deadlock if it were called inside this block.
            std::lock_guard lock(m_shared->mutex);
            delayMs = m_tls ? m_shared->handshakeDelayMs : 0;
        }
        // The connection waits in the kernel meanwhile, its first bytes unread.
        if (delayMs > 0)
            QTimer::singleShot(delayMs, this, [this, descriptor] { takeConnection(descriptor); });
        else
            takeConnection(descriptor);
    }

private:
    void takeConnection(qintptr descriptor)
    {
        QTcpSocket* socket = nullptr;
        if (m_tls) {
            auto* ssl = new QSslSocket(this);
            if (!ssl->setSocketDescriptor(descriptor)) {
                delete ssl;
                return;
            }
            {
                // Certificate and key must be set before startServerEncryption(), which begins the
                // handshake with them.
                std::lock_guard lock(m_shared->mutex);
                ssl->setLocalCertificate(m_shared->certificate);
                ssl->setPrivateKey(m_shared->key);
            }
            ssl->startServerEncryption();
            socket = ssl;
        } else {
            socket = new QTcpSocket(this);
            if (!socket->setSocketDescriptor(descriptor)) {
                delete socket;
                return;
            }
        }
        {
            // Counted after any handshake delay but before the handshake completes, so a client
            // that then refuses the certificate still counts.
            std::lock_guard lock(m_shared->mutex);
            ++m_shared->connections;
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The map is keyed by raw pointer, so the entry must go before the socket does: a
            // later socket could get the same address and inherit old bytes. deleteLater() is used
            // because the socket is still emitting its signal here.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }

    // One read may bring half a request or several. The loop takes complete requests off the front
    // of the buffer and returns when the rest is incomplete, leaving those bytes for the next
    // readyRead.
    void readFrom(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            FakeHttpRequest request;
            const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            request.method = requestLine.value(0);
            request.target = requestLine.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const int colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
            }
            // A missing Content-Length reads as an empty value and so as 0. With headerEnd at 50
            // and a length of 10, the request is complete at 50 + 4 + 10 = 64 bytes; below that
            // nothing is removed and the headers are parsed again next time.
            const qsizetype length = request.header("Content-Length").toLongLong();
            if (buffer.size() < headerEnd + 4 + length)
                return;
            request.body = buffer.mid(headerEnd + 4, length);
            buffer.remove(0, headerEnd + 4 + length);

            QByteArray pathAndQuery = request.target;
            if (const qsizetype scheme = pathAndQuery.indexOf("://"); scheme >= 0) {
                const qsizetype slash = pathAndQuery.indexOf('/', scheme + 3);
                pathAndQuery = slash < 0 ? QByteArray("/") : pathAndQuery.mid(slash);
            }
            const qsizetype question = pathAndQuery.indexOf('?');
            request.path = question < 0 ? pathAndQuery : pathAndQuery.left(question);
            request.query = question < 0 ? QByteArray() : pathAndQuery.mid(question + 1);
            const QByteArray contentType = request.header("Content-Type");
            if (contentType.startsWith("multipart/"))
                request.parts = parseMultipart(request.body, headerParam(contentType, "boundary"));

            FakeHttpHandler handler;
            {
                // The request is logged before its handler runs, so a client that has its answer
                // also finds the request in requests(). Lookup goes from exact method and path to
                // any method on that path, then to the catch-all.
                std::lock_guard lock(m_shared->mutex);
                m_shared->log.append(request);
                handler = m_shared->routes.value(request.method + ' ' + request.path);
                if (!handler)
                    handler = m_shared->routes.value("* " + request.path);
                if (!handler)
                    handler = m_shared->routes.value("* *");
            }
            // The handler is a copy called without the lock, so it may itself call route() or
            // requests().
            const FakeHttpResponse response =
                handler ? handler(request) : FakeHttpResponse::text(404, "no route");
            const bool close = request.header("Connection").compare("close", Qt::CaseInsensitive) == 0;
            if (response.closeAbruptly) {
                // This ends the life of the buffer reference, so the function must return here and
                // not go round the loop again.
                m_buffers.remove(socket);
                socket->abort();
                return;
            }
            if (response.hang) {
                m_held.append({QPointer<QTcpSocket>(socket), response});
                continue;
            }
            answer(socket, response, close);
        }
    }

    // Adds the framing headers itself, Content-Length or Transfer-Encoding, so a scripted response
    // should not list them. When closing, disconnectFromHost() still sends what has been written
    // before it.
    void answer(QTcpSocket* socket, const FakeHttpResponse& response, bool close)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) +
                          "\r\n";
        for (const auto& [name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        if (close)
            head += "Connection: close\r\n";
        if (response.chunks.isEmpty()) {
            head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
            socket->write(head + response.body);
            if (close)
                socket->disconnectFromHost();
            return;
        }
        head += "Transfer-Encoding: chunked\r\n\r\n";
        socket->write(head);
        sendChunk(QPointer<QTcpSocket>(socket), response, 0, close);
    }

    // Sends one chunk per timer shot and schedules the next, so the thread keeps serving others
    // during the pauses. Chunks "ab" and "cde" go out as size 2, size 3 and the final 0, with the
    // delay before each of the three. Sizes are hexadecimal: 26 bytes are announced as 1a. A
    // scripted chunk must not be empty, since size 0 ends the body.
    void sendChunk(QPointer<QTcpSocket> socket, const FakeHttpResponse& response, qsizetype index, bool close)
    {
        QTimer::singleShot(response.chunkDelayMs, this, [this, socket, response, index, close] {
            if (!socket)
                return;
            if (index == response.chunks.size()) {
                socket->write("0\r\n\r\n");
                if (close)
                    socket->disconnectFromHost();
                return;
            }
            const QByteArray& chunk = response.chunks[index];
            socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
            socket->flush();
            sendChunk(socket, response, index + 1, close);
        });
    }

    std::shared_ptr<FakeHttpServer::Shared> m_shared;
    bool m_tls;
    QMap<QTcpSocket*, QByteArray> m_buffers;
    QList<QPair<QPointer<QTcpSocket>, FakeHttpResponse>> m_held;
};

} // namespace

// The thread starts before any Server exists, so its event loop is there to run the blocking calls
// made by listen().
FakeHttpServer::FakeHttpServer() : m_shared(std::make_shared<Shared>()), m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(QStringLiteral("fake-http"));
    m_thread->start();
}

FakeHttpServer::~FakeHttpServer()
{
    if (m_server) {
        QObject* server = m_server;
        // The server is deleted on its own thread, where its sockets and timers live, and the call
        // blocks so that this is done before the event loop is told to quit.
        QMetaObject::invokeMethod(server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    }
    m_thread->quit();
    m_thread->wait();
}

bool FakeHttpServer::listen()
{
    if (m_server)
        return false;
    // Created without a parent, because Qt does not move an object with a parent to another
    // thread. The TLS choice is fixed here. m_server is set even if listening fails, so a second
    // call returns false.
    auto* server = new Server(m_shared, m_tls);
    server->moveToThread(m_thread.get());
    m_server = server;
    bool ok = false;
    QMetaObject::invokeMethod(
        server, [server, &ok] { ok = server->listen(QHostAddress::LocalHost, 0); }, Qt::BlockingQueuedConnection);
    return ok;
}

std::optional<SelfSignedCertificate> makeSelfSignedCertificate()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return std::nullopt;
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")),
                   QStringLiteral("-out"), dir.filePath(QStringLiteral("cert.pem"))});
    // waitForFinished() also returns false when the command could not be started, so a missing
    // openssl ends here too.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        return std::nullopt;
    QFile certFile(dir.filePath(QStringLiteral("cert.pem")));
    QFile keyFile(dir.filePath(QStringLiteral("key.pem")));
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return SelfSignedCertificate{QSslCertificate(), QSslKey()};
    return SelfSignedCertificate{QSslCertificate(certFile.readAll()), QSslKey(keyFile.readAll(), QSsl::Rsa)};
}

bool FakeHttpServer::listenTls(const QSslCertificate& certificate, const QSslKey& key)
{
    {
        // Stored before listening starts, so the first connection already finds them.
        std::lock_guard lock(m_shared->mutex);
        m_shared->certificate = certificate;
        m_shared->key = key;
    }
    m_tls = true;
    return listen();
}

// Read at each accept, so a change affects connections that arrive later; a server without TLS
// ignores it.
void FakeHttpServer::setHandshakeDelayMs(int ms)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->handshakeDelayMs = ms;
}

// Gives 0 before listen(). The call waits for the server thread, so a handler must not use port()
// or url(): it would wait for itself.
quint16 FakeHttpServer::port() const
{
    auto* server = static_cast<Server*>(m_server);
    quint16 port = 0;
    if (server)
        QMetaObject::invokeMethod(
            server, [server, &port] { port = server->serverPort(); }, Qt::BlockingQueuedConnection);
    return port;
}

QUrl FakeHttpServer::url(const QString& pathAndQuery) const
{
    return QUrl((m_tls ? u"https://127.0.0.1:"_qs : u"http://127.0.0.1:"_qs) + QString::number(port()) +
                pathAndQuery);
}

void FakeHttpServer::route(const QByteArray& method, const QByteArray& path, const FakeHttpResponse& response)
{
    route(method, path, [response](const FakeHttpRequest&) { return response; });
}

void FakeHttpServer::route(const QByteArray& method, const QByteArray& path, FakeHttpHandler handler)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->routes.insert(method + ' ' + path, std::move(handler));
}

// Only queued, so it returns before the answers are written. Once requests() shows a hanging
// request, a release called after that finds it held, since the queued call runs after readFrom()
// is done with it.
void FakeHttpServer::releaseHanging()
{
    auto* server = static_cast<Server*>(m_server);
    if (server)
        QMetaObject::invokeMethod(server, [server] { server->releaseHanging(); }, Qt::QueuedConnection);
}

QList<FakeHttpRequest> FakeHttpServer::requests() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->log;
}

int FakeHttpServer::connectionCount() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->connections;
}

} // namespace qv::test
