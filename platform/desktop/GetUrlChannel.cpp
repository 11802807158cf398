// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/GetUrlChannel.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::platform {

namespace {

// The receiving and the sending end of a request channel between processes of one user. On the
// receiving end, listen() checks the folder and opens the socket, accept() drops peers of other
// users, and readFrom() gathers one request and hands its text to the handler with a reply
// function or an empty one. On the sending end, send() gets a one-byte receipt, while request()
// reads answer lines that answerLine() writes and parseAnswer() takes apart. Both ends compare the
// other side's user id with their own before they exchange any text.
constexpr int kHeaderBytes = 4;
/// The first bytes of a request in the answering form.
constexpr char kAnsweringMagic[kHeaderBytes] = {'Q', 'V', 'A', '1'};
/// How long the last answer may take to leave: the instance may end right after it.
constexpr int kLastAnswerWriteMs = 2000;

QByteArray answerLine(const StartupAnswer& answer)
{
    using K = StartupAnswer::Kind;
    QString line;
    switch (answer.kind) {
    case K::Accepted: line = QStringLiteral("accepted"); break;
    case K::Refused:
        // simplified() turns line breaks in the message into spaces, since a break would end the
        // answer early: code 3 with "busy", a line break and "now" goes out as "refused 3 busy
        // now".
        line = QStringLiteral("refused %1 %2").arg(answer.code).arg(answer.message.simplified());
        break;
    case K::Ended: line = QStringLiteral("ended %1").arg(answer.code); break;
    case K::None:
    // These two kinds describe what a sender found out, so they have no line and nothing is
    // written for them.
    case K::Lost: return {};
    }
    return line.toUtf8() + '\n';
}

/// One answer line (without its line break); Kind None for a line that is none.
StartupAnswer parseAnswer(const QByteArray& line)
{
    using K = StartupAnswer::Kind;
    const QString text = QString::fromUtf8(line);
    const QString word = text.section(u' ', 0, 0);
    StartupAnswer answer;
    bool numeric = false;
    const int code = text.section(u' ', 1, 1).toInt(&numeric);
    if (word == u"accepted") {
        answer.kind = K::Accepted;
    } else if (word == u"refused" && numeric) {
        answer.kind = K::Refused;
        answer.code = code;
        // Everything after the second space is the message, spaces included: "refused 3 busy now"
        // gives code 3 and "busy now".
        answer.message = text.section(u' ', 2);
    } else if (word == u"ended" && numeric) {
        answer.kind = K::Ended;
        answer.code = code;
    }
    return answer;
}

std::optional<unsigned> peerUidOf(qintptr descriptor)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // The kernel supplies these credentials, so the peer cannot choose them. Callers treat a
    // failed lookup like a foreign user.
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return unsigned(credentials.uid);
}

/// Creates folder with mode 0700 when missing; an empty text when it is a private folder of this user.
QString ensurePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    // A folder that exists already is no error here, but it has to pass the same check as a new
    // one. mkdir makes only the last level, so the parent must exist.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("cannot create %1").arg(folder);
    return GetUrlChannel::checkPrivateFolder(folder);
}

/// Connects socket to socketPath; true when connected to a listener of this user. The listener is checked
/// as it checks its peers: only this user's count.
bool connectToOwn(QLocalSocket& socket, const QString& socketPath, int timeoutMs)
{
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    const std::optional<unsigned> uid = peerUidOf(socket.socketDescriptor());
    return uid && *uid == ::geteuid();
}

} // namespace

QString GetUrlChannel::checkPrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat info {};
    // lstat does not follow a symbolic link, so a link to a private folder is refused as well.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is not a folder").arg(folder);
    if (info.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to another user").arg(folder);
    // The mask covers all group and other bits: 0700 leaves 0 and passes, 0750 leaves 050 and is
    // refused.
    if ((info.st_mode & 077) != 0)
        return QStringLiteral("%1 is open to other users").arg(folder);
    return {};
}

GetUrlChannel::GetUrlChannel(QString folder, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_peerUid(&peerUidOf)
{
}

GetUrlChannel::~GetUrlChannel() = default;

QString GetUrlChannel::defaultFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime + u"/quorvel"_qs;
    return QDir::tempPath() + u"/quorvel-"_qs + QString::number(::geteuid());
}

QString GetUrlChannel::socketPathIn(const QString& folder)
{
    return folder + u"/geturl"_qs;
}

bool GetUrlChannel::listen(IStartupEvents::Handler handler)
{
    // m_server is set only while the channel listens, so a second call changes nothing.
    if (m_server)
        return false;
    m_error = ensurePrivateFolder(m_folder);
    if (!m_error.isEmpty())
        return false;
    const QString path = socketPath();
    // A socket file outlives a program that crashed and would make listen() fail. Only a file at
    // which nobody answers within 200 ms is removed, so a running instance keeps its socket.
    if (QFile::exists(path)) {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(200)) {
            m_error = QStringLiteral("another instance listens at %1").arg(path);
            return false;
        }
        QLocalServer::removeServer(path); // left behind by a program that ended
    }
    m_server = new QLocalServer(this);
    // The access option takes effect only when set before listen().
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        m_error = m_server->errorString();
        delete m_server;
        // Back to null, so that a later call can try again.
        m_server = nullptr;
        return false;
    }
    m_handler = std::move(handler);
    connect(m_server, &QLocalServer::newConnection, this, &GetUrlChannel::accept);
    return true;
}

