// SPDX-License-Identifier: GPL-3.0-or-later
// One AI engine call of a playback, run as a thread-pool task, with the hand-back of its answer to the main
// thread and its cancellation when playback stops.
//
// Threads: Start, Cancel and the queries run on the main thread. The engine call runs on a pool thread while it
// holds the engine's request lock; nothing else runs there. The hand-back runs on the main thread, queued to
// the thread of `context`, so it runs while the main thread processes messages (the executor's wait does).
// The pool thread never waits for the main thread: a task whose hand-back is still queued has already ended.
//
// Lifetime: the state is shared by the executor, the pool task and the queued hand-back, so a hand-back that
// arrives after Cancel still finds it. When `context` (an object of the main thread) is destroyed first, the
// hand-back is dropped (the task still finishes).
#pragma once

#include "model/net/HttpTransport.h"

#include <QPoint>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QObject;
class QThreadPool;

namespace qv {

class TAIEngine;

/// What one engine call hands back.
struct AIAnswer {
    QString Res;        ///< the answer text (a picture as Base64 text); empty after a failure
    QPoint Point;       ///< object search: the point in the screenshot's pixels
    bool Found = false; ///< object search: a point was returned
    bool Ok = false;    ///< the engine's result
    /// After a failure, read on the pool thread right after the call: the engine's provider name, last error
    /// text and last error code (AIErrorText composes the user's text from them on the main thread).
    QString Provider;
    QString LastError;
    int LastErrorCode = 0;
};

class AIEngineTask : public std::enable_shared_from_this<AIEngineTask>
{
public:
    /// The one engine call; runs on the pool thread with the engine's request lock held. Fills Res, or Point
    /// and Found, and returns the engine's result. May throw: an exception counts as a failure with its
    /// message as the error text.
    using Call = std::function<bool(AIAnswer& answer)>;
    /// Runs once on the main thread after the call ended. `cancelled`: Cancel was called before the hand-back
    /// ran (the executor has returned already). May throw: the exception is caught (see HandBackError).
    using HandBack = std::function<void(const AIAnswer& answer, bool cancelled)>;

    /// Starts `call` on `pool` (the global pool when null). A task that is cancelled before a pool thread
    /// picks it up makes no call and hands nothing back.
    [[nodiscard]] static std::shared_ptr<AIEngineTask> Start(std::shared_ptr<TAIEngine> engine, Call call,
                                                             QObject* context, HandBack handBack,
                                                             QThreadPool* pool = nullptr);

    /// The call has ended and its hand-back has come: it ran, it threw (HandBackError), or it was dropped
    /// because `context` was gone. Stays false for a task cancelled before a pool thread picked it up.
    [[nodiscard]] bool Finished() const noexcept { return m_finished.load(); }
    /// The message of what the hand-back threw; empty when it returned (or did not run). Main thread, valid
    /// once Finished().
    [[nodiscard]] const QString& HandBackError() const noexcept { return m_handBackError; }
    /// Asks the engine to abort its running request (CancelExecTask) and sets the task's cancel token, under
    /// which the call runs (AIRequestsCancelledBy): the requests it would send next are not sent. Returns at
    /// once; the pool thread ends when the engine returns. Main thread; a second call does nothing.
    void Cancel();
    [[nodiscard]] bool Cancelled() const noexcept { return m_token.isCancelled(); }
    /// Set by Cancel; an engine call that can watch a token may pass this one on.
    [[nodiscard]] const net::CancelToken& Token() const noexcept { return m_token; }

    AIEngineTask(const AIEngineTask&) = delete;
    AIEngineTask& operator=(const AIEngineTask&) = delete;
    ~AIEngineTask();

private:
    AIEngineTask() = default;
    void run();        // pool thread
    void handBack();   // main thread

    std::shared_ptr<TAIEngine> m_engine;
    Call m_call;
    HandBack m_handBack;
    QPointer<QObject> m_context; // read on the main thread only
    AIAnswer m_answer; // written by run() before the hand-back is queued, read by handBack() only
    net::CancelToken m_token;
    QString m_handBackError; // main thread only
    std::atomic_bool m_finished{false};
};

} // namespace qv
