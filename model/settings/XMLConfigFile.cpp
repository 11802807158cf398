// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/settings/XMLConfigFile.h"

#include "model/EncDec.h"
#include "model/StrParse.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QTextStream>

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace qv {

namespace {

// Keeps settings in an XML tree, reads and writes typed values in it and turns it back into file
// bytes. The first child of the document element holds the sections and a section holds its keys;
// reading and writing a key goes through findKey or forceKey, while lookups by path walk the tree
// with evaluatePath. Typed values are stored as element text, so their readers end in value and
// their writers in WriteString. Changes stay in memory until UpdateFile, which reformats the tree,
// encodes it and saves it atomically.
int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// Lets a caller name a section or key with blanks, which an element name cannot hold: "Main
// Window" is found as "MainWindow". Tabs and other whitespace stay.
QString withoutSpaces(const QString& s)
{
    QString out = s;
    out.remove(u' ');
    return out;
}

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u':';
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || c.isDigit() || c == u'-' || c == u'.' || c == QChar(0xB7) ||
           c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining;
}

/// Whether every character of `s` may stand in XML 1.0 text.
bool isXmlText(const QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        // Other control characters would make the saved file unparsable at the next load, so
        // WriteString, AddString and WriteValue refuse such a value before they touch the tree.
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= s.size() || !QChar::isLowSurrogate(s[i + 1].unicode()))
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

/// Decimal with an optional sign, or hexadecimal after "$" (also "-$"); 32-bit range (hexadecimal wraps like
/// an unsigned 32-bit value, "$FFFFFFFF" is -1).
bool parseSettingsInt(const QString& text, int& out)
{
    QStringView s = QStringView(text).trimmed();
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
        negative = s.front() == u'-';
        s = s.sliced(1);
    }
    bool hex = false;
    if (!s.isEmpty() && s.front() == u'$') {
        hex = true;
        s = s.sliced(1);
    }
    // The length limit keeps the sum within qint64, and eight hexadecimal digits within 32 bits.
    // Leading zeros count, so "00000000012" with its 11 digits is refused.
    if (s.isEmpty() || s.size() > (hex ? 8 : 10))
        return false;
    qint64 v = 0;
    for (QChar c : s) {
        const int d = hex ? hexDigit(c.unicode()) : (c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1);
        if (d < 0)
            return false;
        v = v * (hex ? 16 : 10) + d;
    }
    if (hex)
        v = qint64(std::int32_t(std::uint32_t(v)));
    if (negative)
        v = -v;
    // Tested after the sign is applied, so "-2147483648" passes while "2147483648" fails;
    // "-$80000000" fails too, as it negates to 2147483648.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    out = int(v);
    return true;
}

/// The concatenated text of an element; nothing when it holds child elements (or anything but text).
std::optional<QString> elementText(const QDomElement& e)
{
    QString text;
    // Comments and processing instructions are skipped and CDATA counts as text. An element
    // without children gives an empty string, which callers can tell from nothing.
    for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isText() || n.isCDATASection())
            text += n.nodeValue();
        else if (!n.isComment() && !n.isProcessingInstruction())
            return std::nullopt;
    }
    return text;
}

void setElementText(QDomDocument& doc, QDomElement& e, const QString& value)
{
    // Removes child elements and comments along with the text; attributes stay.
    while (!e.firstChild().isNull())
        e.removeChild(e.firstChild());
    if (!value.isEmpty())
        e.appendChild(doc.createTextNode(value));
}

QDomElement firstChildNamed(const QDomNode& parent, const QString& name)
{
    // A null parent gives a null element, which lets lookups be chained without a test between
    // them. With an empty name, firstChildElement returns the first child element whatever it is
    // called.
    return parent.isNull() ? QDomElement() : parent.firstChildElement(name);
}

/// One step of a path: an element name or "*", with a 1-based position.
QDomNode childStep(const QDomNode& context, QStringView step)
{
    int position = 1;
    const qsizetype bracket = step.indexOf(u'[');
    if (bracket >= 0) {
        if (!step.endsWith(u']'))
            return {};
        bool ok = false;
        // For "Item[2]" the bracket is at 4, so one character from 5, the "2", is read. "Item[]"
        // and "Item[0]" match nothing.
        position = step.sliced(bracket + 1, step.size() - bracket - 2).toInt(&ok);
        if (!ok || position < 1)
            return {};
        step = step.first(bracket);
    }
    const bool any = step == u"*";
    for (QDomElement e = context.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // position drops only on a match, because && stops at a false left side; "*[3]" takes the
        // third child element.
        if ((any || e.tagName() == step) && --position == 0)
            return e;
    }
    return {};
}

