// SPDX-License-Identifier: GPL-3.0-or-later
// The frame of the chat engines (Ollama, Anthropic, OpenRouter): the conversation's input list, the option
// vocabulary, the instruction prefix, the request cycle with its result rule, the translation prompt and the
// cancel. Each engine gives its requests (resource and body), its answer reader, its error-text rule, its
// headers and its models.
//
// Request cycle: the engine builds the request; the answer of a status below 500 is read by the engine's
// reader, the transport's text for a status of 400 or more going to LastError(); a status of 500 or more, no
// answer (refused, TLS), a time-out or a cancel end the cycle with the transport's text. An empty answer text
// then takes the engine's error-text rule. The result is true when the answer text is not empty and
// LastError() is. No text of the engine ever holds the key.
//
// Option texts (see AIOptions.h): "Model", "Instruction", "Temperature" (0.7 when not a number), "Variation"
// (0-100, 70; temperature = Variation / 100 when "Temperature" is absent), "Top_p" (0.4), "Top_k" (40),
// "Accuracy" (0-100, 80; presence penalty = Accuracy × 4 / 100 - 2), "Length" (0) and "max_tokens" (4096); a
// parameter is sent only when its line is present.
//
// Threads: requests run on a worker under the engine's request lock (AcquireRequest), which the frame itself
// never takes; CancelExecTask() comes from the main thread and aborts what the engine has in flight. The last
// error and status are guarded, as a main-thread connection check may overlap a worker's request.
#pragma once

#include "ai/AIEngine.h"
#include "ai/AIHttpClient.h"
#include "ai/AIJson.h"
#include "ai/AIOptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

