// SPDX-License-Identifier: GPL-3.0-or-later
// The chat engine of Anthropic's Claude models: text, image analysis, translation and the provider's current
// models, over the messages interface with the user's key ("x-api-key", never an Authorization header). The
// base address is the Anthropic row of the address table; the AI time-outs of the settings. The connection
// check takes the user agent and proxy of the internet settings (ChatAIEngine.h).
//
// Threads: as the frame. The model list is process-wide (AnthropicModels()), filled by the connection check,
// guarded; readers take a copy.
#pragma once

#include "ai/ChatAIEngine.h"

#include <QString>

#include <vector>

namespace qv {

struct TAnthropicModel {
    QString ID;
    QString Name; ///< the display name
};

/// A copy of the model list; empty before the first connection check. Any thread.
[[nodiscard]] std::vector<TAnthropicModel> AnthropicModels();
void SetAnthropicModels(std::vector<TAnthropicModel> models);

/// The text of every "text" member of the answer's "content" array, in order; what was read before a malformed
/// element (pure; never raises).
[[nodiscard]] QString AnthropicAnswerText(const QByteArray& body);
/// The models of a models answer created after 2024-07-20 00:00 UTC ("created_at", ISO 8601), in order, into
/// `models`; false when an element could not be read (the models before it stay). Pure; never raises.
bool ParseAnthropicModels(const QByteArray& body, std::vector<TAnthropicModel>& models);

class TAnthropicAIEngine final : public TChatAIEngine
{
public:
    TAnthropicAIEngine();

    // ---- TAIEngine ----
    [[nodiscard]] int APIKeyLength() override;
    /// True; the callback is never called.
    bool SetProgressCallback(TExternalProgressCallback ACallback, int ALang) override;
    /// Takes the internet settings' user agent and proxy, then reads the models (GetModels).
    [[nodiscard]] bool CheckConnection() override;
    [[nodiscard]] QString EngineProviderHelpURL() override;
    [[nodiscard]] QString EngineProviderWebURL() override;
    [[nodiscard]] QString EngineProviderName() override;
    [[nodiscard]] QString EngineDescription(int ALang) override;
    [[nodiscard]] QString EngineUsageStats(int ALang) override;

    // ---- Models ----
    [[nodiscard]] QString SupportedModelIDs() override;
    [[nodiscard]] QString SupportedModelNames() override;
    /// "Length,Variation,Model" for every model.
    [[nodiscard]] QString SupportedSettings(const QString& AModel) override;
    /// True for every model.
    [[nodiscard]] bool SupportsVision(const QString& AModel) override;
    [[nodiscard]] QString SupportedLanguageIDs() override;
    [[nodiscard]] QString SupportedLanguageNames() override;

    /// GET "v1/models" into the model list (the two fallback models when none is kept); true when one was kept.
    bool GetModels();
    /// `Model` when the list holds it, else the default model.
    [[nodiscard]] QString TextModel(const QString& Model);
    /// Always the default model.
    [[nodiscard]] QString VisionModel(const QString& Model);

protected:
    TChatRequest TextRequest(const QString& prompt, const OptionList& options) override;
    TChatRequest ImageRequest(const QString& prompt, const OptionList& options, const QString& img) override;
    TChatRequest ConversationRequest(const std::vector<TChatInput>& inputs, const OptionList& options) override;
    QString ReadAnswer(TChatRequestKind kind, const QByteArray& body) override;
    /// `cycleError` when the cycle left one, else the answer's error message, else the whole answer.
    QString TranslationParams(int maxLength, const OptionList& params) override;
    QString BaseURL() override;
    /// "x-api-key" and "anthropic-version".
    void SetHeaders(AIHttpCall& call) override;
};

} // namespace qv