QDomNode evaluatePath(const QDomDocument& doc, const QString& path)
{
    if (path.isEmpty())
        return doc.documentElement();
    // A leading "/" starts above the document element, so the first step has to name that element;
    // without it the steps start inside it. Empty steps are dropped, so "//" means the same as
    // "/".
    QDomNode context = path.startsWith(u'/') ? QDomNode(doc) : QDomNode(doc.documentElement());
    const QStringList steps = path.split(u'/', Qt::SkipEmptyParts);
    for (const QString& step : steps) {
        if (context.isNull())
            return {};
        if (step == u".")
            continue;
        if (step == u"..") {
            context = context.parentNode();
        } else if (step == u"text()") {
            QDomNode text;
            for (QDomNode n = context.firstChild(); !n.isNull() && text.isNull(); n = n.nextSibling()) {
                if (n.isText() || n.isCDATASection())
                    text = n;
            }
            context = text;
        } else {
            // The walk follows one match per step and does not go back: "A/B" finds nothing when B
            // is in the second A only.
            context = childStep(context, step);
        }
    }
    return context;
}

QString nodeText(const QDomNode& node)
{
    if (node.isText() || node.isCDATASection() || node.isAttr())
        return node.nodeValue();
    // Unlike elementText, this includes the text of nested elements.
    return node.isElement() ? node.toElement().text() : QString();
}

/// version and standalone of the document's declaration ("1.0" and none when it has none).
void declarationOf(const QDomDocument& doc, QString& version, QString& standalone)
{
    version = u"1.0"_qs;
    standalone.clear();
    for (QDomNode n = doc.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!n.isProcessingInstruction() || n.toProcessingInstruction().target() != u"xml")
            continue;
        static const QRegularExpression attr(uR"((version|standalone)\s*=\s*["']([^"']*)["'])"_qs);
        for (const auto& m : attr.globalMatch(n.toProcessingInstruction().data()))
            (m.captured(1) == u"version" ? version : standalone) = m.captured(2);
        return;
    }
}

} // namespace

QString MakeValidXMLName(const QString& S)
{
    auto asciiLetter = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    // A name that starts with anything but an ASCII letter gives an empty result instead of losing
    // that character: "2nd" gives nothing, while "My Engine-2" gives "MyEngine2".
    if (S.isEmpty() || !asciiLetter(S.front()))
        return {};
    QString out;
    for (QChar c : S) {
        if (asciiLetter(c) || (c >= u'0' && c <= u'9'))
            out.append(c);
    }
    return out;
}

bool IsValidXMLName(const QString& name)
{
    if (name.isEmpty() || !isNameStart(name.front()))
        return false;
    return std::all_of(name.cbegin(), name.cend(), isNameChar);
}

QString EncodeSecretSetting(const QString& secret, const QString& key)
{
    // Base64 makes the result plain ASCII, so it passes isXmlText whatever characters
    // EncodeKeyedText returns.
    return QString::fromLatin1(EncodeKeyedText(secret, key).toUtf8().toBase64());
}

QString DecodeSecretSetting(const QString& stored, const QString& key)
{
    return DecodeKeyedText(QString::fromUtf8(QByteArray::fromBase64(stored.toLatin1())), key);
}

// A missing file is no failure: the tree then comes from Header and fFailedToLoad is not set. An
// existing file that cannot be opened or parsed sets it and falls back to Header as well.
// UpdateFile does not look at the flag, so a save then replaces that file. When Header does not
// parse either, the tree is empty and key writes return false.
TXMLConfigFile::TXMLConfigFile(const QString& AFileName, const QString& Header, const QString& Encoding)
    : fFileName(AFileName)
    , fEncoding(Encoding)
{
    QFile file(AFileName);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly) || !XML.setContent(&file)) {
            fFailedToLoad = true;
            XML = QDomDocument();
        }
    }
    if (!file.exists() || fFailedToLoad) {
        if (!XML.setContent(Header))
            XML = QDomDocument();
    }
}

