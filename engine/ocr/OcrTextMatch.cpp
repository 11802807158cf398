// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ocr/OcrTextMatch.h"

#include <QRegularExpression>

namespace qv {

// Decides which text a search looks for, then finds that text's letters in the symbol list.
// Neither function keeps state; a miss comes back as nullopt or -1, and an invalid pattern throws.
std::optional<TOcrNeedle> OcrNeedle(const QString& Text, const QList<TOcrRegion>& Regions, const QString& Find,
                                    bool RegEx)
{
    if (!RegEx) {
        if (!Text.contains(Find))
            return std::nullopt;
        return TOcrNeedle{Find, Find};
    }
    const QRegularExpression pattern(Find, QRegularExpression::MultilineOption);
    if (!pattern.isValid())
        throw EOcrError(u"Invalid regular expression \"" + Find + u"\": " + pattern.errorString());
    TOcrNeedle found;
    for (auto it = pattern.globalMatch(Text); it.hasNext();)
        found.Matched += it.next().captured(0);
    // Each region counts by its first match only.
    for (const TOcrRegion& region : Regions) {
        const QString value = pattern.match(region.Text).captured(0);
        if (!value.isEmpty()) {
            found.Needle = value;
            return found;
        }
    }
    // Matches in Text alone are not enough: Matched is discarded when no region has a non-empty
    // first match.
    return std::nullopt;
}

int FindNeedleInSymbols(const QString& Needle, const QList<TOcrSymbol>& Symbols, const TOcrMatchFilter& Reject)
{
    QString letters = Needle;
    letters.remove(u' ');
    const qsizetype length = letters.size();
    // An empty needle must stop here, because letters[p] below needs at least one letter.
    if (length == 0)
        return -1;
    qsizetype p = 0; // index of the next letter
    for (int i = 0; i < Symbols.size(); ++i) {
        const QString& text = Symbols[i].Text;
        if (text.isEmpty() || text.front() != letters[p]) {
            p = 0;
            continue;
        }
        if (++p < length)
            continue;
        p = 0;
        // Each symbol used up one letter, so the start follows from the end: "a b" has 2 letters,
        // and a match ending at 5 began at 4.
        const int first = i - int(length) + 1;
        if (!Reject || !Reject(first, i))
            return first;
    }
    return -1;
}

} // namespace qv
