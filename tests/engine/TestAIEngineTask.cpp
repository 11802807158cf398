// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/AIHttpClient.h"
#include "engine/play/AIEngineTask.h"
#include "tests/support/FakeAIEngine.h"
#include "tests/support/FakeHttpServer.h"

#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <stdexcept>

using namespace qv;
using qv::test::FakeAIEngine;

namespace {

using FakeTextEngine = FakeAIEngine<IAIEngineText>;

/// The hand-back as the executor sees it.
struct Received {
    int count = 0;
    AIAnswer answer;
    bool cancelled = false;
    QThread* thread = nullptr;
};

// The returned function holds `r` by reference, so `r` must outlive the hand-back. Counting the
// runs, where a flag would do for one, lets a test tell a single hand-back from a repeated one.
AIEngineTask::HandBack recordInto(Received& r)
{
    return [&r](const AIAnswer& a, bool cancelled) {
        ++r.count;
        r.answer = a;
        r.cancelled = cancelled;
        r.thread = QThread::currentThread();
    };
}

// The engine is captured by shared pointer and stays alive while a worker thread is calling it.
// `callThread` is written from that worker, so a test reads it only after the task has finished.
AIEngineTask::Call textCall(const std::shared_ptr<FakeTextEngine>& engine, QThread** callThread = nullptr)
{
    return [engine, callThread](AIAnswer& a) {
        if (callThread)
            *callThread = QThread::currentThread();
        return engine->GenerateText(QStringLiteral("prompt"), {}, a.Res);
    };
}

} // namespace

// Each test starts a task on a fake engine and looks at what reaches the hand-back. The hand-back
// needs the main thread's event loop, so the tests either spin it with QTRY_VERIFY or, where no
// hand-back is expected, drain the pool and process events once before checking that nothing came.
class TestAIEngineTask : public QObject
{
    Q_OBJECT

private slots:
    void answerIsHandedBackOnTheMainThread();
    void failureCarriesTheEngineError();
    void exceptionBecomesAFailure();
    void cancelReleasesABlockedEngine();
    void cancelBeforeStartMakesNoCall();
    void cancelStopsTheRequestsNotYetSent();
    void handBackDroppedWhenContextIsGone();
    void throwingHandBackFinishesWithAnError();
};

void TestAIEngineTask::answerIsHandedBackOnTheMainThread()
{
    auto engine = std::make_shared<FakeTextEngine>(QStringLiteral("P"));
    engine->answer = QStringLiteral("the answer");
    QObject context;
    Received r;
    QThread* callThread = nullptr;
    const auto task = AIEngineTask::Start(engine, textCall(engine, &callThread), &context, recordInto(r));
    // QTRY_VERIFY processes events while it waits; a plain check would leave the main thread busy
    // and the hand-back undelivered.
    QTRY_VERIFY(task->Finished());
    QCOMPARE(r.count, 1);
    QVERIFY(r.answer.Ok);
    QCOMPARE(r.answer.Res, u"the answer"_qs);
    QVERIFY(!r.cancelled);
    QCOMPARE(r.thread, QThread::currentThread());
    // The engine call must run off the main thread although its answer arrives there.
    QVERIFY(callThread != QThread::currentThread());
    QCOMPARE(engine->callTexts(), QStringList{u"GenerateText(prompt; )"_qs});
}

void TestAIEngineTask::failureCarriesTheEngineError()
{
    auto engine = std::make_shared<FakeTextEngine>(QStringLiteral("OpenAI"));
    engine->result = false;
    engine->errorText = QStringLiteral("quota");
    engine->errorCode = 429;
    QObject context;
    Received r;
    const auto task = AIEngineTask::Start(engine, textCall(engine), &context, recordInto(r));
    QTRY_VERIFY(task->Finished());
    // The engine's own name, error text and code must all arrive in the answer, with no text
    // beside them.
    QVERIFY(!r.answer.Ok);
    QVERIFY(r.answer.Res.isEmpty());
    QCOMPARE(r.answer.Provider, u"OpenAI"_qs);
    QCOMPARE(r.answer.LastError, u"quota"_qs);
    QCOMPARE(r.answer.LastErrorCode, 429);
}

void TestAIEngineTask::exceptionBecomesAFailure()
{
    auto engine = std::make_shared<FakeTextEngine>(QStringLiteral("P"));
    QObject context;
    Received r;
    // The call throws before touching the engine, so the error text can come only from the
    // exception's what().
    const auto task = AIEngineTask::Start(
        engine, [](AIAnswer&) -> bool { throw std::runtime_error("bad option text"); }, &context, recordInto(r));
    QTRY_VERIFY(task->Finished());
    QVERIFY(!r.answer.Ok);
    QCOMPARE(r.answer.LastError, u"bad option text"_qs);
}

void TestAIEngineTask::cancelReleasesABlockedEngine()
{
    auto engine = std::make_shared<FakeTextEngine>(QStringLiteral("P"));
    engine->result = false; // a cancelled request fails
    QSemaphore started, returned;
    // Holds the request open on the worker, polling until the engine's cancel flag is set. Without
    // a working Cancel() the call would never return, and the timed waits below would fail the
    // test.
    engine->onRequest = [&](const qv::test::FakeAICall&) {
        started.release();
        while (!engine->cancelRequested)
            QThread::msleep(1);
    };
    QObject context;
    Received r;
    const auto task = AIEngineTask::Start(
        engine,
        [&](AIAnswer& a) {
            const bool ok = engine->GenerateText(QStringLiteral("p"), {}, a.Res);
            returned.release();
            return ok;
        },
        &context, recordInto(r));
    // Waiting until the request is under way makes this the case of a call in flight; cancelling
    // earlier could catch the task still queued, which ends differently.
    QVERIFY(started.tryAcquire(1, 10000));
    QVERIFY(!task->Cancelled());
    task->Cancel();
    task->Cancel(); // once is enough
    QVERIFY(task->Cancelled());
    QVERIFY(task->Token().isCancelled());
    QVERIFY(returned.tryAcquire(1, 10000)); // the engine call came back without anyone waiting for it
    QTRY_VERIFY(task->Finished());          // and its hand-back still runs, marked as cancelled
    QVERIFY(r.cancelled);
    QVERIFY(!r.answer.Ok);
    // Both Cancel() calls were made, but only the first may reach the engine.
    QCOMPARE(engine->callTexts().count(u"CancelExecTask()"_qs), 1);
}

