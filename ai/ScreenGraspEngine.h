// SPDX-License-Identifier: GPL-3.0-or-later
// The screen-grounding engine: finds the position of an object described in words on a screenshot through
// the ScreenGrasp service, reports the credit balance of the user's key, and offers the key request of a new
// user. The only engine with the screen-position interface.
//
// Every call goes through the engine's AIHttpClient (verified TLS; the key only over https or to this
// machine) with the AI time-outs of the settings and no proxy; the bearer key on every call. Every failure
// returns false with its text in GetLastEngineError() (never the key); nothing raises out of the engine.
//
// Threads: a grounding call runs on a worker under the engine's request lock (the callers' rule);
// CancelExecTask() comes from the main thread and aborts it. The last error, status and credits are guarded.
#pragma once

#include "ai/AIEngine.h"
#include "ai/AIHttpClient.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <atomic>
#include <mutex>

class QIODevice;

namespace qv {

namespace platform {
class IClock;
}

class TScreenGraspAIEngine final : public TAIEngine, public IAIEngineCUA, public IAIModelSelection
{
public:
    /// An empty key; the task polling waits on the system clock.
    TScreenGraspAIEngine();
    ~TScreenGraspAIEngine() override;

    // ---- TAIEngine ----
    /// Aborts the engine's request in flight; true.
    bool CancelExecTask() override;
    [[nodiscard]] int APIKeyLength() override;
    /// A balance query that ran and found credits above 0.
    [[nodiscard]] bool CheckConnection() override;
    [[nodiscard]] QString EngineProviderHelpURL() override;
    /// The service's page for this program, with "?user_id=" and the client id (percent-encoded) when there is
    /// one.
    [[nodiscard]] QString EngineProviderWebURL() override;
    [[nodiscard]] QString EngineProviderName() override;
    [[nodiscard]] TAIEngineType EngineType() override;
    [[nodiscard]] QString EngineDescription(int ALang) override;
    /// The balance of the last query ("Balance left: %d"); sends nothing.
    [[nodiscard]] QString EngineUsageStats(int ALang) override;
    [[nodiscard]] QString GetLastEngineError() override;
    [[nodiscard]] int GetLastEngineErrorCode() override;

    // ---- Grounding ----
    /// Options "Model" (the mechanism; "screengrasp2" without the line, none sent when empty), "Effort" and
    /// "Accuracy" (above 50 "high", 1 to 50 "medium"). True when the service answered without error; `Found`
    /// and `Pt` as the interface says; a "no_point_found" answer is true with its message as the last error.
    /// An answer with an HTTP error status is false.
    bool ClickPositionForPrompt(const QString& S, const QString& Params, const QString& Img, QPoint& Pt,
                                bool& Found) override;

    // ---- Mechanisms ----
    [[nodiscard]] QString SupportedModelIDs() override;
    [[nodiscard]] QString SupportedModelNames() override;
    /// "Accuracy,Model".
    [[nodiscard]] QString SupportedSettings(const QString& AModel) override;

    /// Asks for the key's balance; true when an answer came (the credits count only with "success" true).
    bool GetRemainingCredits();
    /// The credits of the last balance query; 0 before one.
    [[nodiscard]] int Credits() const { return m_credits.load(); }

    /// The task-based grounding: uploads the PNG `AImage` (read from its start) with `S` and `AMechanism`,
    /// then polls the task every 500 ms for at most 5 whole minutes. True only with a predicted point.
    bool GetUIPositionFromImageOld(const QString& S, QIODevice& AImage, QPoint& Pt, const QString& AMechanism);

    [[nodiscard]] int StatusCode() const;
    /// The clock of the task polling (tests pass a virtual one; null: the system clock). Not owned.
    void SetClock(platform::IClock* clock);

private:
    [[nodiscard]] AIHttpCall callFor(const QByteArray& method, const QString& resource) const;
    /// Sends and keeps the status.
    [[nodiscard]] net::HttpResult send(const AIHttpCall& call);
    void setLastError(const QString& text);
    [[nodiscard]] QString lastError() const;
    bool clickPosition(const QString& S, const QString& Params, const QString& Img, QPoint& Pt, bool& Found);
    bool taskPosition(const QString& S, QIODevice& AImage, QPoint& Pt, const QString& AMechanism);

    AIHttpClient m_http{QByteArrayLiteral("DrovaneAIClient")};
    std::atomic<int> m_credits{0};
    std::atomic<platform::IClock*> m_clock{nullptr};
    mutable std::mutex m_stateMutex;
    QString m_lastError; // guarded by m_stateMutex
    int m_statusCode = 0; // guarded by m_stateMutex
};

/// Reads a grounding answer of a status below 500 (pure; never raises). False for an "error" answer and for
/// one that cannot be read (no "status", no "message", no integer "x" and "y", JSON that is no object), with
/// `message` saying why; true otherwise: `Found` with `Pt` for a point, `message` for "no_point_found". Text
/// that is not JSON gives true, nothing found and no message.
bool ReadGroundingAnswer(const QByteArray& body, QPoint& Pt, bool& Found, QString& message);

/// The address at which the preferences fetch a key for a new user: the service's "/api/getNewUserApiKey"
/// with "?user_id=" and the client id (percent-encoded); empty without a client id.
[[nodiscard]] QString NewUserApiKeyUrl();
/// The string "apiKey" of the JSON object `JsonText`; empty for anything else. The text is a secret: it is
/// never logged.
[[nodiscard]] QString ApiKeyFromResponse(const QString& JsonText);

} // namespace qv
