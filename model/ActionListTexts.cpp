// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ActionListTexts.h"

#include "model/ExShortcuts.h"
#include "model/MacroActions.h"
#include "model/StrParse.h"
#include "model/VariableStore.h"
#include "model/i18n/Translator.h"

#include <QFileInfo>
#include <QDateTime>

#include <algorithm>
#include <array>

namespace qv {

namespace {

/// Text number of each kind's list text; 0 where the text depends on the members (or for kind 13, none).
constexpr std::array<int, kMaxActionType + 1> kKindText = {
    600, 0, 0, 0, 0, 614, 615, 616, 617, 618,       // 0-9
    648, 627, 0, 0, 632, 633, 634, 636, 0, 638,     // 10-19
    641, 0, 643, 2042, 645, 646, 647, 649, 1400, 1401, // 20-29
    1402, 1403, 1404, 1405, 1406, 1407, 1408, 1409, 1419, 1680, // 30-39
    1420, 1418, 1421, 644, 1423, 1494,              // 40-45
};

// Keeps no result, so a text follows the language that is current at the moment of the call.
QString T(int id)
{
    return Translator().TranslateStr(id, false);
}

/// Display name of field `n`.
QString F(int n)
{
    // The field names form a run of UI texts starting at 1233, so field 9 is text 1242. Field
    // numbers and text numbers have to stay in step.
    return T(1233 + n);
}

/// The name of a modifier's target field as the list shows it: field 1 as itself, below 9 the delay, else itself.
QString modifierField(std::int32_t field)
{
    // Field 1 gives F(1), field 5 gives F(9) and field 12 gives F(12); 0 and negative numbers also
    // end up at 9.
    return F(field == 1 ? 1 : (field < 9 ? 9 : field));
}

/// Longer texts in a value column end in "…" after their first 128 characters.
QString cut(const QString& text)
{
    return ShortenKeepStart(text, 128);
}

/// The time of day shown for `seconds` since midnight, as the next moment it occurs.
QString timeOfDayText(std::int32_t seconds)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The multiplication is done in 64 bits so that a large value cannot overflow before clamp()
    // brings it into one day. -5 becomes 0, and 90000 becomes 86,399,999 ms, the last millisecond
    // before midnight.
    return NextOccurrenceOfTime(TTimeStamp{int(std::clamp<qint64>(qint64(seconds) * 1000, 0, 86'399'999)), 0}, now)
        .time()
        .toString(u"hh:mm:ss"_qs);
}

QString keyName(int keyCode)
{
    return KeyCodeToName(keyCode);
}

QString shortcutText(std::uint16_t shortcut)
{
    return ShortcutToText(shortcut);
}

/// "X, Y" of fields `fx`/`fy` (a bound variable shows as its token), "ΔX: .., ΔY: .." when relative.
QString pointText(const TMacroAction& a, TActionField fx, std::int32_t x, TActionField fy, std::int32_t y,
                  bool relative)
{
    // Both patterns take x first and then y, so one argument list serves them. FormatUiText() does
    // not scan inserted arguments again, so a "%" inside a variable's text is left alone.
    return FormatUiText(relative ? u"ΔX: %s, ΔY: %s"_qs : u"%s, %s"_qs,
                        {FieldValueOrVariableText(&a, fx, x), FieldValueOrVariableText(&a, fy, y)});
}

/// A prompt text of the AI kinds: its first "|"-part, and with `withThird` the third part after a blank.
QString promptText(const QString& text, bool withThird)
{
    QStringList parts;
    SplitAtChar(text, parts, u'|', true);
    // An empty split has no first part to read, so it ends here with an empty text.
    if (parts.isEmpty())
        return {};
    QString out = PromptFromStored(parts[0]);
    // With withThird, "a|b|c" shows the first and third part, and "a|b" just the first; the second
    // part is not shown in either case. The blank is added only when the first part does not
    // already end in one.
    if (withThird && parts.size() >= 3) {
        if (!out.endsWith(u' '))
            out += u' ';
        out += parts[2];
    }
    // Cut after joining, so the limit of 128 characters covers both parts together.
    return cut(out);
}

/// By button 0 / 1 / other.
int byButton(std::int32_t button, int left)
{
    // Needs three consecutive text numbers. From 606, button 0 gives 606, button 1 gives 607, and
    // 2 or an unexpected value such as -1 gives 608.
    return left + (button == 0 ? 0 : button == 1 ? 1 : 2);
}

QString repeatText(const TMacroAction& a)
{
    // Just the low word of Delay() is the count: 65537 (0x10001) shows as 1.
    const QString count = QString::number(LoWord(a.Delay()));
    // Param1 2 and 4 have fixed texts without a number. Values not listed fall back to text 629
    // with the count, so an unexpected Param1 still shows something.
    switch (a.Param1()) {
    case 2: return T(599);
    case 4: return T(598);
    case 1: return FormatUiText(T(630), {count});
    case 3: return FormatUiText(T(688), {timeOfDayText(LoWord(a.Delay()))});
    default: return FormatUiText(T(629), {count});
    }
}

/// The wait text of a repeat keeps its number for the caller.
QString repeatWaitText(const TMacroAction& a)
{
    // Has to choose the same texts as repeatText() for Param1 1, 2 and 4, but cannot call it,
    // because that function already fills in the number.
    switch (a.Param1()) {
    case 2: return T(599);
    case 4: return T(598);
    case 1: return T(630);
    default: return T(629);
    }
}

} // namespace

