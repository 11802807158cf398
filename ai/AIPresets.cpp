// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/AIPresets.h"

#include "ai/AIEngine.h"
#include "model/MacroTypes.h"
#include "model/StrParse.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace qv {

namespace {

// Converts AI presets between their fields, a one-line text with "|" between the fields, and the
// option text given to an engine, and sends a text with a preset. FromString() and ToString() of a
// preset are bound together by field positions, while ToParamString() goes through an option list
// with names. The process-wide strings sit in one struct behind a mutex, reached through
// readSetting() and writeSetting(). GenerateTextWithPreset() joins these parts: default engine and
// standing instructions come from the settings, the parameters from the preset.
const QLatin1String kPipe("|");
const QLatin1String kPipeEscape("~pipe~");

// Empty fields are kept so that the later ones do not move: "a||b" gives three parts. An empty
// text gives one empty part, which the size checks of the callers turn away.
QStringList splitLine(const QString& S)
{
    return S.split(QLatin1Char('|'), Qt::KeepEmptyParts);
}

/// A description inside a line form: trimmed, "|" as a blank.
QString lineDescription(const QString& s)
{
    QString d = TrimControl(s);
    d.replace(QLatin1Char('|'), QLatin1Char(' '));
    return d;
}

/// An instruction inside a line form: trimmed and escaped.
QString lineInstruction(const QString& s)
{
    return EscapePipe(TrimControl(s));
}

// Converting NaN or an out-of-range double to an integer is undefined, so NaN becomes 0 and other
// values are clamped before the cast: 3e9 gives 2147483647.
std::int32_t saturate(double v)
{
    if (std::isnan(v))
        return 0;
    return std::int32_t(std::clamp(v, double(std::numeric_limits<std::int32_t>::min()),
                                   double(std::numeric_limits<std::int32_t>::max())));
}

/// Rounds up, forgiving the binary error of the decimal factors (95.00000000000001 is 95).
std::int32_t ceilOf(double v)
{
    return saturate(std::ceil(v - 1e-9));
}

// The line form of a fraction, undone by the division by 100.0 in FromString(). Rounding matters:
// 0.29 * 100 is 28.999999999999996 in binary, and a plain cast would store 28.
std::int32_t hundredths(double v)
{
    return saturate(double(roundHalfEven(v * 100.0)));
}

// The mutex guards all five strings. It is held for one access at a time, so two reads in a row
// may fall before and after a change by another thread.
struct TextSettings {
    std::mutex mutex;
    QString defEngine;
    QString defCUAEngine;
    QString clientID;
    QString textInfo;
    QString answer;
};

// A local static is built once, on the first call, even when several threads arrive together.
TextSettings& textSettings()
{
    static TextSettings s;
    return s;
}

// The pointer to member picks the string, so one function serves every setting. The result is
// copied while the lock is held; a reference would let the caller read a string that another
// thread is replacing.
QString readSetting(QString TextSettings::*field)
{
    TextSettings& s = textSettings();
    const std::lock_guard lock(s.mutex);
    return s.*field;
}

void writeSetting(QString TextSettings::*field, const QString& value)
{
    TextSettings& s = textSettings();
    const std::lock_guard lock(s.mutex);
    s.*field = value;
}

} // namespace

// Keeps a "|" in an instruction from splitting its line: "a|b" is stored as "a~pipe~b". The
// replacement works on a copy.
QString EscapePipe(const QString& S)
{
    return QString(S).replace(kPipe, kPipeEscape);
}

QString UnescapePipe(const QString& S)
{
    return QString(S).replace(kPipeEscape, kPipe);
}

// ---- AITextPreset ----

void AITextPreset::SetDefaults()
{
    // NameTag is not touched, so FromString(), which starts with these defaults, keeps it too.
    Description.clear();
    Instruction.clear();
    Len = 0;
    Accuracy = 80;
    Variation = 80;
    Model.clear();
    IgnoreCustomInstructions = false;
}

