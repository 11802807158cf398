// SPDX-License-Identifier: GPL-3.0-or-later
// The request bodies of the OpenAI client: one builder per kind of request (chat, completion, edit, image
// generation and the image-edit form), the file descriptions and the model lists.
//
// JSON bodies are written with OrderedJson: members in a fixed order, pure ASCII. Numbers "to two decimals"
// are the value's shortest decimal form truncated toward zero after the second decimal, so a 32-bit float that
// stands for 0.76 gives 0.76 and never 0.75.
//
// Value types: one builder belongs to one client and its one request in flight.
#pragma once

#include "model/net/HttpTransport.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

namespace qv {

/// A model by its position in OpenAIModelIDs() (0: "gpt-5.2").
using TOAIEngine = std::uint8_t;
/// An edit model by its position in OpenAIEditModelIDs().
using TOAIEditEngine = std::uint8_t;

/// The eight model ids, in order.
[[nodiscard]] const QStringList& OpenAIModelIDs();
/// Their display names, in the same order.
[[nodiscard]] const QStringList& OpenAIModelNames();
[[nodiscard]] const QStringList& OpenAIEditModelIDs();

struct TOAIEngineHelper {
    /// The id at `engine`; the position must lie within the list.
    [[nodiscard]] static QString ToString(TOAIEngine engine);
};
struct TOAIEditEngineHelper {
    [[nodiscard]] static QString ToString(TOAIEditEngine engine);
};

/// `value` to two decimals: its shortest decimal form cut after the second decimal (toward zero).
[[nodiscard]] double TwoDecimals(float value);

/// Text members added by the caller, in the order added; a second value for a name is dropped.
class TUserParameters
{
public:
    void Add(const QString& name, const QString& value);
    [[nodiscard]] const std::vector<std::pair<QString, QString>>& Pairs() const { return m_pairs; }

private:
    std::vector<std::pair<QString, QString>> m_pairs;
};

struct TChatMessage {
    QString Role;
    QString Content;
    QString ContentType;
};

/// Chat requests, with an optional picture.
class TChatCompletions
{
public:
    [[nodiscard]] QString Engine() const { return FEngine; }
    void SetEngine(const QString& v) { FEngine = v; }
    /// The content of the first user text message; empty when none.
    [[nodiscard]] QString UserMessage() const;
    /// Empties the message list, then appends a user text message.
    void SetUserMessage(const QString& v);
    /// The content of the first user picture message; empty when none.
    [[nodiscard]] QString ImageData() const;
    /// Appends a user picture message (Base64 text of a JPEG file); the list is not emptied.
    void SetImageData(const QString& v);
    void SetImageDetailHigh(bool v) { fImageDetailHigh = v; }
    [[nodiscard]] std::int32_t MaxTokens() const { return FMaxTokens; }
    void SetMaxTokens(std::int32_t v) { FMaxTokens = v; }
    /// Stored only: no chat body carries it.
    void SetSamplingTemperature(float v) { FSamplingTemperature = v; }
    void SetTopP(float v) { FTopP = v; }
    void SetNumberOfCompletions(std::int32_t v) { FNumberOfCompletions = v; }
    void SetLogProbabilities(std::int32_t v) { FLogProbabilities = v; }
    [[nodiscard]] QStringList Stop() const { return FStop; }
    void SetStop(const QStringList& v) { FStop = v; }
    void SetFrequencyPenalty(float v) { FFrequencyPenalty = v; }
    /// Stored only: no chat body carries it.
    void SetPresencePenalty(float v) { FPresencePenalty = v; }
    [[nodiscard]] QString User() const { return FUser; }
    void SetUser(const QString& v) { FUser = v; }