TXMLConfigFile::TXMLConfigFile(const QString& AXMLData)
    : fEncoding(u"utf-8"_qs)
{
    if (!XML.setContent(AXMLData)) {
        fFailedToLoad = true;
        XML = QDomDocument();
    }
}

QDomElement TXMLConfigFile::RootNode() const
{
    // The first child node must be the settings element itself; a comment in front of it makes
    // toElement return null, and then no key is found or created.
    return XML.documentElement().firstChild().toElement();
}

QString TXMLConfigFile::XMLText() const
{
    return XML.toString(-1);
}

// ---- Keys ----

QDomElement TXMLConfigFile::findKey(const QString& Section, const QString& Name) const
{
    const QDomElement section = firstChildNamed(RootNode(), withoutSpaces(Section));
    return firstChildNamed(section, withoutSpaces(Name));
}

QDomElement TXMLConfigFile::forceKey(const QString& Section, const QString& Name, bool alwaysAppend)
{
    const QString sectionName = withoutSpaces(Section);
    const QString keyName = withoutSpaces(Name);
    QDomElement root = RootNode();
    // Both names are tested before anything is created, so a refused key leaves no empty section
    // behind.
    if (root.isNull() || !IsValidXMLName(sectionName) || !IsValidXMLName(keyName))
        return {};
    QDomElement section = root.firstChildElement(sectionName);
    if (section.isNull())
        section = root.appendChild(XML.createElement(sectionName)).toElement();
    // alwaysAppend adds another element of the same name. findKey returns the first one, so the
    // others are reached through IterateSection.
    QDomElement key = alwaysAppend ? QDomElement() : section.firstChildElement(keyName);
    if (key.isNull())
        key = section.appendChild(XML.createElement(keyName)).toElement();
    return key;
}

std::optional<QString> TXMLConfigFile::value(const QString& Section, const QString& Name) const
{
    const QDomElement key = findKey(Section, Name);
    if (key.isNull())
        return std::nullopt;
    // A key that holds child elements gives nothing, as a missing key does, so the readers return
    // their default for both.
    return elementText(key);
}

QString TXMLConfigFile::ReadString(const QString& Section, const QString& Name, const QString& Default) const
{
    return value(Section, Name).value_or(Default);
}

bool TXMLConfigFile::WriteString(const QString& Section, const QString& Name, const QString& Value)
{
    // Tested first, so a refused value neither creates the key nor changes its old text.
    if (!isXmlText(Value))
        return false;
    QDomElement key = forceKey(Section, Name);
    if (key.isNull())
        return false;
    setElementText(XML, key, Value);
    return true;
}

bool TXMLConfigFile::AddString(const QString& Section, const QString& Name, const QString& Value)
{
    if (!isXmlText(Value))
        return false;
    QDomElement key = forceKey(Section, Name, true);
    if (key.isNull())
        return false;
    setElementText(XML, key, Value);
    return true;
}

int TXMLConfigFile::ReadInteger(const QString& Section, const QString& Name, int Default) const
{
    const auto text = value(Section, Name);
    int v = 0;
    return text && parseSettingsInt(*text, v) ? v : Default;
}

bool TXMLConfigFile::WriteInteger(const QString& Section, const QString& Name, int Value)
{
    return WriteString(Section, Name, QString::number(Value));
}

bool TXMLConfigFile::ReadBool(const QString& Section, const QString& Name, bool Default) const
{
    const auto text = value(Section, Name);
    // Any text but exactly "0" is true, "false" included; an empty text counts as missing.
    return text && !text->isEmpty() ? *text != u"0" : Default;
}

bool TXMLConfigFile::WriteBool(const QString& Section, const QString& Name, bool Value)
{
    return WriteString(Section, Name, Value ? u"1"_qs : u"0"_qs);
}

double TXMLConfigFile::ReadFloat(const QString& Section, const QString& Name, double Default) const
{
    const auto text = value(Section, Name);
    return text && !text->isEmpty() ? StrToFloatAnySepDef(*text, Default) : Default;
}

bool TXMLConfigFile::WriteFloat(const QString& Section, const QString& Name, double Value)
{
    return WriteString(Section, Name, FloatToStrSep(Value, u','));
}

TDateTime TXMLConfigFile::ReadDateTime(const QString& Section, const QString& Name, TDateTime Default) const
{
    return ReadFloat(Section, Name, Default);
}

