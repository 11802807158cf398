// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/HtmlPathExtract.h"

#include <QElapsedTimer>
#include <QTest>

using namespace qv;

// Checks the text that a path of element steps pulls out of HTML, and the part of a path that is
// reported as not understood. The first table fixes exact results, including those for sloppy
// markup. The second feeds in broken or huge input, where only finishing counts. The third runs
// paths over one realistic page and compares both the extracted text and the reported problem,
// since a path with a problem is still run.
class TestHtmlPathExtract : public QObject
{
    Q_OBJECT

private slots:
    void extract_data();
    void extract();
    void brokenMarkupNeverFails_data();
    void brokenMarkupNeverFails();
    void pathsOnOnePage_data();
    void pathsOnOnePage();
};

void TestHtmlPathExtract::extract_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("path");
    // False stops at the first match, true collects the texts of all matches with the separator
    // between them.
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("expected");

    const QString page = u"<html><body><div><p>first</p><p>second</p></div><span>s1</span></body></html>"_qs;
    QTest::newRow("descendant, first text element") << page << u"p"_qs << false << u"first"_qs;
    QTest::newRow("index 2") << page << u"//p[2]"_qs << false << u"second"_qs;
    QTest::newRow("index that is no number counts as 1") << page << u"p[x]"_qs << false << u"first"_qs;
    // The star matches html, body and div too, but they hold elements and give no text, so only
    // the two p and the span remain.
    QTest::newRow("star, all, one per line") << page << u"*"_qs << true << u"first\nsecond\ns1"_qs;
    QTest::newRow("letter case differs") << page << u"P"_qs << false << QString();
    QTest::newRow("path ends with slash") << page << u"//p/"_qs << false << QString();
    QTest::newRow("empty path") << page << QString() << false << QString();
    // Without a leading slash the first step searches at any depth, as if it began with two
    // slashes.
    QTest::newRow("relative path starts as descendant") << page << u"div/p"_qs << false << u"first"_qs;
    QTest::newRow("child path from the top")
        << u"<html>\n <body>\n  <div>\n   <p>deep</p>\n  </div>\n </body>\n</html>"_qs << u"/html/body/div/p"_qs
        << false << u"deep"_qs;
    QTest::newRow("child axis skips grandchildren") << page << u"/html/p"_qs << false << QString();
    // The entities are replaced one after another over the whole text, so &amp;lt; first becomes
    // &lt; and then <. An entity outside the known set, such as &copy;, stays as written.
    QTest::newRow("entities decoded in sequence")
        << u"<p>a &amp;lt; b &quot;c&quot; &apos;d&apos; &gt; &copy;</p>"_qs << u"p"_qs << false
        << u"a < b \"c\" 'd' > &copy;"_qs;
    // Comments are not recognised, so the b inside one is the first match.
    QTest::newRow("tag inside a comment is markup")
        << u"<!-- <b>hidden</b> --><b>shown</b>"_qs << u"b"_qs << false << u"hidden"_qs;
    QTest::newRow("attributes") << u"<a href=\"x\" id=1>link</a>"_qs << u"a"_qs << false << u"link"_qs;
    // The br makes the first p an element that holds elements. It gives no text, and the search
    // goes on to the second p.
    QTest::newRow("element holding elements is skipped")
        << u"<div><p>a<br>b</p><p>c</p></div>"_qs << u"p"_qs << false << u"c"_qs;
    // Nothing closes the br, so the span becomes its child and not a child of the div. The child
    // step misses it, while the descendant step in the next row finds it.
    QTest::newRow("unclosed br stays open (child)")
        << u"<div><br><span>x</span></div>"_qs << u"/div/span"_qs << false << QString();
    QTest::newRow("unclosed br stays open (descendant)")
        << u"<div><br><span>x</span></div>"_qs << u"//div//span"_qs << false << u"x"_qs;
    // Without all, the first matching p decides even when it is empty. With all, the next row
    // skips the empty text.
    QTest::newRow("first empty element ends the search")
        << u"<p></p><p>x</p>"_qs << u"p"_qs << false << QString();
    QTest::newRow("empty texts skipped with all") << u"<p></p><p>x</p>"_qs << u"p"_qs << true << u"x"_qs;
    // The rule for empty elements holds only within the inner step: the first div yields nothing,
    // so the outer step tries the second div and finds y.
    QTest::newRow("empty inner text lets the outer step go on")
        << u"<div><p></p></div><div><p>y</p></div>"_qs << u"//div/p"_qs << false << u"y"_qs;
    // A final child step gives at most one text per parent here: a from the first list and c from
    // the second, but not b. With two slashes, the next row also gets b.
    QTest::newRow("all: inner child step ends after its first text")
        << u"<ul><li>a</li><li>b</li></ul><ul><li>c</li></ul>"_qs << u"//ul/li"_qs << true << u"a\nc"_qs;
    QTest::newRow("all: inner descendant step takes every text")
        << u"<ul><li>a</li><li>b</li></ul><ul><li>c</li></ul>"_qs << u"//ul//li"_qs << true << u"a\nb\nc"_qs;
    // The index counts anew inside each ul, so it picks b and d rather than only the second li of
    // the page.
    QTest::newRow("index inside each parent")
        << u"<ul><li>a</li><li>b</li></ul><ul><li>c</li><li>d</li></ul>"_qs << u"//ul/li[2]"_qs << true
        << u"b\nd"_qs;
    // The self-closing img takes position 1 although it has no text, so the real one is number 2.
    // Asking for number 1 gives an empty result in the next row.
    QTest::newRow("self-closing counted, never used")
        << u"<img src=a/><img>x</img>"_qs << u"img[2]"_qs << false << u"x"_qs;
    QTest::newRow("self-closing as the wanted match") << u"<img src=a/><img>x</img>"_qs << u"img[1]"_qs << false
                                                      << QString();
    // An end tag that matches no open element closes all open ones. The p then lies outside body,
    // so the full child path fails, but a descendant step still finds it.
    QTest::newRow("stray end tag closes everything")
        << u"<html><body></div><p>x</p></body></html>"_qs << u"/html/body/p"_qs << false << QString();
    QTest::newRow("stray end tag, descendant still found")
        << u"<html><body></div><p>x</p></body></html>"_qs << u"//p"_qs << false << u"x"_qs;
    // The p is ended by a foreign end tag and not by its own, so its text is not used.
    QTest::newRow("end tag of another element") << u"<p>x</b></p>"_qs << u"p"_qs << false << QString();
}

