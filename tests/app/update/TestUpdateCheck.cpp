// SPDX-License-Identifier: GPL-3.0-or-later
// The update check against a local TLS server (answers, question, download and its refusals) and the checks
// and unpacking of update archives, hostile ones included.
#include "tests/app/UpdateFixture.h"
#include "ai/AIHttpClient.h"
#include "app/settings/AppSettings.h"
#include "app/update/UpdateCheck.h"
#include "app/update/UpdateStaging.h"
#include "model/net/Internet.h"
#include "tests/support/FakeHttpServer.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace qv;
using namespace qv::test;

namespace {

// Builds one server answer. The web page is filled in for "newversion" alone, so an answer that
// announces only a minor or beta version carries no page for it. The digest tests insert their
// block by replacing the literal text "</files>"; if that tag changes here, the replacement finds
// nothing and those answers silently go out without a digest.
QByteArray answerXml(const QByteArray& versions, const QByteArray& files, const QByteArray& extra = {})
{
    return "<xml><interval>5</interval>" + extra + "<macclient><versions>" + versions
           + "</versions><installationtype><standard><files>" + files
           + "</files><updatewebpage><newversion>https://example.org/new</newversion></updatewebpage>"
             "</standard></installationtype></macclient></xml>";
}

/// Every file and link below `folder`, relative, sorted.
QStringList listing(const QString& folder)
{
    // A folder that does not exist gives an empty list, so the tests can delete the temp folder
    // and later compare with QStringList() whether or not the check made it again.
    QStringList names;
    // Hidden and System bring in dot files and links whose target is missing, so a leftover of
    // either kind shows up as well. Links are listed but not entered, because FollowSymlinks is
    // not set.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(folder).relativeFilePath(it.next()));
    // QDirIterator promises no order; sorting lets two listings be compared directly.
    names.sort();
    return names;
}

// What one check did, as seen through its hooks. The tests judge a check by this record, the temp
// folder and the requests the server saw.
struct CheckRun {
    // Report codes in the order they came. In the tables below 8 then 3 is a finished download, 7
    // then 2 means nothing newer, and a last code of 0 is a refusal or failed connection.
    QList<int> codes;
    QList<TUpdateReport> reports;
    // Counts the questions whatever the answer was, so 0 proves that the check went ahead or
    // stopped without asking.
    int asked = 0;
    QStringList opened;
};

} // namespace

// One TLS server and one temp folder serve the whole class. Tests that use the temp folder empty
// it first, and each test sets the "/check" answer it needs before it starts a check, since a
// route set earlier stays in place.
class TestUpdateCheck : public QObject
{
    Q_OBJECT

    std::optional<TestAuthority> m_authority;
    // Its request list grows over the whole run, so tests that count requests note the size
    // beforehand and look only at what came after.
    FakeHttpServer m_server;
    QTemporaryDir m_temp;
    // The archive the server hands out, kept so that matchingDigestAccepted can hash exactly the
    // bytes that are downloaded.
    QByteArray m_zip;

    // A subfolder of the temporary directory, so a test can delete it completely without
    // invalidating m_temp.
    QString tempPath() const { return m_temp.path() + u"/QuorvelTemp/"_qs; }

