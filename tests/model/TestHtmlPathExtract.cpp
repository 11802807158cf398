// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/HtmlPathExtract.h"

#include <QElapsedTimer>
#include <QTest>

using namespace qv;

class TestHtmlPathExtract : public QObject
{
    Q_OBJECT

private slots:
    void extract_data();
    void extract();
    void brokenMarkupNeverFails_data();
    void brokenMarkupNeverFails();
};

void TestHtmlPathExtract::extract_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("expected");

    const QString page = u"<html><body><div><p>first</p><p>second</p></div><span>s1</span></body></html>"_qs;
    QTest::newRow("descendant, first text element") << page << u"p"_qs << false << u"first"_qs;
    QTest::newRow("index 2") << page << u"//p[2]"_qs << false << u"second"_qs;
    QTest::newRow("index that is no number counts as 1") << page << u"p[x]"_qs << false << u"first"_qs;
    QTest::newRow("star, all, one per line") << page << u"*"_qs << true << u"first\nsecond\ns1"_qs;
    QTest::newRow("letter case differs") << page << u"P"_qs << false << QString();
    QTest::newRow("path ends with slash") << page << u"//p/"_qs << false << QString();
    QTest::newRow("empty path") << page << QString() << false << QString();
    QTest::newRow("relative path starts as descendant") << page << u"div/p"_qs << false << u"first"_qs;
    QTest::newRow("child path from the top")
        << u"<html>\n <body>\n  <div>\n   <p>deep</p>\n  </div>\n </body>\n</html>"_qs << u"/html/body/div/p"_qs
        << false << u"deep"_qs;
    QTest::newRow("child axis skips grandchildren") << page << u"/html/p"_qs << false << QString();
    QTest::newRow("entities decoded in sequence")
        << u"<p>a &amp;lt; b &quot;c&quot; &apos;d&apos; &gt; &copy;</p>"_qs << u"p"_qs << false
        << u"a < b \"c\" 'd' > &copy;"_qs;
    QTest::newRow("tag inside a comment is markup")
        << u"<!-- <b>hidden</b> --><b>shown</b>"_qs << u"b"_qs << false << u"hidden"_qs;
    QTest::newRow("attributes") << u"<a href=\"x\" id=1>link</a>"_qs << u"a"_qs << false << u"link"_qs;
    QTest::newRow("element holding elements is skipped")
        << u"<div><p>a<br>b</p><p>c</p></div>"_qs << u"p"_qs << false << u"c"_qs;
    QTest::newRow("unclosed br stays open (child)")
        << u"<div><br><span>x</span></div>"_qs << u"/div/span"_qs << false << QString();
    QTest::newRow("unclosed br stays open (descendant)")
        << u"<div><br><span>x</span></div>"_qs << u"//div//span"_qs << false << u"x"_qs;
    QTest::newRow("first empty element ends the search")
        << u"<p></p><p>x</p>"_qs << u"p"_qs << false << QString();
    QTest::newRow("empty texts skipped with all") << u"<p></p><p>x</p>"_qs << u"p"_qs << true << u"x"_qs;
    QTest::newRow("empty inner text lets the outer step go on")
        << u"<div><p></p></div><div><p>y</p></div>"_qs << u"//div/p"_qs << false << u"y"_qs;
    QTest::newRow("all: inner child step ends after its first text")
        << u"<ul><li>a</li><li>b</li></ul><ul><li>c</li></ul>"_qs << u"//ul/li"_qs << true << u"a\nc"_qs;
    QTest::newRow("all: inner descendant step takes every text")
        << u"<ul><li>a</li><li>b</li></ul><ul><li>c</li></ul>"_qs << u"//ul//li"_qs << true << u"a\nb\nc"_qs;
    QTest::newRow("index inside each parent")
        << u"<ul><li>a</li><li>b</li></ul><ul><li>c</li><li>d</li></ul>"_qs << u"//ul/li[2]"_qs << true
        << u"b\nd"_qs;
    QTest::newRow("self-closing counted, never used")
        << u"<img src=a/><img>x</img>"_qs << u"img[2]"_qs << false << u"x"_qs;
    QTest::newRow("self-closing as the wanted match") << u"<img src=a/><img>x</img>"_qs << u"img[1]"_qs << false
                                                      << QString();
    QTest::newRow("stray end tag closes everything")
        << u"<html><body></div><p>x</p></body></html>"_qs << u"/html/body/p"_qs << false << QString();
    QTest::newRow("stray end tag, descendant still found")
        << u"<html><body></div><p>x</p></body></html>"_qs << u"//p"_qs << false << u"x"_qs;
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
    QTest::newRow("many < and no >") << QString(200000, u'<');
    QTest::newRow("deep nesting") << QString(u"<d>"_qs).repeated(50000) + u"<p>t</p>"_qs;
}

void TestHtmlPathExtract::brokenMarkupNeverFails()
{
    QFETCH(QString, html);
    // Any answer is fine; it must come without a crash and without quadratic work.
    (void)ExtractHTMLByPath(html, u"//p"_qs, true, u","_qs);
    (void)ExtractHTMLByPath(html, u"/d/d/p[3]"_qs, false, QString());
}

QTEST_GUILESS_MAIN(TestHtmlPathExtract)
#include "TestHtmlPathExtract.moc"
