// SPDX-License-Identifier: GPL-3.0-or-later
// The field view of TMacroAction: which member (or part of a member) every field id addresses for each kind.
#include "model/ActionFields.h"

#include "model/ActionKinds.h"
#include "model/DesktopUtils.h"
#include "model/MacroActions.h"
#include "model/ParamModifiers.h"
#include "model/StrParse.h"
#include "model/VariableAccess.h"

#include <array>
#include <limits>
#include <optional>
#include <utility>

namespace qv {

// ---- The field catalogue ----

namespace {

// clang-format off
constexpr std::array<ActionFieldInfo, Field::Last - Field::First + 1> kFields{{
    //id                     text  integer
    {Field::WindowExtra,        0, false},
    {Field::All,             1233, false},
    {Field::Text,            1234, false},
    {Field::WindowTitle,     1235, false},
    {Field::AppOrFile,       1236, false},
    {Field::Label,           1237, false},
    {Field::TargetLabel,     1238, false},
    {Field::TimeoutLabel,    1239, false},
    {Field::Parameters,      1240, false},
    {Field::Comment,         1241, false},
    {Field::Delay,           1242, true},
    {Field::X,               1243, true},
    {Field::Y,               1244, true},
    {Field::EndX,            1245, true},
    {Field::EndY,            1246, true},
    {Field::Value,           1247, true},
    {Field::KeyCount,        1248, true},
    {Field::MoveDuration,    1249, true},
    {Field::Image,           1250, false},
    {Field::ButtonOrKey,        0, true},
    {Field::PressFlag,          0, true},
    {Field::RelativeLow,        0, true},
    {Field::RelativeHigh,       0, true},
    {Field::ClickCount,         0, true},
    {Field::TimeoutLow,         0, true},
    {Field::WaitMin,            0, true},
    {Field::WaitMax,            0, true},
    {Field::SearchRect,         0, false},
}};
// clang-format on

constexpr bool fieldRowsInOrder()
{
    for (std::size_t i = 0; i < kFields.size(); ++i)
        if (kFields[i].id != int(i) + Field::First)
            return false;
    return true;
}
static_assert(fieldRowsInOrder(), "one row per field id -1..26, in order");

} // namespace

const ActionFieldInfo* actionFieldInfo(int field) noexcept
{
    if (field < Field::First || field > Field::Last)
        return nullptr;
    return &kFields[std::size_t(field - Field::First)];
}

bool ParseDecimalInt(const QString& text, std::int32_t& value)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    if (i == n)
        return false;
    std::int64_t magnitude = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            return false;
    }
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<std::int32_t>::max())
        return false;
    value = std::int32_t(signedValue);
    return true;
}

std::int32_t DecimalIntOrZero(const QString& text)
{
    std::int32_t v = 0;
    return ParseDecimalInt(text, v) ? v : 0;
}

// ---- Reading and writing by field id ----