    // Runs one check from start to end and returns what its hooks saw. The question, if it comes,
    // is answered at once with askAnswer. A failed condition in here marks the test as failed but
    // still returns the record, so callers check the codes before they rely on reports.last().
    CheckRun runCheck(const QString& req, bool silent, bool silentUpdates, bool askAnswer, bool showBeta = false,
                      bool betaBuild = false, bool packageManaged = false)
    {
        // Declared before the checker because the hooks hold a reference to it; locals go in
        // reverse order, so the checker is gone before the record is.
        CheckRun run;
        TUpdateHooks hooks;
        hooks.Report = [&run](const TUpdateReport& r) {
            run.codes.append(r.Code);
            run.reports.append(r);
        };
        // Answers from inside the hook, so the check never stays waiting at the question.
        // ownerGoesDuringTheCheck has its own hooks to keep a question open.
        hooks.Ask = [&run, askAnswer](qint32, std::function<void(bool, bool)> answer) {
            ++run.asked;
            answer(askAnswer, false);
        };
        hooks.OpenPage = [&run](const QString& address) { run.opened.append(address); };
        TUpdateChecker checker(hooks);
        TUpdateCheckParams params;
        params.Req = req;
        // The running version for these checks: 2.1.0 in an answer is a tie and not newer, 2.1.5
        // is newer.
        params.VersionText = u"2.1.0"_qs;
        params.Silent = silent;
        params.SilentUpdates = silentUpdates;
        params.ShowBetaUpdates = showBeta;
        params.BetaBuild = betaBuild;
        params.PackageManaged = packageManaged;
        params.TempPath = tempPath();
        // QVERIFY returns without a value when it fails, which does not compile in a function that
        // returns a CheckRun; the lambda gives it a void function to leave.
        [&] { QVERIFY(checker.Start(params)); }();
        // The second Start comes directly after the first, with no event loop turn between, so it
        // meets a check still under way and must return false.
        [&] { QVERIFY(!checker.Start(params)); }(); // one at a time
        // The QTRY macro keeps processing events while it waits and stops as soon as the check
        // ends; 30 s is only the upper limit.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!checker.Running(), 30000); }();
        return run;
    }

private slots:
    // Runs once, before the data functions too, so these can already ask m_server for addresses
    // with its real port.
    void initTestCase()
    {
        QVERIFY(m_temp.isValid());
        m_authority = makeTestAuthority();
        QVERIFY2(m_authority.has_value(), "the openssl command (a test dependency) could not make a test CA");
        // Without this the test server's certificate would be refused like the one in
        // selfSignedServerRefused, and every check against m_server would end in a failure.
        trustAuthority(m_authority->ca);
        QVERIFY(m_server.listenTls(m_authority->server, m_authority->serverKey));
        m_zip = goodUpdateZip();
        m_server.route("GET", "/Quorvel-2.1.5.zip", FakeHttpResponse::text(200, m_zip, "application/zip"));
        m_server.route("GET", "/noext", FakeHttpResponse::text(200, m_zip, "application/zip"));
        // Announced as a ZIP in both name and content type, so only a look at the bytes can refuse
        // it.
        m_server.route("GET", "/notzip.zip", FakeHttpResponse::text(200, "plain text", "application/zip"));
        m_server.route("GET", "/cut.zip", FakeHttpResponse{200, {}, {}, {}, 0, false, true});
        // The first address is https and passes as such; the plain http address appears only in
        // the redirect, so the rule has to hold for each hop and not just for the address in the
        // answer.
        FakeHttpResponse toHttp = FakeHttpResponse::text(302, "");
        toHttp.headers.append(qMakePair(QByteArray("Location"), QByteArray("http://127.0.0.1:1/Quorvel-2.1.5.zip")));
        m_server.route("GET", "/tohttp.zip", toHttp);
    }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("silentUpdates");
        QTest::addColumn<bool>("askAnswer");
        QTest::addColumn<bool>("showBeta");
        QTest::addColumn<bool>("betaBuild");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("download"); // the address the check settled on
        QTest::addColumn<QString>("file");     // the waiting update's file name; empty: none