void TestHtmlPathExtract::extract()
{
    QFETCH(QString, html);
    QFETCH(QString, path);
    QFETCH(bool, all);
    QFETCH(QString, expected);
    QCOMPARE(ExtractHTMLByPath(html, path, all, u"\n"_qs), expected);
}

void TestHtmlPathExtract::brokenMarkupNeverFails_data()
{
    QTest::addColumn<QString>("html");
    QTest::newRow("unterminated tag") << u"<p>x</p><b"_qs;
    QTest::newRow("lone <") << u"<"_qs;
    QTest::newRow("empty") << QString();
    QTest::newRow("end tag without >") << u"<p>x</p"_qs;
    // Searching for > anew from each < would take about 200000 * 200000 / 2, or 20 billion, steps.
    QTest::newRow("many < and no >") << QString(200000, u'<');
    // One nested call per level could exhaust the stack at a depth of 50000.
    QTest::newRow("deep nesting") << QString(u"<d>"_qs).repeated(50000) + u"<p>t</p>"_qs;
}

void TestHtmlPathExtract::brokenMarkupNeverFails()
{
    // The first path has to go through the whole input, while the second steps down through nested
    // d elements and counts with an index.
    QFETCH(QString, html);
    // Any answer is fine; it must come without a crash and without quadratic work.
    (void)ExtractHTMLByPath(html, u"//p"_qs, true, u","_qs);
    (void)ExtractHTMLByPath(html, u"/d/d/p[3]"_qs, false, QString());
}

