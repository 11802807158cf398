// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/AnthropicEngine.h"

#include "ai/AIServiceAddresses.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTimeZone>

#include <exception>

namespace qv {

namespace {

// Builds the JSON requests for Anthropic's messages interface and reads its answers and model
// list. The text, image and conversation requests share bodyHead and differ in how "messages" is
// filled and the model chosen. GetModels replaces a process-wide guarded model list; TextModel and
// the SupportedModel methods work on copies of it. Until that list is filled, text requests fall
// back to the default model, whatever model the options name.
const QString kProvider = QStringLiteral("Anthropic (Claude)");
const QString kDefaultModel = QStringLiteral("claude-3-7-sonnet-20250219");
/// The highest answer length asked for; also sent when the options name none (the service requires one).
constexpr int kMaxTokens = 4096;

// Column 0 is the code and column 1 the name. Both are read out separately by LanguageColumn, so a
// row's position is what ties a code to its name.
constexpr const char16_t* kLanguages[][2] = {
    {u"EN", u"English"},  {u"ES", u"Spanish"},  {u"FR", u"French"},     {u"DE", u"German"},     {u"IT", u"Italian"},
    {u"PT", u"Portuguese"}, {u"NL", u"Dutch"},  {u"RU", u"Russian"},    {u"ZH", u"Chinese"},    {u"JA", u"Japanese"},
    {u"KO", u"Korean"},   {u"AR", u"Arabic"},   {u"HI", u"Hindi"},      {u"BN", u"Bengali"},    {u"TR", u"Turkish"},
    {u"SV", u"Swedish"},  {u"FI", u"Finnish"},  {u"NO", u"Norwegian"},  {u"DA", u"Danish"},     {u"PL", u"Polish"},
    {u"CS", u"Czech"},    {u"RO", u"Romanian"}, {u"HU", u"Hungarian"},  {u"EL", u"Greek"},      {u"TH", u"Thai"},
    {u"VI", u"Vietnamese"}, {u"ID", u"Indonesian"}, {u"MS", u"Malay"},  {u"IS", u"Icelandic"},
};
// Adding or removing a language means changing this number too.
static_assert(std::size(kLanguages) == 29);

TGuardedList<TAnthropicModel>& modelList()
{
    static TGuardedList<TAnthropicModel> list;
    return list;
}

// A body that is not valid JSON, or whose top level is not an object, becomes a null value; both
// callers do their lookups inside a try block.
QJsonValue rootOf(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue();
}

/// "model" and the sampling options, in the service's order.
OrderedJson bodyHead(const QString& model, const OptionList& options)
{
    OrderedJson body = OrderedJson::object();
    body.add(u"model"_qs, model);
    TChatAIEngine::AddSampling(body, options, false);
    body.add(u"max_tokens"_qs, *TChatAIEngine::OptionMaxTokens(options, kMaxTokens, kMaxTokens));
    // The answer must come as one JSON document, because AnthropicAnswerText parses the body as a
    // whole.
    body.add(u"stream"_qs, false);
    return body;
}

} // namespace

std::vector<TAnthropicModel> AnthropicModels()
{
    return modelList().copy();
}

void SetAnthropicModels(std::vector<TAnthropicModel> models)
{
    modelList().set(std::move(models));
}

// Joins the "text" of the content blocks without a separator: blocks "Hel" and "lo" give "Hello".
// An exception ends the loop quietly, and the text gathered so far is returned.
QString AnthropicAnswerText(const QByteArray& body)
{
    QString out;
    try {
        for (const QJsonValue& element : JsonArrayAt(rootOf(body), u"content"_qs))
            out += JsonStringAt(element, u"text"_qs);
    } catch (const std::exception&) {
    }
    return out;
}

// Appends to `models` as it goes, so after a false return the entries read before the bad one are
// still there.
bool ParseAnthropicModels(const QByteArray& body, std::vector<TAnthropicModel>& models)
{
    static const QDateTime cutoff(QDate(2024, 7, 20), QTime(0, 0), QTimeZone::utc());
    try {
        for (const QJsonValue& element : JsonArrayAt(rootOf(body), u"data"_qs)) {
            const QString created = JsonStringAt(element, u"created_at"_qs);
            QDateTime at = QDateTime::fromString(created, Qt::ISODateWithMs);
            if (!at.isValid())
                throw EJSONException("JSON: \"created_at\" is no date and time");
            // setTimeZone keeps the clock reading and changes only the zone, so the comparison
            // below does not depend on this machine's time zone.
            if (at.timeSpec() == Qt::LocalTime)
                at.setTimeZone(QTimeZone::utc()); // written without a zone: UTC
            // The comparison is strict: a model created exactly at the cutoff is left out.
            if (at > cutoff)
                models.push_back({JsonStringAt(element, u"id"_qs), JsonStringAt(element, u"display_name"_qs)});
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

TAnthropicAIEngine::TAnthropicAIEngine() = default;

int TAnthropicAIEngine::APIKeyLength()
{
    return 108;
}

bool TAnthropicAIEngine::SetProgressCallback(TExternalProgressCallback /*ACallback*/, int /*ALang*/)
{
    return true;
}

bool TAnthropicAIEngine::CheckConnection()
{
    // The settings must be applied before the request goes out. The model read doubles as the
    // connection test, so success also needs at least one model newer than the cutoff.
    ApplyInternetSettings();
    return GetModels();
}

QString TAnthropicAIEngine::EngineProviderHelpURL()
{
    return AIServiceAddressOf(kProvider).helpURL;
}

QString TAnthropicAIEngine::EngineProviderWebURL()
{
    return AIServiceAddressOf(kProvider).webURL;
}

QString TAnthropicAIEngine::EngineProviderName()
{
    return kProvider;
}

QString TAnthropicAIEngine::EngineDescription(int ALang)
{
    return ALang == 7 ? u"Dieses Plugin basiert auf dem Anbieter Anthropic."_qs
                      : u"This Plugin relies on Anthropic large language model provider."_qs;
}

QString TAnthropicAIEngine::EngineUsageStats(int /*ALang*/)
{
    return {};
}

// Gives the ids in list order, the same order SupportedModelNames uses, so an id and its name
// share a position as long as the list is not replaced between the two calls.
QString TAnthropicAIEngine::SupportedModelIDs()
{
    QStringList ids;
    for (const TAnthropicModel& m : AnthropicModels())
        ids << m.ID;
    return ids.join(u',');
}

QString TAnthropicAIEngine::SupportedModelNames()
{
    QStringList names;
    for (const TAnthropicModel& m : AnthropicModels())
        names << m.Name;
    return names.join(u',');
}

QString TAnthropicAIEngine::SupportedSettings(const QString& /*AModel*/)
{
    return u"Length,Variation,Model"_qs;
}

bool TAnthropicAIEngine::SupportsVision(const QString& /*AModel*/)
{
    // Holds for every model name because VisionModel ignores the chosen one and sends pictures to
    // the default model.
    return true;
}

QString TAnthropicAIEngine::SupportedLanguageIDs()
{
    return LanguageColumn(kLanguages, 0);
}

QString TAnthropicAIEngine::SupportedLanguageNames()
{
    return LanguageColumn(kLanguages, 1);
}

bool TAnthropicAIEngine::GetModels()
{
    SetLastError({});
    const net::HttpResult result = Send(CallFor(QByteArrayLiteral("GET"), u"v1/models"_qs));
    // Without an answer, or with a server error, the method leaves early and the models from an
    // earlier read stay in place.
    if (!result.answered() || result.status >= 500) {
        SetLastError(result.errorText);
        return false;
    }
    // A 4xx status, such as 401 for a refused key, is recorded but does not return: a body without
    // usable models then leads to the fallback list below.
    if (result.status >= 400)
        SetLastError(result.errorText);
    std::vector<TAnthropicModel> models;
    (void)ParseAnthropicModels(result.body, models);
    // Taken before the fallback is filled in, so the caller gets false although the list ends up
    // with two entries.
    const bool kept = !models.empty();
    if (!kept)
        models = {{kDefaultModel, u"Claude 3.7"_qs}, {u"claude-3-5-haiku-20241022"_qs, u"Claude 3.5"_qs}};
    SetAnthropicModels(std::move(models));
    return kept;
}

// Lets a model id through only when it is in the current list, compared exactly; an outdated or
// mistyped id is replaced by the default instead of being sent.
QString TAnthropicAIEngine::TextModel(const QString& Model)
{
    for (const TAnthropicModel& m : AnthropicModels())
        if (m.ID == Model)
            return Model;
    return kDefaultModel;
}

QString TAnthropicAIEngine::VisionModel(const QString& /*Model*/)
{
    return kDefaultModel;
}

TChatAIEngine::TChatRequest TAnthropicAIEngine::TextRequest(const QString& prompt, const OptionList& options)
{
    OrderedJson body = bodyHead(TextModel(options.StringValue(u"Model"_qs, kDefaultModel)), options);
    body.add(u"messages"_qs, OrderedJson::array().append(UserMessage(prompt)));
    return {TChatRequestKind::Text, u"v1/messages"_qs, std::move(body)};
}

// `img` goes into the body unchanged and is labelled as base64 JPEG, so the caller must pass the
// picture already encoded that way.
TChatAIEngine::TChatRequest TAnthropicAIEngine::ImageRequest(const QString& prompt, const OptionList& options,
                                                             const QString& img)
{
    OrderedJson body = bodyHead(VisionModel(options.StringValue(u"Model"_qs, kDefaultModel)), options);
    OrderedJson source = OrderedJson::object();
    source.add(u"type"_qs, u"base64"_qs);
    source.add(u"media_type"_qs, u"image/jpeg"_qs);
    source.add(u"data"_qs, img);
    OrderedJson image = OrderedJson::object();
    image.add(u"type"_qs, u"image"_qs);
    image.add(u"source"_qs, std::move(source));
    body.add(u"messages"_qs, PictureQuestion(prompt, std::move(image)));
    return {TChatRequestKind::Image, u"v1/messages"_qs, std::move(body)};
}

TChatAIEngine::TChatRequest TAnthropicAIEngine::ConversationRequest(const std::vector<TChatInput>& inputs,
                                                                    const OptionList& options)
{
    OrderedJson body = bodyHead(TextModel(options.StringValue(u"Model"_qs, kDefaultModel)), options);
    body.add(u"messages"_qs, UserMessages(inputs));
    return {TChatRequestKind::Conversation, u"v1/messages"_qs, std::move(body)};
}

// The kind does not matter here: all three request kinds go to the same path and their answers are
// read the same way.
QString TAnthropicAIEngine::ReadAnswer(TChatRequestKind /*kind*/, const QByteArray& body)
{
    return AnthropicAnswerText(body);
}

QString TAnthropicAIEngine::TranslationParams(int maxLength, const OptionList& /*params*/)
{
    // Carriage returns separate the options. The caller's `params` are ignored, so a model named
    // there has no effect on a translation.
    return u"Temperature=0\rMaxTokens=%1\rModel=%2"_qs.arg(QString::number(maxLength), kDefaultModel);
}

QString TAnthropicAIEngine::BaseURL()
{
    // Looked up at each call, so a changed base address is picked up without making a new engine.
    // kProvider must match the address table's name exactly, or the address comes back empty.
    return AIServiceAddressOf(kProvider).baseURL;
}

void TAnthropicAIEngine::SetHeaders(AIHttpCall& call)
{
    // The assignment replaces any headers the call already had. The service takes the key in
    // "x-api-key" and expects a version header with each request.
    call.headers = {{QByteArrayLiteral("x-api-key"), APIKey().toUtf8()},
                    {QByteArrayLiteral("anthropic-version"), QByteArrayLiteral("2023-06-01")}};
    call.secret = APIKey();
}

} // namespace qv
