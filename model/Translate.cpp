// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/Translate.h"

namespace qv {

namespace {

UiTextProvider& provider()
{
    static UiTextProvider p;
    return p;
}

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
    return p ? p(textId) : englishFallback(textId);
}

} // namespace qv
