// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/OllamaEngine.h"

#include "ai/AIServiceAddresses.h"

#include <QJsonDocument>
#include <QTimer>

#include <array>
#include <exception>
#include <mutex>

namespace qv {

namespace {

// Takes the same row name that ServerAddress() and the two URL getters look up in the address
// table, so the provider's name and its addresses come from one key.
const QString kProvider = QString::fromUtf16(kOllamaProvider);
const QString kDefaultTextModel = QStringLiteral("llama3.2");
const QString kDefaultVisionModel = QStringLiteral("llama3.2-vision");
const QString kLatest = QStringLiteral(":latest");
constexpr int kReadTimeoutMs = 3600000;

// The size must follow the rows: one row too many does not compile, but one too few leaves a row
// of null pointers at the end. An id without a tag also stands for its ":latest" form in
// knownName(), so "llama3" needs no second row.
constexpr std::array<TOllamaCatalogueRow, 31> kCatalogue{{
    {u"deepseek-v2", u"DeepSeek v2 8.9Gb"},
    {u"deepseek-llm", u"DeepSeek LLM 4Gb"},
    {u"deepseek-llm:67b", u"DeepSeek LLM 38Gb"},
    {u"deepseek-coder-v2", u"DeepSeek Coder v2 8.9Gb"},
    {u"deepseek-coder-v2:236b", u"DeepSeek Coder v2 133Gb"},
    {u"deepseek-r1:70b", u"DeepSeek R1 43Gb"},
    {u"deepseek-r1:32b", u"DeepSeek R1 20Gb"},
    {u"deepseek-r1:14b", u"DeepSeek R1 9Gb"},
    {u"deepseek-r1:8b", u"DeepSeek R1 4.9Gb"},
    {u"deepseek-r1:1.5b", u"DeepSeek R1 1.1Gb"},
    {u"llama3.2", u"Llama 3.2"},
    {u"llama3.2-vision", u"Llama 3.2 Vision"},
    {u"llama3.1", u"Llama 3.1"},
    {u"llama3", u"Llama 3"},
    {u"llama3:70b", u"Llama3 70b"},
    {u"llava-llama3", u"LLaVA Llama 3 Instruct"},
    {u"llama2", u"Llama 2"},
    {u"llama2-uncensored", u"Llama 2 Uncensored"},
    {u"codellama", u"Code Llama"},
    {u"llava", u"LLaVA"},
    {u"llava-phi3", u"LLaVA Phi 3 Mini"},
    {u"bakllava", u"BakLLaVA"},
    {u"phi3", u"Phi-3"},
    {u"mistral", u"Mistral"},
    {u"neural-chat", u"Neural Chat"},
    {u"starling-lm", u"Starling"},
    {u"qwen2.5-coder", u"Qwen2.5-Coder"},
    {u"gemma:2b", u"Gemma 2b"},
    {u"gemma:7b", u"Gemma 7b"},
    {u"solar", u"Solar"},
    {u"minicpm-v", u"MiniCPM-V"},
}};

// The order is the priority: TextModel() takes the first of these that is installed.
constexpr std::array<const char16_t*, 6> kPreferredTextModels{u"llama3.2", u"llama3.1", u"llama3",
                                                              u"llama2",   u"llava",    u"gemma"};
// The names stand without ":latest", because SupportsVision() cuts that off before comparing.
// Models beginning with "llava" need no entry, as a prefix test accepts them first.
constexpr std::array<const char16_t*, 4> kVisionModels{u"llama3.2-vision", u"bakllava", u"moondream", u"minicpm-v"};

// "HE" stands twice, as the table has always listed it.
constexpr const char16_t* kLanguages[][2] = {
    {u"EN", u"English"},   {u"FR", u"French"},       {u"DE", u"German"},         {u"IT", u"Italian"},
    {u"ES", u"Spanish"},   {u"ZH", u"Chinese"},      {u"JA", u"Japanese"},       {u"KO", u"Korean"},
    {u"PT", u"Portuguese"}, {u"RU", u"Russian"},     {u"AR", u"Arabic"},         {u"HE", u"Hebrew"},
    {u"HI", u"Hindi"},     {u"ID", u"Indonesian"},   {u"TH", u"Thai"},           {u"VI", u"Vietnamese"},
    {u"TR", u"Turkish"},   {u"PL", u"Polish"},       {u"CS", u"Czech"},          {u"SK", u"Slovak"},
    {u"HU", u"Hungarian"}, {u"RO", u"Romanian"},     {u"BG", u"Bulgarian"},      {u"UK", u"Ukrainian"},
    {u"BE", u"Belarusian"}, {u"SR", u"Serbian"},     {u"HR", u"Croatian"},       {u"BS", u"Bosnian"},
    {u"ME", u"Montenegrin"}, {u"MK", u"Macedonian"}, {u"SL", u"Slovenian"},      {u"SQ", u"Albanian"},
    {u"EL", u"Greek"},     {u"FI", u"Finnish"},      {u"ET", u"Estonian"},       {u"LV", u"Latvian"},
    {u"LT", u"Lithuanian"}, {u"DA", u"Danish"},      {u"NO", u"Norwegian"},      {u"SV", u"Swedish"},
    {u"IS", u"Icelandic"}, {u"FO", u"Faroese"},      {u"KL", u"Greenlandic"},    {u"GA", u"Irish"},
    {u"GD", u"Scottish Gaelic"}, {u"CY", u"Welsh"},  {u"BR", u"Breton"},         {u"CO", u"Cornish"},
    {u"GV", u"Manx"},      {u"LA", u"Latin"},        {u"GRC", u"Ancient Greek"}, {u"HE", u"Hebrew"},
    {u"ARAM", u"Aramaic"}, {u"SYR", u"Syriac"},      {u"COP", u"Coptic"},        {u"GOT", u"Gothic"},
};
// Counts rows, not distinct codes: with "HE" listed twice, the 56 rows hold 55 codes. Both
// language lists are cut from these rows, so the codes and names keep matching positions.
static_assert(std::size(kLanguages) == 56);

TGuardedList<TOllamaModel>& modelList()
{
    // A function-local static is built on first use, and C++ makes that construction thread-safe,
    // so the first caller may come from any thread.
    static TGuardedList<TOllamaModel> list;
    return list;
}

bool sameAscii(const QString& a, const QString& b)
{
    return AsciiLower(a) == AsciiLower(b);
}

/// Step 1 and 2 of a display name: the catalogue's, else that of an entry of `installed`; empty when neither.
QString knownName(const QString& id, const std::vector<TOllamaModel>& installed)
{
    // The catalogue goes first, so its wording wins over a name already stored in the list. For
    // example, "llama3.2:latest" matches the row "llama3.2" through the second comparison and
    // becomes "Llama 3.2".
    for (const TOllamaCatalogueRow& row : kCatalogue) {
        const QString rowID = QString::fromUtf16(row.id);
        if (sameAscii(rowID, id) || sameAscii(rowID + kLatest, id))
            return QString::fromUtf16(row.name);
    }
    for (const TOllamaModel& m : installed)
        if (sameAscii(m.ID, id) && !m.Name.isEmpty())
            return m.Name;
    return {};
}

// An id that neither source knows is made readable: "mixtral:8x7b" becomes "M" plus "ixtral 8x7b",
// so "Mixtral 8x7b". An empty or one-character id comes back unchanged.
QString displayNameIn(const QString& id, const std::vector<TOllamaModel>& installed)
{
    if (QString known = knownName(id, installed); !known.isEmpty())
        return known;
    if (id.size() <= 1)
        return id;
    QString rest = id.mid(1);
    rest.replace(u':', u' ');
    return id.left(1).toUpper() + rest;
}

/// The part before the first ":" when that stands at the second character or later; else the whole name.
QString baseName(const QString& name)
{
    const qsizetype colon = name.indexOf(u':');
    return colon >= 1 ? name.left(colon) : name;
}

// Starts every request body of this engine with the model and its sampling options. The request
// builders add their prompt or messages and the "stream" member afterwards.
OrderedJson bodyHead(const QString& model, const OptionList& options)
{
    OrderedJson body = OrderedJson::object();
    body.add(u"model"_qs, model);
    OrderedJson sampling = OrderedJson::object();
    TChatAIEngine::AddSampling(sampling, options, true);
    body.add(u"options"_qs, std::move(sampling));
    return body;
}

QJsonValue rootOf(const QByteArray& body)
{
    // Text that is not JSON and a top-level array both end as a null value, so the readers below
    // start from an object or from nothing and need no parse check of their own.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue();
}

} // namespace

QString OllamaAnswerText(const QByteArray& body, bool generate)
{
    try {
        // Only the generate answer is trimmed; a chat answer keeps its blanks and line breaks as
        // the server sent them.
        if (generate)
            return JsonStringAt(rootOf(body), u"response"_qs).trimmed();
        return JsonStringAt(rootOf(body), u"message.content"_qs);
    } catch (const std::exception&) {
        return {};
    }
}

QString OllamaErrorText(const QByteArray& body, const QString& fallback)
{
    QString error;
    // A failed read leaves `error` empty, which leads on to the fallback and then to the raw body.
    // A plain-text reply from the server therefore still reaches the user when there is no
    // fallback.
    try {
        error = CleanProviderError(JsonStringAt(rootOf(body), u"error"_qs));
    } catch (const std::exception&) {
    }
    if (!error.isEmpty())
        return error;
    if (!fallback.isEmpty())
        return fallback;
    return QString::fromUtf8(body);
}

// Appends to `ids` without clearing it, so a caller that wants just this answer's names passes an
// empty list.
bool ParseOllamaTags(const QByteArray& body, QStringList& ids)
{
    try {
        for (const QJsonValue& element : JsonArrayAt(rootOf(body), u"models"_qs))
            ids << JsonStringAt(element, u"name"_qs);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

std::vector<TOllamaModel> OllamaModels()
{
    return modelList().copy();
}

void SetOllamaModels(std::vector<TOllamaModel> models)
{
    modelList().set(std::move(models));
}

std::span<const TOllamaCatalogueRow> OllamaCatalogue()
{
    // The span points into a constant table with static storage, so it stays valid for the whole
    // run and needs no lock.
    return kCatalogue;
}

QString OllamaLanguageIDs()
{
    return LanguageColumn(kLanguages, 0);
}

QString OllamaLanguageNames()
{
    return LanguageColumn(kLanguages, 1);
}

// The one-hour read limit goes to the base class and covers the ordinary requests; the model-list
// checks replace it in probeCall(). The timer is bound to m_context, so a queued first read is
// discarded if the engine is destroyed before the event loop gets to it.
TOllamaAIEngine::TOllamaAIEngine() : TChatAIEngine(kReadTimeoutMs), m_context(std::make_unique<QObject>())
{
    // No request before the event loop runs: the engine may be made before anything else is ready.
    QTimer::singleShot(0, m_context.get(), [this] { FillModelsAsync(); });
}

TOllamaAIEngine::~TOllamaAIEngine()
{
    // Running requests are stopped first, then the context goes, while the other members still
    // exist. The queued callbacks capture `this` and are tied to that context, so none of them may
    // outlive it.
    Http().CancelRunning();
    m_context.reset();
}

bool TOllamaAIEngine::IsLocal()
{
    return true;
}

bool TOllamaAIEngine::NeedsAPIKey()
{
    return false;
}

int TOllamaAIEngine::APIKeyLength()
{
    return 0;
}

bool TOllamaAIEngine::HasExtAuthentication()
{
    return false;
}

bool TOllamaAIEngine::CheckConnection()
{
    if (ServerRunning())
        return LoadModels(false);
    // Clearing the flag along with the list makes the next successful check read the models again.
    // Were the flag left set, LoadModels(false) would return true at once with the list still
    // empty.
    m_modelsLoaded = false;
    SetOllamaModels({});
    return false;
}

bool TOllamaAIEngine::Configure()
{
    return CheckConnection();
}

bool TOllamaAIEngine::IsConfigured()
{
    // Asking a silent server twice would only double the wait.
    if (!CheckConnection() && !m_serverAnswered)
        return false;
    // This second check also runs after a failed first one if the server did answer, which gives
    // an unreadable or empty reply another chance. A reachable server with no models still counts
    // as not configured.
    return CheckConnection() && !OllamaModels().empty();
}

QString TOllamaAIEngine::EngineProviderHelpURL()
{
    return AIServiceAddressOf(kProvider).helpURL;
}

QString TOllamaAIEngine::EngineProviderWebURL()
{
    return AIServiceAddressOf(kProvider).webURL;
}

QString TOllamaAIEngine::EngineProviderName()
{
    return kProvider;
}

QString TOllamaAIEngine::EngineDescription(int ALang)
{
    return ALang == 7 ? u"Dieses Plugin basiert auf der Ollama-Anwendung, um Sprachmodelle auszuführen."_qs
                      : u"This Plugin relies on Ollama Application to run language models."_qs;
}

QString TOllamaAIEngine::EngineUsageStats(int /*ALang*/)
{
    return {};
}

bool TOllamaAIEngine::Init()
{
    FillModelsAsync();
    return true;
}

// ---- Models ----

QString TOllamaAIEngine::SupportedModelIDs()
{
    // The loop walks a private copy, so no lock is held while joining. SupportedModelNames() uses
    // the same order, and callers can pair ids and names by position as long as the list is not
    // replaced between the two calls.
    QStringList ids;
    for (const TOllamaModel& m : OllamaModels())
        ids << m.ID;
    return ids.join(u',');
}

QString TOllamaAIEngine::SupportedModelNames()
{
    QStringList names;
    for (const TOllamaModel& m : OllamaModels())
        names << m.Name;
    return names.join(u',');
}

QString TOllamaAIEngine::SupportedSettings(const QString& /*AModel*/)
{
    return u"Accuracy,Variation,Model"_qs;
}

bool TOllamaAIEngine::SupportsVision(const QString& AModel)
{
    QString name = AModel;
    // "bakllava:latest" is cut to "bakllava", which fails the "llava" prefix test below but is
    // found in the table.
    if (const qsizetype latest = name.indexOf(kLatest); latest >= 0)
        name.truncate(latest);
    if (AsciiLower(name).startsWith(u"llava"_qs))
        return true;
    for (const char16_t* vision : kVisionModels)
        if (sameAscii(name, QString::fromUtf16(vision)))
            return true;
    return false;
}

QString TOllamaAIEngine::SupportedLanguageIDs()
{
    return OllamaLanguageIDs();
}

QString TOllamaAIEngine::SupportedLanguageNames()
{
    return OllamaLanguageNames();
}

AIHttpCall TOllamaAIEngine::probeCall()
{
    // The call starts with the engine's usual settings, and only the read limit is changed, from
    // one hour to five seconds. All three model-list reads go through here, so they share that
    // limit.
    AIHttpCall call = CallFor(QByteArrayLiteral("GET"), u"tags"_qs);
    call.readTimeoutMs = kOllamaProbeTimeoutMs;
    return call;
}

QString TOllamaAIEngine::ServerAddress()
{
    return AIServiceAddressOf(kProvider).baseURL;
}

bool TOllamaAIEngine::ServerSilent()
{
    return !m_serverAnswered;
}

bool TOllamaAIEngine::ServerRunning()
{
    const net::HttpResult result = Send(probeCall());
    // Having answered and having sent text are kept apart: a reply with an empty body sets
    // m_serverAnswered but still returns false. IsConfigured() relies on the difference to decide
    // whether a second attempt is worth the wait.
    m_serverAnswered = result.answered();
    if (!result.answered())
        SetLastError(result.errorText);
    return !result.body.isEmpty();
}

bool TOllamaAIEngine::takeModels(const QByteArray& body)
{
    // The elements read before a malformed one stay in the list.
    QStringList ids;
    const bool ok = ParseOllamaTags(body, ids);
    std::vector<TOllamaModel> models;
    // The name is worked out before the entry is added, and it is looked up in the list being
    // built, not in the published one. Names from an earlier read therefore do not carry over.
    for (const QString& id : ids)
        models.push_back({id, displayNameIn(id, models)});
    SetOllamaModels(std::move(models));
    return ok;
}

bool TOllamaAIEngine::LoadModels(bool Force)
{
    if (m_modelsLoaded && !Force)
        return true;
    // An unreadable answer leaves the flag false, so the next call asks the server again. An empty
    // body or no answer leaves the existing list untouched; emptying it is up to
    // CheckConnection().
    const net::HttpResult result = Send(probeCall());
    bool loaded = false;
    if (!result.body.isEmpty())
        loaded = takeModels(result.body);
    else if (!result.answered())
        SetLastError(result.errorText);
    m_modelsLoaded = loaded;
    return loaded;
}

void TOllamaAIEngine::FillModelsAsync()
{
    Http().SendAsync(probeCall(), m_context.get(),
                     [this](const net::HttpResult& result) {
                         // Returning early keeps both the list and the flag as they were, so a
                         // later LoadModels(false) still does the read itself if none has
                         // succeeded.
                         if (result.body.isEmpty())
                             return;
                         (void)takeModels(result.body);
                         m_modelsLoaded = true;
                     });
}

QString TOllamaAIEngine::DisplayName(const QString& ID)
{
    return displayNameIn(ID, OllamaModels());
}

bool TOllamaAIEngine::IsModelInstalled(const QString& Name)
{
    for (const TOllamaModel& m : OllamaModels())
        if (IsInstalledAs(m.ID, Name))
            return true;
    return false;
}

bool TOllamaAIEngine::IsInstalledAs(const QString& ID, const QString& Name)
{
    // "llama3.2:latest" counts as "llama3.2", while "llama3.2:1b" does not. Because this is a
    // substring test, an id with a prefix, such as "hub/mistral:latest", also counts as "mistral".
    return ID == Name || ID.contains(Name + kLatest);
}

// Tries an exact id, then an installed model of the same family, then the preferred models in
// order, and last the first installed one. It returns the server's full id, since that is what the
// request must name.
QString TOllamaAIEngine::TextModel(const QString& Model)
{
    const std::vector<TOllamaModel> installed = OllamaModels();
    for (const TOllamaModel& m : installed)
        if (m.ID == Model)
            return Model;
    for (const TOllamaModel& m : installed) {
        const qsizetype colon = m.ID.indexOf(u':');
        // With "mistral:latest" installed, a request for "mistral:7b" contains "mistral" and gets
        // the installed model. The colon test matters: an empty part before the colon would be
        // contained in every name and match anything.
        if (colon >= 1 && Model.contains(m.ID.left(colon)))
            return m.ID;
    }
    for (const char16_t* preferred : kPreferredTextModels) {
        const QString p = QString::fromUtf16(preferred);
        // This check takes its own fresh copy of the list, so it may differ from `installed` if
        // another thread replaces the list meanwhile. The loop below then finds nothing and the
        // next preferred name is tried.
        if (!IsModelInstalled(p))
            continue;
        for (const TOllamaModel& m : installed)
            if (m.ID == p || m.ID.contains(p))
                return m.ID;
    }
    // With an empty list, for instance before the first read is in, the request still names a
    // model and the server decides whether it can serve it.
    return installed.empty() ? kDefaultTextModel : installed.front().ID;
}

QString TOllamaAIEngine::VisionModel(const QString& Model)
{
    const std::vector<TOllamaModel> installed = OllamaModels();
    // A model without vision is skipped here even if it is installed, and the first installed
    // vision model takes its place. For a vision model the exact id wins, then the same base name
    // with another tag: "llava:13b" falls back to an installed "llava:7b".
    if (SupportsVision(Model)) {
        for (const TOllamaModel& m : installed)
            if (m.ID == Model)
                return Model;
        for (const TOllamaModel& m : installed)
            if (sameAscii(baseName(m.ID), baseName(Model)))
                return m.ID;
    }
    for (const TOllamaModel& m : installed)
        if (SupportsVision(m.ID))
            return m.ID;
    return kDefaultVisionModel;
}

// ---- Requests ----

TChatAIEngine::TChatRequest TOllamaAIEngine::TextRequest(const QString& prompt, const OptionList& options)
{
    OrderedJson body = bodyHead(TextModel(options.StringValue(u"Model"_qs, kDefaultTextModel)), options);
    body.add(u"prompt"_qs, prompt);
    // Ollama streams its answer as a series of JSON objects unless told otherwise, and the readers
    // here parse the body as a single document.
    body.add(u"stream"_qs, false);
    return {TChatRequestKind::Text, u"generate"_qs, std::move(body)};
}

TChatAIEngine::TChatRequest TOllamaAIEngine::ImageRequest(const QString& prompt, const OptionList& options,
                                                          const QString& img)
{
    OrderedJson body = bodyHead(VisionModel(options.StringValue(u"Model"_qs, kDefaultVisionModel)), options);
    body.add(u"stream"_qs, false);
    OrderedJson message = UserMessage(prompt);
    // The picture belongs to the user message itself, not to the top level of the body, which is
    // how the chat endpoint expects it.
    message.add(u"images"_qs, OrderedJson::array().append(img));
    body.add(u"messages"_qs, OrderedJson::array().append(std::move(message)));
    return {TChatRequestKind::Image, u"chat"_qs, std::move(body)};
}

TChatAIEngine::TChatRequest TOllamaAIEngine::ConversationRequest(const std::vector<TChatInput>& inputs,
                                                                 const OptionList& options)
{
    OrderedJson body = bodyHead(TextModel(options.StringValue(u"Model"_qs, kDefaultTextModel)), options);
    body.add(u"stream"_qs, false);
    body.add(u"messages"_qs, UserMessages(inputs));
    return {TChatRequestKind::Conversation, u"chat"_qs, std::move(body)};
}

QString TOllamaAIEngine::ReadAnswer(TChatRequestKind kind, const QByteArray& body)
{
    // The request kind selects the reader, so it must match the endpoint chosen above: Text goes
    // to "generate" and is read from "response", while the other two go to "chat" and are read
    // from "message.content".
    return OllamaAnswerText(body, kind == TChatRequestKind::Text);
}

QString TOllamaAIEngine::ErrorText(const QByteArray& body, const QString& cycleError)
{
    return OllamaErrorText(body, cycleError);
}

QString TOllamaAIEngine::TranslationParams(int maxLength, const OptionList& params)
{
    // Temperature 0 with Top_k 1 keeps only the likeliest token at each step, so translations vary
    // as little as possible. Both values go into one arg() call, which fills the places in a
    // single pass, so a "%1" inside a model name is not replaced.
    return u"Temperature=0\rTop_k=1\rMaxTokens=%1\rModel=%2"_qs.arg(QString::number(maxLength),
                                                                 params.StringValue(u"Model"_qs, kDefaultTextModel));
}

QString TOllamaAIEngine::BaseURL()
{
    // Relative paths such as "tags", "generate" and "chat" are placed below this address.
    return ServerAddress() + u"/api"_qs;
}

net::ProxyChoice TOllamaAIEngine::Proxy()
{
    return net::ProxyChoice{};
}

} // namespace qv
