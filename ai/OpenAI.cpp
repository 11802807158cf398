// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/OpenAI.h"

#include "ai/AIJson.h"
#include "ai/AIServiceAddresses.h"

#include <QJsonDocument>

#include <exception>

namespace qv {

namespace {

// Sends one OpenAI request at a time and keeps its outcome in three fields: status, error text and
// the last good body. Execute fills in a missing model name, lets the builder of the current
// request type write the body, and passes the call through callFor to run, which alone sets these
// fields from an answer. The result methods parse the stored body only when they are called, and
// only while the status counts as a success. The request type steers the address, the builder and
// the reader, so it must be set before Execute and left alone until the result is read.
const QString kProvider = QStringLiteral("OpenAI");

// Text that does not parse gives a null document, so it ends in the same null value as a body
// whose top level is an array.
QJsonValue rootOf(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue();
}

/// Walks the array `arrayName` of the answer and appends what `piece` reads of each element; a malformed
/// element ends the walk with what was read before it.
template <class Piece>
QString gather(const QByteArray& body, const QString& arrayName, Piece piece)
{
    // Declared outside the try block so that the pieces read before an exception survive it.
    QString out;
    try {
        for (const QJsonValue& element : JsonArrayAt(rootOf(body), arrayName))
            piece(out, element);
    } catch (const std::exception&) {
    }
    return out;
}

// The one test of success for run, the readers and IsError; even 204 counts as a failure here.
bool succeeded(int status)
{
    return status == 200 || status == 201;
}

} // namespace

QString ReadChoicesText(const QByteArray& body)
{
    return gather(body, u"choices"_qs, [](QString& out, const QJsonValue& e) {
        out += JsonStringAt(e, u"text"_qs).replace(u'\n', u"\n\r"_qs);
    });
}

QString ReadChatChoicesText(const QByteArray& body)
{
    return gather(body, u"choices"_qs,
                  [](QString& out, const QJsonValue& e) { out += JsonStringAt(e, u"message.content"_qs); });
}

QString ReadImageChoicesText(const QByteArray& body)
{
    return gather(body, u"data"_qs, [](QString& out, const QJsonValue& e) { out += JsonStringAt(e, u"b64_json"_qs); });
}

QString ReadEditImageChoicesText(const QByteArray& body)
{
    // A flag rather than a test for empty output, so an empty first address still gets its
    // separator: "" and "b" give "\rb".
    bool first = true;
    return gather(body, u"data"_qs, [&first](QString& out, const QJsonValue& e) {
        const QString url = JsonStringAt(e, u"url"_qs);
        if (!first)
            out += u'\r';
        out += url;
        first = false;
    });
}

QString OpenAIErrorText(const QByteArray& body)
{
    QString text;
    try {
        text = JsonStringAt(rootOf(body), u"error.message"_qs);
    } catch (const std::exception&) {
    }
    // The marker goes before trimming, so blanks next to it vanish too: "<ctrl99> Quota " becomes
    // "Quota".
    text = text.remove(u"<ctrl99>"_qs).trimmed();
    return text.isEmpty() ? QString::fromUtf8(body) : text;
}

// ---- Client ----

TOpenAI::TOpenAI(const QString& AAPIKey) : FAPIKey(AAPIKey) {}

// Depends on the request type at the moment of the call; this is why completions and chat can
// share the resource word "completions".
QString TOpenAI::Endpoint() const
{
    const QString base = AIServiceAddressOf(kProvider).baseURL;
    switch (FRequestType) {
    case TOAIRequests::orImgGen:
    case TOAIRequests::orImgEdit: return base + u"/v1/images"_qs;
    case TOAIRequests::orChat: return base + u"/v1/chat"_qs;
    default: return base + u"/v1"_qs;
    }
}

AIHttpCall TOpenAI::callFor(const QByteArray& method, const QString& resource) const
{
    AIHttpCall call;
    call.method = method;
    call.url = AIHttpClient::Resolve(Endpoint(), resource);
    call.headers = {{QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + FAPIKey.toUtf8()}};
    call.secret = FAPIKey;
    return call;
}

void TOpenAI::run(const AIHttpCall& call)
{
    // Cleared before sending so that the status of an earlier request cannot be taken for this
    // one.
    FStatusCode = 0;
    const net::HttpResult result = FHttp.Send(call);
    FStatusCode = result.answered() ? result.status : 0;
    // The status is already stored when this throws, so whoever catches the error can still read
    // it.
    if (!result.answered() || result.status >= 500) {
        FErrorMessage = MaskSecret(result.errorText, FAPIKey);
        throw EOpenAIError(FErrorMessage.toStdString());
    }
    if (succeeded(result.status)) {
        FErrorMessage.clear();
        FBodyContent = result.body;
        return;
    }
    // Other statuses, such as 401, do not throw. The body of an earlier success stays stored, but
    // the readers return nothing because the status is no success.
    FErrorMessage = MaskSecret(OpenAIErrorText(result.body), FAPIKey);
}

void TOpenAI::Execute()
{
    // Types that send nothing leave through the default branch, and this keeps an old status from
    // making an old body look like their result.
    FStatusCode = 0;
    QString resource;
    QByteArray body;
    switch (FRequestType) {
    case TOAIRequests::orCompletions:
        // The chosen name stays in the builder, so a later SetEngine on the client does not alter
        // it.
        if (FCompletions.Engine().isEmpty())
            FCompletions.SetEngine(TOAIEngineHelper::ToString(FEngine));
        resource = u"completions"_qs;
        body = FCompletions.CreateCompletion();
        break;
    case TOAIRequests::orChat:
        if (FChat.Engine().isEmpty())
            FChat.SetEngine(TOAIEngineHelper::ToString(FEngine));
        resource = u"completions"_qs;
        body = FChat.CreateChat();
        break;
    case TOAIRequests::orImgGen:
        if (FImgGen.Engine().isEmpty())
            FImgGen.SetEngine(TOAIEngineHelper::ToString(FEngine));
        resource = u"generations"_qs;
        body = FImgGen.CreateImageGen();
        break;
    case TOAIRequests::orEdits:
        if (FEdits.Engine().isEmpty())
            FEdits.SetEngine(TOAIEngineHelper::ToString(FEngine));
        resource = u"edits"_qs;
        body = FEdits.CreateEdit();
        break;
    case TOAIRequests::orImgEdit: {
        AIHttpCall call = callFor(QByteArrayLiteral("POST"), u"edits"_qs);
        call.parts = FImgGen.CreateImageEdit();
        run(call);
        return;
    }
    default: return;
    }
    AIHttpCall call = callFor(QByteArrayLiteral("POST"), resource);
    call.body = body;
    call.contentType = FContentType.toLatin1();
    run(call);
}

// The type must change before callFor, or the address would follow the previous type, for example
// chat. It stays orEngines afterwards, so Execute sends nothing until SetRequestType is called
// again.
void TOpenAI::GetEngines()
{
    FRequestType = TOAIRequests::orEngines;
    run(callFor(QByteArrayLiteral("GET"), u"models"_qs));
}

QString TOpenAI::GetResult() const
{
    switch (FRequestType) {
    case TOAIRequests::orImgGen: return GetImageChoicesResult();
    case TOAIRequests::orChat: return GetChatChoicesResult();
    case TOAIRequests::orEngines: return {};
    default: return GetChoicesResult();
    }
}

QString TOpenAI::GetChoicesResult() const
{
    return succeeded(FStatusCode) ? ReadChoicesText(FBodyContent) : QString();
}

QString TOpenAI::GetChatChoicesResult() const
{
    return succeeded(FStatusCode) ? ReadChatChoicesText(FBodyContent) : QString();
}

QString TOpenAI::GetImageChoicesResult() const
{
    return succeeded(FStatusCode) ? ReadImageChoicesText(FBodyContent) : QString();
}

QString TOpenAI::GetEditImageChoicesResult() const
{
    return succeeded(FStatusCode) ? ReadEditImageChoicesText(FBodyContent) : QString();
}

bool TOpenAI::IsKnownModel(const QString& AModel)
{
    return OpenAIModelIDs().contains(AModel);
}

// Also true for a new client, whose status is still 0.
bool TOpenAI::IsError() const
{
    return !FErrorMessage.isEmpty() || !succeeded(FStatusCode);
}

void TOpenAI::SetFailure(const QString& text, int status)
{
    FErrorMessage = MaskSecret(text, FAPIKey);
    FStatusCode = status;
}

} // namespace qv
