// SPDX-License-Identifier: GPL-3.0-or-later
// Macro variables: the process-wide store of their text and binary values, known names, change times and
// the actions that set them; plus the path and time routines the interpreter and the editors share.
//
// Names are compared case-sensitively, exactly as typed. A variable holds a text value or a binary value
// (a picture as PNG bytes), never both. The store owns no actions: `VarSetters` only points at them, and an
// action calls ForgetSetter from its destructor so that no entry outlives it.
//
// Main thread only. Background tasks hand their results to the main thread before they are stored.
#pragma once

#include "model/ActionFields.h"
#include "model/MacroActions.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <set>

namespace qv {

class TMacroAction;

namespace platform {
class IClock;
}

// Values of TVariableSource, the source whose value a set-variable action or a result source stores. Stored
// as a signed byte in macro files: never renumber.
inline constexpr TVariableSource vsManualInput = -1;
inline constexpr TVariableSource vsClipboard = 0;
inline constexpr TVariableSource vsFile = 1;
inline constexpr TVariableSource vsLastOCRMatch = 2;
inline constexpr TVariableSource vsDate = 3;
inline constexpr TVariableSource vsDateTime = 4;
inline constexpr TVariableSource vsLastLinesCount = 5;
inline constexpr TVariableSource vsLastFoundX = 6;
inline constexpr TVariableSource vsLastFoundY = 7;
/// Number of the UI text that names a source: "Manual input" is 1391, source n ≥ 0 is 1345 + n.
[[nodiscard]] constexpr int variableSourceTextId(TVariableSource s) noexcept { return s < 0 ? 1391 : 1345 + s; }

/// What happened to an entry of a collection.
enum class TCollectionNotification { cnAdded, cnExtracted, cnRemoved };

/// A variable was set (the store sends cnAdded after every set).
using TVariableChangedCallback = std::function<void(const QString& AVariableName, TCollectionNotification Action)>;
/// A name left the text value map (`Binary` false) or the binary value map (`Binary` true).
using TVariableValueRemovedCallback = std::function<void(const QString& Name, bool Binary)>;

class TVariableStore
{
public:
    /// Stores a text value: setter bookkeeping (`Source`, or no entry when null), value, known name, change
    /// time, removal of a binary value of that name, then OnVariableChanged(Name, cnAdded). Nothing at all
    /// for an empty name.
    void SetVariable(const QString& Name, const QString& Value, TMacroAction* Source = nullptr);
    /// The same for a binary value; a text value of that name is removed.
    void SetVariableBytes(const QString& Name, const QByteArray& Value, TMacroAction* Source = nullptr);

    /// The text value; empty when there is none (a binary value is not returned here). Placeholders use it.
    [[nodiscard]] QString GetVariable(const QString& Name) const;
    /// The binary value; empty when there is none.
    [[nodiscard]] QByteArray GetVariableBytes(const QString& Name) const;
    [[nodiscard]] bool HasBinaryValue(const QString& Name) const { return m_binValues.count(Name) != 0; }

    /// Registers a known name (declared by a loaded action or added by an editor) without a value.
    void AddVarName(const QString& Name);

    /// Whether an entry typed into an editor names a variable rather than a literal value: false when blank
    /// after trimming or equal to the editors' prompt "Value or variable…" (UI text 2031); true when a known
    /// name; otherwise true only when the trimmed text is no number written with the decimal separator.
    [[nodiscard]] bool IsVariableName(const QString& S) const;

    /// The action that last set `Name`, or null.
    [[nodiscard]] TMacroAction* Setter(const QString& Name) const;
    /// Removes every setter entry that points at `Action`. Called by the action's destructor.
    void ForgetSetter(const TMacroAction* Action);

    /// Writes a text value straight into the map: no event, no change time, setter untouched (an edit in the
    /// variable explorer). Keeps a binary value of that name.
    void WriteValueDirect(const QString& Name, const QString& Value);
    /// Every variable keeps its name with an empty text value: text values emptied, binary values replaced by
    /// empty text values, change times and setters emptied. No change event.
    void ResetAllValues();
    /// Empties every map (a cleared document).
    void Clear();
    /// Empties every map except the known names (the start of a playback).
    void ClearValues();

