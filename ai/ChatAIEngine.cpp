// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/ChatAIEngine.h"

#include "ai/OpenAI.h"
#include "model/net/Internet.h"

#include <algorithm>

namespace qv {

// The marks go before the trim, so blanks between a mark and the text disappear too: "<ctrl99>
// Busy " gives "Busy".
QString CleanProviderError(QString text)
{
    return text.remove(u"<ctrl99>"_qs).trimmed();
}

QString AsciiLower(QString text)
{
    // Only A to Z move by 32 ('A' 65 to 'a' 97); a letter such as 'É' keeps its value, and the
    // length stays the same.
    for (QChar& c : text)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return text;
}

TChatAIEngine::TChatAIEngine(int readTimeoutMs) : m_readTimeoutMs(readTimeoutMs) {}

// Takes neither the request lock nor m_stateMutex, so a cancel need not wait for the worker whose
// request it aborts.
bool TChatAIEngine::CancelExecTask()
{
    m_http.CancelRunning();
    return true;
}

TAIEngineType TChatAIEngine::EngineType()
{
    return 8;
}

QString TChatAIEngine::GetLastEngineError()
{
    return LastError();
}

int TChatAIEngine::GetLastEngineErrorCode()
{
    return StatusCode();
}

QString TChatAIEngine::LastError() const
{
    const std::lock_guard lock(m_stateMutex);
    return m_lastError;
}

// The body is parsed only when the cycle recorded nothing, as after a status 200 whose JSON holds
// an error instead of an answer.
QString TChatAIEngine::ErrorText(const QByteArray& body, const QString& cycleError)
{
    return cycleError.isEmpty() ? OpenAIErrorText(body) : cycleError;
}

int TChatAIEngine::StatusCode() const
{
    const std::lock_guard lock(m_stateMutex);
    return m_statusCode;
}

std::vector<TChatInput> TChatAIEngine::InputList() const
{
    const std::lock_guard lock(m_stateMutex);
    return m_inputs;
}

QString TChatAIEngine::InputParams() const
{
    const std::lock_guard lock(m_stateMutex);
    return m_inputParams;
}

void TChatAIEngine::SetLastError(const QString& text)
{
    // The key is read and masked before the lock is taken. m_lastError is written only here, so
    // new error paths must come through this method to be masked.
    const QString masked = MaskSecret(text, APIKey());
    const std::lock_guard lock(m_stateMutex);
    m_lastError = masked;
}

void TChatAIEngine::SetStatusCode(int code)
{
    const std::lock_guard lock(m_stateMutex);
    m_statusCode = code;
}

// ---- Options ----

std::optional<double> TChatAIEngine::OptionTemperature(const OptionList& options)
{
    // A present "Temperature" line decides even when unreadable (0.7), and "Variation" is then not
    // looked at. Without it, "Variation" 35 gives 0.35.
    if (options.indexOfName(u"Temperature"_qs) >= 0)
        return options.FloatValue(u"Temperature"_qs, 0.7);
    if (options.indexOfName(u"Variation"_qs) >= 0)
        return options.FloatValue(u"Variation"_qs, 70) / 100;
    return std::nullopt;
}

std::optional<double> TChatAIEngine::OptionTopP(const OptionList& options)
{
    if (options.indexOfName(u"Top_p"_qs) < 0)
        return std::nullopt;
    return options.FloatValue(u"Top_p"_qs, 0.4);
}

std::optional<int> TChatAIEngine::OptionTopK(const OptionList& options)
{
    if (options.indexOfName(u"Top_k"_qs) < 0)
        return std::nullopt;
    return options.IntValue(u"Top_k"_qs, 40);
}

std::optional<double> TChatAIEngine::OptionPresencePenalty(const OptionList& options)
{
    if (options.indexOfName(u"Accuracy"_qs) < 0)
        return std::nullopt;
    // (4A - 200) / 100 is A × 4 / 100 - 2 without the rounding step that would make 80 give 1.2000000000000002.
    const qint64 accuracy = options.IntValue(u"Accuracy"_qs, 80);
    return double(accuracy * 4 - 200) / 100;
}

std::optional<int> TChatAIEngine::OptionMaxTokens(const OptionList& options, int cap, std::optional<int> otherwise)
{
    if (options.indexOfName(u"max_tokens"_qs) >= 0)
        return options.IntValue(u"max_tokens"_qs, 4096);
    if (options.indexOfName(u"Length"_qs) >= 0) {
        const qint64 length = options.IntValue(u"Length"_qs, 0);
        // With a cap of 4096, "Length" 20 gives 1600 and 100 gives 4096 instead of 8000. The
        // product is formed in 64 bits, so a huge length meets the cap rather than overflowing; a
        // length of 0 or below falls through to `otherwise`.
        if (length > 0)
            return int(std::min<qint64>(length * 80, cap));
    }
    return otherwise;
}

QString TChatAIEngine::InstructedPrompt(const QString& S, const OptionList& options)
{
    const QString instruction = options.StringValue(u"Instruction"_qs, {}).trimmed();
    if (instruction.isEmpty())
        return S;
    // "Summarize" before "text" gives "Summarize: text". Both branches are turned into QString
    // because Qt's string builder, when enabled, would give the two sums different types.
    return instruction.endsWith(u':') ? QString(instruction + S) : QString(instruction + u": "_qs + S);
}

void TChatAIEngine::AddSampling(OrderedJson& target, const OptionList& options, bool presencePenalty)
{
    // The tests ask whether an option exists, not what it holds, so a temperature of 0 is still
    // sent.
    if (const auto t = OptionTemperature(options))
        target.add(u"temperature"_qs, *t);
    if (const auto p = OptionTopP(options))
        target.add(u"top_p"_qs, *p);
    if (const auto k = OptionTopK(options))
        target.add(u"top_k"_qs, *k);
    if (const auto pp = presencePenalty ? OptionPresencePenalty(options) : std::nullopt)
        target.add(u"presence_penalty"_qs, *pp);
}

OrderedJson TChatAIEngine::UserMessage(OrderedJson content)
{
    OrderedJson m = OrderedJson::object();
    m.add(u"role"_qs, u"user"_qs);
    m.add(u"content"_qs, std::move(content));
    return m;
}

OrderedJson TChatAIEngine::UserMessages(const std::vector<TChatInput>& inputs)
{
    OrderedJson messages = OrderedJson::array();
    for (const TChatInput& input : inputs)
        messages.append(UserMessage(input.Text));
    return messages;
}

OrderedJson TChatAIEngine::PictureQuestion(const QString& prompt, OrderedJson picture)
{
    OrderedJson text = OrderedJson::object();
    text.add(u"type"_qs, u"text"_qs);
    text.add(u"text"_qs, prompt);
    OrderedJson content = OrderedJson::array();
    content.append(std::move(text));
    content.append(std::move(picture));
    return OrderedJson::array().append(UserMessage(std::move(content)));
}

// ---- Calls ----

void TChatAIEngine::SetHeaders(AIHttpCall& /*call*/) {}

net::ProxyChoice TChatAIEngine::Proxy()
{
    const std::lock_guard lock(m_stateMutex);
    return m_proxy;
}

QByteArray TChatAIEngine::UserAgent() const
{
    const std::lock_guard lock(m_stateMutex);
    return m_userAgent;
}

void TChatAIEngine::ApplyInternetSettings()
{
    // The settings are fetched before locking, so their code does not run while m_stateMutex is
    // held. An empty user agent keeps the one taken earlier.
    const TInternetSettings settings = InternetSettings();
    const std::lock_guard lock(m_stateMutex);
    if (!settings.UserAgent.isEmpty())
        m_userAgent = settings.UserAgent.toUtf8();
    // A host the user cleared takes the proxy away again.
    m_proxy = ProxyForSettings(settings);
}

AIHttpCall TChatAIEngine::CallFor(const QByteArray& method, const QString& resource)
{
    AIHttpCall call;
    call.method = method;
    call.url = AIHttpClient::Resolve(BaseURL(), resource);
    if (const int own = ReadTimeoutMs(); own > 0)
        call.readTimeoutMs = own;
    call.proxy = Proxy();
    call.userAgent = UserAgent();
    // Comes last, so that the engine's override sees the filled call and its changes are not
    // overwritten.
    SetHeaders(call);
    return call;
}

net::HttpResult TChatAIEngine::Send(const AIHttpCall& call)
{
    net::HttpResult result = m_http.Send(call);
    // A call without an answer writes 0, so the status of an earlier call cannot be taken for this
    // one's.
    SetStatusCode(result.answered() ? result.status : 0);
    return result;
}

bool TChatAIEngine::runCycle(const TChatRequest& request, QString& OutStr)
{
    AIHttpCall call = CallFor(QByteArrayLiteral("POST"), request.resource);
    call.body = request.body.toJson();
    call.contentType = QByteArrayLiteral("application/json");

    // The result is judged from OutStr and LastError() at the end, so both must start empty; an
    // error left by the previous request would turn a good answer into a failure.
    OutStr.clear();
    SetLastError({});
    const net::HttpResult result = Send(call);
    QByteArray body;
    // After a 503 or a lost connection `body` stays empty and the reader is not run. A 404 is read
    // like a 200, but once its transport text is kept the request fails even if the reader finds
    // text.
    if (result.answered() && result.status < 500) {
        body = result.body;
        if (result.status >= 400)
            SetLastError(result.errorText);
        OutStr = ReadAnswer(request.kind, body);
    } else {
        SetLastError(result.errorText);
    }
    // A 200 without answer text arrives here with no error kept, so the default ErrorText() turns
    // to the body; after a time-out it hands the transport's text back.
    if (OutStr.isEmpty())
        SetLastError(ErrorText(body, LastError()));
    return !OutStr.isEmpty() && LastError().isEmpty();
}

// ---- Text ----

bool TChatAIEngine::SupportsCustomInstructions()
{
    return true;
}

bool TChatAIEngine::GenerateText(const QString& S, const QString& Params, QString& OutStr)
{
    OutStr.clear();
    QString thrown;
    // Parsing the options and building the request happen inside the guarded call, so a failure
    // there is reported the same way as one in the cycle.
    const bool ok = GuardEngineCall(
        [&] {
            const OptionList options = SettingsToStrings(Params);
            return runCycle(TextRequest(InstructedPrompt(S, options), options), OutStr);
        },
        thrown);
    if (!thrown.isEmpty())
        SetLastError(thrown);
    return ok;
}

bool TChatAIEngine::GenerateTextFromImage(const QString& S, const QString& Params, const QString& Img,
                                          QString& OutStr)
{
    OutStr.clear();
    QString thrown;
    const bool ok = GuardEngineCall(
        [&] {
            const OptionList options = SettingsToStrings(Params);
            return runCycle(ImageRequest(InstructedPrompt(S, options), options, Img), OutStr);
        },
        thrown);
    if (!thrown.isEmpty())
        SetLastError(thrown);
    return ok;
}

void TChatAIEngine::StartComplexAction(const QString& Params)
{
    // Inputs must be added after this call, since it drops the ones already there.
    const std::lock_guard lock(m_stateMutex);
    m_inputs.clear();
    m_inputParams = Params;
}

bool TChatAIEngine::ExecComplexAction(QString& OutStr)
{
    OutStr.clear();
    QString thrown;
    // The cycle works on copies of the inputs and options, so m_stateMutex is free while it waits
    // for the network. The inputs stay afterwards: a second call sends them again, and an answer
    // joins the conversation only if the caller adds it.
    const bool ok = GuardEngineCall(
        [&] { return runCycle(ConversationRequest(InputList(), SettingsToStrings(InputParams())), OutStr); },
        thrown);
    if (!thrown.isEmpty())
        SetLastError(thrown);
    return ok;
}

void TChatAIEngine::AddInput(const QString& S, const QString& /*Params*/)
{
    const std::lock_guard lock(m_stateMutex);
    m_inputs.push_back({S.trimmed(), false});
}

void TChatAIEngine::AddSystemInput(const QString& S, const QString& /*Params*/)
{
    const std::lock_guard lock(m_stateMutex);
    m_inputs.push_back({S.trimmed(), true});
}

// ---- Translation ----

bool TChatAIEngine::SupportsGlossaries()
{
    return true;
}

bool TChatAIEngine::SupportsIgnoredWords()
{
    return true;
}

bool TChatAIEngine::SupportsTranslationModelSelection()
{
    return true;
}

bool TChatAIEngine::TranslateText(const QString& S, const QString& FromLang, const QString& ToLang,
                                  const QString& Params, QString& OutStr)
{
    const QString from = LanguageNameFromCode(FromLang);
    const QString to = LanguageNameFromCode(ToLang);
    const OptionList params = SettingsToStrings(Params);
    // Half the character count, kept within 500 to 2048: 300 characters give 500, 3000 give 1500
    // and 10000 give 2048.
    const int maxLength = int(std::clamp<qsizetype>(S.size() / 2, 500, 2048));
    // Replaces any conversation the engine holds, so the inputs below must follow it. That state
    // is shared, so the caller's request lock has to cover the whole method.
    StartComplexAction(TranslationParams(maxLength, params));
    AddSystemInput(u"You are a professional translator."_qs, {});
    AddSystemInput(u"When translating preserve xml tags, if any, at the according positions."_qs, {});
    AddSystemInput(u"Output the resulting text without any explaination or other aditional information"_qs, {});
    if (const QString tags = params.StringValue(u"IgnoreTags"_qs, {}); !tags.isEmpty())
        AddSystemInput(u"Do not translate text between the following tags: "_qs + tags, {});
    if (QString dict = params.StringValue(u"GlosarryDict"_qs, {}); !dict.isEmpty())
        AddSystemInput(u"If a word is present in the following comma separated list, then take the translation "
                       u"value from the list: "_qs +
                           dict.replace(u';', QChar(13)),
                       {});
    // The quotes also keep the text's edges: AddInput() trims the complete prompt, and the closing
    // quote holds trailing blanks of `S` inside.
    const QString quoted = u'"' + S + u'"';
    const QString ask = from.isEmpty() ? QString(u"Translate the following text into "_qs + to + u": "_qs)
                                       : QString(u"Translate the following text from "_qs + from + u" to "_qs + to + u": "_qs);
    AddInput(ask + quoted, {});
    return ExecComplexAction(OutStr);
}

bool TChatAIEngine::UpdateGlosaary(const QString&, const QString&, const QString&, const QString&)
{
    return false;
}

} // namespace qv