QString FormatUiText(const QString& text, const QStringList& args)
{
    // One pass from left to right into a new string. Text taken from an argument is not scanned
    // again, so an argument that itself contains "%d" arrives unchanged; ActionWaitDescription()
    // builds on this.
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A "%" at the very end has nothing after it and is copied like other characters; the
        // length test also keeps text[i + 1] in range.
        if (c == u'%' && i + 1 < text.size()) {
            const QChar spec = text[i + 1];
            if (spec == u'%' && next < args.size()) {
                out.append(u'%');
                ++i;
                continue;
            }
            // Both specifiers insert the next string as it is, so numbers must be formatted by the
            // caller. Arguments go by position: "%s, %d" with one argument "A" gives "A, %d".
            if ((spec == u's' || spec == u'd') && next < args.size()) {
                out.append(args.at(next++));
                ++i;
                continue;
            }
        }
        // An unknown specifier such as "%x" comes through unchanged: its "%" is copied here and
        // the "x" in the next round.
        out.append(c);
    }
    return out;
}

QString ActionDescription(const TMacroAction& a)
{
    const int kind = a.ActionType();
    // Guards the index into kKindText in the default case below.
    if (!isValidActionType(kind))
        return {};
    // Kinds 1, 2, 3, 4, 12, 18 and 21 have 0 in kKindText because their wording depends on the
    // members, so they need a case here. A further 0 in that table without a case shows an empty
    // text, as kind 13 does.
    switch (kind) {
    case 1:
        // Two texts joined by a blank: Param1 0 with Param2 1 gives 601 and 604, while Param2 0 or
        // below gives 605 as the second.
        return T(byButton(a.Param1(), 601)) + u' ' + T(a.Param2() > 0 ? 604 : 605);
    case 2:
        if (a.Param1() == 4096)
            return T(609) + u' ' + T(a.Param2() > 0 ? 610 : 611);
        return T(612) + u' ' + T(a.Param2() > 0 ? 622 : 623);
    case 3:
        // A Count() of 2 moves the base from 606 to 619, so button 1 shows text 620 in place of
        // 607.
        return T(byButton(a.Param1(), a.Count() == 2 ? 619 : 606));
    case 4:
        return T(613) + u' ' + T(a.Param3() > 0 ? 604 : 605);
    case 12:
        return repeatText(a);
    case 18:
        return T(byButton(a.Param1(), a.Param2() == 2 ? 619 : 677));
    case 21:
        return T(642) + FormatUiText(u" (%s)"_qs, {modifierField(a.Param5())});
    default:
        return kKindText[size_t(kind)] ? T(kKindText[size_t(kind)]) : QString();
    }
}

