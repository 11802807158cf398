// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/Translate.h"

#include "model/i18n/Translator.h"

namespace qv {

namespace {

// Answers text numbers from a replaceable lookup first; whatever that returns is final, even an
// empty text.
UiTextProvider& provider()
{
    static UiTextProvider p;
    return p;
}

/// Used only when no language table is loaded.
QString englishFallback(int textId)
{
    switch (textId) {
    case 1140: return QStringLiteral("Start");
    case 1141: return QStringLiteral("End");
    case 1142: return QStringLiteral("Next");
    case 2031: return QStringLiteral("Value or variable\u2026");
    default: return {};
    }
}

} // namespace

void SetUiTextProvider(UiTextProvider p)
{
    provider() = std::move(p);
}

QString UiText(int textId)
{
    const UiTextProvider& p = provider();
    if (p)
        return p(textId);
    const TTranslator& tr = Translator();
    // A negative language index selects the built-in wording: 1140 then gives "Start", and a
    // number outside the four cases gives an empty text.
    return tr.CurrentLanguage() >= 0 ? tr.TranslateStr(textId, false) : englishFallback(textId);
}

} // namespace qv
