// SPDX-License-Identifier: GPL-3.0-or-later
// OCR text search, text capture and barcode reading.
#include "engine/play/Player.h"

namespace qv {

TWaitCheckResult Player::ExecuteFindText(TMacroAction* Act, int& N, bool NoWait, const TSearchResultProc& ResultCallback)
{
    (void)Act, (void)NoWait, (void)ResultCallback;
    N += 1; // text family not built yet
    return TWaitCheckResult::wcrOK;
}

TWaitCheckResult Player::ExecuteGetText(TMacroAction* Act, int& N, bool NoWait,
                                        const TSearchTextResultProc& ResultCallback)
{
    (void)Act, (void)NoWait, (void)ResultCallback;
    N += 1; // text family not built yet
    return TWaitCheckResult::wcrOK;
}

TWaitCheckResult Player::ExecuteGetBarcode(TMacroAction* Act, int& N, bool NoWait,
                                           const TSearchTextResultProc& ResultCallback)
{
    (void)Act, (void)NoWait, (void)ResultCallback;
    N += 1; // text family not built yet
    return TWaitCheckResult::wcrOK;
}

} // namespace qv
