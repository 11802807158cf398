// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a text in a recognition for the OCR text search: which text to look for, and where its letters
// stand among the recognised symbols. Pure functions, any thread.
#pragma once

#include "engine/ocr/FOcr.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace qv {

/// What a search looks for in one recognition.
struct TOcrNeedle {
    QString Matched; ///< the text that counts as found (kept as the last OCR text)
    QString Needle;  ///< the text whose letters are looked for among the symbols
};

/// Plain mode: Find when it occurs in Text (case-sensitive). Regular-expression mode (multi-line,
/// case-sensitive): Matched is every match of Find in Text joined without separator, Needle the first
/// match of the first region whose first match is not empty. None when nothing matches. Throws EOcrError for
/// a pattern that is not a valid expression.
[[nodiscard]] std::optional<TOcrNeedle> OcrNeedle(const QString& Text, const QList<TOcrRegion>& Regions,
                                                  const QString& Find, bool RegEx);

/// Called for each complete match, with the indexes of its first and last symbol; true rejects it.
using TOcrMatchFilter = std::function<bool(int first, int last)>;

/// The letters of Needle with its spaces removed, one per symbol in a row: a symbol whose first character
/// is the next letter moves on, any other symbol starts over with the first letter (that symbol is not
/// tried as a new start). A rejected match also starts over. Returns the index of the first symbol of the
/// first match not rejected; -1 when there is none or the needle has no letters.
[[nodiscard]] int FindNeedleInSymbols(const QString& Needle, const QList<TOcrSymbol>& Symbols,
                                      const TOcrMatchFilter& Reject = {});

} // namespace qv