// Takes over the tuning values only. Description, Instruction and NameTag of this preset stay as
// they are.
void AITextPreset::Assign(const AITextPreset& From)
{
    Len = From.Len;
    Accuracy = From.Accuracy;
    Variation = From.Variation;
    Model = From.Model;
    IgnoreCustomInstructions = From.IgnoreCustomInstructions;
}

void AITextPreset::FromString(const QString& S)
{
    SetDefaults();
    const QStringList parts = splitLine(S);
    // A line with too few fields leaves the defaults in place and is not read in part. Fields
    // after the seventh are ignored.
    if (parts.size() < 7)
        return;
    Description = parts[0];
    Instruction = UnescapePipe(parts[1]);
    Len = StrToIntDef(parts[2], 0);
    Accuracy = StrToIntDef(parts[3], 80);
    Variation = StrToIntDef(parts[4], 80);
    Model = parts[5];
    IgnoreCustomInstructions = IntToBool(StrToIntDef(parts[6], 0));
}

QString AITextPreset::ToString() const
{
    // The order must match the indexes in FromString(). A "|" in Instruction is restored on
    // reading, while one in Description has become a blank for good.
    return QStringList{lineDescription(Description), lineInstruction(Instruction), QString::number(Len),
                       QString::number(Accuracy), QString::number(Variation), Model,
                       QString::number(BoolToInt(IgnoreCustomInstructions))}
        .join(kPipe);
}

QString AITextPreset::ToParamString() const
{
    return TextPresetToOptionList(*this).delimitedText();
}

// ---- AICUAPreset ----

void AICUAPreset::SetDefaults()
{
    Description.clear();
    Model.clear();
    Accuracy = 0;
}

void AICUAPreset::Assign(const AICUAPreset& From)
{
    Model = From.Model;
    Accuracy = From.Accuracy;
}

void AICUAPreset::FromString(const QString& S)
{
    SetDefaults();
    const QStringList parts = splitLine(S);
    // The two fallbacks differ: a line with too few fields leaves Accuracy at 0, an unreadable
    // third field gives 80.
    if (parts.size() < 3)
        return;
    Description = parts[0];
    Model = parts[1];
    Accuracy = StrToIntDef(parts[2], 80);
}

QString AICUAPreset::ToString() const
{
    return QStringList{lineDescription(Description), Model, QString::number(Accuracy)}.join(kPipe);
}

QString AICUAPreset::ToParamString() const
{
    return CUAPresetToOptionList(*this).delimitedText();
}

// ---- OpenAIPreset ----

void OpenAIPreset::SetDefaults()
{
    Description.clear();
    Instruction.clear();
    Stop.clear();
    MaxTokens = 100;
    Temperature = 1.0;
    Top_p = 1.0;
    Presence_Penalty = 0.0;
    Frequency_Penalty = 0.0;
    Model = QStringLiteral("gpt-5.1");
    ForceCompletions = false;
}

// Stop is copied along with the numbers, the model and ForceCompletions; Description, Instruction
// and NameTag are not.
void OpenAIPreset::Assign(const OpenAIPreset& From)
{
    MaxTokens = From.MaxTokens;
    Temperature = From.Temperature;
    Top_p = From.Top_p;
    Presence_Penalty = From.Presence_Penalty;
    Frequency_Penalty = From.Frequency_Penalty;
    Stop = From.Stop;
    Model = From.Model;
    ForceCompletions = From.ForceCompletions;
}

void OpenAIPreset::FromString(const QString& S)
{
    SetDefaults();
    const QStringList parts = splitLine(S);
    // Seven fields are required. The two penalties and ForceCompletions follow as optional fields
    // and keep their defaults where the line ends earlier.
    if (parts.size() < 7)
        return;
    Description = parts[0];
    Instruction = UnescapePipe(parts[1]);
    MaxTokens = StrToIntDef(parts[2], 24);
    Temperature = StrToIntDef(parts[3], 1) / 100.0;
    Top_p = StrToIntDef(parts[4], 1) / 100.0;
    Stop = parts[5];
    Model = parts[6];
    if (parts.size() > 7)
        Presence_Penalty = StrToIntDef(parts[7], 0) / 100.0;
    if (parts.size() > 8)
        Frequency_Penalty = StrToIntDef(parts[8], 0) / 100.0;
    if (parts.size() > 9)
        ForceCompletions = IntToBool(StrToIntDef(parts[9], 0));
}

