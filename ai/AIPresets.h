// SPDX-License-Identifier: GPL-3.0-or-later
// The settings of the AI actions and their text forms: the AI text settings (`AITextPreset`, text processing
// and image analysis), the object-search settings (`AICUAPreset`) and the AI settings of older macro files
// (`OpenAIPreset`), with the three process-wide AI text settings and the routine that runs a text request with
// a preset.
//
// Line forms are stored in macro files (fields separated by "|"): stored, never reorder their fields.
// Option-list forms are what an engine gets as `Params`.
//
// The records and their conversions are pure: any thread. The process-wide settings are guarded and may be
// read on a worker while the main thread sets them.
#pragma once

#include "ai/AIOptions.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace qv {

class IAIEngineText;

/// Every "|" replaced by "~pipe~", for texts stored inside a line form.
[[nodiscard]] QString EscapePipe(const QString& S);
/// Every "~pipe~" replaced by "|".
[[nodiscard]] QString UnescapePipe(const QString& S);

/// The AI text settings of an action.
struct AITextPreset {
    std::int32_t NameTag = 0; ///< number naming a stored preset; in no text form
    QString Description;      ///< the user's label
    QString Instruction;      ///< given to the model with the user's text
    std::int32_t Len = 0;     ///< answer length 0..100; 0: none given
    std::int32_t Accuracy = 80;  ///< 0..100
    std::int32_t Variation = 80; ///< 0..100
    QString Model;               ///< model id; empty: the engine's default
    bool IgnoreCustomInstructions = false; ///< the standing instructions are not for this action

    /// Defaults of every field but NameTag.
    void SetDefaults();
    /// Copies Len, Accuracy, Variation, Model and IgnoreCustomInstructions.
    void Assign(const AITextPreset& From);
    /// SetDefaults, then with at least seven "|"-parts: Description, Instruction (unescaped), Len, Accuracy,
    /// Variation (not an integer: 0, 80, 80), Model, IgnoreCustomInstructions (an integer other than 0).
    /// Further parts are ignored; with fewer parts the defaults stay.
    void FromString(const QString& S);
    /// "Description|Instruction|Len|Accuracy|Variation|Model|0 or 1": Description trimmed with "|" as a
    /// blank, Instruction trimmed and escaped.
    [[nodiscard]] QString ToString() const;
    /// The option text: "Instruction", "Length", "Accuracy", "Variation", "Model" in this order, a line whose
    /// value would be empty left out.
    [[nodiscard]] QString ToParamString() const;

    friend bool operator==(const AITextPreset&, const AITextPreset&) = default;
};

/// The object-search settings of an action.
struct AICUAPreset {
    std::int32_t NameTag = 0;
    QString Description;
    QString Model; ///< a model or mechanism id of the object-search engine
    std::int32_t Accuracy = 0;

    /// Empties the strings, Accuracy 0; NameTag stays.
    void SetDefaults();
    /// Copies Model and Accuracy.
    void Assign(const AICUAPreset& From);
    /// SetDefaults, then with at least three "|"-parts: Description, Model, Accuracy (not an integer: 80).
    void FromString(const QString& S);
    /// "Description|Model|Accuracy", Description trimmed with "|" as a blank.
    [[nodiscard]] QString ToString() const;
    /// "Model" (left out when empty) and "Accuracy".
    [[nodiscard]] QString ToParamString() const;

    friend bool operator==(const AICUAPreset&, const AICUAPreset&) = default;
};

/// The AI settings of older macro files; read only to convert them.
struct OpenAIPreset {
    std::int32_t NameTag = 0;
    QString Description;
    QString Instruction;
    std::int32_t MaxTokens = 100;
    double Temperature = 1.0;
    double Top_p = 1.0;
    double Presence_Penalty = 0.0;
    double Frequency_Penalty = 0.0;
    QString Stop;
    QString Model = QStringLiteral("gpt-5.1");
    bool ForceCompletions = false;

