// SPDX-License-Identifier: GPL-3.0-or-later
// The client of the OpenAI REST interface: request types and their addresses, the four builders, the bearer
// key, and the readers that turn an answer into text.
//
// Use: set RequestType(), fill its builder, Execute(), then read GetResult() or IsError()/ErrorMessage().
// Every request, the image edit too, goes through the engine's AIHttpClient (common headers, time-outs and
// proxy of the internet settings, one cancel token per request).
//
// Failure: an answer with a status other than 200 and 201 sets ErrorMessage() from the answer; an answer with
// status 500 or more and a request that got no answer (refused, time-out, TLS, cancel, key refused over http)
// raise EOpenAIError out of Execute() with StatusCode() set (0 without an answer). The engine catches it at
// its boundary. No text of the client ever contains the key.
//
// Threads: one request at a time, on the caller's thread (an engine's worker); CancelRunning() from any
// thread.
#pragma once

#include "ai/AIHttpClient.h"
#include "ai/OpenAIBuilders.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>

namespace qv {

/// Request types. Only orEngines, orCompletions, orChat, orImgGen, orImgEdit and orEdits send a request.
enum class TOAIRequests : std::uint8_t {
    orNone,
    rAuth,
    orEngines,
    orCompletions,
    orChat,
    orImgGen,
    orImgEdit,
    orSearch,
    rClassifications,
    orEdits,
    orFiles,
    orFinetunes,
};

/// A request without a usable answer; what() is a text for the user (never holding the key).
class EOpenAIError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// ---- The readers of an answer body (pure; never raise; what was gathered before a malformed part) ----

/// choices[].text, each line feed followed by a carriage return, concatenated.
[[nodiscard]] QString ReadChoicesText(const QByteArray& body);
/// choices[].message.content concatenated.
[[nodiscard]] QString ReadChatChoicesText(const QByteArray& body);
/// data[].b64_json concatenated.
[[nodiscard]] QString ReadImageChoicesText(const QByteArray& body);
/// data[].url joined with carriage returns.
[[nodiscard]] QString ReadEditImageChoicesText(const QByteArray& body);
/// The error text of a failed answer: "error"."message" without any "<ctrl99>", trimmed; the raw body when
/// that is empty or the body is no such JSON.
[[nodiscard]] QString OpenAIErrorText(const QByteArray& body);

class TOpenAI
{
public:
    explicit TOpenAI(const QString& AAPIKey);
    TOpenAI(const TOpenAI&) = delete;
    TOpenAI& operator=(const TOpenAI&) = delete;

    [[nodiscard]] QString APIKey() const { return FAPIKey; }
    void SetAPIKey(const QString& v) { FAPIKey = v; }
    [[nodiscard]] QString ClientName() const { return FClientName; }
    void SetClientName(const QString& v) { FClientName = v; }
    [[nodiscard]] TOAIEngine Engine() const { return FEngine; }
    void SetEngine(TOAIEngine v) { FEngine = v; }
    /// The base address of the current request type: the service's address (the OpenAI row of the address
    /// table) followed by "/v1/images" for image requests, "/v1/chat" for chat and "/v1" otherwise.
    [[nodiscard]] QString Endpoint() const;
    void SetRequestType(TOAIRequests v) { FRequestType = v; }
    [[nodiscard]] int StatusCode() const { return FStatusCode; }
    [[nodiscard]] QString ErrorMessage() const { return FErrorMessage; }

    TCompletions& Completions() { return FCompletions; }
    TChatCompletions& Chat() { return FChat; }
    TImageGenerator& ImgGen() { return FImgGen; }
    TEdits& Edits() { return FEdits; }
    AIHttpClient& Http() { return FHttp; }

    /// Sends the request of the current type (orCompletions, orChat, orImgGen, orImgEdit, orEdits; any other
    /// type does nothing) and handles its answer. Raises EOpenAIError as the file comment says.
    void Execute();
    /// GET "models" (the account's models; the connection check). Raises as Execute().
    void GetEngines();
    /// The reader of the current type: orImgGen the image reader, orChat the chat reader, orEngines nothing,
    /// any other the completion reader. Empty unless the last status was 200 or 201.
    [[nodiscard]] QString GetResult() const;
    [[nodiscard]] QString GetChoicesResult() const;
    [[nodiscard]] QString GetChatChoicesResult() const;
    [[nodiscard]] QString GetImageChoicesResult() const;
    [[nodiscard]] QString GetEditImageChoicesResult() const;
    /// Whether `AModel` is one of the eight model ids (exact).
    [[nodiscard]] static bool IsKnownModel(const QString& AModel);
    /// True when ErrorMessage() is set or the status is neither 200 nor 201.
    [[nodiscard]] bool IsError() const;
    /// Forgets the current request type; the request in flight goes on (CancelRunning() aborts it).
    void Stop() { FRequestType = TOAIRequests::orNone; }
    /// Aborts the request in flight, if any (any thread).
    void CancelRunning() { FHttp.CancelRunning(); }

    /// Records a failure the caller met outside an answer (a raised error, a fetch that failed): the text
    /// (with the key masked) and the status, 0 without an answer.
    void SetFailure(const QString& text, int status);

private:
    [[nodiscard]] AIHttpCall callFor(const QByteArray& method, const QString& resource) const;
    /// Sends and handles the answer; raises on status >= 500 and on no answer.
    void run(const AIHttpCall& call);

    QString FAcceptType = QStringLiteral("application/json");
    QString FContentType = QStringLiteral("application/json");
    QString FErrorMessage;
    QByteArray FBodyContent;
    TOAIEngine FEngine = 0;
    TOAIRequests FRequestType = TOAIRequests::orNone;
    QString FAPIKey;
    TCompletions FCompletions;
    TChatCompletions FChat;
    TImageGenerator FImgGen;
    TEdits FEdits;
    int FStatusCode = 0;
    QString FClientName;
    AIHttpClient FHttp{QByteArrayLiteral("DrovaneOpenAIClient")};
};

} // namespace qv
