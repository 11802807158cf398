// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ParamModifiers.h"

#include "model/ActionKinds.h"
#include "model/DesktopUtils.h"
#include "model/MacroActions.h"
#include "model/StrParse.h"
#include "model/VariableAccess.h"
#include "model/VariableStore.h"
#include "model/VariableTokens.h"
#include "platform/Clock.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstdlib>

namespace qv {

int TPendingModifiers::IndexOf(const TMacroAction* modifier) const noexcept
{
    // Gives the first position of the modifier in the list; a modifier queued twice is reported by
    // its earlier entry.
    const auto it = std::find(m_items.begin(), m_items.end(), modifier);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

// Makes no check for duplicates: a modifier added twice has two entries and is applied twice.
void TPendingModifiers::Add(TMacroAction* modifier)
{
    if (modifier)
        m_items.push_back(modifier);
}

void TPendingModifiers::Delete(int index)
{
    if (index < 0 || index >= Count())
        return; // nothing at that index: nothing to remove
    m_items.erase(m_items.begin() + index);
}

void TPendingModifiers::Remove(const TMacroAction* modifier)
{
    // Takes out all entries of the pointer in one pass and keeps the others in their order, which
    // decides the result of the Apply functions. The pointer is compared, not followed.
    m_items.erase(std::remove(m_items.begin(), m_items.end(), modifier), m_items.end());
}

TPendingModifiers& PendingModifiers()
{
    // Never destroyed: actions freed by other static objects at exit still remove themselves from it.
    static auto* list = new TPendingModifiers;
    return *list;
}

bool IsParamModifierAction(const TMacroAction* act)
{
    // A null action is answered with false before its kind is looked up.
    return act && actionKindInfo(act->fActionType).isParamModifier;
}

// ---- Variable access ----

namespace {

// The value of `name` in `values` into `value`; false (and `value` untouched) when it has none.
template <class Map, class Value>
bool lookUp(const Map& values, const QString& name, Value& value)
{
    const auto it = values.find(name);
    if (it == values.end())
        return false;
    value = it->second;
    return true;
}

VariableReader storeReader()
{
    // Each of the three functions asks the store when it is called, so a reader kept for long
    // still gives the current values.
    VariableReader reader;
    reader.textValue = [](const QString& name, QString& value) {
        return lookUp(VariableStore().VarValues(), name, value);
    };
    reader.bytesValue = [](const QString& name, QByteArray& value) {
        return lookUp(VariableStore().VarBinValues(), name, value);
    };
    reader.expandTokens = [](const QString& text) {
        return ExpandVariableTokens(text, [](const QString& name) { return VariableStore().GetVariable(name); });
    };
    return reader;
}

VariableReader& variableReader()
{
    static auto* reader = new VariableReader(storeReader()); // never destroyed, like the list above
    return *reader;
}

// Null selects Qt's global generator. A generator set here is called through this pointer, so it
// must outlive its use or be replaced first.
platform::IRandom* g_random = nullptr;

/// A draw in 0 .. n - 1 from the running generator (never re-seeded between draws); 0 when n < 1.
std::int64_t drawBelow(std::int64_t n)
{
    // Must come before the conversion to quint64 below, which would turn a negative n into a huge
    // bound.
    if (n < 1)
        return 0;
    if (g_random)
        return g_random->below(n);
    return std::int64_t(QRandomGenerator::global()->bounded(quint64(n)));
}

/// Two's-complement narrowing, as the stored 32-bit fields wrap.
constexpr std::int32_t wrap32(std::int64_t v) noexcept
{
    // Going through unsigned keeps the low 32 bits: 2147483648 becomes -2147483648.
    return std::int32_t(std::uint32_t(std::uint64_t(v)));
}

bool targetsField(const TMacroAction* m, TActionField field)
{
    // The target field is the low word of fParam5; the high word plays no part in the comparison.
    return LoWord(m->fParam5) == std::uint16_t(field);
}

/// Kind 21: draws anew when asked to, then gives the value that replaces or is added to the field's value.
std::int64_t randomizedValue(TMacroAction* m, std::int64_t current)
{
    // A high word of 1 asks for a new draw at each read of the field. With another value the
    // number already in fParam3 is used again, so repeated reads agree.
    if (HiWord(m->fParam4) == 1) {
        // The two bounds may be stored in either order. With 10 and 5, lo is 5 and hi is 10, and
        // drawBelow(6) gives 0 to 5, so both bounds can come up. The 64-bit type keeps hi - lo + 1
        // from overflowing, even for the full 32-bit range.
        const std::int64_t lo = std::min(m->fParam1, m->fParam2);
        const std::int64_t hi = std::max(m->fParam1, m->fParam2);
        m->fParam3 = wrap32(lo + drawBelow(hi - lo + 1));
    }
    return LoWord(m->fParam4) == 1 ? current + m->fParam3 : m->fParam3;
}

/// Kind 22: the value after the steps made so far.
std::int64_t incrementedValue(const TMacroAction* m, std::int64_t current)
{
    // Adds fCount random steps, each from 0 to |fParam1| - 1. They are drawn afresh on each call,
    // so two reads of one field can differ. The absolute value is taken in 64 bits because that of
    // the smallest 32-bit number does not fit into 32.
    if (m->fParam4 == 1)
        return current + RandomSum(wrap32(std::llabs(std::int64_t(m->fParam1))), m->fCount);
    // A value of 10 with a step of 5 and a count of 3 gives 25. The product is formed in 64 bits;
    // the callers wrap the result.
    return current + std::int64_t(m->fParam1) * m->fCount;
}

QString listFileText(const TMacroAction* m)
{
    // fExecValue holds the file's path here. A file that cannot be opened gives an empty text and
    // so a list without items.
    return ReadTextFile(TrimControl(m->fExecValue));
}

} // namespace

void SetVariableReader(VariableReader reader)
{
    // Replaces the contents of the one shared reader, so references from CurrentVariableReader see
    // the new functions.
    variableReader() = std::move(reader);
}

void RestoreStoreVariableReader()
{
    variableReader() = storeReader();
}

const VariableReader& CurrentVariableReader()
{
    return variableReader();
}

void SetModifierRandom(platform::IRandom* random)
{
    g_random = random;
}

// ---- Applying the modifiers ----

QString ListItemAt(const QString& list, std::int32_t position, bool wrap)
{
    // A final "\r" ends the last item; it does not start an empty one.
    return GetListItem(list.endsWith(u'\r') ? list.chopped(1) : list, position, QStringLiteral("\r"), wrap);
}

std::int32_t ApplyIntModifiers(std::int32_t value, TActionField field)
{
    // Calculates in 64 bits, so that a sum past the 32-bit range wraps in wrap32 instead of
    // overflowing a signed type.
    std::int64_t v = value;
    // Each modifier works on the result of the one before it, so order counts: an increment after
    // a list item changes that item, while an increment before it is overwritten.
    for (TMacroAction* m : PendingModifiers()) {
        if (!targetsField(m, field))
            continue;
        switch (m->fActionType) {
        case 25: {
            QString text;
            // A variable without a text value leaves v as it was.
            const VariableReader& vars = variableReader();
            if (vars.textValue && vars.textValue(m->fText, text))
                v = DecimalIntOrZero(text);
            break;
        }
        case 23:
        case 43: {
            QString list = m->fParam4 == 1 ? listFileText(m) : m->fExecValue;
            // Without the line feeds a CR LF becomes the single carriage return that ListItemAt
            // cuts at.
            list.remove(u'\n');
            v = DecimalIntOrZero(ListItemAt(list, m->fCount, m->fParam3 == 1));
            break;
        }
        case 21:
            v = randomizedValue(m, v);
            break;
        case 22:
            v = incrementedValue(m, v);
            break;
        default:
            break;
        }
        // Wrapped after each modifier, so the next one starts from a value that fits the 32-bit
        // field.
        v = wrap32(v);
    }
    return wrap32(v);
}

QString ApplyTextModifiers(const QString& text, TActionField field)
{
    QString s = text;
    for (TMacroAction* m : PendingModifiers()) {
        if (!targetsField(m, field))
            continue;
        switch (m->fActionType) {
        case 25: {
            const VariableReader& vars = variableReader();
            QString value;
            QByteArray bytes;
            // The text value has precedence; bytes are a fallback and are shown as Base64. With
            // neither, the text stays unchanged.
            if (vars.textValue && vars.textValue(m->fText, value))
                s = value;
            else if (vars.bytesValue && vars.bytesValue(m->fText, bytes))
                s = BytesToBase64(bytes);
            break;
        }
        case 23:
        case 43:
            if (m->fParam4 == 1) {
                s = ListItemAt(ListWithCarriageReturns(listFileText(m)), m->fCount, m->fParam3 == 1);
            } else {
                // The item is cut out before its escapes are decoded. An escaped carriage return
                // inside an item therefore becomes part of its text and does not split the list.
                // Text from a file, above, is not decoded.
                s = DecodeControlEscapes(ListItemAt(m->fExecValue, m->fCount, m->fParam3 == 1));
            }
            break;
        case 21:
            // The current text is read as a number just when the draw is added to it; otherwise
            // randomizedValue ignores the 0 passed here.
            s = QString::number(wrap32(randomizedValue(m, LoWord(m->fParam4) == 1 ? DecimalIntOrZero(s) : 0)));
            break;
        case 22:
            s = QString::number(wrap32(incrementedValue(m, DecimalIntOrZero(s))));
            break;
        default:
            break;
        }
    }
    return s;
}

QString ListWithCarriageReturns(QString fileText)
{
    // The pairs have to go first: replacing line feeds first would make two carriage returns of a
    // CR LF and put an empty item between the lines.
    fileText.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    fileText.replace(u'\n', u'\r');
    return fileText;
}

std::int32_t RandomSum(std::int32_t range, std::int32_t count)
{
    std::int64_t sum = 0;
    for (std::int32_t i = 0; i < count; ++i)
        sum += drawBelow(range);
    return wrap32(sum);
}

std::int32_t HalveTolerance(std::int32_t value)
{
    if (value == 0)
        return 0;
    const std::int64_t v = value;
    // 5 gives 3, 4 gives 2 and -5 gives -2, since C++ division cuts toward zero and only a
    // positive remainder adds one.
    return std::int32_t(v / 2 + ((v % 2) > 0 ? 1 : 0)); // rounded up, also for negative values
}

std::int32_t DoubleTolerance(std::int32_t value)
{
    // The doubling is done in 64 bits and then wrapped: 1073741824 becomes -2147483648. A stored 5
    // is shown as 3 and goes back as 6, so odd stored values do not survive the round trip.
    return wrap32(std::int64_t(value) * 2);
}

} // namespace qv