void GetUrlChannel::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        const std::optional<unsigned> uid = m_peerUid(socket->socketDescriptor());
        if (!uid || *uid != ::geteuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes may have arrived before readyRead was connected, and no further signal would
        // announce them.
        readFrom(socket);
    }
}

void GetUrlChannel::readFrom(QLocalSocket* socket)
{
    // Until the request is complete the bytes are only peeked at, so each readyRead can start
    // again from the first byte.
    if (socket->bytesAvailable() < kHeaderBytes)
        return;
    const bool answering = socket->peek(kHeaderBytes) == QByteArray(kAnsweringMagic, kHeaderBytes);
    const int prefix = answering ? 2 * kHeaderBytes : kHeaderBytes;
    if (socket->bytesAvailable() < prefix)
        return;
    const QByteArray header = socket->peek(prefix);
    // The length is the last four bytes of the prefix: at offset 4 after the magic, at offset 0 in
    // the plain form. An answering request with a 5-byte text is complete at 8 + 5 = 13 bytes.
    const qint32 length = qFromBigEndian<qint32>(header.constData() + prefix - kHeaderBytes);
    // Checked before waiting for the body, so a sender cannot make the socket buffer grow towards
    // a huge announced length.
    if (length < 0 || length > kMaxRequestBytes) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < prefix + length)
        return;
    socket->skip(prefix);
    const QString text = QString::fromUtf8(socket->read(length));
    // One request per connection: whatever follows is not read.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    StartupReply reply;
    if (answering) {
        // The handler may keep the reply long after the sender has gone and its socket was
        // deleted; the QPointer is null then and the answer is dropped.
        reply = [target = QPointer<QLocalSocket>(socket)](const StartupAnswer& answer) {
            if (target == nullptr || target->state() != QLocalSocket::ConnectedState)
                return;
            target->write(answerLine(answer));
            // After Accepted the connection stays open, because the same reply may be called again
            // with Ended.
            if (answer.kind == StartupAnswer::Kind::Accepted) {
                target->flush();
                return;
            }
            target->waitForBytesWritten(kLastAnswerWriteMs);
            target->disconnectFromServer();
        };
    } else {
        // The receipt leaves before the handler runs: it says that the text arrived, not what
        // became of it.
        socket->write("1");
        socket->flush();
        socket->disconnectFromServer();
    }
    if (m_handler)
        m_handler(text, std::move(reply));
}

bool GetUrlChannel::answers(const QString& socketPath, int timeoutMs)
{
    QLocalSocket socket;
    const bool ours = connectToOwn(socket, socketPath, timeoutMs);
    socket.abort();
    return ours;
}

bool GetUrlChannel::send(const QString& socketPath, const QString& text, int timeoutMs)
{
    const QByteArray body = text.toUtf8();
    // The limit counts UTF-8 bytes, not characters, and is the one that readFrom() enforces.
    if (body.size() > kMaxRequestBytes)
        return false;
    QLocalSocket socket;
    if (!connectToOwn(socket, socketPath, timeoutMs)) {
        socket.abort();
        return false;
    }
    char header[kHeaderBytes];
    qToBigEndian<qint32>(qint32(body.size()), header);
    socket.write(header, kHeaderBytes);
    socket.write(body);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.read(1) == "1";
}

StartupAnswer GetUrlChannel::request(const QString& socketPath, const QString& text, bool waitForEnd, int timeoutMs)
{
    using K = StartupAnswer::Kind;
    const QByteArray body = text.toUtf8();
    if (body.size() > kMaxRequestBytes)
        return {};
    QLocalSocket socket;
    if (!connectToOwn(socket, socketPath, timeoutMs)) {
        socket.abort();
        return {};
    }
    char length[kHeaderBytes];
    qToBigEndian<qint32>(qint32(body.size()), length);
    socket.write(kAnsweringMagic, kHeaderBytes);
    socket.write(length, kHeaderBytes);
    socket.write(body);
    if (!socket.waitForBytesWritten(timeoutMs))
        return {};
    // From here on the text has been written, so a broken connection means Lost and no longer
    // None.
    StartupAnswer last;
    last.kind = K::Lost;
    for (;;) {
        // No time limit: the answer waits for the instance's user or its playback; a listener that goes
        // closes the connection, which ends the wait.
        while (!socket.canReadLine() && socket.waitForReadyRead(-1)) {
        }
        // The connection ended without another complete line; a partial line does not count as an
        // answer.
        if (!socket.canReadLine())
            return last;
        QByteArray line = socket.readLine();
        line.chop(1);
        const StartupAnswer answer = parseAnswer(line);
        // An unknown line is skipped, and the wait goes on.
        if (answer.kind == K::None)
            continue;
        // Returning after Accepted closes this socket; the listener's reply then finds it
        // disconnected and writes nothing more.
        if (answer.kind != K::Accepted || !waitForEnd)
            return answer;
        last.kind = K::Lost; // accepted: the end is still to come
    }
}

} // namespace qv::platform
