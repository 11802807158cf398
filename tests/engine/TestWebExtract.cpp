// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/play/WebExtract.h"
#include "model/net/Internet.h"
#include "tests/support/FakeHttpServer.h"

#include <QTest>

using namespace qv;
using qv::test::FakeHttpResponse;
using qv::test::FakeHttpServer;

namespace {

// Fetches pages from a local HTTP server and checks what is extracted from them: the whole page
// (mode 0), the text of elements on a path (mode 1) or regular expression matches (mode 2). An
// outcome has three parts that are checked together: whether to store, the value, and an error
// text. Storing an empty value differs from not storing, where the target keeps what it had.
// Addresses that are not web addresses must be turned down before a request goes out. One server
// serves all rows, and each extraction row sets its answer before it runs.
QByteArray utf16le(const QString& text, bool bom)
{
    // The length is given because the mark is two raw bytes, not text to be converted.
    QByteArray out = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (const QChar c : text) {
        // Low byte first: U+00FC becomes FC 00. A character outside the basic plane is two QChars
        // and so comes out as a surrogate pair, which is valid UTF-16.
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

// The page holds the awkward cases: a doubly escaped entity, a paragraph inside a comment, a
// paragraph with a nested element and an empty list item. Changing it shifts the expected values
// of several rows.
const QByteArray kPage = "<html><body><div><p>first</p><span>a</span><span>b &amp;lt; c</span></div>"
                         "<!-- <p>in comment</p> --><p>x<b>bold</b></p><ul><li>one</li><li></li><li>three</li>"
                         "</ul></body></html>";

} // namespace

class TestWebExtract : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls init before each data row, so no row inherits internet settings from another.
    void init() { SetInternetSettings({}); }
    void extraction_data();
    void extraction();
    void refusedAddressesSendNothing_data();
    void refusedAddressesSendNothing();

private:
    FakeHttpServer m_server;
};

void TestWebExtract::initTestCase()
{
    // A failure in initTestCase stops the whole run, so no row is tried without a listening
    // server.
    QVERIFY(m_server.listen());
}

void TestWebExtract::extraction_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("store");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("error");

    const QString page = QString::fromUtf8(kPage);
    QTest::newRow("whole page") << 200 << kPage << 0 << QString() << false << QString() << true << page << false;
    QTest::newRow("first element") << 200 << kPage << 1 << u"p"_qs << false << QString() << true << u"first"_qs
                                   << false;
    // The index counts from 1. Entities are decoded one after the other: &amp;lt; becomes &lt;,
    // which then becomes <.
    QTest::newRow("index 2, entities in sequence") << 200 << kPage << 1 << u"//div/span[2]"_qs << false << QString()
                                                   << true << u"b < c"_qs << false;
    // The empty item adds neither text nor separator, so there is no blank line between one and
    // three.
    QTest::newRow("every li, empty one skipped") << 200 << kPage << 1 << u"li"_qs << true << u"\n"_qs << true
                                                 << u"one\nthree"_qs << false;
    // Although all matches are asked for, the result stops at "one" and never reaches "three"; the
    // plain li path above gives both.
    QTest::newRow("child step below the top ends after its first text")
        << 200 << kPage << 1 << u"ul/*"_qs << true << u"\n"_qs << true << u"one"_qs << false;
    // The paragraph inside the comment counts as an element, while the one holding x and a nested
    // b adds nothing.
    QTest::newRow("comment scanned as markup") << 200 << kPage << 1 << u"p"_qs << true << u","_qs << true
                                               << u"first,in comment"_qs << false;
    // Element names are compared with their case. Finding nothing is not an error: the empty value
    // is stored and replaces the old one.
    QTest::newRow("other letter case: empty") << 200 << kPage << 1 << u"P"_qs << false << QString() << true
                                              << QString() << false;
    QTest::newRow("path ending with /: empty") << 200 << kPage << 1 << u"div/"_qs << false << QString() << true
                                               << QString() << false;
    QTest::newRow("missing element: empty") << 200 << kPage << 1 << u"table"_qs << false << QString() << true
                                            << QString() << false;
    const QString umlauts = u"<p>Gr\u00FC\u00DFe</p>"_qs;
    QTest::newRow("UTF-16 with its mark") << 200 << utf16le(umlauts, true) << 1 << u"p"_qs << false << QString()
                                          << true << u"Gr\u00FC\u00DFe"_qs << false;
    QTest::newRow("UTF-8 with its mark") << 200 << QByteArray("\xEF\xBB\xBF" + umlauts.toUtf8()) << 1 << u"p"_qs
                                         << false << QString() << true << u"Gr\u00FC\u00DFe"_qs << false;
    QTest::newRow("UTF-8 without a mark") << 200 << umlauts.toUtf8() << 1 << u"p"_qs << false << QString() << true
                                          << u"Gr\u00FC\u00DFe"_qs << false;

