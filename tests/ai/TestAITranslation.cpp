// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/AITranslation.h"

#include <QDomDocument>
#include <QTest>

using namespace qv;

namespace {

// Checks that glossaries can be saved to XML and loaded again, and that their dictionary is turned
// into the text sent as a request parameter. A dictionary is a list of entries, each a term and
// its translation joined by an equals sign. The tests look at which child elements are written,
// and at how loading treats children that are absent, empty or use different line ends. Each test
// works on glossaries of its own; just the last one looks at the process-wide lists.
QStringList childNames(const QDomElement& element)
{
    QStringList names;
    for (QDomElement c = element.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        names << c.tagName();
    return names;
}

// Gives a null element when the XML is malformed. The element may outlive the local document,
// because QDom nodes share reference-counted data.
QDomElement parsedElement(const QString& xml)
{
    QDomDocument doc;
    const auto ok = doc.setContent(xml);
    return ok ? doc.documentElement() : QDomElement();
}

// Each field gets a value of its own, so a test can tell a field that loading left alone from one
// that it emptied.
TGlossary filledGlossary()
{
    TGlossary g;
    g.SetName(QStringLiteral("old name"));
    g.SetID(QStringLiteral("old id"));
    g.SetFromLang(QStringLiteral("en"));
    g.SetToLang(QStringLiteral("fr"));
    g.SetDictionaryText(QStringLiteral("old=vieux"));
    return g;
}

} // namespace

class TestAITranslation : public QObject
{
    Q_OBJECT

private slots:
    void saveWritesSetFields_data();
    void saveWritesSetFields();
    void loadTakesEachLineEnd_data();
    void loadTakesEachLineEnd();
    void loadLeavesAbsentFields_data();
    void loadLeavesAbsentFields();
    void roundTrip();
    void dictionaryForParams_data();
    void dictionaryForParams();
    void isEmpty();
    void processWideListsStartEmpty();
};

void TestAITranslation::saveWritesSetFields_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("fromLang");
    QTest::addColumn<QString>("toLang");
    QTest::addColumn<QStringList>("children");
    // Name and dict are written in each row, id and the languages only when they are set. The
    // order of the children is part of the expectation.
    QTest::newRow("name only") << QString() << QString() << QString() << QStringList{u"name"_qs, u"dict"_qs};
    QTest::newRow("id") << QStringLiteral("g-1") << QString() << QString()
                        << QStringList{u"name"_qs, u"id"_qs, u"dict"_qs};
    QTest::newRow("languages") << QString() << QStringLiteral("en") << QStringLiteral("de")
                               << QStringList{u"name"_qs, u"fromlang"_qs, u"tolang"_qs, u"dict"_qs};
    QTest::newRow("all") << QStringLiteral("g-1") << QStringLiteral("en") << QStringLiteral("de")
                         << QStringList{u"name"_qs, u"id"_qs, u"fromlang"_qs, u"tolang"_qs, u"dict"_qs};
}

void TestAITranslation::saveWritesSetFields()
{
    QFETCH(QString, id);
    QFETCH(QString, fromLang);
    QFETCH(QString, toLang);
    QFETCH(QStringList, children);
    TGlossary g;
    g.SetName(QStringLiteral("Terms"));
    g.SetID(id);
    g.SetFromLang(fromLang);
    g.SetToLang(toLang);
    g.SetDictionaryText(QStringLiteral("cat=Katze"));

    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("glossaries"));
    doc.appendChild(root);
    // Appends one glossary element to the parent it is given, so the caller provides the root.
    g.SaveToXML(root);
    const QDomElement e = root.firstChildElement();
    QCOMPARE(e.tagName(), QStringLiteral("glossary"));
    QVERIFY(e.nextSiblingElement().isNull());
    QCOMPARE(childNames(e), children);
    QCOMPARE(e.firstChildElement(QStringLiteral("name")).text(), QStringLiteral("Terms"));
    // Works for an unset field as well: a missing child is a null element, whose text is empty.
    QCOMPARE(e.firstChildElement(QStringLiteral("id")).text(), id);
    QCOMPARE(e.firstChildElement(QStringLiteral("fromlang")).text(), fromLang);
    QCOMPARE(e.firstChildElement(QStringLiteral("tolang")).text(), toLang);
    QCOMPARE(e.firstChildElement(QStringLiteral("dict")).text(), QStringLiteral("cat=Katze"));
}

void TestAITranslation::loadTakesEachLineEnd_data()
{
    QTest::addColumn<QString>("dict");
    QTest::newRow("LF") << QStringLiteral("a=b\nc=d");
    QTest::newRow("CR LF") << QStringLiteral("a=b\r\nc=d");
    // An XML parser turns a literal CR LF into LF before the loader sees it, but leaves character
    // references alone. Only this row and the next bring a real carriage return into the
    // dictionary text.
    QTest::newRow("character references") << QStringLiteral("a=b&#13;&#10;c=d");
    QTest::newRow("CR") << QStringLiteral("a=b&#13;c=d");
}

void TestAITranslation::loadTakesEachLineEnd()
{
    QFETCH(QString, dict);
    TGlossary g;
    g.LoadFromXML(parsedElement(u"<glossary><name>n</name><dict>" + dict + u"</dict></glossary>"));
    QCOMPARE(g.Dict().lines(), (QStringList{u"a=b"_qs, u"c=d"_qs}));
    // Whatever line end was read, the dictionary text separates its entries with a single carriage
    // return.
    QCOMPARE(g.DictionaryText(), QStringLiteral("a=b\rc=d"));
}