    void ResetMessages() { FMessages.clear(); }
    void AddStringParameter(const QString& name, const QString& value) { FUserParameters.Add(name, value); }
    void AddMessage(const QString& Value, const QString& Role, const QString& AType);
    /// The JSON body.
    [[nodiscard]] QByteArray CreateChat() const;

private:
    QString FEngine;
    std::vector<TChatMessage> FMessages;
    std::int32_t FMaxTokens = 0;
    float FSamplingTemperature = 0.5f;
    float FTopP = 1.0f;
    std::int32_t FNumberOfCompletions = 1;
    QStringList FStop;
    float FFrequencyPenalty = 0;
    float FPresencePenalty = 0;
    std::int32_t FLogProbabilities = -1;
    QString FUser;
    TUserParameters FUserParameters;
    bool fImageDetailHigh = true;
};

/// Plain completions.
class TCompletions
{
public:
    [[nodiscard]] QString Engine() const { return FEngine; }
    void SetEngine(const QString& v) { FEngine = v; }
    [[nodiscard]] QString Prompt() const { return FPrompt; }
    void SetPrompt(const QString& v) { FPrompt = v; }
    [[nodiscard]] std::int32_t MaxTokens() const { return FMaxTokens; }
    void SetMaxTokens(std::int32_t v) { FMaxTokens = v; }
    void SetSamplingTemperature(float v) { FSamplingTemperature = v; }
    void SetTopP(float v) { FTopP = v; }
    void SetNumberOfCompletions(std::int32_t v) { FNumberOfCompletions = v; }
    void SetLogProbabilities(std::int32_t v) { FLogProbabilities = v; }
    [[nodiscard]] QStringList Stop() const { return FStop; }
    void SetStop(const QStringList& v) { FStop = v; }
    void SetFrequencyPenalty(float v) { FFrequencyPenalty = v; }
    void SetPresencePenalty(float v) { FPresencePenalty = v; }
    [[nodiscard]] QString User() const { return FUser; }
    void SetUser(const QString& v) { FUser = v; }

    void AddStringParameter(const QString& name, const QString& value) { FUserParameters.Add(name, value); }
    [[nodiscard]] QByteArray CreateCompletion() const;

private:
    QString FEngine;
    QString FPrompt;
    std::int32_t FMaxTokens = 16;
    float FSamplingTemperature = 0.5f;
    float FTopP = 1.0f;
    std::int32_t FNumberOfCompletions = 1;
    std::int32_t FLogProbabilities = -1;
    QStringList FStop;
    float FFrequencyPenalty = 0;
    float FPresencePenalty = 0;
    QString FUser;
    TUserParameters FUserParameters;
};

/// Edit requests (the client can send them; the engine does not).
class TEdits
{
public:
    [[nodiscard]] QString Engine() const { return FEngine; }
    void SetEngine(const QString& v) { FEngine = v; }
    [[nodiscard]] QString Input() const { return FInput; }
    void SetInput(const QString& v) { FInput = v; }
    [[nodiscard]] QString Instruction() const { return FInstruction; }
    void SetInstruction(const QString& v) { FInstruction = v; }
    void SetSamplingTemperature(float v) { FSamplingTemperature = v; }
    void SetTopP(float v) { FTopP = v; }
    void SetNumberOfCompletions(std::int32_t v) { FNumberOfCompletions = v; }

    void AddStringParameter(const QString& name, const QString& value) { FUserParameters.Add(name, value); }
    [[nodiscard]] QByteArray CreateEdit() const;

private:
    QString FEngine;
    QString FInput;
    QString FInstruction;
    float FSamplingTemperature = 0.5f;
    float FTopP = 1.0f;
    std::int32_t FNumberOfCompletions = 1;
    TUserParameters FUserParameters;
};

/// Image generation (JSON) and image editing (a multipart form).
class TImageGenerator
{
public:
    [[nodiscard]] QString Engine() const { return FEngine; }
    void SetEngine(const QString& v) { FEngine = v; }
    /// The prompt.
    [[nodiscard]] QString UserMessage() const { return FPromt; }
    void SetUserMessage(const QString& v) { FPromt = v; }
    [[nodiscard]] QString Style() const { return FStyle; }
    void SetStyle(const QString& v) { FStyle = v; }
    /// Width and height in pixels.
    [[nodiscard]] QSize Size() const { return FSize; }
    void SetSize(const QSize& v) { FSize = v; }
    /// Base64 text of the PNG file to edit.
    [[nodiscard]] QString Image() const { return FImage; }
    void SetImage(const QString& v) { FImage = v; }
    /// Base64 text of the mask's PNG file; empty: none.
    [[nodiscard]] QString Mask() const { return fMask; }
    void SetMask(const QString& v) { fMask = v; }
    void SetImageDetailHigh(bool v) { FImageDetailHigh = v; }
    void SetNumberOfImages(std::int32_t v) { FNumberOfImages = v; }
    [[nodiscard]] QString User() const { return FUser; }
    void SetUser(const QString& v) { FUser = v; }

    [[nodiscard]] QByteArray CreateImageGen() const;
    /// The image-edit form: "prompt", "size", "n", then the file "image" and the file "mask" when set.
    [[nodiscard]] QList<net::HttpPart> CreateImageEdit() const;

private:
    QString FEngine;
    QString FPromt;
    std::int32_t FNumberOfImages = 1;
    bool FImageDetailHigh = true;
    QString FStyle = QStringLiteral("natural");
    QSize FSize{1024, 1024};
    QString FUser;
    QString FImage;
    QString fMask;
};


} // namespace qv