QString OpenAIPreset::ToString() const
{
    // The penalties and the flag stand after Model because the reader takes the fields from index
    // 7 on as optional. Moving a field here means changing its index in FromString().
    return QStringList{lineDescription(Description),
                       lineInstruction(Instruction),
                       QString::number(MaxTokens),
                       QString::number(hundredths(Temperature)),
                       QString::number(hundredths(Top_p)),
                       Stop,
                       Model,
                       QString::number(hundredths(Presence_Penalty)),
                       QString::number(hundredths(Frequency_Penalty)),
                       QString::number(BoolToInt(ForceCompletions))}
        .join(kPipe);
}

// Derives the percentages by formula, rounding up; where two source values feed one result, the
// larger counts. With the defaults, 100 tokens give Len 5, penalties of 0 give Accuracy 50, and
// Temperature and Top_p of 1 give Variation 95. Penalties of 0 and 1 give 50 and 75, so 75 is
// taken. From 2000 tokens on Len stays at 100, and a count of 0 or less gives 0. Stop and
// ForceCompletions are not carried over.
qv::AITextPreset OpenAIPreset::AITextPreset() const
{
    qv::AITextPreset r;
    r.NameTag = NameTag;
    r.Description = Description;
    r.Instruction = Instruction;
    r.Model = Model;
    r.Len = MaxTokens > 0 ? std::min<std::int32_t>(100, ceilOf(MaxTokens / 20.0)) : 0;
    r.Accuracy = std::max(ceilOf((Presence_Penalty + 2) * 10 / 40 * 100), ceilOf((Frequency_Penalty + 2) * 10 / 40 * 100));
    r.Variation = std::max(ceilOf((200 - Temperature * 10) / 200 * 100), ceilOf((200 - Top_p * 10) / 200 * 100));
    return r;
}

// SetDefaults() comes first, so Top_p, Frequency_Penalty, Stop and ForceCompletions end at their
// defaults. Len 5 gives 100 tokens, Variation 80 gives Temperature 0.4, and Accuracy 50 gives
// Presence_Penalty 0. The token product is formed as a double, so a large Len saturates instead of
// overflowing.
void OpenAIPreset::AssignTextPreset(const qv::AITextPreset& Preset)
{
    SetDefaults();
    Description = Preset.Description;
    Instruction = Preset.Instruction;
    Model = Preset.Model;
    MaxTokens = saturate(double(Preset.Len) * 20);
    Temperature = (200 - 2.0 * Preset.Variation) / 100;
    Presence_Penalty = Preset.Accuracy * 4.0 / 100 - 2;
}

// A line too short to be read is not reported: the result is then the converted defaults, with the
// numbers 5, 50 and 95.
QString ConvertOpenAIPresetLine(const QString& storedLine)
{
    OpenAIPreset old;
    old.FromString(storedLine);
    return old.AITextPreset().ToString();
}

// ---- Option lists ----

OptionList TextPresetToOptionList(const AITextPreset& Preset)
{
    OptionList list = SettingsToStrings(QString());
    // An empty Instruction or Model is left out, and TextPresetFromOptionList() reads a missing
    // name as empty. Description and IgnoreCustomInstructions have no line in the list.
    if (!Preset.Instruction.isEmpty())
        list.addValue(QStringLiteral("Instruction"), Preset.Instruction);
    list.addValue(QStringLiteral("Length"), QString::number(Preset.Len));
    list.addValue(QStringLiteral("Accuracy"), QString::number(Preset.Accuracy));
    list.addValue(QStringLiteral("Variation"), QString::number(Preset.Variation));
    if (!Preset.Model.isEmpty())
        list.addValue(QStringLiteral("Model"), Preset.Model);
    return list;
}

