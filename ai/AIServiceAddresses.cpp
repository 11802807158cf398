// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/AIServiceAddresses.h"

#include <QUrl>

#include <array>
#include <mutex>

namespace qv {

namespace {

// Keeps a constant row of addresses per provider and lays a changeable base address over it. rowOf
// turns a provider name into an index, and that index picks both the constant row and its slot in
// the overrides, so the two arrays stay parallel. SetAIServiceBaseURL checks and trims an address
// before storing it under the mutex, and AIServiceAddressOf reads it back under the same mutex.
// DefaultAIServiceBaseURL touches only constants and so takes no lock.
struct DefaultRow {
    const char16_t* provider;
    const char16_t* baseURL;
    const char16_t* helpURL;
    const char16_t* webURL;
};

// One row per provider; the base address is the only column a setting changes.
constexpr std::array kDefaults{
    DefaultRow{u"OpenAI", u"https://api.openai.com", u"https://platform.openai.com/docs",
               u"https://platform.openai.com"},
    DefaultRow{u"Anthropic (Claude)", u"https://api.anthropic.com", u"https://docs.anthropic.com",
               u"https://console.anthropic.com"},
    DefaultRow{u"OpenRouter", u"https://openrouter.ai", u"https://openrouter.ai/docs", u"https://openrouter.ai"},
    DefaultRow{u"Ollama", u"http://127.0.0.1:11434", u"https://github.com/ollama/ollama/tree/main/docs",
               u"https://ollama.com"},
    DefaultRow{u"ScreenGrasp", u"https://api.screengrasp.com", u"https://screengrasp.com/api.html",
               u"https://screengrasp.com/quorvel.html"},
};

struct Table {
    std::mutex mutex;
    std::array<QString, kDefaults.size()> overrides; // guarded by mutex; empty: the default base
};

Table& table()
{
    static Table t;
    return t;
}

int rowOf(const QString& provider)
{
    for (std::size_t i = 0; i < kDefaults.size(); ++i)
        if (provider == QString::fromUtf16(kDefaults[i].provider))
            return int(i);
    return -1;
}

} // namespace

AIServiceAddress AIServiceAddressOf(const QString& provider)
{
    const int row = rowOf(provider);
    if (row < 0)
        return {provider, {}, {}, {}};
    const DefaultRow& d = kDefaults[std::size_t(row)];
    AIServiceAddress address{provider, QString::fromUtf16(d.baseURL), QString::fromUtf16(d.helpURL),
                             QString::fromUtf16(d.webURL)};
    // The lock lasts until the return because `base` refers into the shared table; the copy into
    // `address` must be finished before another thread may assign that string.
    const std::lock_guard lock(table().mutex);
    if (const QString& base = table().overrides[std::size_t(row)]; !base.isEmpty())
        address.baseURL = base;
    return address;
}

QString DefaultAIServiceBaseURL(const QString& provider)
{
    const int row = rowOf(provider);
    return row < 0 ? QString() : QString::fromUtf16(kDefaults[std::size_t(row)].baseURL);
}

QString AIServiceBaseURLProblem(const QString& baseURL)
{
    const QString text = baseURL.trimmed();
    if (text.isEmpty())
        return QStringLiteral("The address is empty.");
    // Strict mode reports malformed text as an error, where QUrl's default tolerant mode would try
    // to repair it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return QStringLiteral("\"%1\" is not an address: %2").arg(text, url.errorString());
    // Catches a missing scheme too: "localhost:11434" parses with "localhost" as its scheme.
    if (url.scheme() != u"http" && url.scheme() != u"https")
        return QStringLiteral("\"%1\" does not begin with http:// or https://.").arg(text);
    if (url.host().isEmpty())
        return QStringLiteral("\"%1\" names no server.").arg(text);
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return QStringLiteral("\"%1\" may name only the server, its port and a path.").arg(text);
    return {};
}

bool SetAIServiceBaseURL(const QString& provider, const QString& baseURL)
{
    const int row = rowOf(provider);
    if (row < 0)
        return false;
    QString base = baseURL.trimmed();
    // An empty text skips the check, which would refuse it, because here it means going back to
    // the default.
    if (!base.isEmpty() && !AIServiceBaseURLProblem(base).isEmpty())
        return false;
    while (base.endsWith(u'/'))
        base.chop(1);
    const std::lock_guard lock(table().mutex);
    table().overrides[std::size_t(row)] = base;
    return true;
}

} // namespace qv
