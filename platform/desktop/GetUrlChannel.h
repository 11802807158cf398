// SPDX-License-Identifier: GPL-3.0-or-later
// The channel through which other processes of the same user hand start-up switches to the running program:
// a local socket inside a private folder (mode 0700, owned by this user), accepting only peers whose user id
// equals ours. One request per connection: a 4-byte big-endian length and that many bytes of UTF-8 text; the
// server answers one byte "1" once it took the text.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace qv::platform {

class GetUrlChannel : public QObject
{
    Q_OBJECT

public:
    /// The largest request accepted, in bytes.
    static constexpr qint32 kMaxRequestBytes = 64 * 1024;

    /// The channel in folder (created with mode 0700 when missing). Main thread.
    explicit GetUrlChannel(QString folder, QObject* parent = nullptr);
    ~GetUrlChannel() override;

    /// "<runtime folder>/quorvel" (XDG_RUNTIME_DIR), or "<temp>/quorvel-<uid>" without one.
    [[nodiscard]] static QString defaultFolder();
    [[nodiscard]] QString socketPath() const { return socketPathIn(m_folder); }
    /// The socket of a channel in folder.
    [[nodiscard]] static QString socketPathIn(const QString& folder);

    /// Starts accepting requests; handler receives each text exactly as sent, on this object's thread. False
    /// (see errorString) when the folder is not private to this user or another instance listens already.
    bool listen(std::function<void(const QString& params)> handler);
    [[nodiscard]] QString errorString() const { return m_error; }

    /// Sends text to the channel at socketPath and waits for the answer. Blocks the calling thread for up
    /// to timeoutMs; meant for a second process. False when nobody listens, the listener belongs to another
    /// user or the text was not taken.
    static bool send(const QString& socketPath, const QString& text, int timeoutMs = 3000);

    /// Whether a listener of this user takes connections at socketPath (waits up to timeoutMs).
    [[nodiscard]] static bool answers(const QString& socketPath, int timeoutMs);

    /// Empty when folder is a folder (not a link) owned by this user and closed to everyone else; otherwise
    /// why not.
    [[nodiscard]] static QString checkPrivateFolder(const QString& folder);

    /// The user id of a connected peer, none when it cannot be told. The default reads SO_PEERCRED; tests
    /// replace it.
    using PeerUidReader = std::function<std::optional<unsigned>(qintptr descriptor)>;
    void setPeerUidReader(PeerUidReader reader) { m_peerUid = std::move(reader); }

private:
    void accept();
    void readFrom(QLocalSocket* socket);

    QString m_folder;
    QString m_error;
    QLocalServer* m_server = nullptr;
    std::function<void(const QString&)> m_handler;
    PeerUidReader m_peerUid;
};

} // namespace qv::platform