void TextPresetFromOptionList(const OptionList& List, AITextPreset& Preset)
{
    Preset.SetDefaults();
    Preset.Instruction = List.StringValue(QStringLiteral("Instruction"), QString());
    // Numbers above 100 are cut to 100, so "Length=250" gives 100; smaller ones are taken as they
    // stand.
    Preset.Len = std::min(List.IntValue(QStringLiteral("Length"), 0), 100);
    Preset.Accuracy = std::min(List.IntValue(QStringLiteral("Accuracy"), 80), 100);
    Preset.Variation = std::min(List.IntValue(QStringLiteral("Variation"), 80), 100);
    Preset.Model = List.StringValue(QStringLiteral("Model"), QString());
}

OptionList CUAPresetToOptionList(const AICUAPreset& Preset)
{
    OptionList list;
    if (!Preset.Model.isEmpty())
        list.addValue(QStringLiteral("Model"), Preset.Model);
    list.addValue(QStringLiteral("Accuracy"), QString::number(Preset.Accuracy));
    return list;
}

// ---- Process-wide settings ----

QString DefAITextEngine()
{
    return readSetting(&TextSettings::defEngine);
}
void SetDefAITextEngine(const QString& Value)
{
    writeSetting(&TextSettings::defEngine, Value);
}
QString DefAICUAEngine()
{
    return readSetting(&TextSettings::defCUAEngine);
}
void SetDefAICUAEngine(const QString& Value)
{
    writeSetting(&TextSettings::defCUAEngine, Value);
}
QString AIClientID()
{
    return readSetting(&TextSettings::clientID);
}
void SetAIClientID(const QString& Value)
{
    writeSetting(&TextSettings::clientID, Value);
}
QString TextInfoInstruction()
{
    return readSetting(&TextSettings::textInfo);
}
void SetTextInfoInstruction(const QString& Value)
{
    writeSetting(&TextSettings::textInfo, Value);
}
QString AnswerInstruction()
{
    return readSetting(&TextSettings::answer);
}
void SetAnswerInstruction(const QString& Value)
{
    writeSetting(&TextSettings::answer, Value);
}

// ---- Requests ----

bool GenerateTextWithPreset(std::shared_ptr<IAIEngineText> Engine, const QString& Text, const AITextPreset& Preset,
                            QString& Answer)
{
    if (!Engine)
        Engine = TextEngine(DefAITextEngine());
    if (!Engine)
        return false;
    // Parameters and instructions are fetched before the request lock is taken, so a setting
    // changed while this call waits for the lock does not alter its request.
    const QString params = Preset.ToParamString();
    const QString textInfo = TextInfoInstruction();
    const QString answerInstruction = AnswerInstruction();

    // Declared outside the if so that the lock lasts until the function returns. It must span the
    // whole sequence from StartComplexAction() to ExecComplexAction(), or a request from another
    // thread using the same lock could mix its inputs in. When EngineOf() gives nothing, the call
    // goes on without a lock.
    std::unique_lock<std::recursive_mutex> requestLock;
    if (const auto engine = EngineOf(Engine))
        requestLock = engine->AcquireRequest();

    // Without standing instructions one call is enough; a non-empty preset instruction is already
    // inside params.
    if (textInfo.isEmpty() && answerInstruction.isEmpty())
        return Engine->GenerateText(Text, params, Answer);

    // An empty standing instruction is not sent: services reject messages without text.
    Engine->StartComplexAction(params);
    // The order is fixed: system inputs first, then the preset's instruction, then the text itself
    // as the last input before execution.
    if (!textInfo.isEmpty())
        Engine->AddSystemInput(textInfo, QString());
    if (!answerInstruction.isEmpty())
        Engine->AddSystemInput(answerInstruction, QString());
    if (!Preset.Instruction.isEmpty())
        Engine->AddInput(Preset.Instruction, QString());
    Engine->AddInput(Text, QString());
    return Engine->ExecComplexAction(Answer);
}

} // namespace qv
