// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/AITranslation.h"

#include <QDomDocument>

namespace qv {

namespace {

// Writes a glossary into an XML node and reads it back. Both directions use the element names
// below, so changing one makes that field of stored glossaries unreadable. The entries travel as a
// single text: DictionaryText when saving, SetDictionaryText when loading.
const QString kGlossary = QStringLiteral("glossary");
const QString kName = QStringLiteral("name");
const QString kID = QStringLiteral("id");
const QString kFromLang = QStringLiteral("fromlang");
const QString kToLang = QStringLiteral("tolang");
const QString kDict = QStringLiteral("dict");

void appendTextElement(QDomDocument& doc, QDomElement& parent, const QString& name, const QString& text)
{
    QDomElement e = doc.createElement(name);
    e.appendChild(doc.createTextNode(text));
    parent.appendChild(e);
}

/// Sets `field` from the child element `name` of `element` when there is one.
bool readChild(const QDomElement& element, const QString& name, QString& field)
{
    // A child that is present but empty still counts as found and empties the field; only a
    // missing one leaves it alone.
    const QDomElement child = element.firstChildElement(name);
    if (child.isNull())
        return false;
    field = child.text();
    return true;
}

} // namespace

void TGlossary::SaveToXML(QDomNode& parent) const
{
    QDomDocument doc = parent.isDocument() ? parent.toDocument() : parent.ownerDocument();
    QDomElement glossary = doc.createElement(kGlossary);
    appendTextElement(doc, glossary, kName, fName);
    if (!fID.isEmpty())
        appendTextElement(doc, glossary, kID, fID);
    if (!fFromLang.isEmpty())
        appendTextElement(doc, glossary, kFromLang, fFromLang);
    if (!fToLang.isEmpty())
        appendTextElement(doc, glossary, kToLang, fToLang);
    appendTextElement(doc, glossary, kDict, DictionaryText());
    parent.appendChild(glossary);
}

void TGlossary::LoadFromXML(const QDomElement& element)
{
    // Since empty fields are not saved, loading into a glossary already in use can keep its old id
    // or languages; start from a new object for an exact copy.
    readChild(element, kName, fName);
    readChild(element, kID, fID);
    readChild(element, kFromLang, fFromLang);
    readChild(element, kToLang, fToLang);
    QString dict;
    if (readChild(element, kDict, dict)) {
        // CR LF has to go first: replacing LF alone would turn each pair into two carriage
        // returns, with an empty line between entries.
        dict.replace(QLatin1String("\r\n"), QString(QChar(13)));
        dict.replace(QChar(10), QChar(13));
        SetDictionaryText(dict);
    }
}

QString TGlossary::DictionaryForParams() const
{
    // The replacement runs over the joined text, so a second "=" within an entry changes too:
    // "x=1=2" gives "x,1,2".
    return m_dict.delimitedText(QLatin1Char(';')).replace(QLatin1Char('='), QLatin1Char(','));
}

std::vector<std::unique_ptr<TGlossary>>& Glossaries()
{
    static std::vector<std::unique_ptr<TGlossary>> glossaries;
    return glossaries;
}

QStringList& GlossaryCommaList()
{
    static QStringList list;
    return list;
}

} // namespace qv