QString ActionLongDescription(const TMacroAction& a)
{
    // Just the kinds with a fuller wording are handled here; the rest, invalid kinds included, go
    // to ActionDescription().
    switch (a.ActionType()) {
    case 18:
        return T(byButton(a.Param1(), a.Param2() == 2 ? 619 : 606));
    case 21:
        return FormatUiText(T(1393), {modifierField(a.Param5())});
    case 22:
        return FormatUiText(T(1394), {F(a.Param5() < 9 ? 9 : a.Param5()), QString::number(a.Param1())});
    case 23:
    case 43:
        // With a high word of 0, Param5 is a plain field number and goes straight to F(). Other
        // values, negative ones included, lead to the search through the sub-actions.
        if (HiWord(a.Param5()) == 0)
            return FormatUiText(T(1395), {F(a.Param5())});
        // Into a variable: the one its manual-input result source stores to.
        for (const auto& sub : a.TrueSubActions())
            if (sub->ActionType() == 24 && sub->Param1() == -1)
                return FormatUiText(T(1395), {FormatUiText(u"{#get %s}"_qs, {sub->Text()})});
        // Without such a sub-action, text 2030 takes the place of the variable's name, so the
        // pattern still gets its argument.
        return FormatUiText(T(1395), {T(2030)});
    case 24: {
        TSplitResult parts;
        SplitEscaped(a.Text(), parts, u'|', u"????"_qs, 1, 0);
        // Source -1 has a text of its own, since 1345 + -1 would hit an unrelated number. The
        // others count up from 1345: source 1 is text 1346, the one Param1String() shows too.
        const QString source = a.Param1() == -1 ? T(1391) : T(1345 + a.Param1());
        return FormatUiText(T(1396), {source, parts.value(0)});
    }
    case 25:
        return FormatUiText(T(1397), {F(a.Param5()), a.Text()});
    default:
        return ActionDescription(a);
    }
}

QString ActionWaitDescription(const TMacroAction& a)
{
    // Passed as an argument, this puts a new "%d" into the finished text. The caller then fills it
    // with the remaining seconds in a second pass.
    const QString seconds = u"%d"_qs;
    switch (a.ActionType()) {
    case 7:
    case 45: return T(624);
    case 8: return T(625);
    case 9: return T(626);
    case 11: return T(628);
    case 12: return repeatWaitText(a);
    case 14:
    case 15: return FormatUiText(T(631), {Param1String(a), seconds});
    case 17:
    case 18: return T(637);
    // The folder is dropped before shortening, so that a long path does not use up the 60
    // characters meant for the file name.
    case 19: return FormatUiText(T(639), {ShortenKeepEnd(QFileInfo(a.Text()).fileName(), 60), seconds});
    case 20: return FormatUiText(T(640), {ShortenKeepStart(a.Text(), 60), seconds});
    case 27: return FormatUiText(T(1410), {seconds});
    case 29: return FormatUiText(T(1411), {seconds});
    case 32: return T(1497);
    case 33:
    case 37:
    case 38:
    case 40:
    case 44: return T(1496);
    case 41: return T(1495);
    // Kinds without a wait text of their own show the bare seconds, for example "30s" once the
    // caller has filled in 30.
    default: return u"%ds"_qs;
    }
}