    /// Defaults of every field but NameTag.
    void SetDefaults();
    /// Copies MaxTokens, the four numbers, Stop, Model and ForceCompletions.
    void Assign(const OpenAIPreset& From);
    /// SetDefaults, then with at least seven "|"-parts: Description, Instruction (unescaped), MaxTokens (not
    /// an integer: 24), Temperature and Top_p as hundredths (not an integer: 1, giving 0.01), Stop, Model;
    /// an eighth and ninth part the two penalties as hundredths (not an integer: 0), a tenth ForceCompletions.
    void FromString(const QString& S);
    /// "Description|Instruction|MaxTokens|Temperature|Top_p|Stop|Model|Presence|Frequency|0 or 1", the four
    /// numbers as hundredths rounded half to even.
    [[nodiscard]] QString ToString() const;
    /// The AI text settings these stand for (NameTag, Description, Instruction and Model copied; length,
    /// accuracy and variation derived from the token limit, penalties, temperature and top-p).
    [[nodiscard]] qv::AITextPreset AITextPreset() const;
    /// The reverse direction, used by engines that speak these sampling settings: SetDefaults, then
    /// Description, Instruction and Model copied, MaxTokens = Len × 20, Temperature = (200 − 2 × Variation) /
    /// 100, Presence_Penalty = Accuracy × 4 / 100 − 2.
    void AssignTextPreset(const qv::AITextPreset& Preset);
};

/// The stored AI settings line of a text or image-analysis action of an older macro file, in the current
/// line form (OpenAIPreset::FromString, then AITextPreset(), then ToString()). Pure: the macro loader is
/// handed this function.
[[nodiscard]] QString ConvertOpenAIPresetLine(const QString& storedLine);

/// The option list of the preset's option-list form.
[[nodiscard]] OptionList TextPresetToOptionList(const AITextPreset& Preset);
/// A preset from an option list: SetDefaults, then "Instruction", "Length", "Accuracy" and "Variation" (0, 80,
/// 80 by default; values above 100 lowered to 100, no lower bound) and "Model".
void TextPresetFromOptionList(const OptionList& List, AITextPreset& Preset);
[[nodiscard]] OptionList CUAPresetToOptionList(const AICUAPreset& Preset);

// ---- Process-wide AI text settings (set by the settings loader and the preferences dialog) ----

/// Provider name of the engine for AI text and image-analysis actions; empty: the first text engine.
[[nodiscard]] QString DefAITextEngine();
void SetDefAITextEngine(const QString& Value);
/// Provider name of the engine for the AI object search (screen grounding); empty: the first such engine.
[[nodiscard]] QString DefAICUAEngine();
void SetDefAICUAEngine(const QString& Value);
/// The client identifier this installation sends to the AI services; the settings loader makes one when the
/// stored one is empty.
[[nodiscard]] QString AIClientID();
void SetAIClientID(const QString& Value);
/// The user's two standing instructions, sent as system input ahead of every AI text request when either is
/// set.
[[nodiscard]] QString TextInfoInstruction();
void SetTextInfoInstruction(const QString& Value);
[[nodiscard]] QString AnswerInstruction();
void SetAnswerInstruction(const QString& Value);

/// Runs one AI text request with `Preset` for the user's `Text` and returns the engine's result, the answer in
/// `Answer`. A null `Engine` takes TextEngine(DefAITextEngine()); false when there is none. With a standing
/// instruction set, a conversation: the non-empty standing instructions as system input, the preset's
/// instruction (when set) and `Text` as user input. Otherwise one GenerateText. Holds the engine's request
/// lock throughout. Runs on a worker; failures are reported by the engine (GetLastEngineError).
bool GenerateTextWithPreset(std::shared_ptr<IAIEngineText> Engine, const QString& Text, const AITextPreset& Preset,
                            QString& Answer);

} // namespace qv
