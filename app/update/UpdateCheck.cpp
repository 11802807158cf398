// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/UpdateCheck.h"

#include "app/settings/AppPaths.h"
#include "app/update/UpdateStaging.h"
#include "model/DesktopUtils.h"
#include "model/Log.h"
#include "model/net/Internet.h"

#include <QBuffer>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryFile>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>
#include <condition_variable>
#include <mutex>

#ifndef QV_UPDATE_ENDPOINT
// A build that defines QV_UPDATE_ENDPOINT itself keeps its own address. An override must be https
// too, because run() refuses any other request address.
#define QV_UPDATE_ENDPOINT "https://updates.quorvel.org/linux/check"
#endif

namespace qv {

namespace {

// Walks down from `parent`, taking the first child of each name in `path`. One missing step makes
// the result a null element, and the text of a null element is empty, so callers read a missing
// branch as an empty string without a check of their own.
QDomElement child(const QDomElement& parent, const QStringList& path)
{
    QDomElement element = parent;
    for (const QString& name : path) {
        if (element.isNull())
            break;
        element = element.firstChildElement(name);
    }
    return element;
}

void logUpdateError(const QString& message)
{
    LogMessage(u"Update error: "_qs + message);
}

} // namespace

// Works in three steps: interval and page from the root, then the highest version among the
// candidate entries, then the addresses and digest of that one entry. With nothing newer the
// values of the best entry stay empty, and run() tells this case by the negative BestEntry.
TUpdateAnswer ParseUpdateAnswer(const QByteArray& xml, qint32 running, bool portable, bool betaAllowed)
{
    TUpdateAnswer answer;
    // Starting from the running version makes the loop below accept larger numbers only, so an
    // equal or older entry is never chosen.
    answer.NewestVersion = running;
    QDomDocument document;
    if (!document.setContent(xml))
        return answer;
    const QDomElement root = document.documentElement();
    if (const QDomElement interval = root.firstChildElement(u"interval"_qs); !interval.isNull()) {
        bool ok = false;
        const int days = interval.text().trimmed().toInt(&ok);
        answer.Interval = ok ? days : 1;
    }
    answer.WebPage = root.firstChildElement(u"webpage"_qs).text().trimmed();
    const QDomElement versions = child(root, {u"macclient"_qs, u"versions"_qs});
    // "betaversion" is the last name in the table, so stopping at 4 leaves it out;
    // "experimentalupdate", at index 3, is read either way.
    const int entries = betaAllowed ? 5 : 4;
    for (int i = 0; i < entries; ++i) {
        const QString text = versions.firstChildElement(QString::fromUtf16(kUpdateEntries[i])).text().trimmed();
        if (text.isEmpty())
            continue;
        const std::optional<qint32> number = VersionToNumber(3, text);
        // Strictly greater, so on a tie the earlier entry wins: with 100 running and 120 in both
        // "newversion" and "majorupdate", index 0 stays the choice. Text that gives no number is
        // passed over.
        if (number && *number > answer.NewestVersion) {
            answer.NewestVersion = *number;
            answer.BestEntry = i;
        }
    }
    if (answer.BestEntry >= 0) {
        const QString entry = QString::fromUtf16(kUpdateEntries[answer.BestEntry]);
        // The chosen entry's name is the last step to each value: for "majorupdate" in a portable
        // install the digest is read from macclient, installationtype, usb, sha256, majorupdate.
        const QDomElement type =
            child(root, {u"macclient"_qs, u"installationtype"_qs, portable ? u"usb"_qs : u"standard"_qs});
        answer.UpdateWebPage = child(type, {u"updatewebpage"_qs, entry}).text().trimmed();
        answer.UpdateDownloadURL = child(type, {u"files"_qs, entry}).text().trimmed();
        answer.Sha256 = child(type, {u"sha256"_qs, entry}).text().trimmed();
    }
    return answer;
}

// The path leaves out the query, so "/get/Setup.zip?x=1" gives QuorvelSetup.zip, and
// "/get/a.tar.gz" gives QuorvelSetup.gz, since only the text after the last dot counts. The fixed
// base name and the check of each extension character keep the address from putting a separator
// into the path that download() builds.
QString InstallFileNameFor(const QString& downloadUrl)
{
    const QString segment = QUrl(downloadUrl).path().section(u'/', -1);
    const qsizetype dot = segment.lastIndexOf(u'.');
    QString name = u"QuorvelSetup"_qs;
    // A path that ends in a slash has an empty last segment and lands here too, like a name
    // without a dot or with nothing after it.
    if (dot < 0 || dot == segment.size() - 1)
        return name;
    const QString extension = segment.mid(dot + 1);
    for (const QChar c : extension)
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return name;
    return name + u'.' + extension;
}

QString UpdateQueryURL(const QString& endpoint, const QString& versionText, const QString& langId)
{
    QUrl url(endpoint);
    QUrlQuery query;
    query.addQueryItem(u"version"_qs, versionText);
    query.addQueryItem(u"langid"_qs, langId);
    query.addQueryItem(u"priority"_qs, u"0"_qs);
    query.addQueryItem(u"os"_qs, u"mac"_qs);
    // This replaces a query the endpoint may already have; it does not add to it.
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

QString UpdateEndpoint()
{
    return QStringLiteral(QV_UPDATE_ENDPOINT);
}

bool IsHttpsAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    // QUrl keeps the scheme in lower case, so an address written with HTTPS passes as well. An
    // empty string is not a valid URL and gives false.
    return url.isValid() && url.scheme() == u"https" && !url.host().isEmpty();
}

// ==== TUpdateThread =====================================================================================

struct TUpdateThread::Sync {
    // Guards the flag and both counters below. They sit behind a shared_ptr because an answer
    // callback can outlive the thread object; it then finds an expired weak_ptr and does nothing.
    std::mutex mutex;
    std::condition_variable wake;
    bool terminated = false;
    // The number of the latest call handed to the main thread; `done` is the highest number
    // answered. A call waits until `done` reaches its own number.
    quint64 called = 0;
    quint64 done = 0;
};

TUpdateThread::TUpdateThread(TUpdateCheckParams params, TUpdateHooks hooks)
    : m_params(std::move(params)), m_hooks(std::move(hooks)), m_sync(std::make_shared<Sync>())
{
    // A version text that gives no number counts as 0, so any positive number in the answer is
    // then newer.
    m_ver = VersionToNumber(3, m_params.VersionText).value_or(0);
}

TUpdateThread::~TUpdateThread()
{
    // Must come before the wait: the thread may be waiting in callMain for the main thread, which
    // blocks here, and only the terminated flag lets it leave.
    Terminate();
    wait();
}

void TUpdateThread::Terminate()
{
    {
        // The flag changes under the mutex that callMain tests it with, so the wake-up cannot fall
        // between that test and the sleep. The notify then frees a thread that waits for the main
        // thread, and the cancel one that sits in a transfer.
        std::lock_guard lock(m_sync->mutex);
        m_sync->terminated = true;
    }
    m_sync->wake.notify_all();
    m_cancel.cancel();
}

bool TUpdateThread::Terminated() const
{
    std::lock_guard lock(m_sync->mutex);
    return m_sync->terminated;
}

bool TUpdateThread::callMain(std::function<void(std::function<void()> done)> work)
{
    quint64 call = 0;
    {
        std::lock_guard lock(m_sync->mutex);
        if (m_sync->terminated)
            return false;
        call = ++m_sync->called;
    }
    // The thread object lives on the main thread: the call runs there, and is dropped with the object.
    std::weak_ptr<Sync> weak = m_sync;
    QMetaObject::invokeMethod(
        this,
        [work = std::move(work), weak, call] {
            work([weak, call] {
                if (const std::shared_ptr<Sync> sync = weak.lock()) {
                    {
                        std::lock_guard lock(sync->mutex);
                        // The maximum keeps `done` from going back: if the callback of call 2 runs
                        // again after call 3 was answered, `done` stays 3. While call 3 still
                        // waits, it reaches only 2 and releases nothing.
                        sync->done = std::max(sync->done, call);
                    }
                    sync->wake.notify_all();
                }
            });
        },
        Qt::QueuedConnection);
    std::unique_lock lock(m_sync->mutex);
    // The wait gives up the mutex while it sleeps; the callback needs it to record its number.
    m_sync->wake.wait(lock, [&] { return m_sync->terminated || m_sync->done >= call; });
    // If the answer and the termination both came, termination wins, so the caller stops although
    // its work ran.
    return !m_sync->terminated;
}

// Stamps the check's own Silent and Force on the report, so callers fill in only the code and the
// values. False means terminated; where run() still has work left, it then returns at once.
bool TUpdateThread::report(TUpdateReport value)
{
    value.Silent = m_params.Silent;
    value.Force = m_params.Force;
    if (!m_hooks.Report)
        return !Terminated();
    return callMain([this, value](const std::function<void()>& done) {
        m_hooks.Report(value);
        done();
    });
}

// Blocks until the main thread has opened the page. The result of callMain is dropped, so run()
// learns of a termination from its next Terminated() or report().
void TUpdateThread::openPage(const QString& address)
{
    if (!IsHttpsAddress(address)) {
        LogMessage(u"Update page not opened, not an https address: "_qs + address);
        return;
    }
    if (m_hooks.OpenPage)
        callMain([this, address](const std::function<void()>& done) {
            m_hooks.OpenPage(address);
            done();
        });
}

// The address and the digest's form are checked before anything is fetched, and the content before
// the file gets its final name. Each failure is logged here, and `installFile` is set only on
// success.
bool TUpdateThread::download(const TUpdateAnswer& answer, THTTPWrapper& http, QString& installFile)
{
    if (!IsHttpsAddress(answer.UpdateDownloadURL)) {
        logUpdateError(u"the download address is not https: "_qs + answer.UpdateDownloadURL);
        return false;
    }
    if (!answer.Sha256.isEmpty() && !IsSha256Text(answer.Sha256)) {
        logUpdateError(u"the answer's digest is not a SHA-256 value"_qs);
        return false;
    }
    QString why;
    if (m_params.TempPath.isEmpty() || !PreparePrivateFolder(m_params.TempPath, &why)) {
        logUpdateError(u"the temporary folder cannot be used: "_qs + why);
        return false;
    }
    // Downloaded under a name of its own; it becomes the waiting update only once every check passed.
    QTemporaryFile part(m_params.TempPath + u"QuorvelSetup.XXXXXX.part"_qs);
    // From here on each early return deletes the partial file, because QTemporaryFile removes its
    // file when it goes out of scope.
    if (!part.open()) {
        logUpdateError(u"cannot create the download file: "_qs + part.errorString());
        return false;
    }
    // The flush is needed because the digest and the archive check open the file again by name and
    // would miss bytes still in this object's buffer.
    if (!http.Get(answer.UpdateDownloadURL, part) || !part.flush()) {
        logUpdateError(LastHttpError());
        return false;
    }
    if (!answer.Sha256.isEmpty()) {
        const QString digest = FileSha256(part.fileName(), &why);
        // An unreadable file gives an empty digest, which cannot equal the non-empty expected one,
        // so that failure lands here too. Case is ignored because FileSha256 writes lower case
        // while IsSha256Text accepts both.
        if (digest.compare(answer.Sha256, Qt::CaseInsensitive) != 0) {
            logUpdateError(digest.isEmpty() ? why : u"the download does not match its SHA-256 digest"_qs);
            return false;
        }
    } else {
        LogMessage(u"Update: the answer gives no digest; checked: https with a verified certificate and the archive's "
                   "entries (their data and CRCs are checked while it is unpacked)"_qs);
    }
    if (!CheckUpdateArchive(part.fileName(), &why)) {
        logUpdateError(u"the download is no usable update: "_qs + why);
        return false;
    }
    const QString target = m_params.TempPath + InstallFileNameFor(answer.UpdateDownloadURL);
    // The rename does not replace an existing file, so an archive left by an earlier check has to
    // go first.
    QFile::remove(target);
    if (!part.rename(target)) {
        logUpdateError(u"cannot name the download "_qs + target + u": "_qs + part.errorString());
        return false;
    }
    // Left on, auto-removal would now delete the renamed archive when `part` goes out of scope.
    part.setAutoRemove(false);
    installFile = target;
    return true;
}

// Fetches the answer, parses it, then decides whether to ask and download. A path with an outcome
// goes to `finish`, which sends the one final report; a terminated check returns without one.
void TUpdateThread::run()
{
    bool answerRead = false;
    bool downloaded = false;
    bool outdated = false;
    bool managed = false;
    TUpdateReport state;
    const TInternetSettings settings = PrepareInternetSettings();

    QByteArray body;
    THTTPWrapper http;
    http.SetCancelToken(&m_cancel);
    // An empty result stands for a failed try, so an empty reply also moves on to the next proxy
    // mode. Only the last try logs, since an earlier failure may still be made good.
    auto attempt = [&](bool last) {
        if (!IsHttpsAddress(m_params.Req)) {
            if (last)
                logUpdateError(u"the update address is not https: "_qs + m_params.Req);
            return QByteArray();
        }
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!http.Get(m_params.Req, buffer)) {
            if (last)
                logUpdateError(LastHttpError());
            return QByteArray();
        }
        return buffer.data();
    };
    const bool proxy = !settings.Host.isEmpty();
    // The tries run from advanced proxy login over basic proxy login to no proxy and end at the
    // first non-empty body. A proxy host without a user leaves two tries, and no host leaves only
    // the direct one.
    if (proxy && !settings.User.isEmpty() && !settings.Password.isEmpty() && !Terminated()) {
        http.HTTPAdvancedAuthProxy();
        body = attempt(false);
    }
    if (proxy && body.isEmpty() && !Terminated()) {
        http.HTTPBasicAuthProxy();
        body = attempt(false);
    }
    if (body.isEmpty() && !Terminated()) {
        http.HTTPNoProxy();
        body = attempt(true);
    }
    if (body.isEmpty() || Terminated())
        goto finish;