        const QString url = m_server.url(u"/Quorvel-2.1.5.zip"_qs).toString();
        const QByteArray files = "<minorupdate>" + url.toUtf8() + "</minorupdate>";
        // newversion equals the running 2.1.0, minorupdate is higher, so the address comes from
        // the minorupdate file entry. The answer is yes, hence one question, a download (8, 3) and
        // a waiting file.
        QTest::newRow("minorupdate 2.1.5 beats 2.1.0")
            << answerXml("<newversion>2.1.0</newversion><minorupdate>2.1.5</minorupdate>", files) << false << false
            << true << false << false << QList<int>{8, 3} << 1 << url << u"QuorvelSetup.zip"_qs;
        // Both entries say 2.2.0, and the different addresses show which one was taken. The
        // question is declined, so the example.org address is reported but not fetched.
        QTest::newRow("tie goes to newversion")
            << answerXml("<newversion>2.2.0</newversion><majorupdate>2.2.0</majorupdate>",
                         "<newversion>https://example.org/n.zip</newversion><majorupdate>https://example.org/m.zip"
                         "</majorupdate>")
            << false << false << false << false << false << QList<int>{2} << 1 << u"https://example.org/n.zip"_qs
            << QString();
        // Has no file entries, so the download address stays empty even where the beta counts as
        // an update.
        const QByteArray beta = answerXml("<betaversion>3.0.0</betaversion>", "");
        QTest::newRow("beta ignored") << beta << false << false << false << false << false << QList<int>{7, 2} << 0
                                      << QString() << QString();
        QTest::newRow("beta shown") << beta << false << false << false << true << false << QList<int>{2} << 1
                                    << QString() << QString();
        // A pre-release build gets betas although showBeta is false; either flag is enough.
        QTest::newRow("beta in a pre-release") << beta << false << false << false << false << true << QList<int>{2}
                                               << 1 << QString() << QString();
        // An answer that cannot be parsed gives the same codes as one with nothing newer, not the
        // 0 of a failed check.
        QTest::newRow("invalid XML") << QByteArray("<xml><interval>") << false << false << false << false << false
                                     << QList<int>{7, 2} << 0 << QString() << QString();
        const QByteArray newer = answerXml("<minorupdate>2.1.5</minorupdate>", files);
        // askAnswer is false here and in the next row, so the finished download shows that no
        // answer was needed, besides the count of 0 questions.
        QTest::newRow("silent with URL") << newer << true << false << false << false << false << QList<int>{8, 3}
                                         << 0 << url << u"QuorvelSetup.zip"_qs;
        QTest::newRow("silent updates skip the question") << newer << false << true << false << false << false
                                                          << QList<int>{8, 3} << 0 << url << u"QuorvelSetup.zip"_qs;
        // A newer version without a file to fetch: a silent check ends with the single code 9 and
        // asks nothing.
        QTest::newRow("silent without URL") << answerXml("<minorupdate>2.1.5</minorupdate>", "") << true << false
                                            << false << false << false << QList<int>{9} << 0 << QString() << QString();
        // The last report still names the download address after a no, but no file is fetched and
        // the temp folder stays empty.
        QTest::newRow("declined") << newer << false << false << false << false << false << QList<int>{2} << 1 << url
                                  << QString();
    }

    /// With the settings of a missing file the check and its download wait for a connection that takes 2 s to
    /// set up (a slow link or proxy): the AI engines' short connect limit is not theirs.
    void slowConnectionWithTheDefaultSettings()
    {
        // Puts the default settings in force for the whole process, as CurrentAppSettings(0) gives
        // them; the two calls at the end of the test set blank ones again for the tests that
        // follow.
        ApplyProcessWide(CurrentAppSettings(0));
        // A server of its own, so that the delay does not slow down the other tests.
        FakeHttpServer slow;
        QVERIFY(slow.listenTls(m_authority->server, m_authority->serverKey));
        // The download address below is on this same server, so both the check and the download
        // can meet the 2 s handshake.
        slow.setHandshakeDelayMs(2000);
        const QString url = slow.url(u"/Quorvel-2.1.5.zip"_qs).toString();
        slow.route("GET", "/Quorvel-2.1.5.zip", FakeHttpResponse::text(200, m_zip, "application/zip"));
        slow.route("GET", "/check",
                   FakeHttpResponse::text(200,
                                          answerXml("<minorupdate>2.1.5</minorupdate>",
                                                    "<minorupdate>" + url.toUtf8() + "</minorupdate>"),
                                          "text/xml"));
        QDir(tempPath()).removeRecursively();
        const CheckRun run = runCheck(slow.url(u"/check"_qs).toString(), false, false, true);
        QCOMPARE(run.codes, (QList<int>{8, 3}));
        QCOMPARE(QFileInfo(run.reports.last().InstallFilePath).fileName(), u"QuorvelSetup.zip"_qs);
        // Internet settings and AI timeouts are process-wide and would otherwise carry over into
        // later tests.
        SetInternetSettings({});
        SetAITimeouts({});
    }

    void answers()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, silent);
        QFETCH(bool, silentUpdates);
        QFETCH(bool, askAnswer);
        QFETCH(bool, showBeta);
        QFETCH(bool, betaBuild);
        QFETCH(QList<int>, codes);
        QFETCH(int, asked);
        QFETCH(QString, download);
        QFETCH(QString, file);
        // Removes what the previous row downloaded; the exact listing at the end would otherwise
        // find the old file.
        QDir(tempPath()).removeRecursively();
        m_server.route("GET", "/check", FakeHttpResponse::text(200, xml, "text/xml"));
        const CheckRun run =
            runCheck(m_server.url(u"/check"_qs).toString(), silent, silentUpdates, askAnswer, showBeta, betaBuild);
        QCOMPARE(run.codes, codes);
        QCOMPARE(run.asked, asked);
        QVERIFY(run.opened.isEmpty());
        // Safe to take after the comparison above: every row expects at least one code, and codes
        // and reports are filled together.
        const TUpdateReport& last = run.reports.last();
        QCOMPARE(last.UpdateDownloadURL, download);
        QCOMPARE(QFileInfo(last.InstallFilePath).fileName(), file);
        // The whole folder is compared, so partial or helper files left beside the update fail the
        // test too.
        QCOMPARE(listing(tempPath()), file.isEmpty() ? QStringList() : QStringList{file});
    }

    // A copy that the system's package manager installed: a newer version is reported with its page, never asked
    // for or downloaded; nothing newer reads as for any other copy.
    void packageManagedDownloadsNothing_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("silentUpdates");
        QTest::addColumn<QList<int>>("codes");
        // The "newversion" entry has a web page in answerXml.
        const QByteArray newer = answerXml("<newversion>2.1.5</newversion>",
                                           "<newversion>" + m_server.url(u"/Quorvel-2.1.5.zip"_qs).toString().toUtf8()
                                               + "</newversion>");
        QTest::newRow("asked") << newer << false << false << QList<int>{10};
        QTest::newRow("silent") << newer << true << false << QList<int>{10};
        QTest::newRow("silent updates") << newer << false << true << QList<int>{10};
        // 2.1.0 is the running version, so the package-managed copy gives the ordinary codes 7 and
        // 2.
        QTest::newRow("nothing newer") << answerXml("<minorupdate>2.1.0</minorupdate>", "") << false << false
                                       << QList<int>{7, 2};
    }

    void packageManagedDownloadsNothing()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, silent);
        QFETCH(bool, silentUpdates);
        QFETCH(QList<int>, codes);
        QDir(tempPath()).removeRecursively();
        m_server.route("GET", "/check", FakeHttpResponse::text(200, xml, "text/xml"));
        // The server has already logged the requests of earlier tests; only those past this index
        // belong to this check.
        const qsizetype before = m_server.requests().size();
        // The prepared answer is yes, so if the question came after all, a download would follow
        // and show up as a second request.
        const CheckRun run =
            runCheck(m_server.url(u"/check"_qs).toString(), silent, silentUpdates, true, false, false, true);
        QCOMPARE(run.codes, codes);
        QCOMPARE(run.asked, 0);
        const QList<FakeHttpRequest> requests = m_server.requests().mid(before);
        // Exactly the request for the answer itself: a download would add another, even if its
        // file were deleted afterwards.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().path, QByteArray("/check"));
        const TUpdateReport& last = run.reports.last();
        QVERIFY(last.InstallFilePath.isEmpty());
        QCOMPARE(listing(tempPath()), QStringList());
        if (codes.last() == ucFoundManaged) {
            QVERIFY(last.Outdated);
            // Versions are compared as one number, with three digits each for the second and third
            // part: 2.1.5 is 2 * 1000000 + 1 * 1000 + 5 = 2001005.
            QCOMPARE(last.NewestVersion, 2001005);
            QCOMPARE(last.UpdateWebPage, u"https://example.org/new"_qs);
        }
    }

    void interval_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<int>("days");
        // No element at all gives 0, while an element that is present but empty or not a number
        // gives 1, so the caller can tell "not stated" from "stated badly".
        QTest::newRow("missing") << QByteArray() << 0;
        QTest::newRow("empty") << QByteArray("<interval/>") << 1;
        QTest::newRow("abc") << QByteArray("<interval>abc</interval>") << 1;
        QTest::newRow("7") << QByteArray("<interval>7</interval>") << 7;
    }

    void interval()
    {
        QFETCH(QByteArray, element);
        QFETCH(int, days);
        // Parses directly, without a server. The root is called "a" and there is no version block,
        // so the interval must be read independently of both. 2001000 is 2.1.0 in number form.
        const TUpdateAnswer answer = ParseUpdateAnswer("<a>" + element + "</a>", 2001000, false, false);
        QCOMPARE(answer.Interval, days);
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("dmg") << u"https://h/x/Quorvel-2.1.5.dmg"_qs << u"QuorvelSetup.dmg"_qs;
        // The base name is fixed and only the ending comes from the address; without an ending
        // nothing is appended, not even a dot.
        QTest::newRow("none") << u"https://h/x/Quorvel"_qs << u"QuorvelSetup"_qs;
        // The ending is taken from the path alone. If the query were included, "../y" would get
        // into a local file name.
        QTest::newRow("query ignored") << u"https://h/a.zip?x=../y"_qs << u"QuorvelSetup.zip"_qs;
        // "%2F" stands for a slash, so the ending "z%2Fp" would decode to a path separator. The
        // whole ending is dropped instead of being cleaned up.
        QTest::newRow("odd characters") << u"https://h/a.z%2Fp"_qs << u"QuorvelSetup"_qs;
    }

    void fileNames()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(InstallFileNameFor(url), name);
    }

    void query()
    {
        // The version and language texts go in as given, so "09" keeps its leading zero. os=mac
        // fits the "macclient" block that answerXml builds.
        QCOMPARE(UpdateQueryURL(u"https://h/check"_qs, u"2.1.0"_qs, u"09"_qs),
                 u"https://h/check?version=2.1.0&langid=09&priority=0&os=mac"_qs);
        QVERIFY(UpdateEndpoint().startsWith(u"https://"_qs));
    }

    // Each refusal ends with report 0 and leaves no file behind.
    void refusals_data()
    {
        QTest::addColumn<QString>("req");
        QTest::addColumn<QString>("download");
        QTest::addColumn<bool>("digest"); // the answer gives a digest the download does not have
        const QString check = m_server.url(u"/check"_qs).toString();
        // Same host, port and path, so the scheme is the only thing that differs from an address
        // that works.
        QString plain = check;
        plain.replace(u"https:"_qs, u"http:"_qs);
        const QString zip = m_server.url(u"/Quorvel-2.1.5.zip"_qs).toString();
        QString plainZip = zip;
        plainZip.replace(u"https:"_qs, u"http:"_qs);
        // Here the check address itself is plain http, while the download address is fine; the
        // next row has it the other way round.
        QTest::newRow("http endpoint") << plain << zip << false;
        QTest::newRow("http download") << check << plainZip << false;
        QTest::newRow("redirect to http") << check << m_server.url(u"/tohttp.zip"_qs).toString() << false;
        QTest::newRow("digest mismatch") << check << zip << true;
        QTest::newRow("cut-off download") << check << m_server.url(u"/cut.zip"_qs).toString() << false;
        QTest::newRow("not a ZIP") << check << m_server.url(u"/notzip.zip"_qs).toString() << false;
    }

    void refusals()
    {
        QFETCH(QString, req);
        QFETCH(QString, download);
        QFETCH(bool, digest);
        QDir(tempPath()).removeRecursively();
        QByteArray xml = answerXml("<minorupdate>2.1.5</minorupdate>",
                                   "<minorupdate>" + download.toUtf8() + "</minorupdate>");
        // 64 characters is the length of a SHA-256 digest in hex, so the entry is well-formed and
        // the refusal comes from the mismatch. The entry name must be "minorupdate", like the
        // version and the file it belongs to.
        if (digest)
            xml.replace("</files>", QByteArray("</files><sha256><minorupdate>" + QByteArray(64, 'a') + "</minorupdate></sha256>"));
        m_server.route("GET", "/check", FakeHttpResponse::text(200, xml, "text/xml"));
        // Silent, so the check goes straight to the download without a question.
        const CheckRun run = runCheck(req, true, false, true);
        QVERIFY(!run.codes.isEmpty());
        // Only the last code is fixed, because a refusal may come before the download or after it
        // has begun and been reported.
        QCOMPARE(run.codes.last(), 0);
        QVERIFY(run.reports.last().InstallFilePath.isEmpty());
        QCOMPARE(listing(tempPath()), QStringList());
    }

    void matchingDigestAccepted()
    {
        QDir(tempPath()).removeRecursively();
        const QString zip = m_server.url(u"/Quorvel-2.1.5.zip"_qs).toString();
        QByteArray xml = answerXml("<minorupdate>2.1.5</minorupdate>", "<minorupdate>" + zip.toUtf8() + "</minorupdate>");
        // toHex gives lower case; turning it to upper case checks that letter case does not matter
        // when the digests are compared.
        const QByteArray digest = QCryptographicHash::hash(m_zip, QCryptographicHash::Sha256).toHex().toUpper();
        xml.replace("</files>", QByteArray("</files><sha256><minorupdate>" + digest + "</minorupdate></sha256>"));
        m_server.route("GET", "/check", FakeHttpResponse::text(200, xml, "text/xml"));
        const CheckRun run = runCheck(m_server.url(u"/check"_qs).toString(), true, false, true);
        QCOMPARE(run.codes, (QList<int>{8, 3}));
    }

    void selfSignedServerRefused()
    {
        // This certificate is not signed by the authority trusted in initTestCase, which is the
        // one difference that counts here.
        const std::optional<SelfSignedCertificate> selfSigned = makeSelfSignedCertificate();
        QVERIFY(selfSigned && !selfSigned->certificate.isNull());
        FakeHttpServer server;
        QVERIFY(server.listenTls(selfSigned->certificate, selfSigned->key));
        // Offers a much newer version, so a check that accepted the certificate would report
        // something other than a lone 0.
        server.route("GET", "/check", FakeHttpResponse::text(200, answerXml("<minorupdate>9.0.0</minorupdate>", "")));
        const CheckRun run = runCheck(server.url(u"/check"_qs).toString(), true, false, true);
        QCOMPARE(run.codes, QList<int>{0});
        // The connection has to fail in the TLS handshake, before any request with the version or
        // language is sent.
        QVERIFY(server.requests().isEmpty());
    }

    void proxyAttempts_data()
    {
        QTest::addColumn<bool>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("proxyRequests");
        QTest::newRow("no host") << false << QString() << QString() << 0;
        QTest::newRow("host") << true << QString() << QString() << 1;
        // With a user name and password the proxy is tried twice before the direct attempt, with a
        // host alone once.
        QTest::newRow("host, user, password") << true << u"u"_qs << u"p"_qs << 2;
    }

    // A proxy that refuses every tunnel: each proxy attempt reaches it, then the direct attempt gets the answer.
    void proxyAttempts()
    {
        QFETCH(bool, host);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, proxyRequests);
        FakeHttpServer proxy;
        QVERIFY(proxy.listen());
        TInternetSettings settings;
        // In the row without a host the proxy server still listens, so a connection made to it by
        // mistake would be counted.
        settings.Mode = host ? TProxyMode::Manual : TProxyMode::None;
        settings.Host = host ? u"127.0.0.1"_qs : QString();
        settings.Port = proxy.port();
        settings.User = user;
        settings.Password = password;
        SetInternetSettings(settings);
        // Only an interval and no version: the check ends with 7 and 2, which proves that the
        // answer arrived in spite of the proxy.
        m_server.route("GET", "/check", FakeHttpResponse::text(200, "<xml><interval>3</interval></xml>"));
        const qsizetype before = m_server.requests().size();
        const CheckRun run = runCheck(m_server.url(u"/check"_qs).toString(), true, false, true);
        // Reset before the comparisons, because a failing one leaves the function and the
        // process-wide proxy would stay set for later tests.
        SetInternetSettings(TInternetSettings());
        QCOMPARE(run.codes, (QList<int>{7, 2}));
        // A lower bound, as an attempt may open more than one connection. For 0 it holds for any
        // count, which is why the next check asks for exactly none.
        QCOMPARE(proxy.connectionCount() >= proxyRequests, true);
        if (proxyRequests == 0)
            QCOMPARE(proxy.connectionCount(), 0);
        const QList<FakeHttpRequest> seen = m_server.requests().mid(before);
        // One request means that the refused tunnels never reached the real server and that the
        // check stopped after its first success.
        QCOMPARE(seen.size(), 1);
        if (!host)
            QVERIFY(seen.first().header("Pragma").isEmpty());
    }

    // The check's thread ends without a report when its owner goes while the server holds the answer or the
    // question is open.
    void ownerGoesDuringTheCheck()
    {
        // The first round drops the checker while the server holds back the answer, the second
        // while the question is unanswered.
        for (const bool atQuestion : {false, true}) {
            FakeHttpResponse held = FakeHttpResponse::text(200, answerXml("<minorupdate>9.0.0</minorupdate>", ""));
            held.hang = !atQuestion;
            m_server.route("GET", "/held", held);
            int reports = 0;
            // Lives outside the inner block, so that the answer function can outlast the checker
            // and be called after it.
            std::function<void(bool, bool)> pending;
            TUpdateHooks hooks;
            hooks.Report = [&reports](const TUpdateReport&) { ++reports; };
            // Stores the answer function without calling it, which leaves the check waiting at the
            // question.
            hooks.Ask = [&pending](qint32, std::function<void(bool, bool)> answer) { pending = std::move(answer); };
            const qsizetype before = m_server.requests().size();
            {
                // The end of this block destroys the checker in the middle of the check, which is
                // the moment under test.
                TUpdateChecker checker(hooks);
                TUpdateCheckParams params;
                params.Req = m_server.url(u"/held"_qs).toString();
                params.VersionText = u"2.1.0"_qs;
                params.TempPath = tempPath();
                QVERIFY(checker.Start(params));
                // Waits until the check has really reached the wanted state; destroying it earlier
                // would only test a check that had hardly begun.
                if (atQuestion)
                    QTRY_VERIFY(pending != nullptr);
                else
                    QTRY_VERIFY(m_server.requests().size() > before);
            }
            if (pending)
                pending(true, false); // an answer after the end changes nothing
            // Lets the held answer go out once the checker is gone, so that a late reply has the
            // chance to cause a report.
            m_server.releaseHanging();
            // Gives events that were still queued time to be delivered; without it the count below
            // could be 0 merely because nothing had run yet.
            QTest::qWait(50);
            QCOMPARE(reports, 0);
        }
    }

    // ==== Archives ====

    void hostileArchives_data()
    {
        QTest::addColumn<QList<ZipEntry>>("entries");
        // A proper program entry goes into every row but the last, so that the refusal must come
        // from the other entry and not from a missing program.
        const ZipEntry program = zipFile("Quorvel.app/bin/Quorvel", "x", S_IFREG | 0755);
        QTest::newRow("../x") << QList<ZipEntry>{program, zipFile("../x", "evil")};
        QTest::newRow("/abs") << QList<ZipEntry>{program, zipFile("/abs", "evil")};
        QTest::newRow("a/../../x") << QList<ZipEntry>{program, zipFile("a/../../x", "evil")};
        QTest::newRow("link to /") << QList<ZipEntry>{program, zipLink("Quorvel.app/root", "/")};
        // From inside Quorvel.app, "../.." climbs one level above the folder that the archive is
        // unpacked into.
        QTest::newRow("link to ../..") << QList<ZipEntry>{program, zipLink("Quorvel.app/up", "../..")};
        // Only Quorvel.app is installed: a link out of it would point beside the installed program.
        QTest::newRow("link out of the app") << QList<ZipEntry>{program, zipLink("Quorvel.app/x", "../y")};
        // "a" alone stays inside, but "b" is read through it and climbs above the app.
        QTest::newRow("link through a link")
            << QList<ZipEntry>{program, zipLink("Quorvel.app/lib/a", ".."), zipLink("Quorvel.app/lib/b", "a/..")};
        // The link to "." is harmless by itself, but the file after it would be written through
        // the link, to a place its name does not show.
        QTest::newRow("file through a link")
            << QList<ZipEntry>{program, zipLink("Quorvel.app/d", "."), zipFile("Quorvel.app/d/x", "evil")};
        QTest::newRow("device") << QList<ZipEntry>{program, {"Quorvel.app/dev", {}, S_IFCHR | 0666, -1}};
        // The data is 4096 bytes while the header announces 16, so a size check that trusts the
        // header lets it pass.
        QTest::newRow("larger than announced")
            << QList<ZipEntry>{program, {"Quorvel.app/big", QByteArray(4096, 'b'), S_IFREG | 0644, 16}};
        QTest::newRow("no program") << QList<ZipEntry>{zipFile("Quorvel.app/other", "x")};
    }

    void hostileArchives()
    {
        QFETCH(QList<ZipEntry>, entries);
        QTemporaryDir dir;
        const QString zip = dir.filePath(u"u.zip"_qs);
        QVERIFY(writeBytes(zip, makeZip(entries)));
        const QString folder = dir.filePath(u"updates/"_qs);
        QVERIFY(QDir().mkpath(folder));
        // mkpath leaves the rights to the umask; this makes them 0700 in any environment.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Taken with the archive and the empty updates folder in place. The comparison at the end
        // therefore catches files left behind, files written outside the target and a deleted
        // archive.
        const QStringList before = listing(dir.path());
        QString why;
        // A size that lies shows only while the data is read: the unpacking refuses it.
        if (QByteArray(QTest::currentDataTag()) != "larger than announced") {
            QVERIFY(!CheckUpdateArchive(zip, &why));
            QVERIFY(!why.isEmpty());
        }
        // Lies one level down, so "../x" and "a/../../x" would both land in updates/, still inside
        // the listed tree.
        const QString dest = dir.filePath(u"updates/fresh"_qs);
        QVERIFY(QDir().mkdir(dest));
        QVERIFY(!UnpackUpdateArchive(zip, dest, &why));
        // Entries before the bad one count as well: the program comes first in most rows and must
        // not stay behind after a refusal.
        QCOMPARE(listing(dest), QStringList());
        // rmdir removes only an empty folder. It has to go because the listing taken earlier does
        // not contain it.
        QDir().rmdir(dest);
        TUpdaterLaunch launch;
        // Staging must refuse on its own, as it gets the archive without anything carried over
        // from the two calls above.
        QVERIFY(!StageUpdate(zip, folder, QCoreApplication::applicationFilePath(), dir.filePath(u"install"_qs),
                             ::getpid(), launch, &why));
        // A refused update must not leave a command that a caller could start.
        QVERIFY(launch.program.isEmpty());
        QCOMPARE(listing(dir.path()), before);
    }

    // Permission bits are kept, setuid and setgid dropped; links that stay inside are kept.
    void unpackKeepsModes()
    {
        QTemporaryDir dir;
        const QString zip = dir.filePath(u"u.zip"_qs);
        // The program has mode 06750 with both special bits. One link points to a file beside it,
        // the other goes up with ".." but stays inside Quorvel.app, which hostileArchives does not
        // cover as a permitted case.
        QVERIFY(writeBytes(zip, makeZip({zipFile("Quorvel.app/bin/Quorvel", "#!/bin/sh\n", S_IFREG | S_ISUID | S_ISGID | 0750),
                                         zipFile("Quorvel.app/lib/a.so", "a", S_IFREG | 0644),
                                         zipLink("Quorvel.app/lib/b.so", "a.so"),
                                         zipLink("Quorvel.app/lib/q", "../bin/Quorvel")})));
        QVERIFY(CheckUpdateArchive(zip));
        const QString dest = dir.filePath(u"out"_qs);
        QVERIFY(QDir().mkdir(dest));
        QString why;
        QVERIFY2(UnpackUpdateArchive(zip, dest, &why), qPrintable(why));
        struct stat st {};
        // lstat looks at the entry itself, so a link in place of the program would not pass with
        // the mode of its target.
        QCOMPARE(::lstat(QFile::encodeName(dest + u"/Quorvel.app/bin/Quorvel"_qs).constData(), &st), 0);
        // The mask 07777 includes setuid and setgid; with 0777 the test could not see whether they
        // were dropped.
        QCOMPARE(st.st_mode & 07777, mode_t(0750));
        // symLinkTarget returns an absolute path, so the stored "a.so" is expected with the folder
        // of the link in front.
        QCOMPARE(QFile::symLinkTarget(dest + u"/Quorvel.app/lib/b.so"_qs), dest + u"/Quorvel.app/lib/a.so"_qs);
        QCOMPARE(QFile::symLinkTarget(dest + u"/Quorvel.app/lib/q"_qs), dest + u"/Quorvel.app/bin/Quorvel"_qs);
    }
};

// Supplies a main with a QCoreApplication, which the event loop waits and applicationFilePath
// need, but no display. The .moc include below is required because the Q_OBJECT class is defined
// in this source file.
QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "TestUpdateCheck.moc"
