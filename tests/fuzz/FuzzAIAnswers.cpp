// SPDX-License-Identifier: GPL-3.0-or-later
// Answers of the AI services are outside input: any body must read without undefined behaviour through every
// reader and the error-text rule. Engines add their readers here.
#include "ai/AnthropicEngine.h"
#include "ai/OllamaEngine.h"
#include "ai/OpenAI.h"
#include "ai/OpenRouterEngine.h"
#include "ai/ScreenGraspEngine.h"

#include <QPoint>
#include <QStringList>

#include <vector>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));

    (void)qv::ReadChoicesText(body);
    (void)qv::ReadChatChoicesText(body);
    (void)qv::ReadImageChoicesText(body);
    (void)qv::ReadEditImageChoicesText(body);

    // The service's message is cleaned and trimmed; anything else is the body as it came.
    const QString error = qv::OpenAIErrorText(body);
    if (error != QString::fromUtf8(body) &&
        (error.isEmpty() || error.contains(QLatin1String("<ctrl99>")) || error != error.trimmed()))
        std::abort();

    (void)qv::OllamaAnswerText(body, true);
    (void)qv::OllamaAnswerText(body, false);
    (void)qv::OllamaErrorText(body, QStringLiteral("fallback"));
    QStringList ids;
    (void)qv::ParseOllamaTags(body, ids);

    // A point only with "found"; a failure always says why.
    QPoint point;
    bool found = false;
    QString message;
    const bool ok = qv::ReadGroundingAnswer(body, point, found, message);
    if ((found && !ok) || (!found && !point.isNull()) || (!ok && message.isEmpty()))
        std::abort();
    (void)qv::ApiKeyFromResponse(QString::fromUtf8(body));

    (void)qv::AnthropicAnswerText(body);
    std::vector<qv::TAnthropicModel> anthropic;
    (void)qv::ParseAnthropicModels(body, anthropic);
    std::vector<qv::TOpenRouterModel> openRouter;
    (void)qv::ParseOpenRouterModels(body, openRouter);
    for (const qv::TOpenRouterModel& m : openRouter)
        if (!m.Settings.split(QLatin1Char(',')).contains(QLatin1String("Model")))
            std::abort(); // every record offers the model choice
    return 0;
}
