// SPDX-License-Identifier: GPL-3.0-or-later
// AI settings lines come from macro files and option texts from settings and callers: any text must parse
// without undefined behaviour, and what the writers produce must read back to the same values.
#include "ai/AIOptions.h"
#include "ai/AIPresets.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    qv::AITextPreset preset;
    preset.FromString(text);
    qv::AITextPreset again;
    again.FromString(preset.ToString());
    if (again.Len != preset.Len || again.Accuracy != preset.Accuracy || again.Variation != preset.Variation ||
        again.IgnoreCustomInstructions != preset.IgnoreCustomInstructions)
        std::abort();

    qv::AITextPreset fromOptions;
    qv::TextPresetFromOptionList(qv::SettingsToStrings(preset.ToParamString()), fromOptions);
    if (fromOptions.Instruction != preset.Instruction || fromOptions.Model != preset.Model)
        std::abort();

    qv::AICUAPreset cua;
    cua.FromString(text);
    (void)cua.ToParamString();
    (void)qv::ConvertOpenAIPresetLine(text);

    const qv::OptionList list = qv::SettingsToStrings(text);
    if (qv::SettingsToStrings(list.delimitedText()).lines() != list.lines())
        std::abort();
    (void)list.BoolValue(QStringLiteral("Detail"), true);
    (void)list.FloatValue(QStringLiteral("Temperature"), 0.5);
    (void)qv::LanguageNameFromCode(text);
    return 0;
}
