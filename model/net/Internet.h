// SPDX-License-Identifier: GPL-3.0-or-later
// The process-wide internet settings (proxy, time-outs, user agent) and the small HTTP helpers used outside the
// AI clients: a one-call GET of a page as text, a one-call POST of a text, and a wrapper with progress
// messages. All of them go through the one transport of model/net/HttpTransport.h.
#pragma once

#include "model/net/HttpTransport.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

class QIODevice;

namespace qv {

/// Proxy modes of the settings. Stored in config.xml: never renumber.
enum class TProxyMode : std::uint8_t {
    None = 0,   ///< direct
    Manual = 1, ///< the stored host
    System = 2, ///< nothing is read from the system: the stored host is used as in Manual
};

/// The internet settings. One process-wide record, filled by the settings loader and the preferences dialog.
struct TInternetSettings {
    QString Host;             ///< proxy host; empty: no proxy
    int Port = 80;            ///< proxy port
    QString User;             ///< proxy user name
    QString Password;         ///< proxy password (in memory in the clear; stored scrambled)
    TProxyMode Mode = TProxyMode::None;
    /// Limits of web extraction, the update check and its download; the AI engines have limits of their own.
    int ConnectTimeout = 60000; ///< milliseconds; 0: no limit
    int ReadTimeout = 0;        ///< milliseconds of silence; 0: as long as ConnectTimeout
    QString UserAgent;          ///< sent when not empty; AI engines keep their own otherwise
};

/// A copy of the process-wide settings. Any thread.
[[nodiscard]] TInternetSettings InternetSettings();
/// Replaces the process-wide settings. Any thread; takes effect with the next request.
void SetInternetSettings(const TInternetSettings& settings);

/// The settings a new HTTP client takes: a copy of the process-wide ones normalised by their mode (None
/// clears host, user and password and sets port 80; the other modes keep them). The process-wide record is
/// left as it is, so the stored proxy entries stay for when the proxy is switched on again. LibPath (where
/// TLS libraries are searched) has no meaning with Qt's TLS backend and is ignored. Any thread.
[[nodiscard]] TInternetSettings PrepareInternetSettings(const QString& LibPath = {});

/// The proxy a request takes under these settings: mode None or no host, no proxy; a host with both user and
/// password, the credentials answer the proxy's challenge; a host otherwise, Basic credentials up front (none
/// without both user and password). A proxy with a user whose password the keyring has not given yet waits
/// for it first (PendingSecrets), then takes the password of the process-wide record.
[[nodiscard]] net::ProxyChoice ProxyForSettings(const TInternetSettings& settings);

/// A request for url with the proxy, time-outs and user agent of PrepareInternetSettings(); a read time-out of 0
/// takes the connect time-out, so no request waits for ever on a server that answers nothing.
[[nodiscard]] net::HttpRequest RequestForSettings(const QByteArray& method, const QUrl& url);

/// The message of the last error caught by the helpers of this file on the calling thread; never cleared
/// by success. Each thread has its own, so concurrent failures do not overwrite each other's message.
[[nodiscard]] QString LastHttpError();
void SetLastHttpError(const QString& message);

/// Progress messages of THTTPWrapper's callback.
inline constexpr quint32 kHttpMsgProgress = 1084; ///< Data: bytes received so far / 1024
inline constexpr quint32 kHttpMsgHeaders = 1085;  ///< Data: 0; the answer's headers are in
inline constexpr quint32 kHttpMsgDestroyed = 1086; ///< Data: 0; the wrapper is being destroyed

class THTTPWrapper;
/// Called on the thread that runs the request (and, for kHttpMsgDestroyed, the thread destroying it).
using THTTPCallbackProc = std::function<void(THTTPWrapper& Sender, quint32 Msg, int Data)>;

/// One HTTP client with a proxy choice and progress messages. It takes the settings of
/// PrepareInternetSettings() when it is made. Not shared between threads; a wrapper runs one request at a
/// time. Redirects are followed.
class THTTPWrapper
{
public:
    explicit THTTPWrapper(THTTPCallbackProc ACallback = {});
    ~THTTPWrapper();
    THTTPWrapper(const THTTPWrapper&) = delete;
    THTTPWrapper& operator=(const THTTPWrapper&) = delete;

    /// No proxy.
    void HTTPNoProxy();
    /// The settings' proxy; its user and password answer the proxy's challenge. Sends "Pragma: no-cache".
    void HTTPAdvancedAuthProxy();
    /// The settings' proxy; Basic credentials go with the request when user and password are both set.
    /// Sends "Pragma: no-cache".
    void HTTPBasicAuthProxy();
    /// Any other proxy choice (HttpGetText and HttpPostText pass ProxyForSettings()).
    void SetProxy(const net::ProxyChoice& proxy);

    /// Writes the body of a GET of AURL into AStream at its position. A "file:///" address reads the local
    /// file instead ("%" with two hex digits decoded to that character code, 1 to 255); an in-memory buffer is
    /// replaced by the file. Never throws: on failure LastHttpError() holds the message, AStream keeps what
    /// was written, and the result is false. An answer with status 400 or more writes nothing.
    bool Get(const QString& AURL, QIODevice& AStream);
    /// POSTs ABody as UTF-8 ("text/plain; charset=utf-8"); the answer is kept in Response(). True when an
    /// answer with a status below 400 arrived completely; false on any failure or abort (see LastHttpError).
    bool Post(const QString& AURL, const QString& ABody);

    /// A Post's answer received so far (during callbacks: up to the current position). Empty for a Get,
    /// whose body goes only to its stream.
    [[nodiscard]] const QByteArray& Response() const { return m_response; }
    /// The answer's status, 0 before one arrived.
    [[nodiscard]] int Status() const { return m_status; }
    /// Ends the running transfer; meant to be called from inside the callback.
    void Abort() { m_abort = true; }
    /// A token that cancels the wrapper's requests from another thread; must outlive them.
    void SetCancelToken(const net::CancelToken* token) { m_cancel = token; }

private:
    net::HttpResult send(net::HttpRequest request, QIODevice* sink);

    TInternetSettings m_settings; ///< taken when the wrapper was made
    THTTPCallbackProc m_callback;
    net::ProxyChoice m_proxy;
    QByteArray m_response;
    int m_status = 0;
    bool m_abort = false;
    const net::CancelToken* m_cancel = nullptr;
};

/// The body of a GET of URL as text (DecodeTextBytes: a byte-order mark selects UTF-8 or UTF-16 LE or BE and
/// is removed, no mark means UTF-8; invalid bytes fall back to Latin-1). Empty on any failure, with the message in
/// LastHttpError(). Uses the settings' proxy. Blocks the calling thread; any thread.
[[nodiscard]] QString HttpGetText(const QString& URL, const net::CancelToken* cancel = nullptr);

/// POSTs Body (UTF-8) with the settings' proxy; Callback receives the wrapper's progress messages (its
/// Response() holds the bytes so far; Abort() stops). True when the request completed with a status below
/// 400; false on any network, TLS or HTTP error status or abort. Blocks the calling thread; any thread.
bool HttpPostText(const QString& URL, const QString& Body, const THTTPCallbackProc& Callback = {});

} // namespace qv
