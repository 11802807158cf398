// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/OpenAIEngine.h"

#include "ai/AIOptions.h"
#include "ai/AIPresets.h"
#include "ai/AIServiceAddresses.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>

namespace qv {

namespace {

// Serves the engine's interfaces by driving one TOpenAI client: an operation parses its options
// string, picks a request type, fills the client's builder for that type, executes and reads the
// answer back. The builders belong to the client and outlive a call, so what one operation sets is
// still there for the next unless it is overwritten or reset. A conversation depends on this:
// StartComplexAction comes first, then the AddInput and AddSystemInput calls, then
// ExecComplexAction. The last error and status are kept in the client too, not in the engine.
const QString kProvider = QStringLiteral("OpenAI");
const QString kUserName = QStringLiteral("Lexiburst");
const QString kDefaultModel = QStringLiteral("gpt-5.2");

/// The sampling settings of a text request: the preset's values, then the explicit options.
struct TextOptions {
    OpenAIPreset preset;
    QStringList stops;
};

// Each read passes the value already in the preset as its default, so an absent option keeps it:
// with a preset temperature of 0.7 and no Temperature option, 0.7 stays. The preset must therefore
// be assigned before these reads.
TextOptions readTextOptions(const OptionList& list)
{
    TextOptions o;
    AITextPreset text;
    TextPresetFromOptionList(list, text);
    o.preset.AssignTextPreset(text);
    OpenAIPreset& p = o.preset;
    p.MaxTokens = list.IntValue(u"MaxTokens"_qs, p.MaxTokens);
    p.Temperature = list.FloatValue(u"Temperature"_qs, p.Temperature);
    p.Top_p = list.FloatValue(u"Top_p"_qs, p.Top_p);
    p.Presence_Penalty = list.FloatValue(u"Presence_Penalty"_qs, p.Presence_Penalty);
    p.Frequency_Penalty = list.FloatValue(u"Frequency_Penalty"_qs, p.Frequency_Penalty);
    p.Stop = list.StringValue(u"Stop"_qs, p.Stop);
    // The stops are one string parted by semicolons, so "END;###" gives two. The test is needed
    // because splitting an empty string gives a list with one empty entry, not an empty list.
    if (!p.Stop.isEmpty())
        o.stops = p.Stop.split(u';');
    return o;
}

/// The options' sampling settings on the chat builder (the token limit is the caller's).
void applyToChat(TChatCompletions& chat, const TextOptions& o)
{
    chat.SetSamplingTemperature(float(o.preset.Temperature));
    chat.SetTopP(float(o.preset.Top_p));
    chat.SetPresencePenalty(float(o.preset.Presence_Penalty));
    chat.SetFrequencyPenalty(float(o.preset.Frequency_Penalty));
    chat.SetStop(o.stops);
}

/// Width and height of an image request: "Size" for both, else "SizeW" and "SizeH" (1024), one of them 0 or
/// less taking the other's value.
QSize imageSize(const OptionList& list)
{
    // Size=512 gives 512 x 512 without reading SizeW and SizeH; a missing, zero or negative Size
    // falls through to them.
    if (const int size = list.IntValue(u"Size"_qs, 0); size > 0)
        return {size, size};
    int w = list.IntValue(u"SizeW"_qs, 1024);
    int h = list.IntValue(u"SizeH"_qs, 1024);
    // SizeW=0 with SizeH=1792 gives 1792 x 1792.
    if (w <= 0)
        w = h;
    if (h <= 0)
        h = w;
    return {w, h};
}

/// The image builder filled from the options of an image request.
void fillImageRequest(TImageGenerator& gen, const QString& prompt, const OptionList& list,
                      const QString& defaultModel)
{
    gen.SetUserMessage(prompt);
    gen.SetImageDetailHigh(list.BoolValue(u"Detail"_qs, true));
    gen.SetStyle(list.StringValue(u"Style"_qs, u"natural"_qs));
    gen.SetSize(imageSize(list));
    gen.SetUser(kUserName);
    // The fallback depends on the operation: GenerateImage passes dall-e-3 and EditImage dall-e-2.
    // A Model option overrides either.
    gen.SetEngine(list.StringValue(u"Model"_qs, defaultModel));
}

// Column 0 holds the codes and column 1 the names. Callers get the columns as two separate lists,
// so a row must fill both, and no entry may contain a comma. ZH stands in two rows to keep the
// lists equally long; the code alone does not tell the two Chinese variants apart.
constexpr const char16_t* kLanguages[][2] = {
    {u"EN", u"English"},      {u"ES", u"Spanish"},    {u"FR", u"French"},
    {u"DE", u"German"},       {u"ZH", u"Chinese (Simplified)"}, {u"ZH", u"Chinese (Traditional)"},
    {u"JA", u"Japanese"},     {u"KO", u"Korean"},     {u"RU", u"Russian"},
    {u"IT", u"Italian"},      {u"PT", u"Portuguese"}, {u"NL", u"Dutch"},
    {u"AR", u"Arabic"},       {u"HI", u"Hindi"},      {u"BN", u"Bengali"},
    {u"UR", u"Urdu"},         {u"TR", u"Turkish"},    {u"VI", u"Vietnamese"},
    {u"ID", u"Indonesian"},   {u"TH", u"Thai"},       {u"EL", u"Greek"},
    {u"HE", u"Hebrew"},       {u"PL", u"Polish"},     {u"RO", u"Romanian"},
    {u"CS", u"Czech"},        {u"HU", u"Hungarian"},  {u"SV", u"Swedish"},
    {u"DA", u"Danish"},       {u"NO", u"Norwegian"},  {u"FI", u"Finnish"},
    {u"MS", u"Malay"},        {u"TL", u"Filipino"},   {u"SW", u"Swahili"},
    {u"UK", u"Ukrainian"},    {u"BG", u"Bulgarian"},  {u"HR", u"Croatian"},
    {u"SR", u"Serbian"},      {u"SL", u"Slovenian"},  {u"SK", u"Slovak"},
    {u"LT", u"Lithuanian"},   {u"LV", u"Latvian"},    {u"ET", u"Estonian"},
    {u"MK", u"Macedonian"},   {u"SQ", u"Albanian"},   {u"MT", u"Maltese"},
    {u"IS", u"Icelandic"},    {u"CY", u"Welsh"},      {u"GA", u"Irish"},
    {u"GD", u"Scots Gaelic"}, {u"EU", u"Basque"},     {u"CA", u"Catalan"},
};

// `column` must be 0 or 1, as it indexes the row unchecked. Rows are joined in table order, so
// entry n of one column belongs to entry n of the other.
QString languageColumn(int column)
{
    QStringList out;
    for (const auto& row : kLanguages)
        out << QString::fromUtf16(row[column]);
    return out.join(u',');
}

} // namespace

// "gpt-4o-mini" becomes "gpt 4o mini", then "GPT 4o mini", then "GPT 4o Mini". The loop starts at
// 1 because it looks at the character before, so the first letter keeps its case: "o3-mini" gives
// "o3 Mini".
QString OpenAIModelNameFromID(const QString& id)
{
    static const QRegularExpression gpt(u"gpt"_qs, QRegularExpression::CaseInsensitiveOption);
    QString name = id;
    name.replace(u'-', u' ');
    name.replace(gpt, u"GPT"_qs);
    for (qsizetype i = 1; i < name.size(); ++i)
        if (name.at(i - 1) == u' ')
            name[i] = name.at(i).toUpper();
    return name;
}

// The client exists from the start, so the other methods can use fOpenAI without a null test; the
// key follows through SetAPIKey.
TOpenAIEngine::TOpenAIEngine() : fOpenAI(std::make_unique<TOpenAI>(QString()))
{
    SetClientName(kUserName);
}

// The key is held twice, in the base class and in the client that sends the requests. Both must be
// set here, or requests would go out with an older key.
void TOpenAIEngine::SetAPIKey(const QString& Value)
{
    TAIEngine::SetAPIKey(Value);
    fOpenAI->SetAPIKey(Value);
}

// Either copy of the key is enough. Only its presence is tested; CheckConnection is what asks the
// service.
bool TOpenAIEngine::IsConfigured()
{
    return !fAPIKey.isEmpty() || !fOpenAI->APIKey().isEmpty();
}

int TOpenAIEngine::APIKeyLength()
{
    return 51;
}

bool TOpenAIEngine::CancelExecTask()
{
    fOpenAI->CancelRunning();
    return true;
}

// The operations run their work through here, so they can report a failure by returning false or
// by raising.
bool TOpenAIEngine::guarded(const std::function<bool()>& op)
{
    QString thrown;
    const bool ok = GuardEngineCall(op, thrown);
    // An empty text means that `op` returned false by itself; the client's error state is then
    // left as it is. For a raised failure only the text is replaced, and the status the client
    // already had is passed back in.
    if (!ok && !thrown.isEmpty())
        fOpenAI->SetFailure(thrown, fOpenAI->StatusCode());
    return ok;
}

// Returns false so that a caller can leave with `return nothingToSend()`. Status 0 stands for no
// answer and also replaces the code of an earlier request.
bool TOpenAIEngine::nothingToSend()
{
    fOpenAI->SetFailure(u"The prompt is empty: nothing was sent."_qs, 0);
    return false;
}

// The request type and its builder must be set up before this call. OutStr is assigned even when
// the request failed, so callers have to go by the result and not by the text.
bool TOpenAIEngine::executeForText(QString& OutStr)
{
    fOpenAI->Execute();
    OutStr = fOpenAI->GetResult();
    return !fOpenAI->IsError() && !OutStr.isEmpty();
}

bool TOpenAIEngine::CheckConnection()
{
    return guarded([this] {
        fOpenAI->GetEngines();
        return !fOpenAI->IsError();
    });
}

QString TOpenAIEngine::EngineProviderHelpURL()
{
    return AIServiceAddressOf(kProvider).helpURL;
}

QString TOpenAIEngine::EngineProviderWebURL()
{
    return AIServiceAddressOf(kProvider).webURL;
}

QString TOpenAIEngine::EngineProviderName()
{
    return kProvider;
}

TAIEngineType TOpenAIEngine::EngineType()
{
    return 0;
}

QString TOpenAIEngine::EngineUsageStats(int /*ALang*/)
{
    return {};
}

// Reads the client's state, which is why guarded() and nothingToSend() write their texts there
// with SetFailure.
QString TOpenAIEngine::GetLastEngineError()
{
    return fOpenAI->ErrorMessage();
}

int TOpenAIEngine::GetLastEngineErrorCode()
{
    return fOpenAI->StatusCode();
}

// ---- Text ----

bool TOpenAIEngine::SupportsCustomInstructions()
{
    return true;
}

// Joins the preset's instruction and the text into one prompt, then chooses between the chat and
// the completions request by the model.
bool TOpenAIEngine::GenerateText(const QString& S, const QString& Params, QString& OutStr)
{
    OutStr.clear();
    return guarded([&] {
        const TextOptions o = readTextOptions(SettingsToStrings(Params));
        QString prompt = S;
        // "Fix spelling" with the text "teh cat" gives "Fix spelling: teh cat". An instruction
        // that already ends in a colon gets no second one, and with an empty text it stands alone,
        // its trailing blank removed by the trim below.
        if (const QString instruction = o.preset.Instruction.trimmed(); !instruction.isEmpty()) {
            prompt = instruction;
            if (!instruction.endsWith(u':') && !S.isEmpty())
                prompt += u':';
            prompt += u' ' + S;
        }
        prompt = prompt.trimmed();
        if (prompt.isEmpty())
            return nothingToSend();
        const QString model = o.preset.Model.isEmpty() ? kDefaultModel : o.preset.Model;
        // A model id the client does not know is not refused: it goes out unchanged as a
        // completions request, which takes one flat prompt instead of messages.
        if (TOpenAI::IsKnownModel(model)) {
            fOpenAI->SetRequestType(TOAIRequests::orChat);
            TChatCompletions& chat = fOpenAI->Chat();
            // The MaxTokens option is not used for chat. Setting 0 also overwrites a limit that
            // GenerateTextFromImage may have left on this same builder.
            chat.SetMaxTokens(0);
            applyToChat(chat, o);
            chat.SetUserMessage(prompt);
            chat.SetUser(kUserName);
            chat.SetEngine(model);
        } else {
            fOpenAI->SetRequestType(TOAIRequests::orCompletions);
            TCompletions& c = fOpenAI->Completions();
            // Without a limit in the options, it is derived from the prompt's length in UTF-16
            // units. The division comes first and drops the remainder: 100 units give 33 * 2 = 66
            // tokens.
            c.SetMaxTokens(o.preset.MaxTokens != 0 ? o.preset.MaxTokens : std::int32_t(prompt.size() / 3) * 2);
            c.SetSamplingTemperature(float(o.preset.Temperature));
            c.SetTopP(float(o.preset.Top_p));
            c.SetFrequencyPenalty(float(o.preset.Frequency_Penalty));
            c.SetPresencePenalty(float(o.preset.Presence_Penalty));
            c.SetStop(o.stops);
            c.SetPrompt(prompt);
            c.SetUser(kUserName);
            c.SetEngine(model);
        }
        return executeForText(OutStr);
    });
}

// Opens a conversation and must come before AddInput and AddSystemInput, because ResetMessages
// drops the messages collected so far. Nothing is sent yet.
void TOpenAIEngine::StartComplexAction(const QString& Params)
{
    const OptionList list = SettingsToStrings(Params);
    const TextOptions o = readTextOptions(list);
    fOpenAI->SetRequestType(TOAIRequests::orChat);
    TChatCompletions& chat = fOpenAI->Chat();
    chat.SetUser(ClientName());
    chat.SetMaxTokens(0);
    chat.ResetMessages();
    applyToChat(chat, o);
    // Read as a number here, so 0 turns high detail off and any other value leaves it on; the
    // other picture operations read the same option as a boolean.
    chat.SetImageDetailHigh(list.IntValue(u"Detail"_qs, 1) != 0);
    // Unlike GenerateText, an unknown model is replaced by the default, which keeps the
    // conversation on the chat request chosen above.
    chat.SetEngine(TOpenAI::IsKnownModel(o.preset.Model) ? o.preset.Model : kDefaultModel);
}

// Sets up nothing itself and sends what the client holds. Another operation run since
// StartComplexAction may have changed the request type or the chat builder.
bool TOpenAIEngine::ExecComplexAction(QString& OutStr)
{
    OutStr.clear();
    return guarded([&] { return executeForText(OutStr); });
}

// Appends one message to the open conversation, so the order of the calls is the order of the
// messages. An empty text adds none.
void TOpenAIEngine::AddInput(const QString& S, const QString& Params)
{
    if (S.isEmpty())
        return;
    const OptionList list = SettingsToStrings(Params);
    fOpenAI->Chat().AddMessage(S, list.StringValue(u"role"_qs, u"user"_qs), list.StringValue(u"type"_qs, u"text"_qs));
}

// The role is fixed: a "role" option in Params has no effect here, unlike in AddInput.
void TOpenAIEngine::AddSystemInput(const QString& S, const QString& Params)
{
    if (S.isEmpty())
        return;
    const OptionList list = SettingsToStrings(Params);
    fOpenAI->Chat().AddMessage(S, u"system"_qs, list.StringValue(u"type"_qs, u"text"_qs));
}

// ---- Pictures ----

bool TOpenAIEngine::SupportsVision(const QString& /*AModel*/)
{
    // The model does not matter, because GenerateTextFromImage sends its question to kDefaultModel
    // whatever the options name.
    return true;
}

bool TOpenAIEngine::GenerateTextFromImage(const QString& S, const QString& Params, const QString& Img,
                                          QString& OutStr)
{
    OutStr.clear();
    return guarded([&] {
        const OptionList list = SettingsToStrings(Params);
        const TextOptions o = readTextOptions(list);
        const QString instruction = o.preset.Instruction.trimmed();
        QString question = S;
        if (!instruction.isEmpty() && !instruction.endsWith(u':') && !S.isEmpty())
            question = instruction + u':' + S;
        question = question.trimmed();
        if (question.isEmpty())
            return nothingToSend();
        fOpenAI->SetRequestType(TOAIRequests::orChat);
        TChatCompletions& chat = fOpenAI->Chat();
        // Here the limit from the options is used, unlike in the other chat operations, which set
        // 0.
        chat.SetMaxTokens(o.preset.MaxTokens);
        applyToChat(chat, o);
        chat.SetUserMessage(question);
        chat.SetImageData(Img);
        chat.SetImageDetailHigh(list.BoolValue(u"Detail"_qs, true));
        chat.SetUser(kUserName);
        chat.SetEngine(kDefaultModel);
        return executeForText(OutStr);
    });
}

QString TOpenAIEngine::SupportedSizes()
{
    return u"1024x1024,1024x1792,1792x1024"_qs;
}

// The order must match SupportedImageModelNames, where the name of each id stands at the same
// position.
QString TOpenAIEngine::SupportedImageModelIDs()
{
    return u"dall-e-3,dall-e-2"_qs;
}

QString TOpenAIEngine::SupportedImageModelNames()
{
    return u"DALL-E 3,DALL-E 2"_qs;
}

// Hands on the client's result as it comes, whereas EditImage goes on to fetch the picture behind
// it.
bool TOpenAIEngine::GenerateImage(const QString& S, const QString& Params, QString& OutImg)
{
    OutImg.clear();
    return guarded([&] {
        const QString prompt = S.trimmed();
        if (prompt.isEmpty())
            return nothingToSend();
        fOpenAI->SetRequestType(TOAIRequests::orImgGen);
        fillImageRequest(fOpenAI->ImgGen(), prompt, SettingsToStrings(Params), u"dall-e-3"_qs);
        fOpenAI->Execute();
        OutImg = fOpenAI->GetImageChoicesResult();
        return !fOpenAI->IsError() && !OutImg.isEmpty();
    });
}

// Takes two requests: the edit, whose answer is a list of addresses, and a plain GET for the first
// of them. A failure of either one fails the whole operation.
bool TOpenAIEngine::EditImage(const QString& S, const QString& Params, const QString& OrigImg, QString& OutImg)
{
    OutImg.clear();
    return guarded([&] {
        const QString prompt = S.trimmed();
        if (prompt.isEmpty())
            return nothingToSend();
        fOpenAI->SetRequestType(TOAIRequests::orImgEdit);
        TImageGenerator& gen = fOpenAI->ImgGen();
        fillImageRequest(gen, prompt, SettingsToStrings(Params), u"dall-e-2"_qs);
        gen.SetImage(OrigImg);
        // The builder is shared with GenerateImage and earlier edits, so the mask is set
        // explicitly to empty.
        gen.SetMask({});
        fOpenAI->Execute();
        const QString urls = fOpenAI->GetEditImageChoicesResult();
        if (fOpenAI->IsError() || urls.isEmpty())
            return false;

        // The picture itself, from the first address; the key stays with the service's own host.
        AIHttpCall fetch;
        fetch.method = QByteArrayLiteral("GET");
        // The addresses are parted by carriage returns; section 0 is the text before the first
        // one, or all of it when there is only one.
        fetch.url = QUrl(urls.section(u'\r', 0, 0));
        const net::HttpResult picture = fOpenAI->Http().Send(fetch);
        if (!picture.ok()) {
            // A fetch answered with 404 reports 404; one that got no answer reports 0.
            fOpenAI->SetFailure(u"The edited picture could not be fetched: "_qs + picture.errorText,
                                picture.answered() ? picture.status : 0);
            return false;
        }
        QByteArray bytes = picture.body;
        QBuffer buffer(&bytes);
        // The reader opens the buffer itself. canRead() is a quick test of the format and does not
        // decode the whole picture, so damaged data further in can still pass.
        if (!QImageReader(&buffer).canRead()) {
            // The fetch's own status is kept, so this failure can carry a success code. Callers
            // must go by the false result.
            fOpenAI->SetFailure(u"The service's answer to the image edit is not a picture."_qs, picture.status);
            return false;
        }
        OutImg = QString::fromLatin1(picture.body.toBase64());
        return true;
    });
}

// ---- Translation ----

QString TOpenAIEngine::SupportedLanguageIDs()
{
    return languageColumn(0);
}

QString TOpenAIEngine::SupportedLanguageNames()
{
    return languageColumn(1);
}

// The glossary travels inside each request, as the "GlosarryDict" option of TranslateText, and is
// not stored with the service.
bool TOpenAIEngine::SupportsGlossaries()
{
    return true;
}

bool TOpenAIEngine::SupportsIgnoredWords()
{
    return true;
}

bool TOpenAIEngine::SupportsTranslationModelSelection()
{
    return true;
}

// Builds a fresh chat in which system messages carry the rules and one final user message carries
// the text.
bool TOpenAIEngine::TranslateText(const QString& S, const QString& FromLang, const QString& ToLang,
                                  const QString& Params, QString& OutStr)
{
    OutStr.clear();
    return guarded([&] {
        const QString from = LanguageNameFromCode(FromLang);
        const QString to = LanguageNameFromCode(ToLang);
        const OptionList list = SettingsToStrings(Params);
        fOpenAI->SetRequestType(TOAIRequests::orChat);
        TChatCompletions& chat = fOpenAI->Chat();
        chat.SetEngine(list.StringValue(u"Model"_qs, kDefaultModel));
        chat.SetUser(ClientName());
        // AddMessage only appends, so without this reset the messages of an earlier translation or
        // conversation would be sent again.
        chat.ResetMessages();
        const QString system = u"system"_qs;
        const QString text = u"text"_qs;
        chat.AddMessage(u"You are a professional translator"_qs, system, text);
        chat.AddMessage(u"When translating preserve xml tags, if any, at the according positions in the "
                        u"translation and do not translate xml tags and attributes."_qs,
                        system, text);
        if (const QString tags = list.StringValue(u"IgnoreTags"_qs, {}); !tags.isEmpty())
            chat.AddMessage(u"Do not translate text between the following tags: "_qs + tags, system, text);
        // The option's name must be spelled exactly like this by the callers. "Hund,dog;Katze,cat"
        // is sent with a carriage return for the semicolon, one pair to a line.
        if (QString dict = list.StringValue(u"GlosarryDict"_qs, {}); !dict.isEmpty())
            chat.AddMessage(u"If a word is present in the following comma separated list, then take the "
                            u"translation value from the list: "_qs +
                                dict.replace(u';', u'\r'),
                            system, text);
        chat.AddMessage(u"Output the resulting text without any explaination or other aditional information"_qs,
                        system, text);
        // An empty source name selects the wording that leaves the source language out. The
        // arguments go into a single arg() call on purpose: chained calls would also replace a
        // "%1" that occurs in the user's text.
        const QString ask = from.isEmpty()
                                ? u"Translate the following text into %1: %2"_qs.arg(to, S)
                                : u"Translate the following text from %1 to %2: %3"_qs.arg(from, to, S);
        chat.AddMessage(ask, u"user"_qs, text);
        return executeForText(OutStr);
    });
}

bool TOpenAIEngine::UpdateGlosaary(const QString&, const QString&, const QString&, const QString&)
{
    return false;
}

// ---- Model selection ----

QString TOpenAIEngine::SupportedModelIDs()
{
    return (OpenAIModelIDs() + NewModelsAr).join(u',');
}

// Follows the order of SupportedModelIDs, built-in models first and then NewModelsAr, so names and
// ids pair by position.
QString TOpenAIEngine::SupportedModelNames()
{
    QStringList names = OpenAIModelNames();
    for (const QString& id : NewModelsAr)
        names << OpenAIModelNameFromID(id);
    return names.join(u',');
}

// The test is for a lower-case "o" at the start: "o3" offers only the model choice, "gpt-5.2" all
// three settings.
QString TOpenAIEngine::SupportedSettings(const QString& AModel)
{
    return AModel.startsWith(u'o') ? u"Model"_qs : u"Accuracy,Variation,Model"_qs;
}

} // namespace qv