namespace qv {

/// A process-wide list of an engine's models: rewritten by the engine's model reads and read by the editors and
/// the requests on other threads. Guarded; readers take a copy.
template <class T>
class TGuardedList
{
public:
    [[nodiscard]] std::vector<T> copy() const
    {
        const std::lock_guard lock(m_mutex);
        return m_items;
    }
    void set(std::vector<T> items)
    {
        const std::lock_guard lock(m_mutex);
        m_items = std::move(items);
    }

private:
    mutable std::mutex m_mutex;
    std::vector<T> m_items; // guarded by m_mutex
};

/// One input of a conversation, in the order added.
struct TChatInput {
    QString Text;
    bool System = false; ///< added as system input (still sent with role "user")
};

class TChatAIEngine : public TAIEngine,
                      public IAIEngineText,
                      public IAIEngineTextImage,
                      public IAIEngineTranslate,
                      public IAIModelSelection
{
public:
    // ---- TAIEngine ----
    /// Aborts the engine's requests in flight; true.
    bool CancelExecTask() override;
    [[nodiscard]] TAIEngineType EngineType() override;
    [[nodiscard]] QString GetLastEngineError() override;
    /// StatusCode().
    [[nodiscard]] int GetLastEngineErrorCode() override;

    // ---- Text ----
    [[nodiscard]] bool SupportsCustomInstructions() override;
    bool GenerateText(const QString& S, const QString& Params, QString& OutStr) override;
    /// Empties the inputs and keeps `Params` as InputParams().
    void StartComplexAction(const QString& Params) override;
    /// Every input as one message with role "user", in order, with the options of InputParams().
    bool ExecComplexAction(QString& OutStr) override;
    /// Appends `S` without surrounding blanks; `Params` is not used.
    void AddInput(const QString& S, const QString& Params) override;
    /// The same, marked as system input.
    void AddSystemInput(const QString& S, const QString& Params) override;

    // ---- Pictures ----
    bool GenerateTextFromImage(const QString& S, const QString& Params, const QString& Img, QString& OutStr) override;

    // ---- Translation ----
    [[nodiscard]] bool SupportsGlossaries() override;
    [[nodiscard]] bool SupportsIgnoredWords() override;
    [[nodiscard]] bool SupportsTranslationModelSelection() override;
    /// A conversation: the translator's system inputs (with "IgnoreTags" and "GlosarryDict" of `Params`), then
    /// the request with the English names of the two codes.
    bool TranslateText(const QString& S, const QString& FromLang, const QString& ToLang, const QString& Params,
                       QString& OutStr) override;
    /// Does nothing; false.
    bool UpdateGlosaary(const QString& AGlossaryName, const QString& AFromLang, const QString& AToLang,
                        const QString& ADict) override;

    // ---- State (any thread) ----
    [[nodiscard]] std::vector<TChatInput> InputList() const;
    [[nodiscard]] QString InputParams() const;
    [[nodiscard]] QString LastError() const;
    /// HTTP status of the last call; 0 without an answer.
    [[nodiscard]] int StatusCode() const;
    /// The engine's own longest silence of an answer, in milliseconds; 0: the AI read time-out (AITimeouts()).
    [[nodiscard]] int ReadTimeoutMs() const { return m_readTimeoutMs.load(); }
    void SetReadTimeoutMs(int ms) { m_readTimeoutMs.store(ms); }

    // ---- The option vocabulary (pure) ----
    /// "Temperature", else "Variation" / 100; none without either line.
    [[nodiscard]] static std::optional<double> OptionTemperature(const OptionList& options);
    [[nodiscard]] static std::optional<double> OptionTopP(const OptionList& options);
    [[nodiscard]] static std::optional<int> OptionTopK(const OptionList& options);
    /// From "Accuracy".
    [[nodiscard]] static std::optional<double> OptionPresencePenalty(const OptionList& options);
    /// "max_tokens" when present (4096 when not a number), else "Length" L above 0 as L × 80 up to `cap`,
    /// else `otherwise`.
    [[nodiscard]] static std::optional<int> OptionMaxTokens(const OptionList& options, int cap,
                                                            std::optional<int> otherwise);
    /// `S` behind the trimmed "Instruction" (joined by ": " unless it ends with ":"); `S` alone without one.
    [[nodiscard]] static QString InstructedPrompt(const QString& S, const OptionList& options);
    /// Adds "temperature", "top_p", "top_k" and, when `presencePenalty`, "presence_penalty" to `target`, each
    /// only when its option line is present.
    static void AddSampling(OrderedJson& target, const OptionList& options, bool presencePenalty);
    /// {"role": "user", "content": `content`}.
    [[nodiscard]] static OrderedJson UserMessage(OrderedJson content);
    /// The "messages" array of a conversation: every input a user message, in order.
    [[nodiscard]] static OrderedJson UserMessages(const std::vector<TChatInput>& inputs);
    /// The "messages" array of a picture question: one user message whose content is the text part of
    /// `prompt` and then `picture`.
    [[nodiscard]] static OrderedJson PictureQuestion(const QString& prompt, OrderedJson picture);

protected:
    enum class TChatRequestKind { Text, Image, Conversation };
    /// One request of the cycle.
    struct TChatRequest {
        TChatRequestKind kind = TChatRequestKind::Text;
        QString resource;  ///< below the engine's base address
        OrderedJson body;  ///< the JSON object sent
    };

    /// `readTimeoutMs`: the engine's own read limit; 0 takes the AI read time-out of the settings.
    explicit TChatAIEngine(int readTimeoutMs = 0);

    virtual TChatRequest TextRequest(const QString& prompt, const OptionList& options) = 0;
    virtual TChatRequest ImageRequest(const QString& prompt, const OptionList& options, const QString& img) = 0;
    virtual TChatRequest ConversationRequest(const std::vector<TChatInput>& inputs, const OptionList& options) = 0;
    /// The answer text of a request of `kind`; never raises (what could be read, or empty).
    virtual QString ReadAnswer(TChatRequestKind kind, const QByteArray& body) = 0;
    /// The last error when the answer gave no text: `body` is the answer (empty after a status of 500 or more
    /// and without an answer), `cycleError` what the cycle left. By default what the cycle left, else the
    /// service's error message in the shape most chat services share ("error" with a "message").
    virtual QString ErrorText(const QByteArray& body, const QString& cycleError);
    /// The option text of a translation asking for at most `maxLength`.
    virtual QString TranslationParams(int maxLength, const OptionList& params) = 0;
    /// Scheme, host, port and path of the interface, no final "/".
    virtual QString BaseURL() = 0;
    /// Adds the engine's authorization (and names its key as the call's secret).
    virtual void SetHeaders(AIHttpCall& call);
    /// The proxy of the engine's calls: the one ApplyInternetSettings() took, direct before.
    virtual net::ProxyChoice Proxy();
    /// The user agent of the engine's calls: the one ApplyInternetSettings() took, else the frame's own.
    [[nodiscard]] QByteArray UserAgent() const;
    /// Takes the user agent of the internet settings when it is not empty, and their proxy (none when their
    /// host is empty); both stay for the later calls. Any thread.
    void ApplyInternetSettings();

    /// A call of `method` to `resource` with the engine's headers and proxy, the AI connect time-out and the
    /// engine's read limit (the AI read time-out unless it has its own).
    [[nodiscard]] AIHttpCall CallFor(const QByteArray& method, const QString& resource);
    /// Sends through the engine's client; the status is kept as StatusCode().
    [[nodiscard]] net::HttpResult Send(const AIHttpCall& call);
    [[nodiscard]] AIHttpClient& Http() { return m_http; }
    /// Keeps `text` as the last error, with the key masked.
    void SetLastError(const QString& text);
    void SetStatusCode(int code);

private:
    /// Steps 2 to 4 of the cycle for a built request.
    bool runCycle(const TChatRequest& request, QString& OutStr);

    AIHttpClient m_http{QByteArrayLiteral("DrovaneAIClient")};
    std::atomic<int> m_readTimeoutMs;
    mutable std::mutex m_stateMutex;
    QString m_lastError;               // guarded by m_stateMutex
    int m_statusCode = 0;              // guarded by m_stateMutex
    std::vector<TChatInput> m_inputs;  // guarded by m_stateMutex
    QString m_inputParams;             // guarded by m_stateMutex
    net::ProxyChoice m_proxy;          // guarded by m_stateMutex
    QByteArray m_userAgent;            // guarded by m_stateMutex
};

/// `text` without any "<ctrl99>" and surrounding blanks (the providers' error texts carry the mark).
[[nodiscard]] QString CleanProviderError(QString text);
/// `text` with the ASCII capitals lowered, other characters kept (model names compare so).
[[nodiscard]] QString AsciiLower(QString text);

/// One column (0: the codes, 1: the English names) of a language table, comma-joined in table order.
template <std::size_t N>
[[nodiscard]] QString LanguageColumn(const char16_t* const (&table)[N][2], int column)
{
    QStringList out;
    for (const auto& row : table)
        out << QString::fromUtf16(row[column]);
    return out.join(u',');
}

} // namespace qv
