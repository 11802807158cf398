// SPDX-License-Identifier: GPL-3.0-or-later
// Stand-ins for the AI services: each a FakeHttpServer with one service's routes and canned answers, and that
// provider's row of the address table pointed at it while it lives. Tests replace single routes as they need.
// Header-only; a test using them links qv_ai and Qt's Gui (the canned PNG).
#pragma once

#include "tests/support/FakeHttpServer.h"
#include "tests/support/ScopedAIEngines.h"

#include <QBuffer>
#include <QImage>
#include <QTcpServer>

#include <memory>

namespace qv::test {

/// A key of the old format's length, for requests that must never show it.
inline const QString kOpenAITestKey = QStringLiteral("sk-test-0123456789abcdefghijklmnopqrstuvwxyzABCDEFGH");
/// A grounding key of the service's length (76), for requests that must never show it.
inline const QString kScreenGraspTestKey =
    QStringLiteral("sg-test-0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuv");

/// Keys of the services' lengths (108 and 73), for requests that must never show them.
inline const QString kAnthropicTestKey = QStringLiteral("sk-ant-test-") + QString(96, QLatin1Char('k'));
inline const QString kOpenRouterTestKey = QStringLiteral("sk-or-v1-") + QString(64, QLatin1Char('f'));

/// A loopback port with nothing listening (0 when none could be found), for services that refuse.
inline quint16 closedLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

/// The common part: the server, listening on loopback, with `provider` pointed at it.
class AIStandIn
{
public:
    explicit AIStandIn(const QString& provider)
    {
        m_ok = server.listen();
        m_base = std::make_unique<ScopedAIServiceBase>(provider, baseURL());
    }
    AIStandIn(const AIStandIn&) = delete;
    AIStandIn& operator=(const AIStandIn&) = delete;

    [[nodiscard]] bool ok() const { return m_ok; }
    [[nodiscard]] QString baseURL() const { return server.url({}).toString(); }
    /// The last request received; an empty one before any.
    [[nodiscard]] FakeHttpRequest last() const
    {
        const QList<FakeHttpRequest> all = server.requests();
        return all.isEmpty() ? FakeHttpRequest() : all.last();
    }

    static FakeHttpResponse json(int status, const QByteArray& body)
    {
        return FakeHttpResponse::text(status, body, "application/json");
    }
    /// An answer held until releaseHanging().
    static FakeHttpResponse hanging()
    {
        FakeHttpResponse r = json(200, "{}");
        r.hang = true;
        return r;
    }

    FakeHttpServer server;

private:
    bool m_ok = false;
    std::unique_ptr<ScopedAIServiceBase> m_base;
};

class OpenAIStandIn : public AIStandIn
{
public:
    OpenAIStandIn() : AIStandIn(QStringLiteral("OpenAI"))
    {
        QImage img(8, 6, QImage::Format_ARGB32);
        img.fill(qRgba(200, 40, 40, 255));
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");

        server.route("GET", "/v1/models", json(200, R"({"object":"list","data":[{"id":"gpt-5.2","object":"model"},)"
                                                     R"({"id":"gpt-4.1","object":"model"}]})"));
        server.route("POST", "/v1/chat/completions",
                     json(200, R"({"id":"chatcmpl-1","object":"chat.completion","model":"gpt-5.2","choices":[)"
                               R"({"index":0,"message":{"role":"assistant","content":"Hello"},"finish_reason":"stop"}]})"));
        server.route("POST", "/v1/completions",
                     json(200, R"({"choices":[{"index":0,"text":"a\nb","finish_reason":"stop"}]})"));
        server.route("POST", "/v1/edits", json(200, R"({"choices":[{"index":0,"text":"fixed"}]})"));
        server.route("POST", "/v1/images/generations",
                     json(200, QByteArray(R"({"created":0,"data":[{"b64_json":")") + png.toBase64() + "\"}]}"));
        server.route("POST", "/v1/images/edits",
                     json(200, R"({"created":0,"data":[{"url":")" + baseURL().toLatin1() + R"(/img/1.png"}]})"));
        server.route("GET", "/img/1.png", FakeHttpResponse::text(200, png, "image/png"));
    }