    {
        // The enclosing block is needed: a goto may not jump into the scope of the initialised
        // values below, so their scope has to end before `finish`.
        answerRead = true;
        const bool beta = m_params.BetaBuild || m_params.ShowBetaUpdates;
        const TUpdateAnswer answer = ParseUpdateAnswer(body, m_ver, m_params.IsPortable, beta);
        state.HasState = true;
        state.NextUpdateInc = answer.Interval;
        state.NewestVersion = answer.NewestVersion;
        state.UpdateWebPage = answer.UpdateWebPage;
        state.UpdateDownloadURL = answer.UpdateDownloadURL;
        if (!answer.WebPage.isEmpty())
            openPage(answer.WebPage);
        if (answer.BestEntry < 0) {
            if (Terminated())
                return;
            // A check that finds nothing newer sends two reports, ucLatest from this copy and then
            // ucAnswered from `finish`.
            TUpdateReport latest = state;
            latest.Code = ucLatest;
            if (!report(latest))
                return;
            goto finish;
        }
        outdated = true;
        if (m_params.PackageManaged) {
            managed = true;
            goto finish;
        }
        if (!m_params.Silent && !m_params.SilentUpdates) {
            // The answer may come after this thread was terminated: it goes into a value of its own.
            auto yes = std::make_shared<std::atomic_bool>(false);
            const qint32 newest = answer.NewestVersion;
            const bool asked = callMain([this, newest, yes](std::function<void()> done) {
                // Without the hook `done` must still be called, or this thread would wait until it
                // is terminated; `yes` keeps its false.
                if (!m_hooks.Ask) {
                    done();
                    return;
                }
                m_hooks.Ask(newest, [yes, done](bool Yes, bool) {
                    yes->store(Yes);
                    done();
                });
            });
            if (!asked)
                return; // terminated: the question counts as No and nothing is reported
            // A No still ends in a report: ucAnswered with Outdated set.
            if (!yes->load())
                goto finish;
        }
        // Without a download address the page is all there is to offer. A silent check opens none
        // and ends as ucFoundSilent.
        if (answer.UpdateDownloadURL.isEmpty()) {
            if (!m_params.Silent)
                openPage(answer.UpdateWebPage);
            goto finish;
        }
        TUpdateReport starting = state;
        // Only this copy changes; `state` keeps the interval for the final report.
        starting.Code = ucDownloading;
        starting.NextUpdateInc = 0;
        if (!report(starting))
            return;
        QString installFile;
        // A failed download sets answerRead back to false although the answer was read, which is
        // what turns the final code into ucFailed. The values in `state` still go out with it.
        downloaded = download(answer, http, installFile);
        if (downloaded)
            state.InstallFilePath = installFile;
        else
            answerRead = false;
    }

finish:
    if (Terminated())
        return;
    TUpdateReport last = state;
    // The first match decides, so the order counts: a silent check that did download must give
    // ucDownloaded before the ucFoundSilent test is reached.
    if (answerRead && managed)
        last.Code = ucFoundManaged;
    else if (answerRead && downloaded && outdated)
        last.Code = ucDownloaded;
    else if (answerRead && m_params.Silent && outdated)
        last.Code = ucFoundSilent;
    else if (answerRead)
        last.Code = ucAnswered;
    else
        last.Code = ucFailed;
    last.Outdated = outdated;
    report(last);
}