QString Param1String(const TMacroAction& a)
{
    const QString& text = a.Text();
    switch (a.ActionType()) {
    case 0:
        return pointText(a, Field::X, a.Param1(), Field::Y, a.Param2(), a.Param5() == 1);
    // Kind 0 has its first point in Param1 and Param2, and its second, in Param3 and Param4, is
    // shown by Param2String(). Kinds 1 and 3 use Param1 for the button, so their point comes from
    // Param3 and Param4.
    case 1:
    case 3:
        return pointText(a, Field::X, a.Param3(), Field::Y, a.Param4(), a.Param5() == 1);
    case 2:
        return QString::number(a.Param2());
    case 4:
    case 5:
        return keyName(a.Param1());
    case 6:
    case 10:
    case 15:
    case 19:
    case 20:
        return text;
    case 7: {
        const QString low = FieldValueOrVariableText(&a, Field::WaitMin, a.Param1());
        const QString high = FieldValueOrVariableText(&a, Field::WaitMax, a.Param2());
        const QString unit = T(2080 + a.Param5());
        // Compared as text, because a bound variable yields its token and not a number. 2 and 5
        // show as "2 - 5" plus the unit; an upper value that is empty or "0" means there is no
        // range, and the lower one stands alone.
        if (!high.isEmpty() && high != u"0"_qs)
            return FormatUiText(u"%s - %s %s"_qs, {low, high, unit});
        return FormatUiText(u"%s %s"_qs, {low, unit});
    }
    case 8: {
        TSplitResult parts;
        SplitEscaped(text, parts, u'|', u"????"_qs, 0, 0);
        if (parts.isEmpty())
            return text;
        // "a|b" shows as "a, b"; a second part made of blanks is left out together with its comma.
        if (parts.size() >= 2 && !parts[1].trimmed().isEmpty())
            return parts[0] + u", "_qs + parts[1];
        return parts[0];
    }
    case 9:
        return FormatUiText(u"%d, %d"_qs, {QString::number(a.Param1()), QString::number(a.Param2())});
    case 11:
    case 12:
        return GetTargetLabelText(text, -1);
    case 14:
        // The shortcut is the low 16 bits of Param1; higher bits are dropped before the value is
        // narrowed.
        return shortcutText(std::uint16_t(a.Param1() & 0xFFFF));
    case 16: {
        TSplitResult parts;
        SplitEscaped(text, parts, u'|', u"????"_qs, 0, 0);
        return parts.isEmpty() ? text : parts[0];
    }
    case 21:
        return FormatUiText(u"%d - %d"_qs, {QString::number(a.Param1()), QString::number(a.Param2())});
    case 22:
        return QString::number(a.Param1());
    case 23:
    case 43:
    case 25:
    case 26:
    case 30:
    case 31:
    case 32:
    case 34:
    case 35:
    case 42:
        return cut(text);
    case 24: {
        TSplitResult parts;
        // The cases below read parts[0] and parts[1] without a size check, so this split has to
        // yield at least two parts, even for an empty text.
        SplitEscaped(text, parts, u'|', QString(), 2, 0);
        const QString pattern = u"%s -> {#get %s}"_qs;
        // The variable's name comes first in the stored text but last in the column: "a|b" shows
        // as "b" in quotes, the arrow and {#get a}. Without a name the column stays empty.
        if (a.Param1() == -1)
            return parts[0].isEmpty() ? QString() : u'"' + parts[1] + u"\" -> {#get "_qs + parts[0] + u'}';
        if (a.Param1() == 1)
            return parts[0].isEmpty() ? QString() : FormatUiText(pattern, {T(1346), parts[0]});
        // For the remaining sources the whole text, not just its first part, is shown as the
        // target, cut to the column's limit.
        return text.isEmpty() ? QString() : FormatUiText(pattern, {T(1345 + a.Param1()), cut(text)});
    }
    case 27:
    case 28:
    case 29:
        return cut(a.TargetLabel());
    case 33:
        return promptText(text, true);
    case 44:
        return promptText(text, false);
    case 36:
        return a.TargetLabel();
    case 37:
    case 38:
    case 40:
        // These kinds have their prompt in TimeoutLabel(), unlike kind 33, which has it in Text().
        // For 37 and 40 the kind catalogue reserves fText for the picture.
        return promptText(a.TimeoutLabel(), true);
    case 39:
        return a.Param1() == 1 ? T(1684) : cut(text);
    case 45:
        // Delay() holds seconds since midnight for this kind, so 3600 shows as 01:00:00.
        return timeOfDayText(a.Delay());
    default:
        return {};
    }
}

QString Param2String(const TMacroAction& a)
{
    switch (a.ActionType()) {
    case 0:
        // The second point appears as plain "x, y" even when Param1String() marks the first one as
        // relative.
        return FormatUiText(u"%s, %s"_qs, {FieldValueOrVariableText(&a, Field::EndX, a.Param3()),
                                           FieldValueOrVariableText(&a, Field::EndY, a.Param4())});
    case 8:
        return FormatUiText(u"%d,%d %d,%d"_qs, {QString::number(a.Param1()), QString::number(a.Param2()),
                                                QString::number(a.Param3()), QString::number(a.Param4())});
    case 9:
        // The cast to unsigned makes a negative value show its 32 bits and not a minus sign: -1
        // gives FFFFFFFF and 255 gives 000000FF.
        return QString::number(std::uint32_t(a.Param3()), 16).toUpper().rightJustified(8, u'0');
    case 16: {
        TSplitResult parts;
        SplitEscaped(a.Text(), parts, u'|', u"????"_qs, 0, 0);
        // The counterpart to Param1String(), which shows the first part of the same text.
        return parts.size() < 2 ? QString() : parts[1];
    }
    case 39:
    case 42:
        return a.TargetLabel();
    default:
        return {};
    }
}

} // namespace qv