namespace {

constexpr QChar kSep = u'|';
const QString kAnyMarker = QStringLiteral("????");

// Kind groups of the field table.
constexpr std::uint64_t kWaits = kindSet({8, 9, 12, 14, 15, 17, 18, 19, 20, 27, 29, 41});
constexpr std::uint64_t kPlainText = kindSet({6, 10, 15, 20, 23, 30, 31, 32, 34, 35, 39, 42, 43});
constexpr std::uint64_t kNameAndValue = kindSet({24, 25, 26});
constexpr std::uint64_t kResultVar = kindSet({27, 28, 29});
constexpr std::uint64_t kPromptInText = kindSet({33, 44});
constexpr std::uint64_t kPromptInSettings = kindSet({37, 38, 40});
constexpr std::uint64_t kTargetWritable = kindSet({8, 9, 14, 15, 17, 18, 19, 20, 30, 41});
constexpr std::uint64_t kTargetReadOnly =
    kindSet({21, 22, 23, 24, 25, 26, 27, 31, 33, 35, 37, 38, 39, 40, 43, 44});
constexpr std::uint64_t kTimeoutWritable = kWaits | kindBit(44);
constexpr std::uint64_t kTimeoutReadOnly = kindSet({26, 31});
constexpr std::uint64_t kMouseAt = kindSet({1, 3});

/// One cell of the table as read: whether the field applies, its text form and, for integer cells, the number.
struct FieldRead
{
    bool applies = false;
    QString text;
    std::optional<std::int32_t> number;
};

FieldRead none()
{
    return {};
}

FieldRead textCell(const QString& text)
{
    return {true, text, std::nullopt};
}

FieldRead intCell(std::int32_t value)
{
    return {true, QString::number(value), value};
}

/// A text cell whose integer form is the text's decimal number, or not applicable.
FieldRead numericTextCell(const QString& text)
{
    FieldRead r = textCell(text);
    std::int32_t v = 0;
    if (ParseDecimalInt(text, v))
        r.number = v;
    return r;
}

QStringList splitParts(const QString& text, bool anyMarker, int minCount)
{
    TSplitResult parts;
    SplitEscaped(text, parts, kSep, anyMarker ? kAnyMarker : QString(), minCount, 0);
    return parts;
}

QString partAt(const QStringList& parts, int index)
{
    return index < parts.size() ? parts[index] : QString();
}

QString escaped(const QString& part)
{
    return EscapeSeparator(part, kSep);
}

/// Joins parts of a packed text. An empty middle part is written as the any-marker: written as nothing, its
/// two separators would read as one escaped "|" and merge its neighbours.
QString joinParts(const QStringList& parts)
{
    QString out;
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += kSep;
        const bool middle = i > 0 && i + 1 < parts.size();
        out += parts[i].isEmpty() && middle ? kAnyMarker : escaped(parts[i]);
    }
    return out;
}

/// The stored parts as they stand (an any-marker stays a marker), padded to `count`.
QStringList storedParts(const QString& text, int count)
{
    QStringList parts = splitParts(text, false, count);
    while (parts.size() > count)
        parts.removeLast(); // the table packs at most `count` parts; more come only from hand-made text
    return parts;
}

QString withPart(const QString& text, int count, int index, const QString& value)
{
    QStringList parts = storedParts(text, count);
    parts[index] = value;
    return joinParts(parts);
}

/// The text before the first "|": empty when there is no "|" or the text starts with it.
QString beforeFirstBar(const QString& text)
{
    const qsizetype at = text.indexOf(kSep);
    return at <= 0 ? QString() : text.left(at);
}

/// The text after the first "|"; empty when there is none.
QString afterFirstBar(const QString& text)
{
    const qsizetype at = text.indexOf(kSep);
    return at < 0 ? QString() : text.mid(at + 1);
}

/// The prompt in front of the AI settings of kinds 33, 37, 38, 40 and 44 ends at the first "|"; a "|" inside
/// the prompt is stored as this marker, the form the AI editors write.
const QString kPromptPipe = QStringLiteral("~pipe~");

/// The prompt of an AI action's text: the part before its first "|" with the marker read back as "|".
QString promptOf(const QString& text)
{
    return PromptFromStored(beforeFirstBar(text));
}

/// The text with its prompt replaced: every "|" of the value as the marker, followed by the old text from its
/// first "|" on (the value alone when there is none). Texts holding a doubled "|" in front of the settings
/// still read as before (up to the first "|").
QString withPrompt(const QString& text, QString value)
{
    value.replace(kSep, kPromptPipe);
    const qsizetype at = text.indexOf(kSep);
    return at < 0 ? value : QString(value + text.mid(at));
}

/// The text up to and including its first "|" followed by the value as it stands.
QString replaceAfterFirstBar(const QString& text, const QString& value)
{
    const qsizetype at = text.indexOf(kSep);
    return at < 0 ? QString(kSep + value) : QString(text.left(at + 1) + value);
}

