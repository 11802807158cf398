// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/VariableStore.h"

#include "model/StrParse.h"
#include "model/Translate.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace qv {

// ---- The store ----

void TVariableStore::setterBookkeeping(const QString& Name, TMacroAction* Source)
{
    // A null source erases the old entry, so Setter never keeps naming an action whose value has
    // since been overwritten.
    if (Source)
        m_setters[Name] = Source;
    else
        m_setters.erase(Name);
}

void TVariableStore::stamp(const QString& Name)
{
    m_changeTimes[Name] = m_clock ? m_clock->now() : QDateTime::currentDateTime();
}

// Erasing yields 0 or 1, so the callback fires only when the name really had a value in this map.
template <typename Map>
void TVariableStore::removeValue(Map& map, const QString& Name, bool binary)
{
    if (map.erase(Name) && OnValueRemoved)
        OnValueRemoved(Name, binary);
}

template <typename Map>
void TVariableStore::clearValues(Map& map, bool binary)
{
    // The values move to a local map first: a callback finds the member map already empty and may
    // set variables without disturbing the loop.
    Map old;
    old.swap(map);
    if (OnValueRemoved) {
        for (const auto& entry : old)
            OnValueRemoved(entry.first, binary);
    }
}

// The order matters to listeners. When text replaces a picture, the text, name and time are in
// place before OnValueRemoved(Name, true) runs, and OnVariableChanged comes last, when only the
// new form is left.
template <typename Map, typename OtherMap>
void TVariableStore::storeValue(Map& into, OtherMap& other, bool otherBinary, const QString& Name,
                                const typename Map::mapped_type& Value, TMacroAction* Source)
{
    if (Name.isEmpty())
        return;
    setterBookkeeping(Name, Source);
    into[Name] = Value;
    m_names.insert(Name);
    stamp(Name);
    removeValue(other, Name, otherBinary);
    if (OnVariableChanged)
        OnVariableChanged(Name, TCollectionNotification::cnAdded);
}

void TVariableStore::SetVariable(const QString& Name, const QString& Value, TMacroAction* Source)
{
    // The flag describes the map that loses the name, here the binary one, not the value being
    // stored.
    storeValue(m_values, m_binValues, true, Name, Value, Source);
}

void TVariableStore::SetVariableBytes(const QString& Name, const QByteArray& Value, TMacroAction* Source)
{
    storeValue(m_binValues, m_values, false, Name, Value, Source);
}

QString TVariableStore::GetVariable(const QString& Name) const
{
    const auto it = m_values.find(Name);
    return it == m_values.end() ? QString() : it->second;
}

QByteArray TVariableStore::GetVariableBytes(const QString& Name) const
{
    const auto it = m_binValues.find(Name);
    return it == m_binValues.end() ? QByteArray() : it->second;
}

void TVariableStore::AddVarName(const QString& Name)
{
    if (!Name.isEmpty())
        m_names.insert(Name);
}

bool TVariableStore::IsVariableName(const QString& S) const
{
    const QString trimmed = TrimControl(S);
    if (trimmed.isEmpty() || S == UiText(2031))
        return false;
    // Known names are looked up as typed and before the number test, so a registered variable
    // called "12" counts as a variable, while an unregistered "12" is a literal.
    if (m_names.count(S))
        return true;
    // An integer is a number too, so one parse with the decimal separator covers both.
    double number = 0;
    return !StrToFloatSep(trimmed, m_decimalSep.isNull() ? SystemDecimalSeparator() : m_decimalSep, number);
}

TMacroAction* TVariableStore::Setter(const QString& Name) const
{
    const auto it = m_setters.find(Name);
    return it == m_setters.end() ? nullptr : it->second;
}

void TVariableStore::ForgetSetter(const TMacroAction* Action)
{
    if (!Action)
        return;
    // One action may have set several names, so the whole map is scanned. The pointer is only
    // compared, never followed, which suits a call from a destructor.
    std::erase_if(m_setters, [Action](const auto& entry) { return entry.second == Action; });
}

void TVariableStore::WriteValueDirect(const QString& Name, const QString& Value)
{
    // Creates the entry when there is none, but does not add the name to the known names.
    if (!Name.isEmpty())
        m_values[Name] = Value;
}

void TVariableStore::ResetAllValues()
{
    for (auto& entry : m_values)
        entry.second.clear();
    // Indexing creates the missing text entries. This has to run before the binary map, which
    // supplies the names, is emptied.
    for (const auto& entry : m_binValues)
        m_values[entry.first].clear();
    // The names stay listed with empty values, so dropping the pictures is no removal.
    m_binValues.clear();
    m_changeTimes.clear();
    m_setters.clear();
}

void TVariableStore::Clear()
{
    ClearValues();
    m_names.clear();
}

// Change times and setters go last, so a removal callback can still read them.
void TVariableStore::ClearValues()
{
    clearValues(m_values, false);
    clearValues(m_binValues, true);
    m_changeTimes.clear();
    m_setters.clear();
}

TVariableStore& VariableStore()
{
    // Never destroyed: actions freed during shutdown still deregister from it.
    static TVariableStore* const store = [] {
        // The handler looks the store up at each call and runs only when an action is destroyed,
        // not during this initialisation.
        AddActionDestroyedHandler([](const TMacroAction* action) { VariableStore().ForgetSetter(action); });
        return new TVariableStore;
    }();
    return *store;
}

void ResetVariableStore()
{
    // Assigning in place keeps the store's address, so references to it and the destruction
    // handler stay valid. No removal is reported.
    VariableStore() = TVariableStore();
}

// ---- Paths ----

QString ResolveDocumentPath(const QString& Path, const QString& DocumentFileName)
{
    if (Path.isEmpty() || DocumentFileName.isEmpty() || QDir::isAbsolutePath(Path))
        return Path;
    const QString folder = QFileInfo(DocumentFileName).absolutePath();
    // For "../a.txt" and a document "/m/x/doc", the folder is "/m/x" and the cleaned result
    // "/m/a.txt".
    return QDir::cleanPath(QDir(folder).absoluteFilePath(Path));
}

QString ResolveActionPath(const QString& Path, const TMacroAction* Act)
{
    const TMacroFile* document = Act ? Act->ParentFile() : nullptr;
    return document ? ResolveDocumentPath(Path, document->FileName()) : Path;
}

// ---- Times ----

QDateTime NextOccurrenceOfTime(const TTimeStamp& Stamp, const QDateTime& Now)
{
    // A day has 86400000 ms, and QTime would be invalid outside it; 90000000 becomes 23:59:59.999.
    const QTime time = QTime::fromMSecsSinceStartOfDay(std::clamp(Stamp.Time, 0, 86399999));
    if (Stamp.Date > 0) {
        // Day 1 is 1 January of year 1 (proleptic Gregorian); its Julian day is 1721426.
        return QDateTime(QDate::fromJulianDay(qint64(Stamp.Date) + 1721425), time);
    }
    const int nowMs = Now.time().msecsSinceStartOfDay();
    // The comparison is strict: at 10:00 (36000000) a stamp of 39600000 means today at 11:00, but
    // one of exactly 36000000 means tomorrow.
    const QDate day = Stamp.Time > nowMs ? Now.date() : Now.date().addDays(1);
    return QDateTime(day, time);
}

} // namespace qv
