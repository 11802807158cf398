// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/play/AIEngineTask.h"

#include "ai/AIEngine.h"
#include "ai/AIHttpClient.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <utility>

namespace qv {

AIEngineTask::~AIEngineTask() = default;

std::shared_ptr<AIEngineTask> AIEngineTask::Start(std::shared_ptr<TAIEngine> engine, Call call, QObject* context,
                                                  HandBack handBack, QThreadPool* pool)
{
    std::shared_ptr<AIEngineTask> task(new AIEngineTask());
    task->m_engine = std::move(engine);
    task->m_call = std::move(call);
    task->m_handBack = std::move(handBack);
    task->m_context = context;
    (pool ? pool : QThreadPool::globalInstance())->start([task] { task->run(); });
    return task;
}

void AIEngineTask::Cancel()
{
    if (m_token.isCancelled())
        return;
    m_token.cancel();
    if (m_engine)
        m_engine->CancelExecTask();
}

void AIEngineTask::run()
{
    if (m_token.isCancelled())
        return; // cancelled before it started: no request
    AIAnswer answer;
    QString thrown;
    {
        // Cancel reaches the request in flight through the engine, and every later one through the token.
        const AIRequestsCancelledBy cancelledWithTheTask(m_token);
        std::unique_lock<std::recursive_mutex> lock;
        if (m_engine)
            lock = m_engine->AcquireRequest();
        answer.Ok = GuardEngineCall([&] { return m_call && m_call(answer); }, thrown);
        if (!answer.Ok) {
            answer.Res.clear();
            answer.Found = false;
            if (m_engine) {
                answer.Provider = m_engine->EngineProviderName();
                answer.LastError = m_engine->GetLastEngineError();
                answer.LastErrorCode = m_engine->GetLastEngineErrorCode();
            }
            if (!thrown.isEmpty())
                answer.LastError = thrown;
        }
    }
    m_answer = std::move(answer);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, [self = shared_from_this()] { self->handBack(); }, Qt::QueuedConnection);
}

void AIEngineTask::handBack()
{
    // Runs from the event loop, which no exception may cross. The task is over on every way out, so that an
    // executor that polls Finished() does not wait for a hand-back that will never come.
    if (m_context && m_handBack) {
        GuardEngineCall(
            [this] {
                m_handBack(m_answer, m_token.isCancelled());
                return true;
            },
            m_handBackError);
    }
    m_finished = true;
}

} // namespace qv