FieldRead readField(const TMacroAction& a, TActionField field)
{
    const int k = a.fActionType;
    const auto in = [k](std::uint64_t set) { return inKindSet(set, k); };
    switch (field) {
    case Field::WindowExtra:
        return k == 8 ? textCell(partAt(splitParts(a.fText, true, 0), 2)) : none();
    case Field::Text:
        if (in(kPlainText))
            return textCell(a.fText);
        if (in(kNameAndValue))
            return textCell(partAt(splitParts(a.fText, false, 2), 0));
        if (in(kResultVar))
            return textCell(a.fTargetLabel);
        if (in(kPromptInText))
            return textCell(promptOf(a.fText));
        if (in(kPromptInSettings))
            return textCell(promptOf(a.fTimeoutLabel));
        return none();
    case Field::WindowTitle:
        return k == 8 ? textCell(partAt(splitParts(a.fText, true, 0), 1)) : none();
    case Field::AppOrFile:
        if (k == 19)
            return textCell(a.fText);
        if (in(kindSet({8, 16, 36})))
            return textCell(partAt(splitParts(a.fText, true, 0), 0));
        return none();
    case Field::Label:
        return textCell(a.fLabelName);
    case Field::TargetLabel:
        if (in(kindSet({11, 12})))
            return textCell(a.fText);
        if (in(kTargetWritable | kTargetReadOnly))
            return textCell(a.fTargetLabel);
        return none();
    case Field::TimeoutLabel:
        return in(kTimeoutWritable | kTimeoutReadOnly) ? textCell(a.fTimeoutLabel) : none();
    case Field::Parameters:
        if (in(kindSet({16, 36})))
            return textCell(partAt(splitParts(a.fText, true, 0), 1));
        if (k == 24 || k == 26) {
            const QString part = partAt(splitParts(a.fText, false, 2), 1);
            return k == 24 && a.fParam1 == -1 ? numericTextCell(part) : textCell(part);
        }
        if (in(kPromptInText))
            return textCell(afterFirstBar(a.fText));
        if (in(kPromptInSettings))
            return textCell(afterFirstBar(a.fTimeoutLabel));
        if (k == 42) {
            if (a.fParam1 < 1)
                return textCell(a.fTimeoutLabel);
            const qsizetype at = a.fTimeoutLabel.indexOf(kSep);
            return textCell(at < 0 ? a.fTimeoutLabel : a.fTimeoutLabel.mid(at + 1));
        }
        return none();
    case Field::Comment:
        return textCell(a.fComment);
    case Field::Delay:
        if (k == 0)
            return intCell(a.fDelay);
        if (k == 7)
            return intCell(a.fParam1);
        return in(kWaits) ? intCell(LoWord(a.fDelay)) : none();
    case Field::X:
        return in(kindSet({0, 8, 9})) ? intCell(a.fParam1) : in(kMouseAt) ? intCell(a.fParam3) : none();
    case Field::Y:
        return in(kindSet({0, 8, 9})) ? intCell(a.fParam2) : in(kMouseAt) ? intCell(a.fParam4) : none();
    case Field::EndX:
        return in(kindSet({0, 8})) ? intCell(a.fParam3) : none();
    case Field::EndY:
        return in(kindSet({0, 8})) ? intCell(a.fParam4) : none();
    case Field::Value:
        if (k == 2)
            return intCell(a.fParam2);
        if (k == 22)
            return intCell(a.fParam1);
        if (k == 24 && a.fParam1 == -1)
            return numericTextCell(partAt(splitParts(a.fText, false, 2), 1));
        if (k == 37)
            return textCell(a.fText2);
        if (k == 42 && a.fParam1 > 0) {
            const qsizetype at = a.fTimeoutLabel.indexOf(kSep);
            return textCell(at < 0 ? QString() : DecodeControlEscapes(a.fTimeoutLabel.left(at)));
        }
        return none();
    case Field::KeyCount:
        return in(kindSet({3, 4, 5, 6})) ? intCell(a.fCount) : intCell(1);
    case Field::MoveDuration:
        return k == 0 ? intCell(a.fDelay) : none();
    case Field::Image:
        return textCell(k == 37 && a.fParam5 > 0 ? a.fExecValue : a.fText);
    case Field::ButtonOrKey:
        return in(kindSet({1, 3, 4, 5})) ? intCell(a.fParam1) : none();
    case Field::PressFlag:
        return k == 4 ? intCell(a.fParam3) : none();
    case Field::RelativeLow:
        return k == 0 ? intCell(a.fParam5) : in(kMouseAt) ? intCell(LoWord(a.fParam5)) : none();
    case Field::RelativeHigh:
        return in(kMouseAt) ? intCell(HiWord(a.fParam5)) : none();
    case Field::ClickCount:
        return k == 3 ? intCell(a.fCount) : none();
    case Field::TimeoutLow:
        return in(kWaits | kindBit(44)) ? intCell(LoWord(a.fDelay)) : none();
    case Field::WaitMin:
        return k == 7 ? intCell(a.fParam1) : none();
    case Field::WaitMax:
        return k == 7 ? intCell(std::max(a.fParam1, a.fParam2)) : none();
    default: // All, SearchRect (a rectangle only) and ids outside the catalogue
        return none();
    }
}