bool TXMLConfigFile::WriteDateTime(const QString& Section, const QString& Name, TDateTime Value)
{
    return WriteFloat(Section, Name, Value);
}

int TXMLConfigFile::ReadBinaryStream(const QString& Section, const QString& Name, QIODevice& Value) const
{
    const QString text = ReadString(Section, Name, QString());
    QByteArray bytes;
    bytes.reserve(text.size() / 2);
    // Two digits make a byte. An odd last digit is dropped, and the first pair that is not
    // hexadecimal ends the data: "4A6FZZ01" gives 4A and 6F.
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int hi = hexDigit(text[i].unicode());
        const int lo = hexDigit(text[i + 1].unicode());
        if (hi < 0 || lo < 0)
            break;
        bytes.append(char(hi * 16 + lo));
    }
    if (bytes.isEmpty())
        return 0;
    if (auto* buffer = qobject_cast<QBuffer*>(&Value)) {
        // New bytes go to the end of a QBuffer while its position stays, so the result counts all
        // that is left to read: 4 bytes at position 1 plus 3 new ones give 6. Other devices are
        // written at their position and give the number of new bytes.
        const qint64 position = buffer->pos();
        if (!buffer->seek(buffer->size()) || buffer->write(bytes) != bytes.size()) {
            buffer->seek(position);
            return 0;
        }
        buffer->seek(position);
        return int(buffer->size() - position);
    }
    return Value.write(bytes) == bytes.size() ? int(bytes.size()) : 0;
}

bool TXMLConfigFile::WriteBinaryStream(const QString& Section, const QString& Name, QIODevice& Value)
{
    const QByteArray bytes = Value.readAll();
    return WriteString(Section, Name, QString::fromLatin1(bytes.toHex().toUpper()));
}

QString TXMLConfigFile::ReadXML(const QString& Section, const QString& Name, const QString& Default) const
{
    const QDomElement key = findKey(Section, Name);
    if (key.isNull())
        return Default;
    QString markup;
    QTextStream stream(&markup);
    key.save(stream, -1);
    return markup;
}

bool TXMLConfigFile::WriteXML(const QString& Section, const QString& Name, const QString& Value)
{
    QDomDocument fragment;
    if (!fragment.setContent(Value) || fragment.documentElement().isNull())
        return false;
    QDomElement key = forceKey(Section, Name);
    if (key.isNull())
        return false;
    setElementText(XML, key, QString());
    // The node belongs to another document, so it is imported with all its descendants before it
    // is appended. ReadString then returns its default for this key, as the key holds an element.
    key.appendChild(XML.importNode(fragment.documentElement(), true));
    return true;
}

bool TXMLConfigFile::ValueExists(const QString& Section, const QString& Name) const
{
    return !findKey(Section, Name).isNull();
}

// ---- Sections ----

bool TXMLConfigFile::SectionExists(const QString& Section) const
{
    // Section is compared as it stands, here and where sections and values are deleted or
    // iterated; the removal of blanks done by findKey does not apply.
    return !firstChildNamed(RootNode(), Section).isNull();
}

void TXMLConfigFile::DeleteSection(const QString& Section)
{
    QDomElement root = RootNode();
    const QDomElement section = firstChildNamed(root, Section);
    if (!section.isNull())
        root.removeChild(section);
}

void TXMLConfigFile::DeleteValue(const QString& Section, const QString& Name)
{
    QDomElement section = firstChildNamed(RootNode(), Section);
    const QDomElement key = firstChildNamed(section, Name);
    // Removes the first key of that name; a later one added by AddString then becomes the value
    // that is read.
    if (!key.isNull())
        section.removeChild(key);
}

void TXMLConfigFile::IterateSection(const QString& Section, const QString& Data, const TXMLIterationProc& CallBack) const
{
    const QDomElement section = firstChildNamed(RootNode(), Section);
    if (!CallBack || section.isNull())
        return;
    // Comments are passed too, and the callback ends the walk by returning true. The next node is
    // asked from n after the call, so the callback must leave n in the tree.
    for (QDomNode n = section.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (CallBack(n, Data))
            return;
    }
}

// ---- Paths ----

bool TXMLConfigFile::PathExists(const QString& APath) const
{
    return !evaluatePath(XML, APath).isNull();
}

