// SPDX-License-Identifier: GPL-3.0-or-later
// A small XML document of sections and keys with typed values: the program's settings file "config.xml" and
// other property files. Layout: the document element, its first child element (the settings element), one child
// per section and one child per key whose text is the value. Section and key names lose their spaces
// ("Main Window" is the element MainWindow).
//
// Value forms: string as is; integer decimal (read also "$" hexadecimal); Boolean "1"/"0" (every text but "0"
// reads as true); float in the general 15-digit form with "," as decimal separator (either separator is read);
// date-time as its day number in the float form; binary as upper-case hexadecimal; XML fragments as the key's
// only child element.
//
// Readers never fail: a missing key, an empty element (except for strings) or a value that does not parse gives
// the default. Writers return false, and change nothing, for a name that is no XML element name or a value XML
// cannot carry (control characters). A file that exists but does not parse is read as the template
// (FailedToLoad()) and replaced by the next UpdateFile, which writes through a temporary file so that a failed
// save leaves the old file as it was. One object per load or save; main thread (or one thread) only.
#pragma once

#include "model/MacroTypes.h"
#include "model/settings/AtomicSave.h"

#include <QDomDocument>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

namespace qv {

/// The template of the program's settings file; its line breaks are single carriage returns.
inline constexpr char16_t kSettingsTemplate[] = u"<xml>\r<qvconfig>\r</qvconfig>\r</xml>";

/// Called for each child node of a section; returning true stops the iteration.
using TXMLIterationProc = std::function<bool(const QDomNode& Node, const QString& Data)>;

class TXMLConfigFile
{
public:
    /// Loads `AFileName` when it exists; otherwise, or when it does not parse (FailedToLoad()), the document is
    /// made from `Header`. `Encoding` is declared by UpdateFile ("utf-8" for the settings).
    TXMLConfigFile(const QString& AFileName, const QString& Header, const QString& Encoding);
    /// A document parsed from `AXMLData`, no file name; an empty document with FailedToLoad() when it does not
    /// parse.
    explicit TXMLConfigFile(const QString& AXMLData);
    ~TXMLConfigFile() = default;
    TXMLConfigFile(const TXMLConfigFile&) = delete;
    TXMLConfigFile& operator=(const TXMLConfigFile&) = delete;

    /// The settings element: child 0 of the document element (null when there is none).
    [[nodiscard]] QDomElement RootNode() const;
    /// The document's text as the XML library renders it.
    [[nodiscard]] QString XMLText() const;
    [[nodiscard]] QString FileName() const { return fFileName; }
    void SetFileName(const QString& name) { fFileName = name; }
    [[nodiscard]] bool FailedToLoad() const { return fFailedToLoad; }
    /// Mode the file gets on every UpdateFile; private to the user unless set otherwise.
    void SetFileMode(QFileDevice::Permissions mode) { m_fileMode = mode; }

    /// Re-formats the document (one element per line, two spaces per level) and writes it, with a declaration
    /// of its version and the encoding, through a temporary file renamed over the old one. Without a file name
    /// nothing happens (true). With `DeleteIfEmpty` and no child of the document element the file is deleted
    /// instead. False, the old file untouched and the reason in LastError(), when writing fails.
    bool UpdateFile(bool DeleteIfEmpty = false);
    /// The bytes UpdateFile writes (after re-formatting the document in memory).
    [[nodiscard]] QByteArray FileBytes();
    [[nodiscard]] QString LastError() const { return m_lastError; }

