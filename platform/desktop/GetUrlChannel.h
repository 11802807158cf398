// SPDX-License-Identifier: GPL-3.0-or-later
// The channel through which other processes of the same user hand start-up switches to the running program:
// a local socket inside a private folder (mode 0700, owned by this user), accepting only peers whose user id
// equals ours. One request per connection, in one of two forms:
// - plain (the sibling's, and every sender of older builds): a 4-byte big-endian length and that many bytes
//   of UTF-8 text; the server answers one byte "1" once it took the text and closes;
// - answering (a second start of this program): the four bytes "QVA1", then the same length and text; the
//   server answers in UTF-8 lines: "accepted", "refused <code> <message>", "ended <code>". Refused and
//   ended are the last line; the server closes after them.
// A plain length never begins with "Q" (requests are far below 2^24 bytes), so the server tells the forms
// apart by the first byte.
#pragma once

#include "platform/Workspace.h"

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

    /// Starts accepting requests; handler receives each text exactly as sent, on this object's thread, with
    /// the way back to an answering sender (empty for a plain request). False (see errorString) when the
    /// folder is not private to this user or another instance listens already.
    bool listen(IStartupEvents::Handler handler);
    [[nodiscard]] QString errorString() const { return m_error; }

    /// Sends text to the channel at socketPath and waits for the answer. Blocks the calling thread for up
    /// to timeoutMs; meant for a second process. False when nobody listens, the listener belongs to another
    /// user or the text was not taken.
    static bool send(const QString& socketPath, const QString& text, int timeoutMs = 3000);

    /// Sends text in the answering form and returns the answer: Accepted or Refused, or with waitForEnd,
    /// after Accepted, the Ended that follows. Connecting and writing wait up to timeoutMs; the answers are
    /// waited for as long as the listener stays (it may ask its user first, or play for an hour). None when
    /// nobody of this user listens or the text was not written; Lost when the listener went before its last
    /// answer.
    static StartupAnswer request(const QString& socketPath, const QString& text, bool waitForEnd,
                                 int timeoutMs = 3000);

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
    IStartupEvents::Handler m_handler;
    PeerUidReader m_peerUid;
};

} // namespace qv::platform