QDomNode TXMLConfigFile::FindNode(const QString& APath) const
{
    // The result is a handle into XML, so edits through it change the settings, until FileBytes or
    // UpdateFile replaces the tree.
    return evaluatePath(XML, APath);
}

QString TXMLConfigFile::SelectXPath(const QString& APath) const
{
    return nodeText(evaluatePath(XML, APath));
}

bool TXMLConfigFile::WriteValue(const QString& APath, const QString& Name, const QString& Value)
{
    QDomNode node = evaluatePath(XML, APath);
    const QString name = withoutSpaces(Name);
    if (node.isNull() || !node.isElement() || !IsValidXMLName(name) || !isXmlText(Value))
        return false;
    QDomElement child = node.firstChildElement(name);
    if (child.isNull())
        child = node.appendChild(XML.createElement(name)).toElement();
    // An empty Value creates a missing child but leaves the text of an existing one.
    if (!Value.isEmpty())
        setElementText(XML, child, Value);
    return true;
}

void TXMLConfigFile::DeleteNode(const QString& AParent, const QString& ANode)
{
    QDomNode parent = evaluatePath(XML, AParent);
    const QDomElement child = firstChildNamed(parent, ANode);
    if (!child.isNull())
        parent.removeChild(child);
}

QDomElement TXMLConfigFile::ForceNodes(const QString& APath)
{
    QString path = APath;
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    // Paths start below the document element with or without a leading "/": "/A/B" makes A its
    // child, where evaluatePath would take A for the document element itself.
    QDomElement current = XML.documentElement();
    if (current.isNull())
        return {};
    const QStringList names = path.split(u'/', Qt::SkipEmptyParts);
    for (const QString& name : names) {
        // Elements made for earlier steps stay when a later name is refused. A step with a
        // position, such as "A[2]", is not a valid name.
        if (!IsValidXMLName(name))
            return {};
        QDomElement next = current.firstChildElement(name);
        if (next.isNull())
            next = current.appendChild(XML.createElement(name)).toElement();
        current = next;
    }
    return current;
}

// ---- Writing ----

void TXMLConfigFile::reformat()
{
    // Rendering and parsing again puts every element on a line of its own; whitespace-only text between
    // elements is dropped by the parser, so the settings element stays child 0.
    QDomDocument again;
    // Replacing XML detaches nodes handed out earlier: edits through them no longer reach the
    // settings. When the rendered text does not parse, the tree stays as it was.
    if (again.setContent(XML.toString(2)))
        XML = again;
}

QByteArray TXMLConfigFile::FileBytes()
{
    reformat();
    QString version;
    QString standalone;
    declarationOf(XML, version, standalone);
    QString text = u"<?xml version=\""_qs + version + u"\" encoding=\""_qs + fEncoding + u'"';
    if (!standalone.isEmpty())
        text += u" standalone=\""_qs + standalone + u'"';
    text += u"?>\n"_qs;
    // The declaration is written above with the encoding of this object; the document's own one is dropped.
    QDomDocument body = XML.cloneNode(true).toDocument();
    // body is a deep copy, so removing the declaration here leaves it in XML, where the next call
    // reads version and standalone again.
    for (QDomNode n = body.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isProcessingInstruction() && n.toProcessingInstruction().target() == u"xml") {
            body.removeChild(n);
            break;
        }
    }
    text += body.toString(2);
    auto encoding = QStringConverter::encodingForName(fEncoding.toLatin1().constData());
    QStringEncoder encoder(encoding.value_or(QStringConverter::Utf8));
    return encoder.encode(text);
}

bool TXMLConfigFile::UpdateFile(bool DeleteIfEmpty)
{
    m_lastError.clear();
    if (fFileName.isEmpty())
        return true;
    // Built before the test below because it also drops whitespace-only text, which hasChildNodes
    // would count. An empty settings element still counts as a child, so the file is then kept.
    const QByteArray bytes = FileBytes();
    if (DeleteIfEmpty && !XML.documentElement().hasChildNodes()) {
        if (QFile::exists(fFileName) && !QFile::remove(fFileName)) {
            m_lastError = u"cannot delete "_qs + fFileName;
            return false;
        }
        return true;
    }
    return SaveBytesAtomically(bytes, fFileName, m_fileMode, &m_lastError);
}

} // namespace qv