void TestAIEngineTask::cancelBeforeStartMakesNoCall()
{
    QThreadPool pool;
    // With a single thread, the blocking job below keeps the task waiting in the queue for as long
    // as the test wants.
    pool.setMaxThreadCount(1);
    QSemaphore busy, release;
    pool.start([&] {
        busy.release();
        release.acquire();
    });
    // The blocker must already hold the thread before the task is queued, or the task could run
    // first.
    QVERIFY(busy.tryAcquire(1, 10000));
    auto engine = std::make_shared<FakeTextEngine>(QStringLiteral("P"));
    QObject context;
    Received r;
    const auto task = AIEngineTask::Start(engine, textCall(engine), &context, recordInto(r), &pool);
    // Cancelled while still queued; only then is the thread freed, so the task gets its turn in
    // the pool already cancelled.
    task->Cancel();
    release.release();
    pool.waitForDone();
    // Gives a wrongly posted hand-back the chance to run, without which a count of 0 would prove
    // nothing.
    QCoreApplication::processEvents();
    QCOMPARE(r.count, 0);
    // A task cancelled before its call has no hand-back and does not count as finished, unlike one
    // cancelled in flight. Code that polls Finished() must also look at Cancelled().
    QVERIFY(!task->Finished());
    QCOMPARE(engine->callTexts(), QStringList{u"CancelExecTask()"_qs});
}

/// A call that makes one request after another, cancelled between them (nothing in flight for the engine to
/// abort): the next request is not sent.
void TestAIEngineTask::cancelStopsTheRequestsNotYetSent()
{
    qv::test::FakeHttpServer server;
    QVERIFY(server.listen());
    server.route("GET", "/step", qv::test::FakeHttpResponse::text(200, "ok"));
    AIHttpCall step;
    step.method = QByteArrayLiteral("GET");
    step.url = server.url(u"/step"_qs);
    auto engine = std::make_shared<FakeTextEngine>(QStringLiteral("P"));
    QSemaphore firstDone, goOn;
    // Written on the worker and read on the main thread, hence atomic.
    std::atomic<int> first{-1}, second{-1};
    QObject context;
    Received r;
    const auto task = AIEngineTask::Start(
        engine,
        [&](AIAnswer&) {
            // The client is given no cancel token here, so the cancellation has to reach it
            // through the task that is running the call.
            AIHttpClient http(QByteArrayLiteral("test"));
            first = int(http.Send(step).kind);
            firstDone.release();
            // Parks the worker between the two requests until Cancel() has been made, which fixes
            // the order the test depends on.
            goOn.acquire();
            second = int(http.Send(step).kind);
            return false;
        },
        &context, recordInto(r));
    QVERIFY(firstDone.tryAcquire(1, 10000));
    task->Cancel();
    goOn.release();
    QTRY_VERIFY(task->Finished());
    QCOMPARE(first.load(), int(net::HttpResult::Kind::Ok));
    QCOMPARE(second.load(), int(net::HttpResult::Kind::Cancelled));
    // Checked before the later request below adds to the count: the second step was refused before
    // it reached the server.
    QCOMPARE(server.requests().size(), 1);
    // Outside the task the same request goes out as ever.
    AIHttpClient later(QByteArrayLiteral("test"));
    QVERIFY(later.Send(step).ok());
}

void TestAIEngineTask::handBackDroppedWhenContextIsGone()
{
    auto engine = std::make_shared<FakeTextEngine>(QStringLiteral("P"));
    QThreadPool pool;
    Received r;
    auto context = std::make_unique<QObject>();
    const auto task = AIEngineTask::Start(engine, textCall(engine), context.get(), recordInto(r), &pool);
    // Waits for the worker without processing events, so the call is over but nothing has been
    // delivered when the context is destroyed. The order matters: processing events before reset()
    // would let the hand-back run.
    pool.waitForDone();
    context.reset();
    QCoreApplication::processEvents();
    QCOMPARE(r.count, 0);
    QVERIFY(task->Finished()); // an executor polling the task does not wait for its time-out
    // A dropped hand-back still finishes the task and is not reported as an error.
    QVERIFY(task->HandBackError().isEmpty());
}

void TestAIEngineTask::throwingHandBackFinishesWithAnError()
{
    auto engine = std::make_shared<FakeTextEngine>(QStringLiteral("P"));
    engine->answer = QStringLiteral("the answer");
    QObject context;
    int runs = 0;
    const auto task = AIEngineTask::Start(engine, textCall(engine), &context, [&runs](const AIAnswer&, bool) {
        // Counted before the throw, so the test can tell a hand-back that ran and failed from one
        // that never ran or was tried again.
        ++runs;
        throw std::runtime_error("variable store is full");
    });
    QTRY_VERIFY(task->Finished()); // the event loop ran the hand-back and nothing escaped it
    QCOMPARE(runs, 1);
    QCOMPARE(task->HandBackError(), u"variable store is full"_qs);
}

QTEST_GUILESS_MAIN(TestAIEngineTask)
#include "TestAIEngineTask.moc"
