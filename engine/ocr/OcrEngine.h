// SPDX-License-Identifier: GPL-3.0-or-later
// The process-wide OCR engine; its languages and their codes are in model/OcrLanguages.h. Main thread.
#pragma once

#include "engine/ocr/FOcr.h"

namespace qv {

/// The one OCR engine of the process, created on first use with DataPath the folder "tessdata" beside the
/// executable; it lives until the process ends.
[[nodiscard]] TFOcr& OcrEngine();

} // namespace qv