/// Writes an integer cell; false when the field is not an integer cell of the kind (or is read-only).
bool writeIntField(TMacroAction& a, TActionField field, std::int32_t v)
{
    const int k = a.fActionType;
    const auto in = [k](std::uint64_t set) { return inKindSet(set, k); };
    std::int32_t* target = nullptr;
    switch (field) {
    case Field::Delay:
        if (k == 0)
            target = &a.fDelay;
        else if (k == 7)
            target = &a.fParam1;
        else if (in(kWaits))
            return a.fDelay = SetLoWord(a.fDelay, std::uint16_t(v)), true;
        break;
    case Field::X:
        target = in(kindSet({0, 8, 9})) ? &a.fParam1 : in(kMouseAt) ? &a.fParam3 : nullptr;
        break;
    case Field::Y:
        target = in(kindSet({0, 8, 9})) ? &a.fParam2 : in(kMouseAt) ? &a.fParam4 : nullptr;
        break;
    case Field::EndX:
        target = in(kindSet({0, 8})) ? &a.fParam3 : nullptr;
        break;
    case Field::EndY:
        target = in(kindSet({0, 8})) ? &a.fParam4 : nullptr;
        break;
    case Field::Value:
        target = k == 2 ? &a.fParam2 : k == 22 ? &a.fParam1 : nullptr;
        break;
    case Field::KeyCount:
        target = in(kindSet({3, 4, 5})) ? &a.fCount : nullptr;
        break;
    case Field::MoveDuration:
        target = k == 0 ? &a.fDelay : nullptr;
        break;
    case Field::ButtonOrKey:
        target = in(kindSet({1, 3, 4, 5})) ? &a.fParam1 : nullptr;
        break;
    case Field::PressFlag:
        target = k == 4 ? &a.fParam3 : nullptr;
        break;
    case Field::RelativeLow:
        if (k == 0)
            target = &a.fParam5;
        else if (in(kMouseAt))
            return a.fParam5 = SetLoWord(a.fParam5, std::uint16_t(v)), true;
        break;
    case Field::RelativeHigh:
        if (in(kMouseAt))
            return a.fParam5 = SetHiWord(a.fParam5, std::uint16_t(v)), true;
        break;
    case Field::ClickCount:
        target = k == 3 ? &a.fCount : nullptr;
        break;
    case Field::TimeoutLow:
        if (in(kWaits | kindBit(44)))
            return a.fDelay = SetLoWord(a.fDelay, std::uint16_t(v)), true;
        break;
    case Field::WaitMin:
        target = k == 7 ? &a.fParam1 : nullptr;
        break;
    case Field::WaitMax:
        target = k == 7 ? &a.fParam2 : nullptr;
        break;
    default:
        break;
    }
    if (!target)
        return false;
    *target = v;
    return true;
}

