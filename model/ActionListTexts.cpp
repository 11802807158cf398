// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ActionListTexts.h"

#include "model/MacroActions.h"
#include "model/StrParseU.h"
#include "model/i18n/Translator.h"

#include <QFileInfo>
#include <QTime>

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

QString T(int id)
{
    return Translator().TranslateStr(id, false);
}

/// Display name of field `n`.
QString F(int n)
{
    return T(1233 + n);
}

/// The name of a modifier's target field as the list shows it: field 1 as itself, below 9 the delay, else itself.
QString modifierField(std::int32_t field)
{
    return F(field == 1 ? 1 : (field < 9 ? 9 : field));
}

/// By button 0 / 1 / other.
int byButton(std::int32_t button, int left)
{
    return left + (button == 0 ? 0 : button == 1 ? 1 : 2);
}

QString repeatText(const TMacroAction& a)
{
    const QString count = QString::number(LoWord(a.Delay()));
    switch (a.Param1()) {
    case 2: return T(599);
    case 4: return T(598);
    case 1: return FormatUiText(T(630), {count});
    case 3: return FormatUiText(T(688), {QTime(0, 0).addSecs(LoWord(a.Delay())).toString(u"hh:mm:ss"_qs)});
    default: return FormatUiText(T(629), {count});
    }
}

/// The wait text of a repeat keeps its number for the caller.
QString repeatWaitText(const TMacroAction& a)
{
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
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'%' && i + 1 < text.size()) {
            const QChar spec = text[i + 1];
            if (spec == u'%' && next < args.size()) {
                out.append(u'%');
                ++i;
                continue;
            }
            if ((spec == u's' || spec == u'd') && next < args.size()) {
                out.append(args.at(next++));
                ++i;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

QString ActionDescription(const TMacroAction& a)
{
    const int kind = a.ActionType();
    if (!isValidActionType(kind))
        return {};
    switch (kind) {
    case 1:
        return T(byButton(a.Param1(), 601)) + u' ' + T(a.Param2() > 0 ? 604 : 605);
    case 2:
        if (a.Param1() == 4096)
            return T(609) + u' ' + T(a.Param2() > 0 ? 610 : 611);
        return T(612) + u' ' + T(a.Param2() > 0 ? 622 : 623);
    case 3:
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
    switch (a.ActionType()) {
    case 18:
        return T(byButton(a.Param1(), a.Param2() == 2 ? 619 : 606));
    case 21:
        return FormatUiText(T(1393), {modifierField(a.Param5())});
    case 22:
        return FormatUiText(T(1394), {F(a.Param5() < 9 ? 9 : a.Param5()), QString::number(a.Param1())});
    case 23:
    case 43:
        // Into a variable (high half set): the variable of the manual-input source, named generically here.
        return FormatUiText(T(1395), {HiWord(a.Param5()) == 0 ? F(a.Param5()) : T(2030)});
    case 24: {
        TSplitResult parts;
        SplitEscaped(a.Text(), parts, u'|', u"????"_qs, 1, 0);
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
    const QString seconds = u"%d"_qs;
    switch (a.ActionType()) {
    case 7:
    case 45: return T(624);
    case 8: return T(625);
    case 9: return T(626);
    case 11: return T(628);
    case 12: return repeatWaitText(a);
    case 15: return FormatUiText(T(631), {a.Text(), seconds});
    case 17:
    case 18: return T(637);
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
    default: return u"%ds"_qs;
    }
}

} // namespace qv