// ==== TUpdateChecker ====================================================================================

TUpdateChecker::TUpdateChecker(TUpdateHooks hooks) : m_hooks(std::move(hooks)), m_context(std::make_unique<QObject>())
{
}

TUpdateChecker::~TUpdateChecker()
{
    // All threads are told to end before the first wait, so they wind down side by side instead of
    // one after the other.
    for (const std::unique_ptr<TUpdateThread>& thread : m_threads)
        thread->Terminate();
    m_threads.clear(); // each waits for its thread
}

bool TUpdateChecker::Start(const TUpdateCheckParams& params)
{
    if (m_running)
        return false;
    reap();
    TUpdateHooks hooks = m_hooks;
    hooks.Report = [this](const TUpdateReport& report) {
        // The flag is cleared before the owner's hook runs, so that hook can already start the
        // next check from within a final report.
        const bool final = report.Code != ucLatest && report.Code != ucDownloading;
        if (final)
            m_running = false;
        if (m_hooks.Report)
            m_hooks.Report(report);
    };
    auto thread = std::make_unique<TUpdateThread>(params, std::move(hooks));
    // The signal comes from the ending thread; the queued connection to m_context moves the
    // clean-up to the main thread, where the thread object may be deleted.
    QObject::connect(thread.get(), &QThread::finished, m_context.get(), [this] { reap(); }, Qt::QueuedConnection);
    m_running = true;
    // Reports travel through the main thread's event loop, so none can arrive before the thread is
    // stored on the next line.
    thread->start();
    m_threads.push_back(std::move(thread));
    return true;
}

// Erasing an element destroys its thread object. A thread that has sent its final report but still
// winds down is not finished yet and stays for a later call.
void TUpdateChecker::reap()
{
    std::erase_if(m_threads, [this](const std::unique_ptr<TUpdateThread>& thread) {
        // A thread that ended without a final report (terminated) no longer runs either.
        if (thread->isFinished() && thread->Terminated())
            m_running = false;
        return thread->isFinished();
    });
}

} // namespace qv
