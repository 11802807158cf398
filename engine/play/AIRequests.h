// SPDX-License-Identifier: GPL-3.0-or-later
// What the AI executors send and what they show: the pictures of the image requests, the option texts of the
// requests and the texts of a failed request. The picture and option routines are pure (any thread); the text
// routines read the UI translator (main thread).
#pragma once

#include <QImage>
#include <QString>

namespace qv {

class TAIEngine;
struct AITextPreset;

/// A picture whose Base64 text is longer than this is encoded again at a smaller size.
inline constexpr qsizetype kAIImageTextLimit = 20'000'000;

/// The picture of an image analysis: Base64 of a JPEG at quality 100, after ScaleBitmapToMax(maxSide) when
/// maxSide is 1 or more; when that text is longer than `limit`, encoded again after ScaleBitmapToMax(2048).
/// Empty for a null picture.
[[nodiscard]] QString AnalysisImageBase64(const QImage& picture, int maxSide, qsizetype limit = kAIImageTextLimit);
/// The picture of an image edit: Base64 of a PNG (with alpha) of MakeThumbnail(picture, min(side, 1024)),
/// a side below 1 keeping the whole picture cut square; when that text is longer than `limit`, the PNG of
/// ScaleBitmapToMax(picture, 1024) instead. Empty for a null picture.
[[nodiscard]] QString EditImageBase64(const QImage& picture, int side, qsizetype limit = kAIImageTextLimit);

/// Options of an image analysis: the preset's option lines, then "Detail=0" or "Detail=1", joined by
/// carriage returns.
[[nodiscard]] QString ImageAnalysisParams(const AITextPreset& preset, bool detail);
/// Options of an image generation: "SizeW=", "SizeH=", "Detail=" and "Style=" ("natural" or "vivid") lines.
[[nodiscard]] QString ImageGenerationOptions(int width, int height, bool detail, bool natural);
/// Options of an image edit: "Detail=0" or "Detail=1".
[[nodiscard]] QString ImageEditOptions(bool detail);

/// The error text of a failed request: the quota text (UI text 132) for provider "OpenAI" with code 429,
/// otherwise the engine's last error. Main thread.
[[nodiscard]] QString AIErrorText(const QString& provider, int code, const QString& lastError);
/// The same read from the engine (its last error). Main thread.
[[nodiscard]] QString AIErrorText(TAIEngine& engine);
/// The message of a failed request: UI text 124 (the external-error text) filled with `error`.
[[nodiscard]] QString AIErrorMessage(const QString& error);
/// The question under the message of a failed object search: UI text 2047 filled with the provider name.
[[nodiscard]] QString AIErrorDetail(const QString& provider);
/// The question when an AI action finds its engine not ready; Yes opens the AI settings. An engine the user
/// chose (`chosen`) whose server gave no answer is set up and its server is down or elsewhere: the message
/// names the engine, the server's address and the error. Otherwise (no engine too) the set-up question, UI
/// text 110. Main thread.
[[nodiscard]] QString AINotReadyQuestion(TAIEngine* engine, bool chosen);

} // namespace qv
