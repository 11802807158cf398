// SPDX-License-Identifier: GPL-3.0-or-later
// Translation glossaries: a named list of word/translation pairs for one language pair, kept in an XML settings
// node and handed to a translation request in a one-line form.
//
// Value types for the main thread; the process-wide lists below are made empty and nothing in the program fills
// them.
#pragma once

#include "ai/AIOptions.h"

#include <QDomElement>
#include <QDomNode>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace qv {

class TGlossary
{
public:
    /// Empty fields and no entries.
    TGlossary() = default;

    [[nodiscard]] QString Name() const { return fName; }
    void SetName(const QString& Value) { fName = Value; }
    /// The glossary's identifier on a service.
    [[nodiscard]] QString ID() const { return fID; }
    void SetID(const QString& Value) { fID = Value; }
    /// Two-letter codes of the language pair.
    [[nodiscard]] QString FromLang() const { return fFromLang; }
    void SetFromLang(const QString& Value) { fFromLang = Value; }
    [[nodiscard]] QString ToLang() const { return fToLang; }
    void SetToLang(const QString& Value) { fToLang = Value; }

    /// The entries, one a line: a word, "=" and its translation (names compare without regard to case).
    [[nodiscard]] const OptionList& Dict() const { return m_dict; }
    [[nodiscard]] OptionList& Dict() { return m_dict; }
    /// The entries as one text, separated by carriage returns (quoted as an option text is).
    [[nodiscard]] QString DictionaryText() const { return m_dict.delimitedText(); }
    /// Replaces the entries from such a text.
    void SetDictionaryText(const QString& Value) { m_dict.setDelimitedText(Value); }
    [[nodiscard]] bool IsEmpty() const { return m_dict.count() == 0; }

    /// Appends the element "glossary" to `parent`: "name", then "id", "fromlang" and "tolang" when they are not
    /// empty, then "dict" with DictionaryText. `parent` is a document or a node of one.
    void SaveToXML(QDomNode& parent) const;
    /// Reads an element written by SaveToXML: each of "name", "id", "fromlang", "tolang" and "dict" that is
    /// present sets its field, an absent one leaves it. Line ends of "dict" (CR LF, then LF) become carriage
    /// returns.
    void LoadFromXML(const QDomElement& element);

    /// The entries in the form a translation request carries: joined by ";", each "=" written as ",", an entry
    /// holding ";" or a double quote in double quotes with inner quotes doubled ("a,b;c,d").
    [[nodiscard]] QString DictionaryForParams() const;

private:
    QString fName;
    QString fID;
    QString fFromLang;
    QString fToLang;
    OptionList m_dict;
};

/// The process-wide glossary list; empty, and the program fills it nowhere.
[[nodiscard]] std::vector<std::unique_ptr<TGlossary>>& Glossaries();
/// The process-wide comma-separated list beside it; empty, and the program fills it nowhere.
[[nodiscard]] QStringList& GlossaryCommaList();

} // namespace qv
