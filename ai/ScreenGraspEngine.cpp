// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/ScreenGraspEngine.h"

#include "ai/AIJson.h"
#include "ai/AIOptions.h"
#include "ai/AIPresets.h"
#include "ai/AIServiceAddresses.h"
#include "platform/system/SystemServices.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QUrl>

#include <array>
#include <exception>

namespace qv {

namespace {

// Talks to one web service that turns a picture and a description into a screen point. The direct
// path, ClickPositionForPrompt(), sends one JSON request and reads the point from the reply; the
// task path uploads the picture, then polls until the service reports an end state. Both run
// inside GuardEngineCall(), so a raised error becomes a false result with a text. Requests are
// built by callFor() and sent by send(), which records the HTTP status; that status and the last
// error share one mutex, while the credits and the clock pointer are atomics.
const QString kProvider = QStringLiteral("ScreenGrasp");
const QString kDefaultMechanism = QStringLiteral("screengrasp2");
constexpr int kPollIntervalMs = 500;
constexpr int kPollLimitMinutes = 5;

struct Mechanism {
    const char16_t* id;
    const char16_t* name;
};
// SupportedModelIDs() and SupportedModelNames() walk this table in the same order, so the second
// id belongs to the second name. Both join with commas, so an entry holding a comma would shift
// the pairs after it.
constexpr std::array<Mechanism, 5> kMechanisms{{
    {u"screengrasp2", u"ScreenGrasp 2"},
    {u"llabs", u"CUA-NAV by LLABS"},
    {u"anthropic-computer-use", u"Anthropic Computer Use"},
    {u"openai-computer-use", u"OpenAI Computer Use"},
    {u"qwen25-vl-72b", u"Qwen 25 VL 72B"},
}};

/// "?user_id=" and the percent-encoded client id; empty without one.
QString clientQuery()
{
    const QString id = AIClientID();
    if (id.isEmpty())
        return {};
    // Encoding keeps an id from altering the query: "a&b" goes out as "a%26b". The encoded form is
    // plain ASCII, so reading it as Latin-1 loses nothing.
    return u"?user_id="_qs + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

/// The answer as a JSON document; `isJson` false when it does not parse.
QJsonValue parsed(const QByteArray& body, bool& isJson)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // A separate flag is needed because a null value alone cannot tell broken text from JSON that
    // is no object. ReadGroundingAnswer() treats the two differently.
    isJson = error.error == QJsonParseError::NoError;
    if (doc.isObject())
        return doc.object();
    if (doc.isArray())
        return doc.array();
    return {};
}

/// Raises unless `value` is an object (the lookups take an array for "nothing there", with a vaguer text).
const QJsonValue& requireObject(const QJsonValue& value)
{
    // Returns its own argument by reference, so the value passed in has to outlive the use of the
    // result.
    if (!value.isObject())
        throw EJSONException("JSON: the answer is not an object");
    return value;
}

/// The request body of a grounding call, members in the service's order.
QByteArray groundingBody(const QString& S, const QString& Params, const QString& Img)
{
    const OptionList options = SettingsToStrings(Params);
    OrderedJson body = OrderedJson::object();
    body.add(u"imageBase64"_qs, Img);
    body.add(u"taskDescription"_qs, S);
    if (const QString mechanism = options.StringValue(u"Model"_qs, kDefaultMechanism); !mechanism.isEmpty())
        body.add(u"mechanism"_qs, mechanism);
    // An explicit "Effort" wins and "Accuracy" is then not read. Without it, accuracy 51 gives
    // "high", 50 gives "medium", and 0 or less leaves the effort empty, so no "parameters" member
    // is sent.
    QString effort = options.StringValue(u"Effort"_qs, {});
    if (effort.isEmpty()) {
        const int accuracy = options.IntValue(u"Accuracy"_qs, 0);
        if (accuracy > 50)
            effort = u"high"_qs;
        else if (accuracy > 0)
            effort = u"medium"_qs;
    }
    if (!effort.isEmpty())
        body.add(u"parameters"_qs, OrderedJson::object().add(u"reasoningEffort"_qs, effort));
    return body.toJson();
}

} // namespace

TScreenGraspAIEngine::TScreenGraspAIEngine()
{
    SetAPIKey({});
}

TScreenGraspAIEngine::~TScreenGraspAIEngine() = default;

// The pointer is kept as given, so the clock must outlive any polling that uses it.
void TScreenGraspAIEngine::SetClock(platform::IClock* clock)
{
    m_clock.store(clock);
}

bool TScreenGraspAIEngine::CancelExecTask()
{
    m_http.CancelRunning();
    return true;
}

int TScreenGraspAIEngine::APIKeyLength()
{
    return 76;
}

bool TScreenGraspAIEngine::CheckConnection()
{
    // The order matters: the query resets and refills the credits that the second test reads. A
    // refused key can still count as a query that ran, and the balance of 0 then makes the check
    // fail.
    return GetRemainingCredits() && Credits() > 0;
}

QString TScreenGraspAIEngine::EngineProviderHelpURL()
{
    return AIServiceAddressOf(kProvider).helpURL;
}

QString TScreenGraspAIEngine::EngineProviderWebURL()
{
    return AIServiceAddressOf(kProvider).webURL + clientQuery();
}

QString TScreenGraspAIEngine::EngineProviderName()
{
    return kProvider;
}

TAIEngineType TScreenGraspAIEngine::EngineType()
{
    return 0;
}

QString TScreenGraspAIEngine::EngineDescription(int ALang)
{
    return ALang == 7 ? u"Dieses Plugin basiert auf dem Anbieter ScreenGrasp."_qs
                      : u"This Plugin relies on ScreenGrasp provider."_qs;
}

QString TScreenGraspAIEngine::EngineUsageStats(int ALang)
{
    return (ALang == 7 ? u"Verbliebener Balance: %1"_qs : u"Balance left: %1"_qs).arg(Credits());
}

QString TScreenGraspAIEngine::GetLastEngineError()
{
    return lastError();
}

int TScreenGraspAIEngine::GetLastEngineErrorCode()
{
    return StatusCode();
}

int TScreenGraspAIEngine::StatusCode() const
{
    const std::lock_guard lock(m_stateMutex);
    return m_statusCode;
}

QString TScreenGraspAIEngine::lastError() const
{
    const std::lock_guard lock(m_stateMutex);
    return m_lastError;
}

// Masks the key before the text is stored, so readers of the last error get the masked form. The
// mutex is not recursive: call this and lastError() without holding it.
void TScreenGraspAIEngine::setLastError(const QString& text)
{
    const QString masked = MaskSecret(text, APIKey());
    const std::lock_guard lock(m_stateMutex);
    m_lastError = masked;
}

AIHttpCall TScreenGraspAIEngine::callFor(const QByteArray& method, const QString& resource) const
{
    AIHttpCall call;
    call.method = method;
    call.url = AIHttpClient::Resolve(AIServiceAddressOf(kProvider).baseURL, resource);
    call.headers = {{QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + APIKey().toUtf8()}};
    call.secret = APIKey();
    call.proxy = net::ProxyChoice{}; // the service is always reached directly
    return call;
}

net::HttpResult TScreenGraspAIEngine::send(const AIHttpCall& call)
{
    // The lock is taken after the request has returned, so a reader of the status does not wait
    // for the network. A call that got no answer stores 0, replacing the status of the call
    // before.
    net::HttpResult result = m_http.Send(call);
    const std::lock_guard lock(m_stateMutex);
    m_statusCode = result.answered() ? result.status : 0;
    return result;
}

// ---- Grounding ----

bool TScreenGraspAIEngine::ClickPositionForPrompt(const QString& S, const QString& Params, const QString& Img,
                                                  QPoint& Pt, bool& Found)
{
    Pt = QPoint();
    Found = false;
    setLastError({});
    QString thrown;
    const bool ok = GuardEngineCall([&] { return clickPosition(S, Params, Img, Pt, Found); }, thrown);
    // clickPosition() may have filled the outputs before it failed, for example when a status of
    // 403 comes with a body that holds a point. Clearing them again keeps a false result from
    // carrying a position.
    if (!ok) {
        Pt = QPoint();
        Found = false;
    }
    if (!thrown.isEmpty())
        setLastError(thrown);
    return ok;
}

bool ReadGroundingAnswer(const QByteArray& body, QPoint& Pt, bool& Found, QString& message)
{
    Pt = QPoint();
    Found = false;
    message.clear();
    bool isJson = false;
    // An empty body skips the parser and leaves `isJson` false, so it ends like text that is not
    // JSON: true, with nothing found. A JSON array does parse, but requireObject() then raises and
    // the result is false.
    const QJsonValue root = body.isEmpty() ? QJsonValue() : parsed(body, isJson);
    if (!isJson)
        return true;
    try {
        const QString status = JsonStringAt(requireObject(root), u"status"_qs);
        if (status == u"error") {
            message = JsonStringAt(root, u"message"_qs);
            return false;
        }
        if (status == u"no_point_found") {
            message = JsonStringAt(root, u"message"_qs);
            return true;
        }
        // Reached for a status other than the two above, so a missing or unreadable coordinate
        // raises into the handler below. Both numbers are read before `Pt` is assigned and `Found`
        // is set last.
        Pt = QPoint(JsonIntAt(root, u"x"_qs), JsonIntAt(root, u"y"_qs));
        Found = true;
        return true;
    } catch (const std::exception& e) {
        Pt = QPoint();
        Found = false;
        message = QString::fromUtf8(e.what());
        return false;
    }
}

bool TScreenGraspAIEngine::clickPosition(const QString& S, const QString& Params, const QString& Img, QPoint& Pt,
                                         bool& Found)
{
    AIHttpCall call = callFor(QByteArrayLiteral("POST"), u"/api/getCoordinateFromDescription"_qs);
    call.body = groundingBody(S, Params, Img);
    call.contentType = QByteArrayLiteral("application/json");

    const net::HttpResult result = send(call);
    // From 500 up the body is not looked at and the HTTP error text is the whole report. A status
    // from 400 to 499 goes on, because its body may explain the refusal better.
    if (!result.answered() || result.status >= 500) {
        setLastError(result.errorText);
        return false;
    }
    const bool httpError = result.status >= 400;
    if (httpError)
        setLastError(result.errorText);

    QString message;
    // A message in the body replaces the HTTP text stored just before. With status 401 and an
    // "error" body saying "bad key", the last error becomes "bad key"; without a message the HTTP
    // text stays.
    const bool ok = ReadGroundingAnswer(result.body, Pt, Found, message);
    if (!message.isEmpty())
        setLastError(message);
    // An answer with an error status is a failure, whatever its body says (a key the service refused must not
    // read as "nothing found").
    if (httpError && ok) {
        if (lastError().isEmpty())
            setLastError(result.errorText);
        return false;
    }
    return ok;
}

QString TScreenGraspAIEngine::SupportedModelIDs()
{
    QStringList ids;
    for (const Mechanism& m : kMechanisms)
        ids << QString::fromUtf16(m.id);
    return ids.join(u',');
}

QString TScreenGraspAIEngine::SupportedModelNames()
{
    QStringList names;
    for (const Mechanism& m : kMechanisms)
        names << QString::fromUtf16(m.name);
    return names.join(u',');
}

QString TScreenGraspAIEngine::SupportedSettings(const QString& /*AModel*/)
{
    return u"Accuracy,Model"_qs;
}

// Clears the old balance first, so a failed query cannot leave credits from an earlier one. An
// answer with a status from 400 to 499 still returns true, with its error text set; callers have
// to look at Credits() as well.
bool TScreenGraspAIEngine::GetRemainingCredits()
{
    m_credits = 0;
    setLastError({});
    const net::HttpResult result = send(callFor(QByteArrayLiteral("GET"), u"/api/getRemainingCredits"_qs));
    if (!result.answered() || result.status >= 500) {
        setLastError(result.errorText);
        return false;
    }
    if (result.status >= 400)
        setLastError(result.errorText);
    try {
        bool isJson = false;
        const QJsonValue root = parsed(result.body, isJson);
        if (root.isObject() && root.toObject().value(u"success"_qs).toBool())
            m_credits = JsonIntAt(root, u"remainingCredits"_qs);
    } catch (const std::exception&) {
        // An answer without a readable balance leaves 0.
    }
    return true;
}

// ---- Task API ----

bool TScreenGraspAIEngine::GetUIPositionFromImageOld(const QString& S, QIODevice& AImage, QPoint& Pt,
                                                     const QString& AMechanism)
{
    // Cleared here and again after a failure, so the caller does not go on with a position left
    // from an earlier call.
    Pt = QPoint();
    setLastError({});
    QString thrown;
    const bool ok = GuardEngineCall([&] { return taskPosition(S, AImage, Pt, AMechanism); }, thrown);
    if (!ok)
        Pt = QPoint();
    if (!thrown.isEmpty())
        setLastError(thrown);
    return ok;
}

bool TScreenGraspAIEngine::taskPosition(const QString& S, QIODevice& AImage, QPoint& Pt, const QString& AMechanism)
{
    // Used when no clock was set. It lives in this call's frame, which covers the whole polling
    // loop that holds the reference.
    platform::SystemClock systemClock;
    platform::IClock& clock = m_clock.load() ? *m_clock.load() : systemClock;

    // The answer of a call as a JSON object; false, with the last error set, for anything else.
    const auto answerOf = [this](const net::HttpResult& result, QJsonValue& root) {
        // Unlike the direct path, a status of 500 or more is parsed here too, and an "error" text
        // in the body is preferred to the HTTP text. `root` is refilled by each call, so after the
        // loop it holds the last status answer.
        if (!result.answered()) {
            setLastError(result.errorText);
            return false;
        }
        bool isJson = false;
        root = parsed(result.body, isJson);
        if (result.status >= 400) {
            const QString error = root.isObject() ? root.toObject().value(u"error"_qs).toString() : QString();
            setLastError(error.isEmpty() ? result.errorText : error);
            return false;
        }
        if (!root.isObject()) {
            setLastError(u"The service's answer is not a JSON object."_qs);
            return false;
        }
        return true;
    };

    // readAll() starts at the current position, which is at the end if the caller has just written
    // the picture into the device.
    AImage.seek(0);
    AIHttpCall create = callFor(QByteArrayLiteral("POST"), u"/api/createAnalysisTask"_qs);
    create.parts = {{QByteArrayLiteral("taskDescription"), {}, QByteArrayLiteral("text/plain"), S.toUtf8()},
                    {QByteArrayLiteral("mechanism"), {}, QByteArrayLiteral("text/plain"), AMechanism.toUtf8()},
                    {QByteArrayLiteral("image"), u"screenshot.png"_qs, QByteArrayLiteral("image/png"), AImage.readAll()}};
    QJsonValue root;
    if (!answerOf(send(create), root))
        return false;
    const QString taskId = root.toObject().value(u"taskId"_qs).toString();
    // A successful status alone does not prove that a task exists; without an id there is nothing
    // to poll.
    if (taskId.isEmpty()) {
        const QString error = root.toObject().value(u"error"_qs).toString();
        setLastError(error.isEmpty() ? u"The service created no task."_qs : error);
        return false;
    }

    // The id becomes one path segment: "a/b" is sent as "a%2Fb" and cannot address another
    // resource.
    const QString statusResource = u"/api/getTaskStatus/"_qs + QString::fromLatin1(QUrl::toPercentEncoding(taskId));
    const int64_t start = clock.monoMs();
    for (;;) {
        // Whole minutes are compared, so 359999 ms still counts as 5 and passes, while 360000 ms
        // gives 6 and stops. The test comes before each request; a request already running is not
        // cut short by it.
        if ((clock.monoMs() - start) / 60000 > kPollLimitMinutes) {
            setLastError(u"Task polling exceeded %1 minutes"_qs.arg(kPollLimitMinutes));
            return false;
        }
        if (!answerOf(send(callFor(QByteArrayLiteral("GET"), statusResource)), root))
            return false;
        // An answer without a readable status raises and ends the polling through the guard. Any
        // status other than the two tested here means the task is still going.
        const QString status = JsonStringAt(root, u"status"_qs);
        if (status == u"COMPLETED")
            break;
        if (status == u"FAILED") {
            const QString error = root.toObject().value(u"error"_qs).toString();
            setLastError(error.isEmpty() ? u"Unknown error"_qs : error);
            return false;
        }
        clock.sleepMs(kPollIntervalMs);
    }
    const QJsonObject answer = root.toObject();
    // Tested before the coordinates are read, so a finished task without a point gets a clear text
    // of its own instead of a lookup error.
    if (!answer.value(u"predictedClickPosition"_qs).isObject()) {
        setLastError(u"The finished task holds no predicted point."_qs);
        return false;
    }
    Pt = QPoint(JsonIntAt(root, u"predictedClickPosition.x"_qs), JsonIntAt(root, u"predictedClickPosition.y"_qs));
    return true;
}

// ---- Key of a new user ----

QString NewUserApiKeyUrl()
{
    const QString query = clientQuery();
    if (query.isEmpty())
        return {};
    return AIServiceAddressOf(kProvider).baseURL + u"/api/getNewUserApiKey"_qs + query;
}

QString ApiKeyFromResponse(const QString& JsonText)
{
    const QJsonDocument doc = QJsonDocument::fromJson(JsonText.toUtf8());
    if (!doc.isObject())
        return {};
    // Only a JSON string counts: a number such as 123 gives an empty result, not its digits.
    const QJsonValue key = doc.object().value(u"apiKey"_qs);
    return key.isString() ? key.toString() : QString();
}

} // namespace qv