void TestAITranslation::loadLeavesAbsentFields_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QStringList>("fields"); // name, id, from, to, dictionary text after loading
    QTest::newRow("empty element") << QStringLiteral("<glossary/>")
                                   << QStringList{u"old name"_qs, u"old id"_qs, u"en"_qs, u"fr"_qs,
                                                  u"old=vieux"_qs};
    QTest::newRow("name only") << QStringLiteral("<glossary><name>new</name></glossary>")
                               << QStringList{u"new"_qs, u"old id"_qs, u"en"_qs, u"fr"_qs, u"old=vieux"_qs};
    QTest::newRow("languages and dict")
        << QStringLiteral("<glossary><fromlang>de</fromlang><tolang>it</tolang><dict>x=y</dict></glossary>")
        << QStringList{u"old name"_qs, u"old id"_qs, u"de"_qs, u"it"_qs, u"x=y"_qs};
    // A child that is present but empty clears its field; a child that is absent leaves it. So id
    // and dictionary are emptied here, while name and languages keep their old values.
    QTest::newRow("empty children") << QStringLiteral("<glossary><id/><dict></dict></glossary>")
                                    << QStringList{u"old name"_qs, u""_qs, u"en"_qs, u"fr"_qs, u""_qs};
}

void TestAITranslation::loadLeavesAbsentFields()
{
    QFETCH(QString, xml);
    QFETCH(QStringList, fields);
    TGlossary g = filledGlossary();
    const QDomElement e = parsedElement(xml);
    // A row with malformed XML fails here, not later as a puzzling difference in the fields.
    QVERIFY(!e.isNull());
    g.LoadFromXML(e);
    QCOMPARE((QStringList{g.Name(), g.ID(), g.FromLang(), g.ToLang(), g.DictionaryText()}), fields);
}

void TestAITranslation::roundTrip()
{
    TGlossary g;
    g.SetName(QStringLiteral("<Fach> & Begriffe ä"));
    g.SetID(QStringLiteral("id&1"));
    g.SetFromLang(QStringLiteral("en"));
    g.SetToLang(QStringLiteral("de"));
    // Entries that could suffer on the way: markup characters, letters outside ASCII, quotes at
    // both ends and a second equals sign.
    const QStringList entries{u"a<b=a<b"_qs, u"R&D=F&E"_qs, u"apple=Äpfel"_qs, u"\"quoted\"=\"zitiert\""_qs,
                              u"x=y=z"_qs};
    for (const QString& entry : entries)
        g.Dict().add(entry);

    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("settings"));
    doc.appendChild(root);
    g.SaveToXML(root);
    const QString xml = doc.toString();
    // No element name here begins with b, so "<b" could only come from the first entry written
    // without escaping.
    QVERIFY2(!xml.contains(QStringLiteral("<b")), qPrintable(xml));

    TGlossary back;
    // The glossary sits below the settings root, so its element is looked up first.
    back.LoadFromXML(parsedElement(xml).firstChildElement(QStringLiteral("glossary")));
    QCOMPARE(back.Name(), g.Name());
    QCOMPARE(back.ID(), g.ID());
    QCOMPARE(back.FromLang(), g.FromLang());
    QCOMPARE(back.ToLang(), g.ToLang());
    QCOMPARE(back.Dict().lines(), entries);
}

void TestAITranslation::dictionaryForParams_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("params");
    QTest::newRow("none") << QStringList() << QString();
    // In the parameter a comma takes the place of the equals sign, and semicolons separate the
    // entries.
    QTest::newRow("two entries") << QStringList{u"a=b"_qs, u"c=d"_qs} << QStringLiteral("a,b;c,d");
    // An entry that contains the separator is put in quotes as a whole, or "a;x" would read as two
    // entries.
    QTest::newRow("semicolon") << QStringList{u"a;x=b"_qs, u"c=d"_qs} << QStringLiteral("\"a;x,b\";c,d");
    // Inner quotes are doubled and the entry is quoted, while the entry after it needs no quotes.
    QTest::newRow("double quote") << QStringList{u"say \"hi\"=sag"_qs, u"c=d"_qs}
                                  << QStringLiteral("\"say \"\"hi\"\",sag\";c,d");
    // The second equals sign becomes a comma too, not just the one after the term.
    QTest::newRow("equals in translation") << QStringList{u"x=y=z"_qs} << QStringLiteral("x,y,z");
}

void TestAITranslation::dictionaryForParams()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, params);
    TGlossary g;
    for (const QString& entry : entries)
        g.Dict().add(entry);
    // The parameter text is built with other separators, so the glossary is compared before and
    // after: asking for the text must not change its entries.
    const QString before = g.DictionaryText();
    QCOMPARE(g.DictionaryForParams(), params);
    QCOMPARE(g.Dict().lines(), entries);
    QCOMPARE(g.DictionaryText(), before);
}

void TestAITranslation::isEmpty()
{
    TGlossary g;
    QVERIFY(g.IsEmpty());
    g.SetDictionaryText(QStringLiteral("cat=Katze"));
    QVERIFY(!g.IsEmpty());
    // Terms are looked up without regard to case, like option names.
    QCOMPARE(g.Dict().StringValue(QStringLiteral("CAT"), QString()), QStringLiteral("Katze"));
    g.SetDictionaryText(QString());
    // Setting an empty text leaves no entries, not one blank entry, so the glossary counts as
    // empty again.
    QVERIFY(g.IsEmpty());
}

void TestAITranslation::processWideListsStartEmpty()
{
    // Holds as long as no test in this program adds to the shared list; the others use local
    // glossaries.
    QVERIFY(Glossaries().empty());
    QVERIFY(GlossaryCommaList().isEmpty());
}

// Runs the tests without creating an application object; nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestAITranslation)
#include "TestAITranslation.moc"