/// Writes a text cell; false when the field is not a writable text cell of the kind.
bool writeTextField(TMacroAction& a, TActionField field, const QString& v)
{
    const int k = a.fActionType;
    const auto in = [k](std::uint64_t set) { return inKindSet(set, k); };
    switch (field) {
    case Field::Text:
        if (in(kPlainText))
            a.fText = v;
        else if (in(kNameAndValue))
            a.fText = withPart(a.fText, 2, 0, v);
        else if (in(kResultVar))
            a.fTargetLabel = v;
        else if (in(kPromptInText))
            a.fText = withPrompt(a.fText, v);
        else if (in(kPromptInSettings))
            a.fTimeoutLabel = withPrompt(a.fTimeoutLabel, v);
        else
            return false;
        return true;
    case Field::WindowTitle:
        if (k != 8)
            return false;
        a.fText = withPart(a.fText, 3, 1, v);
        return true;
    case Field::AppOrFile:
        if (k == 19)
            a.fText = v;
        else if (k == 8)
            a.fText = withPart(a.fText, 3, 0, v);
        else if (k == 16)
            a.fText = withPart(a.fText, 2, 0, v);
        else
            return false;
        return true;
    case Field::Label:
        a.SetLabelName(v);
        return true;
    case Field::TargetLabel:
        if (in(kindSet({11, 12})))
            a.fText = v;
        else if (in(kTargetWritable))
            a.fTargetLabel = v;
        else
            return false;
        return true;
    case Field::TimeoutLabel:
        if (!in(kTimeoutWritable))
            return false;
        a.fTimeoutLabel = v;
        return true;
    case Field::Parameters:
        if (in(kindSet({16, 24, 26})))
            a.fText = withPart(a.fText, 2, 1, v);
        else if (in(kPromptInText))
            a.fText = replaceAfterFirstBar(a.fText, v);
        else if (in(kPromptInSettings) || (k == 42 && a.fParam1 >= 1))
            a.fTimeoutLabel = replaceAfterFirstBar(a.fTimeoutLabel, v);
        else if (k == 42)
            a.fTimeoutLabel = v;
        else
            return false;
        return true;
    case Field::Comment:
        a.fComment = v;
        return true;
    case Field::Value:
        if (k != 37)
            return false;
        a.fText2 = v;
        return true;
    case Field::Image:
        a.fImageData = QImage();
        a.fText = v;
        return true;
    default:
        return false;
    }
}

/// Whether the field is an integer cell for the action's kind (text written to it is parsed as a number).
bool isIntegerCell(const TMacroAction& a, TActionField field)
{
    const ActionFieldInfo* info = actionFieldInfo(field);
    if (!info || !info->isInteger)
        return false;
    // The value field holds text for the image analysis and the web extraction, and for a manual variable.
    return !(field == Field::Value && (a.fActionType == 37 || a.fActionType == 42 || a.fActionType == 24));
}

} // namespace

QString PromptFromStored(QString stored)
{
    return stored.replace(kPromptPipe, QString(kSep));
}

QString TMacroAction::rawFieldText(TActionField field) const
{
    return readField(*this, field).text;
}

QString TMacroAction::GetFieldValueText(TActionField field) const
{
    QString text = ApplyTextModifiers(readField(*this, field).text, field);
    if (field == Field::Image)
        return text;
    const VariableReader& vars = CurrentVariableReader();
    return vars.expandTokens ? vars.expandTokens(text) : text;
}

std::int32_t TMacroAction::GetFieldValueInt(TActionField field) const
{
    const FieldRead r = readField(*this, field);
    return r.number ? ApplyIntModifiers(*r.number, field) : 0;
}

void TMacroAction::SetFieldValueText(TActionField field, const QString& value)
{
    if (isIntegerCell(*this, field))
        writeIntField(*this, field, DecimalIntOrZero(value));
    else
        writeTextField(*this, field, value);
}

void TMacroAction::SetFieldValueInt(TActionField field, std::int32_t value)
{
    if (isIntegerCell(*this, field))
        writeIntField(*this, field, value);
}

