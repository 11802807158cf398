// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/OpenRouterEngine.h"

#include "ai/AIServiceAddresses.h"
#include "ai/OllamaEngine.h"
#include "ai/OpenAI.h"

#include <QJsonDocument>

#include <algorithm>
#include <exception>

namespace qv {

namespace {

// Builds OpenRouter requests as JSON bodies and keeps the provider's model catalogue and the
// account's credits. The request methods only return a path and a body; BaseURL and SetHeaders
// supply the address and the key. The catalogue is one list for the whole process, filled by
// LoadModels or in the background by FillModelsAsync, and the model lists, settings, vision test
// and text model choice all read it. Until it is filled, those lists are empty and text requests
// use the default model.
const QString kProvider = QStringLiteral("OpenRouter");
const QString kDefaultModel = QStringLiteral("openai/gpt-5");
constexpr int kMaxTokensCap = 8192;

// A function-local static is built on first use, and its initialisation is thread-safe. All engine
// objects share this one list.
TGuardedList<TOpenRouterModel>& modelList()
{
    static TGuardedList<TOpenRouterModel> list;
    return list;
}

// Text that does not parse, or whose root is not an object, gives a null value. Its toObject() is
// empty, so lookups further down yield defaults instead of failing.
QJsonValue rootOf(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue();
}

/// The strings of the array `name` of `object`, comma-joined; empty when it has none.
QString joinedStrings(const QJsonObject& object, const QString& name)
{
    QStringList out;
    for (const QJsonValue& v : object.value(name).toArray())
        out << v.toString();
    return out.join(u',');
}

/// The editor settings of "supported_parameters": "Model" and the mapped names, sorted ignoring ASCII case.
QString settingsOf(const QJsonArray& parameters)
{
    // ["temperature", "max_tokens", "top_p"] gives Model, Variation and Length; top_p has no
    // setting and is skipped. Sorted, the result is "Length,Model,Variation".
    QStringList settings{u"Model"_qs};
    for (const QJsonValue& p : parameters) {
        const QString name = p.toString();
        const QString setting = name == u"temperature"   ? u"Variation"_qs
                                : name == u"max_tokens"     ? u"Length"_qs
                                : name == u"presence_penalty" ? u"Accuracy"_qs
                                                              : QString();
        if (!setting.isEmpty() && !settings.contains(setting))
            settings << setting;
    }
    std::sort(settings.begin(), settings.end(),
              [](const QString& a, const QString& b) { return AsciiLower(a) < AsciiLower(b); });
    return settings.join(u',');
}

/// The record of `id` (ASCII case ignored); null when the list has none.
std::optional<TOpenRouterModel> recordOf(const QString& id)
{
    // Works on a copy of the list and returns a copy of the record, so the result stays valid when
    // the catalogue is replaced meanwhile.
    for (const TOpenRouterModel& m : OpenRouterModels())
        if (AsciiLower(m.ID) == AsciiLower(id))
            return m;
    return std::nullopt;
}

// Writes the fields shared by the three kinds of request; the caller adds "messages" afterwards.
OrderedJson bodyHead(const QString& model, const OptionList& options)
{
    OrderedJson body = OrderedJson::object();
    body.add(u"model"_qs, model);
    TChatAIEngine::AddSampling(body, options, true);
    // The field is left out altogether when OptionMaxTokens gives no value.
    if (const auto m = TChatAIEngine::OptionMaxTokens(options, kMaxTokensCap, std::nullopt))
        body.add(u"max_tokens"_qs, *m);
    // Without streaming the answer arrives as one JSON document, which is what ReadAnswer expects.
    body.add(u"stream"_qs, false);
    return body;
}

} // namespace

// Returns a snapshot: a later SetOpenRouterModels does not change a list that a caller is walking
// through.
std::vector<TOpenRouterModel> OpenRouterModels()
{
    return modelList().copy();
}

void SetOpenRouterModels(std::vector<TOpenRouterModel> models)
{
    modelList().set(std::move(models));
}

// Appends to `models` and does not clear it. On a failure the models read so far stay: if the
// third element is not an object, two are kept and the result is false.
bool ParseOpenRouterModels(const QByteArray& body, std::vector<TOpenRouterModel>& models)
{
    try {
        for (const QJsonValue& element : JsonArrayAt(rootOf(body), u"data"_qs)) {
            if (!element.isObject())
                throw EJSONException("JSON: a model is not an object");
            const QJsonObject o = element.toObject();
            TOpenRouterModel m;
            m.ID = o.value(u"id"_qs).toString();
            m.Name = o.value(u"name"_qs).toString();
            m.Description = o.value(u"description"_qs).toString();
            // Without this object the modalities stay empty, and SupportsVision then answers false
            // for the model.
            if (const QJsonValue arch = o.value(u"architecture"_qs); arch.isObject()) {
                m.InputModalities = joinedStrings(arch.toObject(), u"input_modalities"_qs);
                m.OutputModalities = joinedStrings(arch.toObject(), u"output_modalities"_qs);
            }
            const QJsonValue parameters = o.value(u"supported_parameters"_qs);
            m.Settings = parameters.isArray() ? settingsOf(parameters.toArray()) : u"Model"_qs;
            models.push_back(std::move(m));
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

TOpenRouterAIEngine::TOpenRouterAIEngine() : m_context(std::make_unique<QObject>())
{
}

TOpenRouterAIEngine::~TOpenRouterAIEngine()
{
    // The callback of FillModelsAsync captures `this` and is tied to m_context. The request is
    // cancelled and the context destroyed here, before the members the callback writes to are
    // gone.
    Http().CancelRunning();
    m_context.reset();
}

int TOpenRouterAIEngine::APIKeyLength()
{
    return 73;
}

bool TOpenRouterAIEngine::SetProgressCallback(TExternalProgressCallback /*ACallback*/, int /*ALang*/)
{
    return true;
}

bool TOpenRouterAIEngine::CheckConnection()
{
    ApplyInternetSettings();
    // The credits request decides the result. The model list is loaded afterwards only as a
    // by-product, and its failure does not make the connection count as failed.
    if (!GetCredits())
        return false;
    (void)LoadModels(false);
    return true;
}

QString TOpenRouterAIEngine::EngineProviderHelpURL()
{
    return AIServiceAddressOf(kProvider).helpURL;
}

QString TOpenRouterAIEngine::EngineProviderWebURL()
{
    return AIServiceAddressOf(kProvider).webURL;
}

QString TOpenRouterAIEngine::EngineProviderName()
{
    return kProvider;
}

QString TOpenRouterAIEngine::EngineDescription(int ALang)
{
    return ALang == 7 ? u"Dieses Plugin basiert auf dem Anbieter OpenRouter."_qs
                      : u"This Plugin relies on OpenRouter large language model provider."_qs;
}

// Sends a credits request on each call, so the balance is current. A balance of 12.5 is shown as
// "12.50".
QString TOpenRouterAIEngine::EngineUsageStats(int ALang)
{
    if (!GetCredits())
        return {};
    // The currency is never filled in: the text ends with the blank before it.
    const QString balance = QString::number(CreditsBalance(), 'f', 2) + u' ';
    return (ALang == 7 ? u"Verbliebener Balance: "_qs : u"Balance left: "_qs) + balance;
}

// Returns at once while the model list is still on its way, so true does not mean that the models
// are there.
bool TOpenRouterAIEngine::Init()
{
    FillModelsAsync();
    return true;
}

QString TOpenRouterAIEngine::SupportedModelIDs()
{
    QStringList ids;
    for (const TOpenRouterModel& m : OpenRouterModels())
        ids << m.ID;
    return ids.join(u',');
}

// Has the order of SupportedModelIDs, as both walk the same list; names and ids pair by position.
QString TOpenRouterAIEngine::SupportedModelNames()
{
    QStringList names;
    for (const TOpenRouterModel& m : OpenRouterModels())
        names << m.Name;
    return names.join(u',');
}

// An id missing from the catalogue still offers the model choice.
QString TOpenRouterAIEngine::SupportedSettings(const QString& AModel)
{
    const auto record = recordOf(AModel);
    return record && !record->Settings.isEmpty() ? record->Settings : u"Model"_qs;
}

bool TOpenRouterAIEngine::SupportsVision(const QString& AModel)
{
    const auto record = recordOf(AModel);
    if (!record)
        return false;
    // "text,image" is split first, so that a whole entry has to equal "image" and not merely
    // contain it.
    const QStringList modalities = record->InputModalities.split(u',');
    return std::any_of(modalities.begin(), modalities.end(),
                       [](const QString& m) { return AsciiLower(m) == u"image"; });
}

QString TOpenRouterAIEngine::SupportedLanguageIDs()
{
    return OllamaLanguageIDs();
}

QString TOpenRouterAIEngine::SupportedLanguageNames()
{
    return OllamaLanguageNames();
}

bool TOpenRouterAIEngine::GetCredits()
{
    // Cleared first, so that a failed request does not leave an older balance standing.
    m_totalCredits = 0;
    m_usedCredits = 0;
    SetLastError({});
    const net::HttpResult result = Send(CallFor(QByteArrayLiteral("GET"), u"credits"_qs));
    if (!result.answered() || result.status >= 500) {
        SetLastError(result.errorText);
        return false;
    }
    // A 4xx answer is noted but not final: its body is still read, because it may hold a better
    // error text for ErrorText below.
    if (result.status >= 400)
        SetLastError(result.errorText);
    const QJsonObject data = rootOf(result.body).toObject().value(u"data"_qs).toObject();
    m_totalCredits = data.value(u"total_credits"_qs).toDouble();
    m_usedCredits = data.value(u"total_usage"_qs).toDouble();
    // A total of 0 counts as a failure. It is also what an answer without these fields gives,
    // since missing values read as 0.
    if (m_totalCredits.load() != 0)
        return true;
    SetLastError(ErrorText(result.body, LastError()));
    return false;
}

// Loads the catalogue and waits for the answer. After a success, further calls return at once
// unless Force is set.
bool TOpenRouterAIEngine::LoadModels(bool Force)
{
    if (m_modelsLoaded && !Force)
        return true;
    SetLastError({});
    const net::HttpResult result = Send(CallFor(QByteArrayLiteral("GET"), u"models"_qs));
    bool loaded = false;
    if (!result.answered() || result.status >= 500) {
        SetLastError(result.errorText);
    } else if (!result.body.isEmpty()) {
        std::vector<TOpenRouterModel> models;
        (void)ParseOpenRouterModels(result.body, models);
        SetOpenRouterModels(std::move(models));
        loaded = true;
    }
    // When a forced reload gets no usable answer, the flag drops to false, so the next call tries
    // again, while the shared list keeps its former models.
    m_modelsLoaded = loaded;
    return loaded;
}

// Failures stay silent here: no error is recorded and the flag remains false, so a later
// LoadModels still sends its request.
void TOpenRouterAIEngine::FillModelsAsync()
{
    if (m_modelsLoaded)
        return;
    Http().SendAsync(CallFor(QByteArrayLiteral("GET"), u"models"_qs), m_context.get(),
                     [this](const net::HttpResult& result) {
                         if (!result.answered() || result.status >= 500 || result.body.isEmpty())
                             return;
                         std::vector<TOpenRouterModel> models;
                         (void)ParseOpenRouterModels(result.body, models);
                         // Must come before the next line, which moves the models away. An empty
                         // list does not count as loaded.
                         m_modelsLoaded = !models.empty();
                         SetOpenRouterModels(std::move(models));
                     });
}

// The id must match exactly, including case, unlike in recordOf. Anything else is replaced by the
// default model.
QString TOpenRouterAIEngine::TextModel(const QString& Model)
{
    for (const TOpenRouterModel& m : OpenRouterModels())
        if (m.ID == Model)
            return Model;
    return kDefaultModel;
}

// Picture questions go to the default model whatever the Model option says.
QString TOpenRouterAIEngine::VisionModel(const QString& /*Model*/)
{
    return kDefaultModel;
}

TChatAIEngine::TChatRequest TOpenRouterAIEngine::TextRequest(const QString& prompt, const OptionList& options)
{
    OrderedJson body = bodyHead(TextModel(options.StringValue(u"Model"_qs, kDefaultModel)), options);
    body.add(u"messages"_qs, OrderedJson::array().append(UserMessage(prompt)));
    return {TChatRequestKind::Text, u"chat/completions"_qs, std::move(body)};
}

// `img` must already be Base64 text, as it is put straight into a data URL labelled as JPEG. The
// picture part has the form {"type": "image_url", "image_url": {"url": "data:..."}}.
TChatAIEngine::TChatRequest TOpenRouterAIEngine::ImageRequest(const QString& prompt, const OptionList& options,
                                                              const QString& img)
{
    OrderedJson body = bodyHead(VisionModel(options.StringValue(u"Model"_qs, kDefaultModel)), options);
    OrderedJson url = OrderedJson::object();
    url.add(u"url"_qs, QString(u"data:image/jpeg;base64,"_qs + img));
    OrderedJson image = OrderedJson::object();
    image.add(u"type"_qs, u"image_url"_qs);
    image.add(u"image_url"_qs, std::move(url));
    body.add(u"messages"_qs, PictureQuestion(prompt, std::move(image)));
    return {TChatRequestKind::Image, u"chat/completions"_qs, std::move(body)};
}

TChatAIEngine::TChatRequest TOpenRouterAIEngine::ConversationRequest(const std::vector<TChatInput>& inputs,
                                                                     const OptionList& options)
{
    OrderedJson body = bodyHead(TextModel(options.StringValue(u"Model"_qs, kDefaultModel)), options);
    body.add(u"messages"_qs, UserMessages(inputs));
    return {TChatRequestKind::Conversation, u"chat/completions"_qs, std::move(body)};
}

// The kind makes no difference, because all three requests go to chat/completions and are answered
// in the same form.
QString TOpenRouterAIEngine::ReadAnswer(TChatRequestKind /*kind*/, const QByteArray& body)
{
    return ReadChatChoicesText(body);
}

// With maxLength 500 and no Model option, the entries are Temperature=0, Top_k=1, MaxTokens=500
// and Model=openai/gpt-5, parted by carriage returns. Temperature 0 and Top_k 1 favour the
// likeliest wording, which keeps translations steady.
QString TOpenRouterAIEngine::TranslationParams(int maxLength, const OptionList& params)
{
    return u"Temperature=0\rTop_k=1\rMaxTokens=%1\rModel=%2"_qs.arg(QString::number(maxLength),
                                                                 params.StringValue(u"Model"_qs, kDefaultModel));
}

QString TOpenRouterAIEngine::BaseURL()
{
    return AIServiceAddressOf(kProvider).baseURL + u"/api/v1"_qs;
}

void TOpenRouterAIEngine::SetHeaders(AIHttpCall& call)
{
    // Assigns the whole header list, so any header set on the call earlier is lost.
    call.headers = {{QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + APIKey().toUtf8()}};
    call.secret = APIKey();
}

} // namespace qv