void TestHtmlPathExtract::pathsOnOnePage_data()
{
    // One small price list as a user would query it. "text": what the path extracts (the first match);
    // "problem": the part the editor refuses, empty for a path read as written. An attribute test picks the
    // element that carries the attribute (it used to count as [1], giving the first cell); a path the
    // extractor does not understand still runs as stored (a bracket that is no test counts as 1).
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem");
    // clang-format off
    QTest::newRow("first cell")             << u"//td"_qs                            << u"Widget"_qs   << QString();
    QTest::newRow("priced cell")            << u"//td[@class='price']"_qs            << u"9.99"_qs     << QString();
    QTest::newRow("double quotes")          << u"//td[@class=\"price\"]"_qs          << u"9.99"_qs     << QString();
    QTest::newRow("blanks around =")        << u"//td[@class = 'price']"_qs          << u"9.99"_qs     << QString();
    // An index after an attribute test counts only the cells that passed it: 9.99 is the first and
    // 4.50 the second.
    QTest::newRow("second priced cell")     << u"//td[@class='price'][2]"_qs         << u"4.50"_qs     << QString();
    QTest::newRow("no such class")          << u"//td[@class='nosuch']"_qs           << QString()      << QString();
    // The value must match in full; being the beginning of "price" is not enough.
    QTest::newRow("value is exact")         << u"//td[@class='pri']"_qs              << QString()      << QString();
    QTest::newRow("bare attribute value")   << u"//td[@id='total']"_qs               << u"14.49"_qs    << QString();
    // The slashes inside the quotes belong to the value and must not split the path into more
    // steps.
    QTest::newRow("slash inside the value") << u"//a[@href='/buy/1']"_qs             << u"Buy"_qs      << QString();
    // The path follows the page as written. A browser would insert a tbody between table and tr,
    // but none is expected here.
    QTest::newRow("child steps and test")   << u"/html/body/table/tr/td[@class='price']"_qs << u"9.99"_qs << QString();
    QTest::newRow("row by attribute")       << u"//tr[@id='r2']/td"_qs               << u"Gadget"_qs   << QString();
    QTest::newRow("position")               << u"//tr[2]/td[2]"_qs                   << u"4.50"_qs     << QString();
    QTest::newRow("star")                   << u"//tr/*"_qs                          << u"Widget"_qs   << QString();
    // Positions start at 1, so 0 matches nothing. It is reported as a problem as well, unlike a
    // class that merely does not occur.
    QTest::newRow("position 0")             << u"//td[0]"_qs                         << QString()      << u"[0]"_qs;
    // The bracket is not understood and counts as 1, so the first cell is returned, while the
    // report names the whole bracket.
    QTest::newRow("function predicate")     << u"//td[contains(@class,'price')]"_qs  << u"Widget"_qs   << u"[contains(@class,'price')]"_qs;
    QTest::newRow("last()")                 << u"//td[last()]"_qs                    << u"Widget"_qs   << u"[last()]"_qs;
    // The reverse order of the second priced cell row: a test that follows a position is refused,
    // whereas a position after a test is accepted.
    QTest::newRow("position then test")     << u"//td[2][@class='price']"_qs         << u"9.99"_qs     << u"[@class='price']"_qs;
    // A step that is no element name finds nothing, and the report gives that step without its
    // slash.
    QTest::newRow("text()")                 << u"//td/text()"_qs                     << QString()      << u"text()"_qs;
    QTest::newRow("attribute step")         << u"//a/@href"_qs                       << QString()      << u"@href"_qs;
    // The report runs from the open bracket to the end of the path, and the step still counts as
    // 1.
    QTest::newRow("unclosed bracket")       << u"//td[@class='price'"_qs             << u"Widget"_qs   << u"[@class='price'"_qs;
    QTest::newRow("trailing slash")         << u"//td/"_qs                           << QString()      << u"/"_qs;
    QTest::newRow("empty step")             << u"//tr///td"_qs                       << QString()      << u"//"_qs;
    QTest::newRow("parent step")            << u"//td/.."_qs                         << QString()      << u".."_qs;
    // clang-format on
}

void TestHtmlPathExtract::pathsOnOnePage()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    QFETCH(QString, problem);
    // The page mixes unquoted, single-quoted and double-quoted attributes, so the tests above must
    // match whichever way a value is written.
    const QString page = uR"(<html><body><table>
<tr id=r1><td>Widget</td><td class="price">9.99</td></tr>
<tr id='r2'><td>Gadget</td><td class='price'>4.50</td><td><a href="/buy/1">Buy</a></td></tr>
<tr><td>Total</td><td id=total>14.49</td></tr>
</table></body></html>)"_qs;
    // The separator is empty because with a single match there is nothing to join.
    QCOMPARE(ExtractHTMLByPath(page, path, false, QString()), text);
    QCOMPARE(HTMLPathProblem(path), problem);
}

QTEST_GUILESS_MAIN(TestHtmlPathExtract)
#include "TestHtmlPathExtract.moc"
