// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the OpenAI REST service: a FakeHttpServer with the service's routes and canned answers, and
// the OpenAI row of the address table pointed at it while it lives. Tests replace single routes as they need.
// Header-only; a test using it links qv_ai and Qt's Gui (the canned PNG).
#pragma once

#include "tests/support/FakeHttpServer.h"
#include "tests/support/ScopedAIEngines.h"

#include <QBuffer>
#include <QImage>

#include <memory>

namespace qv::test {

/// A key of the old format's length, for requests that must never show it.
inline const QString kOpenAITestKey = QStringLiteral("sk-test-0123456789abcdefghijklmnopqrstuvwxyzABCDEFGH");

class OpenAIStandIn
{
public:
    OpenAIStandIn()
    {
        m_ok = server.listen();
        m_base = std::make_unique<ScopedAIServiceBase>(QStringLiteral("OpenAI"), baseURL());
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
    OpenAIStandIn(const OpenAIStandIn&) = delete;
    OpenAIStandIn& operator=(const OpenAIStandIn&) = delete;

    [[nodiscard]] bool ok() const { return m_ok; }
    [[nodiscard]] QString baseURL() const { return server.url({}).toString(); }

    static FakeHttpResponse json(int status, const QByteArray& body)
    {
        return FakeHttpResponse::text(status, body, "application/json");
    }

    FakeHttpServer server;
    QByteArray png; ///< the picture the image routes hand out

private:
    bool m_ok = false;
    std::unique_ptr<ScopedAIServiceBase> m_base;
};

} // namespace qv::test