    // Read access to the maps, enumerated in name order.
    [[nodiscard]] const std::map<QString, QString>& VarValues() const { return m_values; }
    [[nodiscard]] const std::map<QString, QByteArray>& VarBinValues() const { return m_binValues; }
    [[nodiscard]] const std::set<QString>& VarNames() const { return m_names; }
    [[nodiscard]] const std::map<QString, QDateTime>& VarChangeTimes() const { return m_changeTimes; }
    [[nodiscard]] const std::map<QString, TMacroAction*>& VarSetters() const { return m_setters; }

    /// Fired after every set; may be empty.
    TVariableChangedCallback OnVariableChanged;
    /// Fired for every name removed from either value map (by a set of the other form, a reset or a clear);
    /// may be empty.
    TVariableValueRemovedCallback OnValueRemoved;

    /// The decimal separator of the number format IsVariableName reads (the user's by default).
    void SetDecimalSeparator(QChar Sep) { m_decimalSep = Sep; }
    /// The clock that stamps change times; null (the default) reads the system clock. Not owned.
    void SetClock(platform::IClock* Clock) { m_clock = Clock; }

private:
    void setterBookkeeping(const QString& Name, TMacroAction* Source);
    void stamp(const QString& Name);
    template <typename Map>
    void removeValue(Map& map, const QString& Name, bool binary);
    template <typename Map>
    void clearValues(Map& map, bool binary);
    /// Sets `Name` to `Value` in `into` and drops it from `other` (whose values are binary when `otherBinary`).
    template <typename Map, typename OtherMap>
    void storeValue(Map& into, OtherMap& other, bool otherBinary, const QString& Name,
                    const typename Map::mapped_type& Value, TMacroAction* Source);

    std::map<QString, QString> m_values;
    std::map<QString, QByteArray> m_binValues;
    std::set<QString> m_names;
    std::map<QString, QDateTime> m_changeTimes;
    std::map<QString, TMacroAction*> m_setters;
    QChar m_decimalSep;
    platform::IClock* m_clock = nullptr;
};

/// The process-wide variable store. Created on first use and never destroyed, so actions destroyed late
/// in shutdown can still deregister; from its creation on, every destroyed action leaves `VarSetters`.
/// Main thread only.
[[nodiscard]] TVariableStore& VariableStore();
/// Tests: makes the process-wide store as new (empty maps, no callbacks, default prompt and clock).
void ResetVariableStore();

// ---- Paths ----

/// `Path` made absolute against the folder of `DocumentFileName` when it is relative and the document has a
/// file name; otherwise `Path` unchanged. The process's current folder is never changed.
[[nodiscard]] QString ResolveDocumentPath(const QString& Path, const QString& DocumentFileName);

/// `Path` resolved against the file of the document that owns `Act` (ResolveDocumentPath); unchanged when
/// `Act` is null or has no document.
[[nodiscard]] QString ResolveActionPath(const QString& Path, const TMacroAction* Act);

/// The field's value (GetFieldValueText) resolved like ResolveActionPath: the files of embedded macros,
/// programs to run and files to wait for.
[[nodiscard]] inline QString GetActionFilePath(TActionField AField, const TMacroAction* Act)
{
    return Act ? ResolveActionPath(Act->GetFieldValueText(AField), Act) : QString();
}

// ---- Times ----

/// A time of day in milliseconds since midnight and a day number (day 1 = 1 January of year 1); a day number
/// of 0 or below means a time of day without a date. Times outside one day are clamped into it.
struct TTimeStamp {
    int Time = 0;
    int Date = 0;
};

/// The moment `Stamp` stands for, seen from `Now`: a stamp with a date as it is; a time of day today when it
/// is still ahead of Now's time of day, else on the day after Now.
[[nodiscard]] QDateTime NextOccurrenceOfTime(const TTimeStamp& Stamp, const QDateTime& Now);

} // namespace qv