    const QByteArray ids = "id=7; id=; id=42; id=5";
    // The separator goes in once the result has text, even if the match is empty: "7", then "7, ",
    // then "7, , 42", then "7, , 42, 5".
    QTest::newRow("every match, empty one adds its separator")
        << 200 << ids << 2 << u"(?<=id=)\\d*"_qs << true << u", "_qs << true << u"7, , 42, 5"_qs << false;
    QTest::newRow("three matches joined") << 200 << QByteArray("a1 b22 c333") << 2 << u"\\d+"_qs << true << u", "_qs
                                          << true << u"1, 22, 333"_qs << false;
    // The result is still empty when 3 is added, so no separator precedes it.
    QTest::newRow("empty first match adds no separator")
        << 200 << QByteArray("id=; id=3") << 2 << u"(?<=id=)\\d*"_qs << true << u"|"_qs << true << u"3"_qs << false;
    QTest::newRow("first match only") << 200 << ids << 2 << u"\\d+"_qs << false << u", "_qs << true << u"7"_qs
                                      << false;
    QTest::newRow("no match empties") << 200 << ids << 2 << u"zzz"_qs << false << QString() << true << QString()
                                      << false;
    QTest::newRow("case-sensitive") << 200 << ids << 2 << u"ID"_qs << true << QString() << true << QString() << false;
    // The caret does not match after a line break, so there is no match and an empty value is
    // stored.
    QTest::newRow("^ at the page start only") << 200 << QByteArray("x\nline") << 2 << u"^line"_qs << false
                                              << QString() << true << QString() << false;
    // An empty pattern is no search at all: nothing is stored and no error is given, unlike a
    // pattern without a match.
    QTest::newRow("empty pattern keeps") << 200 << ids << 2 << QString() << true << QString() << false << QString()
                                         << false;
    QTest::newRow("invalid pattern keeps, reported") << 200 << ids << 2 << u"(a"_qs << false << QString() << false
                                                     << QString() << true;

    // An empty body stores nothing in any of the three modes, even though the request itself
    // succeeded with 200.
    for (int mode = 0; mode <= 2; ++mode)
        QTest::addRow("empty page keeps, mode %d", mode)
            << 200 << QByteArray() << mode << u"\\d"_qs << false << QString() << false << QString() << false;
    QTest::newRow("server error keeps, reported") << 500 << QByteArray("<p>oops</p>") << 0 << QString() << false
                                                  << QString() << false << QString() << true;
    // The body has a matching paragraph, but the status decides first, so "gone" must not come out
    // as a value.
    QTest::newRow("not found keeps, reported") << 404 << QByteArray("<p>gone</p>") << 1 << u"p"_qs << false
                                               << QString() << false << QString() << true;
}

void TestWebExtract::extraction()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, mode);
    QFETCH(QString, expression);
    QFETCH(bool, all);
    QFETCH(QString, separator);
    QFETCH(bool, store);
    QFETCH(QString, value);
    QFETCH(bool, error);

    m_server.route("GET", "/page", FakeHttpResponse::text(status, body, "text/html"));
    const WebExtractOutcome out =
        RunWebExtract({m_server.url(u"/page"_qs).toString(), mode, expression, all, separator});
    QCOMPARE(out.store, store);
    QCOMPARE(out.value, value);
    // Only the presence of an error is compared, so its wording can change without touching the
    // table.
    QCOMPARE(!out.error.isEmpty(), error);
}

void TestWebExtract::refusedAddressesSendNothing_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("file") << u"file:///etc/hostname"_qs;
    // Leading blanks and capital letters must not get a file address past the scheme check.
    QTest::newRow("file with blanks") << u"  FILE:///etc/hostname"_qs;
    QTest::newRow("ftp") << u"ftp://127.0.0.1/page"_qs;
    QTest::newRow("data") << u"data:text/plain,hello"_qs;
    QTest::newRow("no scheme") << u"/etc/hostname"_qs;
    QTest::newRow("empty") << QString();
}

void TestWebExtract::refusedAddressesSendNothing()
{
    QFETCH(QString, url);
    // The server is shared with the extraction rows, so its request count may already be above
    // zero; the check compares before and after.
    const int before = int(m_server.requests().size());
    const WebExtractOutcome out = RunWebExtract({url, 0, {}, false, {}});
    QVERIFY(!out.store);
    QVERIFY(out.value.isEmpty());
    QVERIFY(out.error.contains(u"Unsupported URL"_qs));
    QCOMPARE(int(m_server.requests().size()), before);
    // The separate address test has to agree with the refusal in RunWebExtract.
    QVERIFY(!IsWebAddress(url));
}

QTEST_GUILESS_MAIN(TestWebExtract)
#include "TestWebExtract.moc"