    QByteArray png; ///< the picture the image routes hand out
};

/// The local Ollama server with one installed model, llama3.2:latest.
class OllamaStandIn : public AIStandIn
{
public:
    OllamaStandIn() : AIStandIn(QStringLiteral("Ollama"))
    {
        setInstalled({QStringLiteral("llama3.2:latest")});
        server.route("POST", "/api/generate",
                     json(200, R"({"model":"llama3.2:latest","created_at":"2024-10-01T00:00:00Z","response":"  Hello  ","done":true})"));
        server.route("POST", "/api/chat",
                     json(200, R"({"model":"llama3.2:latest","created_at":"2024-10-01T00:00:00Z",)"
                               R"("message":{"role":"assistant","content":"Hi"},"done":true})"));
    }
    /// The models the server lists.
    void setInstalled(const QStringList& names)
    {
        QByteArray models;
        for (const QString& name : names) {
            if (!models.isEmpty())
                models += ',';
            models += R"({"name":")" + name.toUtf8() + R"(","model":")" + name.toUtf8() +
                      R"(","modified_at":"2024-10-01T00:00:00Z","size":2019393189,"digest":"a80c4f17acd5"})";
        }
        server.route("GET", "/api/tags", json(200, R"({"models":[)" + models + "]}"));
    }
};

/// The screen-grounding service: a point at (120, 45), a balance of 42.
class ScreenGraspStandIn : public AIStandIn
{
public:
    ScreenGraspStandIn() : AIStandIn(QStringLiteral("ScreenGrasp"))
    {
        server.route("POST", "/api/getCoordinateFromDescription", json(200, R"({"status":"success","x":120,"y":45})"));
        server.route("GET", "/api/getRemainingCredits", json(200, R"({"success":true,"remainingCredits":42})"));
    }
};

/// Anthropic's messages interface: two text blocks, "Hel" and "lo"; two models, one from before the cut-off.
class AnthropicStandIn : public AIStandIn
{
public:
    AnthropicStandIn() : AIStandIn(QStringLiteral("Anthropic (Claude)"))
    {
        server.route("POST", "/v1/messages",
                     json(200, R"({"id":"msg_1","type":"message","role":"assistant","model":"claude-3-7-sonnet-20250219",)"
                               R"("content":[{"type":"text","text":"Hel"},{"type":"text","text":"lo"}],)"
                               R"("stop_reason":"end_turn","usage":{"input_tokens":3,"output_tokens":2}})"));
        server.route("GET", "/v1/models",
                     json(200, R"({"data":[{"type":"model","id":"claude-new","display_name":"Claude New",)"
                               R"("created_at":"2024-07-21T00:00:00Z"},{"type":"model","id":"claude-old",)"
                               R"("display_name":"Claude Old","created_at":"2024-07-19T00:00:00Z"}],)"
                               R"("has_more":false,"first_id":"claude-new","last_id":"claude-old"})"));
    }
};

/// OpenRouter: an answer "Hi there", two models (one with pictures), credits 20 of which 7.5 are used.
class OpenRouterStandIn : public AIStandIn
{
public:
    OpenRouterStandIn() : AIStandIn(QStringLiteral("OpenRouter"))
    {
        server.route("POST", "/api/v1/chat/completions",
                     json(200, R"({"id":"gen-1","choices":[{"index":0,"message":{"role":"assistant","content":"Hi there"}}]})"));
        server.route("GET", "/api/v1/models",
                     json(200, R"({"data":[{"id":"openai/gpt-5","name":"OpenAI: GPT-5","description":"d",)"
                               R"("architecture":{"input_modalities":["text","image"],"output_modalities":["text"]},)"
                               R"("supported_parameters":["presence_penalty","top_p","temperature"]},)"
                               R"({"id":"x/text-only","name":"Text Only","architecture":{"input_modalities":["text"],)"
                               R"("output_modalities":["text"]}}]})"));
        server.route("GET", "/api/v1/credits", json(200, R"({"data":{"total_credits":20,"total_usage":7.5}})"));
    }
};

} // namespace qv::test
