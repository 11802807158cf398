// SPDX-License-Identifier: GPL-3.0-or-later
// The UI translator: every text the user sees comes from numbered string tables, one per UI language, built
// into the program as resources ("LANGUAGES_FILE" lists the languages, "LANGUAGE_<code>" holds one table).
// This half answers lookups by number; translating whole widget trees lives in model/i18n/ui/FormTranslator.h.
//
// Markers inside a text, applied at lookup time: "#10", "#13", "#9" (line feed, carriage return, tab; a "#"
// right before a marker makes it plain text), "%appname%" (the product name), "&" before an accelerator letter
// ("&&" is one literal "&"), and "{HINT}" followed by the number of the text that serves as the hint.
//
// Main thread only: the tables are filled once and only read afterwards.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

namespace qv {

/// The product name that replaces "%appname%" in every text.
inline constexpr char16_t kAppTitle[] = u"Quorvel";

/// Resource names of the language list and of one language's table (the code replaces "%1").
inline constexpr char16_t kLanguagesResource[] = u"LANGUAGES_FILE";
inline constexpr char16_t kLanguageResourcePattern[] = u"LANGUAGE_%1";

/// Language id of English, the id reported when no language is current.
inline constexpr int kEnglishLanguageId = 9;

class TTranslator
{
public:
    /// Reads the lines of a resource by name; false when there is no such resource.
    using ResourceReader = std::function<bool(const QString& name, QStringList& lines)>;

    /// Loads the language list and every table from the program's resources. Afterwards the first language
    /// of the list is current, or none when the list is missing or empty.
    TTranslator();
    /// Loads from `reader` instead of the program's resources (tests, tools).
    explicit TTranslator(const ResourceReader& reader);

    // ---- Languages ----
    [[nodiscard]] int CurrentLanguage() const { return fCurLang; }
    /// An index outside 0 .. LanguageCount() - 1 changes nothing.
    void SetCurrentLanguage(int index);
    /// The numeric id of the current language; 9 when none is current.
    [[nodiscard]] int CurLanguageID() const;
    /// Makes the first language with that id current; an unknown id changes nothing.
    void SetCurLanguageID(int id);
    /// The current id as two upper-case hexadecimal digits ("09" English, "07" German); "09" when none.
    [[nodiscard]] QString CurLanguageIDStr() const;
    /// Display name of the current language; empty when none.
    [[nodiscard]] QString CurLanguageName() const;
    [[nodiscard]] int LanguageCount() const { return int(fLangStrs.size()); }
    /// Display name of the language at list position `index` (a position, not an id); empty outside the list.
    [[nodiscard]] QString LanguageById(int index) const;
    /// List position of the first language with that id; -1 when none.
    [[nodiscard]] int IndexOfLangID(int langId) const;

    // ---- Lookups. Every one gives the empty text for an unknown, zero or negative number or when no
    // language is current; there is no fall-back to another language. ----

    /// The text of `Id` with escapes decoded and "%appname%" replaced; with `RemoveAltKeys` every single "&"
    /// removed and every "&&" turned into "&". A "{HINT}" marker is kept.
    [[nodiscard]] QString TranslateStr(int Id, bool RemoveAltKeys = false) const;
    /// The text of `Index` up to a "{HINT}" marker, decoded, "%appname%" replaced, "&" kept. `OldCaption` is
    /// not used: a missing number gives the empty text.
    [[nodiscard]] QString GetCaption(int Index, const QString& OldCaption = {}) const;
    /// The decoded text of the number after "{HINT}" in the text of `Index` (a number that does not parse
    /// counts as 0); empty when the text holds no marker.
    [[nodiscard]] QString GetHint(int Index) const;
    /// GetCaption of `Index` without accelerator marks.
    [[nodiscard]] QString CleanText(int Index) const;
    /// Whether the current table holds `Id` (raw, before any decoding).
    [[nodiscard]] bool HasText(int Id) const;
    /// The raw text of `Id` in the current table, as stored in the resource.
    [[nodiscard]] QString RawText(int Id) const;

    // ---- Form translation support ----
    /// The tag value that marks a component as not translated; 0 after creation.
    [[nodiscard]] int NoTransTag() const { return fNoTransTag; }
    /// Components that form translation leaves alone. Held weakly: a destroyed component drops out.
    void AddExclusion(QObject* Value);
    [[nodiscard]] bool IsExcluded(const QObject* component) const;

    /// Numbers that occurred more than once in a table while loading, as "CODE:number"; the first text of a
    /// number is kept. The shipped tables have none (a test checks it).
    [[nodiscard]] const QStringList& DuplicateIds() const { return m_duplicates; }
    /// Every number of the current table, ascending.
    [[nodiscard]] QList<int> TextIds() const;

    // ---- Pure helpers of the table format and the markers ----

    /// Parses one line of a language table: `id` > 0 and `text` (doubled quotes already undone) on success;
    /// false for blank lines, comments and malformed lines.
    static bool ParseTableLine(const QString& line, int& id, QString& text);
    /// Parses one line of the language list "name|id|code" (id decimal, or hexadecimal after "$"; no number
    /// gives 9). False when the line does not count.
    static bool ParseLanguageLine(const QString& line, QString& name, int& langId, QString& code);
    /// Decodes "#10", "#13" and "#9", left to right; "#" before a marker makes the marker's digits plain.
    static QString DecodeEscapes(const QString& text);
    /// Removes accelerator marks from the end to the start: a single "&" is deleted, "&&" becomes "&".
    static QString RemoveAccelerators(const QString& text);

private:
    void load(const ResourceReader& reader);
    [[nodiscard]] const QHash<int, QString>* currentTable() const;
    [[nodiscard]] QString finish(const QString& raw) const;

    QStringList fLangStrs;
    QList<int> fLangNums;
    QList<QPointer<QObject>> fExclusions;
    int fCurLang = -1;
    int fNoTransTag = 0;
    QList<QHash<int, QString>> StringData;
    QStringList m_duplicates;
};

/// The process-wide translator, created and loaded from the program's resources on first use. Main thread only.
[[nodiscard]] TTranslator& Translator();

} // namespace qv
