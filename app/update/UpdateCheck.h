// SPDX-License-Identifier: GPL-3.0-or-later
// The update check: the request to the update service, its XML answer, the choice of the newest version and
// the checked download of its archive. `TUpdateThread` runs one check on a thread of its own; everything it
// shows or reports runs on the main thread while the thread waits for it. `TUpdateChecker` owns the running
// check, refuses a second one while one runs, and on destruction cancels the transfer, answers a pending
// question No and waits for the thread: nothing is reported after that. No widgets.
#pragma once

#include "model/net/HttpTransport.h"

#include <QString>
#include <QThread>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qv {

class THTTPWrapper;

/// Result codes of a check (TUpdateCheckResult). Stored nowhere; the window's report handler reads them.
enum TUpdateCheckResult : std::uint8_t {
    ucFailed = 0,       ///< final: no answer, refused or failed download, or another error
    ucAnswered = 2,     ///< final: answer read, nothing downloaded
    ucDownloaded = 3,   ///< final: the newer version's archive waits in InstallFilePath
    ucLatest = 7,       ///< the answer names nothing newer (before the final report)
    ucDownloading = 8,  ///< the download starts (before the final report)
    ucFoundSilent = 9,  ///< final: a silent check found a newer version and downloaded nothing
    ucFoundManaged = 10, ///< final: a newer version exists for a package-managed install; nothing asked or downloaded
};

/// The five candidate entries of an answer, in the order they are read.
inline constexpr const char16_t* kUpdateEntries[] = {u"newversion", u"majorupdate", u"minorupdate",
                                                     u"experimentalupdate", u"betaversion"};

/// What an answer of the update service says.
struct TUpdateAnswer {
    int Interval = 0;          ///< days until the next automatic check; missing 0, empty or no integer 1
    QString WebPage;           ///< "webpage"
    int BestEntry = -1;        ///< index into kUpdateEntries, -1 none newer
    qint32 NewestVersion = 0;  ///< the newest version found, else the running one
    QString UpdateWebPage;     ///< of the best entry
    QString UpdateDownloadURL; ///< of the best entry
    QString Sha256;            ///< the archive's digest the answer gives for the best entry; empty when none
};

/// Reads an answer. `running` is the running version's number; entry 4 ("betaversion") counts only with
/// `betaAllowed`; `portable` reads the "usb" installation type instead of "standard". An answer that is no
/// valid XML reads as nothing newer (Interval 0).
[[nodiscard]] TUpdateAnswer ParseUpdateAnswer(const QByteArray& xml, qint32 running, bool portable, bool betaAllowed);

/// "QuorvelSetup" followed by the extension (with its dot) of the address's last path segment, when that
/// extension is letters and digits only; else the bare name.
[[nodiscard]] QString InstallFileNameFor(const QString& downloadUrl);

/// The request address: `endpoint` with "version", "langid", "priority" (0) and "os" ("mac"), in this order.
[[nodiscard]] QString UpdateQueryURL(const QString& endpoint, const QString& versionText, const QString& langId);

/// The update service's endpoint of this build (https).
[[nodiscard]] QString UpdateEndpoint();

/// True for a valid https address with a host.
[[nodiscard]] bool IsHttpsAddress(const QString& address);

/// One report of a check, with the unit's values as the check left them.
struct TUpdateReport {
    std::uint8_t Code = ucFailed;
    int NextUpdateInc = 0;
    bool Outdated = false;
    bool Silent = false;
    bool Force = false;
    /// The values below are the check's (true once an answer was read; before, they are untouched).
    bool HasState = false;
    QString InstallFilePath;
    QString UpdateWebPage;
    QString UpdateDownloadURL;
    qint32 NewestVersion = 0;
};

/// What a check needs; copied into the thread when it starts.
struct TUpdateCheckParams {
    QString Req;          ///< the request address (UpdateQueryURL)
    QString Lang;         ///< the UI language id; kept, not read
    QString VersionText;  ///< the running version
    bool Silent = false;
    bool IsPortable = false;
    bool Force = false;
    bool ShowBetaUpdates = false; ///< "ShowBetaUpdates"; the beta entry also counts in a pre-release build
    bool BetaBuild = false;       ///< IsBetaBuild
    bool SilentUpdates = false;   ///< download without asking
    /// The system's package manager installed the program: a newer version is only reported (ucFoundManaged),
    /// never asked for or downloaded, since the package manager installs it.
    bool PackageManaged = false;
    QString TempPath;             ///< the private folder the archive is downloaded into (ends with "/")
};

/// The main-thread side of a check. Each runs on the main thread while the thread waits.
struct TUpdateHooks {
    /// Every report, in order; the last one is final (0, 2, 3, 9 or 10).
    std::function<void(const TUpdateReport&)> Report;
    /// Asks whether to download NewestVersion; calls `answer(yes, silentBox)` once, then or later (also on
    /// the main thread). Unset: the answer is No.
    std::function<void(qint32 NewestVersion, std::function<void(bool Yes, bool SilentBox)> answer)> Ask;
    /// Opens an address of the answer in the browser; the caller checks that it is https.
    std::function<void(const QString& address)> OpenPage;
};

/// One check on its own thread. Created and destroyed on the main thread, which must run its event loop for
/// the reports to arrive.
class TUpdateThread : public QThread
{
public:
    TUpdateThread(TUpdateCheckParams params, TUpdateHooks hooks);
    ~TUpdateThread() override;

    /// Asks the check to end: the transfer is cancelled, a pending question counts as No, and nothing more is
    /// reported. Main thread; returns at once (wait() for the end).
    void Terminate();
    [[nodiscard]] bool Terminated() const;

protected:
    void run() override;

private:
    struct Sync;
    /// Runs `work` on the main thread and waits until it calls its `done`; false when terminated first.
    bool callMain(std::function<void(std::function<void()> done)> work);
    bool report(TUpdateReport value);
    void openPage(const QString& address);
    /// Downloads through `http`, the transport whose proxy choice read the answer.
    bool download(const TUpdateAnswer& answer, THTTPWrapper& http, QString& installFile);

    TUpdateCheckParams m_params;
    TUpdateHooks m_hooks;
    std::shared_ptr<Sync> m_sync;
    net::CancelToken m_cancel;
    qint32 m_ver = 0;
};

/// Owns the checks. Main thread only.
class TUpdateChecker
{
public:
    explicit TUpdateChecker(TUpdateHooks hooks);
    /// Terminates a running check and waits for its thread.
    ~TUpdateChecker();
    TUpdateChecker(const TUpdateChecker&) = delete;
    TUpdateChecker& operator=(const TUpdateChecker&) = delete;

    /// Starts a check; false (nothing started) while one runs.
    bool Start(const TUpdateCheckParams& params);
    /// A check runs (its final report has not arrived yet).
    [[nodiscard]] bool Running() const { return m_running; }

private:
    void reap();

    TUpdateHooks m_hooks;
    bool m_running = false;
    std::vector<std::unique_ptr<TUpdateThread>> m_threads;
    std::unique_ptr<QObject> m_context;
};

} // namespace qv
