#include "host/util/AdaptiveProgressScope.h"
#include "host/util/RecordingSink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kSteps = 80000;

struct LoopResult {
    int falseResults = 0;
    int falseAfterCancelSeen = 0;
    int callsAfterCancelSeen = 0;
};

// The OpenMP run time wakes and joins its team in code that ThreadSanitizer does not see. So the loop
// shares nothing through the caller's stack, only globals handed over by an atomic release/acquire.
std::atomic<int> handOver{0};
ms::RecordingSink* loopSink = nullptr;
AdaptiveProgressScope* loopScope = nullptr;
std::atomic<int> falseResults{0}, callsAfterCancel{0}, falseAfterCancel{0};
int loopCancelAt = -1;

// cancelAt: the step whose worker requests a cancel before its own step (-1 none). Progress reports are
// skipped under contention, so a cancel counted in reports could come after the last step.
LoopResult runParallelLoop(ms::RecordingSink& sink, AdaptiveProgressScope& scope, int cancelAt = -1) {
    loopSink = &sink;
    loopScope = &scope;
    loopCancelAt = cancelAt;
    falseResults = callsAfterCancel = falseAfterCancel = 0;
    handOver.fetch_add(1, std::memory_order_release);
#pragma omp parallel num_threads(8)
    {
        (void)handOver.load(std::memory_order_acquire);
#pragma omp for schedule(static)
        for (int i = 0; i < kSteps; ++i) {
            if (i == loopCancelAt) loopSink->requestCancel();
            bool cancelSeen = loopSink->isCancelRequested();
            bool result = loopScope->progress();
            if (!result) ++falseResults;
            if (cancelSeen) {
                ++callsAfterCancel;
                if (!result) ++falseAfterCancel;
            }
        }
        handOver.fetch_add(1, std::memory_order_acq_rel);
    }
    (void)handOver.load(std::memory_order_acquire);
    return {falseResults.load(), falseAfterCancel.load(), callsAfterCancel.load()};
}

}  // namespace

TEST(AdaptiveProgressScopeThreads, CountsEveryStepAndReportsInIncreasingOrder) {
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    {
        AdaptiveProgressScope scope(kSteps, 0.1, 0.0, true, CString(), false, false);
        LoopResult result = runParallelLoop(sink, scope);
        EXPECT_EQ(result.falseResults, 0);
        EXPECT_EQ(scope.done(), kSteps);
    }
    int previous = -1;
    for (const std::string& report : sink.texts("progress")) {
        int done = std::stoi(report);
        EXPECT_GT(done, previous) << report;
        previous = done;
    }
    EXPECT_LE(sink.count("progress"), 100);
    EXPECT_TRUE(sink.isBalanced());
}

TEST(AdaptiveProgressScopeThreads, EveryStepAfterACancelReturnsFalse) {
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    AdaptiveProgressScope scope(kSteps, 0.1, 0.0, true, CString(), false, false);
    // In the middle of the first worker's share: its later steps all come after the request.
    LoopResult result = runParallelLoop(sink, scope, kSteps / 16);
    EXPECT_EQ(scope.done(), kSteps);  // steps after the cancel are still counted
    EXPECT_TRUE(scope.isCancelRequested());
    EXPECT_GT(result.callsAfterCancelSeen, 0);
    EXPECT_EQ(result.falseAfterCancelSeen, result.callsAfterCancelSeen);
    EXPECT_GE(result.falseResults, result.callsAfterCancelSeen);
    EXPECT_LT(result.falseResults, kSteps);
}

// Eight std::threads share a loop of a million steps in equal parts, half of them counting through the scope,
// half through counters of their own; the step that brings the loop half-way requests the cancel. A thread that
// has seen the request may count at most one batch more, then stops. A thread that gets far ahead of the others
// waits for the request one batch before the end of its part, so that every thread has a batch left to stop in.
TEST(AdaptiveProgressScopeThreads, EveryThreadStopsWithinOneBatchOfACancelHalfWay) {
    constexpr int cancelThreads = 8;
    constexpr int cancelSteps = 1000000;
    constexpr int perThread = cancelSteps / cancelThreads;
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    AdaptiveProgressScope scope(cancelSteps, 0.1, 0.0, true, CString(), false, false);
    std::atomic<int> taken{0};
    std::atomic<bool> requested{false};
    std::vector<int> countedAfterRequest(cancelThreads, 0);
    std::vector<char> stopped(cancelThreads, 0);  // one byte per thread: vector<bool> shares bytes
    std::latch start(cancelThreads);
    std::vector<std::thread> workers;
    for (int t = 0; t < cancelThreads; ++t)
        workers.emplace_back([&, t] {
            AdaptiveProgressCounter counter(scope);
            const auto step = [&] { return t % 2 == 0 ? scope.progress() : counter.progress(); };
            start.arrive_and_wait();
            for (int i = 0; i < perThread; ++i) {
                if (i == perThread - AdaptiveProgressScope::MAX_BATCH)
                    while (!requested.load()) std::this_thread::yield();
                if (taken.fetch_add(1, std::memory_order_relaxed) + 1 == cancelSteps / 2) {
                    sink.requestCancel();
                    requested.store(true);
                }
                const bool seen = requested.load();
                if (!step()) {
                    stopped[size_t(t)] = 1;
                    return;
                }
                if (seen) ++countedAfterRequest[size_t(t)];
            }
        });
    for (std::thread& worker : workers) worker.join();
    EXPECT_TRUE(scope.isCancelRequested());
    EXPECT_LT(scope.done(), cancelSteps);
    for (int t = 0; t < cancelThreads; ++t) {
        EXPECT_LE(countedAfterRequest[size_t(t)], AdaptiveProgressScope::MAX_BATCH) << "thread " << t;
        EXPECT_TRUE(stopped[size_t(t)] != 0) << "thread " << t;
    }
}

// Threads join the scope at their first step, without a lock, while another asks for the count.
TEST(AdaptiveProgressScopeThreads, CountIsReadableWhileThreadsJoin) {
    constexpr int joinThreads = 8;
    constexpr int joinSteps = 20000;
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    AdaptiveProgressScope scope(joinThreads * joinSteps, 0.1, 0.0, true, CString(), false, false);
    std::latch start(joinThreads + 1);
    std::atomic<int> running{joinThreads};
    std::vector<std::thread> workers;
    for (int t = 0; t < joinThreads; ++t)
        workers.emplace_back([&, t] {
            AdaptiveProgressCounter counter(scope);
            start.arrive_and_wait();
            for (int i = 0; i < joinSteps; ++i) EXPECT_TRUE(t % 2 == 0 ? scope.progress() : counter.progress());
            running.fetch_sub(1);
        });
    start.arrive_and_wait();
    while (running.load() > 0) {
        const int64_t done = scope.done();
        EXPECT_GE(done, 0);
        EXPECT_LE(done, joinThreads * joinSteps);
    }
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(scope.done(), joinThreads * joinSteps);
}
