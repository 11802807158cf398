// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/AIRegistrations.h"

#include "ai/AIEngine.h"
#include "ai/AnthropicEngine.h"
#include "ai/OllamaEngine.h"
#include "ai/OpenAIEngine.h"
#include "ai/OpenRouterEngine.h"
#include "ai/ScreenGraspEngine.h"
#include "model/Log.h"

#include <array>
#include <exception>
#include <memory>

namespace qv {

namespace {

struct BuiltIn {
    std::shared_ptr<TAIEngine> openAI;
    /// Ollama, Anthropic, the screen-grounding engine and OpenRouter, in the order of registration.
    std::array<std::shared_ptr<TAIEngine>, 4> others;
};

BuiltIn& builtIn()
{
    static BuiltIn engines;
    return engines;
}

/// Cancels what `engine` has in flight and drops the reference; a failure is logged and stops nothing else.
void release(std::shared_ptr<TAIEngine>& engine) noexcept
{
    try {
        if (engine)
            engine->CancelExecTask();
        engine.reset();
    } catch (const std::exception& e) {
        LogMessage(QStringLiteral("Releasing an AI engine failed: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        LogMessage(QStringLiteral("Releasing an AI engine failed"));
    }
}

} // namespace

void RegisterBuiltInEngines()
{
    BuiltIn& b = builtIn();
    b.openAI = std::make_shared<TOpenAIEngine>();
    RegisterAIEngine(b.openAI);
    b.others = {std::make_shared<TOllamaAIEngine>(), std::make_shared<TAnthropicAIEngine>(),
                std::make_shared<TScreenGraspAIEngine>(), std::make_shared<TOpenRouterAIEngine>()};
    for (const auto& engine : b.others)
        RegisterAIEngine(engine);
}

void ReleaseBuiltInEngines()
{
    BuiltIn& b = builtIn();
    for (auto& engine : b.others)
        release(engine);
    release(b.openAI);
    ClearAIEngines();
}

} // namespace qv
