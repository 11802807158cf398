// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/play/AIRequests.h"

#include "ai/AIEngine.h"
#include "ai/AIPresets.h"
#include "engine/screen/ScreenUtils.h"
#include "model/ActionListTexts.h"
#include "model/DesktopUtils.h"
#include "model/Translate.h"


#include <algorithm>

namespace qv {

namespace {

// Turns pictures and settings into the text that AI requests carry, and an engine's state into the
// text a user reads when a request fails or cannot start. Both picture routines encode at the
// wanted size, measure the Base64 text and, if it is over the limit, encode once more from the
// original picture. Option lines are joined by carriage returns, with none after the last. Nothing
// is kept between calls.
constexpr int kAnalysisFallbackSide = 2048;
constexpr int kEditLargestSide = 1024;
/// Pictures for analysis go as JPEG at the best quality.
const QString kJpeg = QStringLiteral(".jpg");

/// PNG with an alpha channel: image-edit services take transparent pictures only.
QString pngBase64WithAlpha(const QImage& picture)
{
    // The conversion gives even an opaque picture an alpha channel before the PNG is written.
    return BytesToBase64(BitmapToPngBytes(picture.convertToFormat(QImage::Format_ARGB32)));
}

QString detailLine(bool detail)
{
    return QStringLiteral("Detail=%1").arg(BoolToInt(detail));
}

} // namespace

QString AnalysisImageBase64(const QImage& picture, int maxSide, qsizetype limit)
{
    if (picture.isNull())
        return {};
    QString text = BitmapToBase64(maxSide >= 1 ? ScaleBitmapToMax(picture, maxSide) : picture, kJpeg);
    // The limit counts Base64 characters, four for every three bytes, so the default of 20,000,000
    // is reached by a JPEG of about 15,000,000 bytes.
    if (text.size() > limit)
        text = BitmapToBase64(ScaleBitmapToMax(picture, kAnalysisFallbackSide), kJpeg);
    return text;
}

QString EditImageBase64(const QImage& picture, int side, qsizetype limit)
{
    if (picture.isNull())
        return {};
    // A side of 1500 is cut to 1024 and 300 stays 300; zero and negative sides pass through min
    // unchanged.
    QString text = pngBase64WithAlpha(MakeThumbnail(picture, std::min(side, kEditLargestSide)));
    if (text.size() > limit)
        text = pngBase64WithAlpha(ScaleBitmapToMax(picture, kEditLargestSide));
    return text;
}

QString ImageAnalysisParams(const AITextPreset& preset, bool detail)
{
    const QString lines = preset.ToParamString();
    // A preset without lines must not leave a leading carriage return, so the detail line then
    // stands alone.
    return lines.isEmpty() ? detailLine(detail) : lines + QLatin1Char('\r') + detailLine(detail);
}

QString ImageGenerationOptions(int width, int height, bool detail, bool natural)
{
    // 1024 by 768 with detail on and natural off gives SizeW=1024, SizeH=768, Detail=1,
    // Style=vivid.
    return QStringLiteral("SizeW=%1\rSizeH=%2\r").arg(width).arg(height) + detailLine(detail) +
           QStringLiteral("\rStyle=") + (natural ? QStringLiteral("natural") : QStringLiteral("vivid"));
}

QString ImageEditOptions(bool detail)
{
    return detailLine(detail);
}

QString AIErrorText(const QString& provider, int code, const QString& lastError)
{
    return provider == QLatin1String("OpenAI") && code == 429 ? UiText(132) : lastError;
}

QString AIErrorText(TAIEngine& engine)
{
    return AIErrorText(engine.EngineProviderName(), engine.GetLastEngineErrorCode(), engine.GetLastEngineError());
}

QString AIErrorMessage(const QString& error)
{
    return FormatUiText(UiText(124), {error});
}

QString AIErrorDetail(const QString& provider)
{
    return FormatUiText(UiText(2047), {provider});
}

QString AINotReadyQuestion(TAIEngine* engine, bool chosen)
{
    // The null test comes first because the later ones call the engine.
    if (engine == nullptr || !chosen || engine->ServerAddress().isEmpty() || !engine->ServerSilent())
        return UiText(110);
    const QString error = engine->GetLastEngineError().trimmed();
    // One arg call with three texts fills the places in a single pass, so a "%2" inside the
    // engine's error is shown as it is.
    return QStringLiteral("The AI engine \"%1\" does not answer at %2.\n\n%3\n\nIs its server running at this "
                          "address? Would you like to open the AI settings?")
        .arg(engine->EngineProviderName(), engine->ServerAddress(),
             error.isEmpty() ? QStringLiteral("No answer came.") : error);
}

} // namespace qv
