// SPDX-License-Identifier: GPL-3.0-or-later
// A library for the external engines' tests: it exports some of the entry points, answers with fixed values
// and reports every call, and its own unloading, to a recorder the test sets (QvTestSetRecorder). Every out text
// and text result lives in one buffer that the next call overwrites. Built with QV_TEST_EXPORT_NOTHING it
// exports nothing at all.
//
// Plain C++ without Qt or static objects with destructors, so that unloading it really unloads it.
#include <cstdint>
#include <cstdio>

#ifdef QV_TEST_EXPORT_NOTHING
#define QV_TEST_EXPORT [[maybe_unused]] static
#else
#define QV_TEST_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

using Recorder = void (*)(const char* op, const char16_t* const* args, int count);
using ProgressFn = bool (*)(void* context, std::int32_t pos, std::int32_t max, const char16_t* title);
struct Point {
    std::int32_t X;
    std::int32_t Y;
};

Recorder g_recorder = nullptr;
ProgressFn g_progress = nullptr;
void* g_progressContext = nullptr;
char16_t g_out[1024];

const char16_t* orEmpty(const char16_t* s)
{
    return s ? s : u"";
}

/// The `n` texts as one in g_out, which the next call overwrites.
const char16_t* give(const char16_t* const* parts, int n)
{
    int k = 0;
    for (int i = 0; i < n; ++i)
        for (const char16_t* p = orEmpty(parts[i]); *p && k + 1 < int(sizeof g_out / sizeof *g_out); ++p)
            g_out[k++] = *p;
    g_out[k] = 0;
    return g_out;
}

const char16_t* give(const char16_t* text)
{
    return give(&text, 1);
}

struct Number {
    explicit Number(long long value)
    {
        char ascii[24];
        const int n = std::snprintf(ascii, sizeof ascii, "%lld", value);
        for (int i = 0; i <= n; ++i)
            text[i] = char16_t(ascii[i]);
    }
    char16_t text[24];
};

template <class... Args>
void record(const char* op, const Args*... args)
{
    const char16_t* list[] = {orEmpty(args)..., nullptr};
    if (g_recorder)
        g_recorder(op, list, int(sizeof...(args)));
}

bool equals(const char16_t* a, const char16_t* b)
{
    a = orEmpty(a);
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

__attribute__((destructor)) void unloaded()
{
    record("Unload");
}

} // namespace

QV_TEST_EXPORT void QvTestSetRecorder(Recorder recorder)
{
    g_recorder = recorder;
}

QV_TEST_EXPORT void SetAPIKey(const char16_t* value)
{
    record("SetAPIKey", value);
}

QV_TEST_EXPORT void SetConnectionSettings(const char16_t* addr, std::int32_t port, const char16_t* user,
                                          const char16_t* pass, const char16_t* agent)
{
    record("SetConnectionSettings", addr, Number(port).text, user, pass, agent);
}

QV_TEST_EXPORT bool IsLocal()
{
    record("IsLocal");
    return true;
}

QV_TEST_EXPORT bool IsNeededAppInstalled(std::int32_t lang, const char16_t** instUri, const char16_t** msgText)
{
    record("IsNeededAppInstalled", Number(lang).text, *instUri, *msgText);
    *instUri = give(u"https://example.invalid/Grüße");
    return false;
}

QV_TEST_EXPORT std::int32_t APIKeyLength()
{
    return 32;
}

QV_TEST_EXPORT std::uint8_t EngineType()
{
    return 7;
}

QV_TEST_EXPORT const char16_t* EngineProviderName()
{
    return give(u"Grüße 𝄞 Engine");
}

QV_TEST_EXPORT const char16_t* EngineDescription(std::int32_t lang)
{
    return give(lang == 7 ? u"Beschreibung" : u"Description");
}

QV_TEST_EXPORT std::int32_t GetLastEngineErrorCode()
{
    return -5;
}

QV_TEST_EXPORT bool Init()
{
    record("Init");
    return false;
}

QV_TEST_EXPORT bool DeInit()
{
    record("DeInit");
    return true;
}

QV_TEST_EXPORT bool GenerateText(const char16_t* s, const char16_t* params, const char16_t** out)
{
    record("GenerateText", s, params, *out);
    const char16_t* parts[] = {u"echo:", s, u"|", params};
    *out = give(parts, 4);
    return true;
}

QV_TEST_EXPORT bool ClickPositionForPrompt(const char16_t* s, const char16_t* params, const char16_t* img,
                                           Point* pt, std::uint8_t* found)
{
    record("ClickPositionForPrompt", s, params, img, Number(pt->X).text, Number(pt->Y).text, Number(*found).text);
    if (equals(s, u"none")) {
        *found = 0;
    } else {
        *pt = Point{-12, 345678};
        *found = 1;
    }
    return true;
}

QV_TEST_EXPORT bool SetProgressCallback(ProgressFn fn, void* context, std::int32_t lang)
{
    record("SetProgressCallback", fn ? u"fn" : u"null", Number(lang).text);
    g_progress = fn;
    g_progressContext = context;
    return true;
}

/// Reports one step of progress and answers what the callback answered.
QV_TEST_EXPORT bool Configure()
{
    record("Configure");
    return g_progress && g_progress(g_progressContext, 3, 10, u"Grüße 𝄞");
}
