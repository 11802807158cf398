// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/play/TypedText.h"

#include "engine/play/MousePath.h"

#include <algorithm>
#include <limits>

namespace qv {

QString NormalizeTypedLineBreaks(const QString& Text)
{
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (i + 1 < Text.size()) {
            const QChar n = Text.at(i + 1);
            // Two equal characters are no pair, so LF LF stays two breaks. The extra step past the
            // partner keeps it from pairing again: CR LF CR gives LF and a lone CR, which is kept.
            if ((c == u'\n' && n == u'\r') || (c == u'\r' && n == u'\n')) {
                out += u'\n';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

TTypingPlan PlanTypedText(int Kind, const QString& Text, std::int32_t Param1, std::int32_t Param4,
                          std::int32_t Speed)
{
    TTypingPlan plan;
    plan.Text = NormalizeTypedLineBreaks(Text);
    const auto length = static_cast<std::int64_t>(plan.Text.size());
    if (length == 0)
        return plan;
    // Kind 6 ignores Param1, Param4 and Speed. The length is taken after normalizing, so a single
    // CR LF counts as one key press.
    if (Kind == 6) {
        plan.Mode = length == 1 ? TTypingMode::KeyPress : TTypingMode::Type;
        return plan;
    }
    if (Param1 == 1) {
        plan.Mode = TTypingMode::Paste;
    } else if (Param4 <= 0) {
        plan.Mode = TTypingMode::Type;
        plan.AfterMs = 13 * length;
    } else {
        plan.Mode = TTypingMode::Human;
        // At speed 100 each character takes 54 ms: 20 characters give a TotalMs of 1080 and 6
        // chunks. The products are computed in 64 bits and capped before narrowing to int.
        const std::int64_t perChar = ScaleDurationToSpeed(54, Speed);
        plan.TotalMs = static_cast<int>(std::min<std::int64_t>(length * perChar, std::numeric_limits<int>::max()));
        plan.Chunks = static_cast<int>(std::min<std::int64_t>(length / 3, std::numeric_limits<int>::max()));
    }
    return plan;
}

} // namespace qv