QImage TMacroAction::GetFieldValueBitmap(TActionField field) const
{
    fTmpImg = QImage();
    const QString text = GetFieldValueText(field);
    if (text == fText)
        return ImageData();
    if (text.isEmpty())
        return {};
    fTmpImg = PngTextToBitmap(text);
    return fTmpImg;
}

QRect TMacroAction::GetFieldValueRect(TActionField field) const
{
    if (field != Field::SearchRect || (fActionType != 37 && fActionType != 44))
        return QRect(0, 0, 0, 0);
    return QRect(LoWord(fParam3), HiWord(fParam3), LoWord(fParam4), HiWord(fParam4));
}

bool TMacroAction::ReplaceFieldValue(TActionField field, const QString& oldValue, const QString& newValue)
{
    // The stored text, not the expanded one: writing back an expanded text would replace the variable tokens
    // of the action by the values the variables happen to hold.
    QString text = rawFieldText(field);
    int length = 0;
    int position = 0;
    if (!MatchWildcardPos(oldValue, text, length, position))
        return false;
    text.replace(position - 1, length, newValue);
    SetFieldValueText(field, text);
    return true;
}

bool TMacroAction::AssignCompatibleChanges(const TMacroAction* source, const TMacroAction* prev)
{
    if (!source || !prev || !IsCompatibleParams(source))
        return false;
    bool changed = false;
    if (source->fActionType != prev->fActionType) {
        // An edit that turned a button press into a click (or a key down into a key press) does the same to
        // the other selected actions of those two kinds; no kind defaults.
        const std::uint64_t clicks = kindSet({1, 3});
        const std::uint64_t keys = kindSet({4, 5});
        const auto bothIn = [&](std::uint64_t set) {
            return inKindSet(set, prev->fActionType) && inKindSet(set, fActionType);
        };
        if (bothIn(clicks) || bothIn(keys)) {
            fActionType = source->fActionType;
            changed = true;
        }
    }
    // Stored values are compared and copied (see ReplaceFieldValue). The picture field reads the main text of
    // every kind, so it is carried only between kinds that keep a picture there: a window title edited next to
    // a selected picture search must not replace its picture.
    const bool pictures = actionKindInfo(source->fActionType).hasPicture && actionKindInfo(fActionType).hasPicture;
    for (TActionField field : {Field::Text, Field::WindowTitle, Field::AppOrFile, Field::Label, Field::TargetLabel,
                               Field::TimeoutLabel, Field::Parameters, Field::Image, Field::Value}) {
        if (field == Field::Image && !pictures)
            continue;
        const QString now = source->rawFieldText(field);
        if (now != prev->rawFieldText(field)) {
            SetFieldValueText(field, now);
            changed = true;
        }
    }
    // What the editor stored is compared here too: the upper limit of a wait reads as the wait itself while it
    // is fixed, so a new fixed time would otherwise count as a new upper limit and randomize the others.
    const auto stored = [](const TMacroAction& a, TActionField field) {
        if (field == Field::WaitMax && a.fActionType == 7)
            return a.fParam2;
        return readField(a, field).number.value_or(0);
    };
    for (TActionField field = Field::X; field <= Field::WaitMax; ++field) {
        if (field == Field::Image)
            continue;
        const std::int32_t now = stored(*source, field);
        if (now != stored(*prev, field)) {
            SetFieldValueInt(field, now);
            changed = true;
        }
    }
    if (changed && fActionType == 7) {
        // A wait keeps its limits in order and its time (fDelay, which merging adds up) equal to its first limit,
        // as its editor stores them.
        if (fParam2 > 0 && fParam1 > fParam2)
            std::swap(fParam1, fParam2);
        fDelay = fParam1;
    }
    return changed;
}

QString FieldValueOrVariableText(const TMacroAction* act, TActionField field, std::int32_t value)
{
    if (act) {
        for (const auto& sub : act->TrueSubActions())
            if (sub->fActionType == 25 && sub->fParam5 == field)
                return QStringLiteral("{#get ") + sub->fText + u'}';
    }
    return QString::number(value);
}

} // namespace qv