    // ---- Values by section and key (spaces removed from both names) ----
    [[nodiscard]] QString ReadString(const QString& Section, const QString& Name, const QString& Default) const;
    bool WriteString(const QString& Section, const QString& Name, const QString& Value);
    /// Always appends a new key element (several keys of one name form a list); ReadString reads the first.
    bool AddString(const QString& Section, const QString& Name, const QString& Value);
    [[nodiscard]] int ReadInteger(const QString& Section, const QString& Name, int Default) const;
    bool WriteInteger(const QString& Section, const QString& Name, int Value);
    [[nodiscard]] bool ReadBool(const QString& Section, const QString& Name, bool Default) const;
    bool WriteBool(const QString& Section, const QString& Name, bool Value);
    [[nodiscard]] double ReadFloat(const QString& Section, const QString& Name, double Default) const;
    bool WriteFloat(const QString& Section, const QString& Name, double Value);
    [[nodiscard]] TDateTime ReadDateTime(const QString& Section, const QString& Name, TDateTime Default) const;
    bool WriteDateTime(const QString& Section, const QString& Name, TDateTime Value);
    /// Decodes the hexadecimal text of the key and writes the bytes into `Value`: a QBuffer gets them appended
    /// after its content and keeps its position; any other device gets them at its position. Returns the number
    /// of bytes decoded (0 for a missing or empty key); decoding stops at the first pair that is no hex number.
    int ReadBinaryStream(const QString& Section, const QString& Name, QIODevice& Value) const;
    /// Stores the bytes of `Value` from its position to its end as upper-case hexadecimal.
    bool WriteBinaryStream(const QString& Section, const QString& Name, QIODevice& Value);
    /// The markup of the key element, its own tags included; `Default` when missing.
    [[nodiscard]] QString ReadXML(const QString& Section, const QString& Name, const QString& Default) const;
    /// Parses `Value` as a document and makes a copy of its document element the only child of the key.
    bool WriteXML(const QString& Section, const QString& Name, const QString& Value);
    [[nodiscard]] bool ValueExists(const QString& Section, const QString& Name) const;

    // ---- Sections (names used exactly as given) ----
    [[nodiscard]] bool SectionExists(const QString& Section) const;
    void DeleteSection(const QString& Section);
    void DeleteValue(const QString& Section, const QString& Name);
    void IterateSection(const QString& Section, const QString& Data, const TXMLIterationProc& CallBack) const;

    // ---- Paths below the document element: "/"-separated element names (a leading "/" is ignored), each
    // optionally with a 1-based position "[n]", "*" for any element, "." and "..", and a final "text()". ----
    [[nodiscard]] bool PathExists(const QString& APath) const;
    /// The selected node; the document element for an empty path; null when nothing is selected.
    [[nodiscard]] QDomNode FindNode(const QString& APath) const;
    /// The text of the selected node; empty when nothing is selected.
    [[nodiscard]] QString SelectXPath(const QString& APath) const;
    /// Finds or appends the child element `Name` (spaces removed) of the selected node and sets its text when
    /// `Value` is not empty.
    bool WriteValue(const QString& APath, const QString& Name, const QString& Value);
    /// Removes the first child element `ANode` of the node `AParent` selects.
    void DeleteNode(const QString& AParent, const QString& ANode);
    /// Walks down a plain "/"-separated path from the document element, creating missing elements at the end of
    /// their parents; the last element, or null for an invalid name.
    QDomElement ForceNodes(const QString& APath);

private:
    [[nodiscard]] QDomElement findKey(const QString& Section, const QString& Name) const;
    QDomElement forceKey(const QString& Section, const QString& Name, bool alwaysAppend = false);
    /// The key's text, or nothing when the key is missing, empty or holds elements.
    [[nodiscard]] std::optional<QString> value(const QString& Section, const QString& Name) const;
    void reformat();

    QDomDocument XML;
    QString fFileName;
    bool fFailedToLoad = false;
    QString fEncoding;
    QFileDevice::Permissions m_fileMode = kPrivateFileMode;
    QString m_lastError;
};

/// An element name made from free text: empty unless the first character is an ASCII letter, otherwise the text
/// without every character that is not an ASCII letter or digit ("Open AI-2" gives "OpenAI2").
[[nodiscard]] QString MakeValidXMLName(const QString& S);

/// Whether `name` is a valid XML element name.
[[nodiscard]] bool IsValidXMLName(const QString& name);

/// The stored form of a secret setting: the Base64 text of the UTF-8 bytes of EncodeKeyedText(secret, key).
[[nodiscard]] QString EncodeSecretSetting(const QString& secret, const QString& key);
/// Reverses EncodeSecretSetting; a damaged value gives what DecodeKeyedText gives (usually the empty text).
[[nodiscard]] QString DecodeSecretSetting(const QString& stored, const QString& key);

} // namespace qv
