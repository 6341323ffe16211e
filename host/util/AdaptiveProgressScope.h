#pragma once
// Progress scope of a loop of known length whose steps may run on many threads at once. The constructor
// opens a progress scope (and a cancel scope when allowCancel is set), the destructor closes them.
//
// Counting: a thread counts its steps in a share of its own and adds them to the scope's count in batches:
// at most 4096 steps, at most its part of one percent (a percent of the total divided by the hardware's
// thread count) and, when steps are slow, about a millisecond of work. The thread that adds a batch forwards
// ms::progress(done, total) when the whole percentage grows, one thread at a time, so reports are few, never
// go backwards and come at every percent, late by less than a percent of the steps. The destructor adds the
// steps the threads still hold, so a loop that ran to the end reports total/total last.
//
// Cancel: every call reads two atomic flags, the scope's own and the installed sink's (ms::isCancelFlagSet),
// and takes no lock; at the end of a batch, at most every 2 ms of the scope's run, one thread also asks the
// sink (ms::isCancelRequested). So a cancel of the sink's flag is seen by the next call on every thread, one
// that only the sink's answer shows within a batch of every thread (a few milliseconds of work). Once a
// cancel was seen, every later call on every thread returns false.
//
// A loop that runs millions of cheap steps gives each worker an AdaptiveProgressCounter (below): the same
// counting, with the flags read once per stride of at most 64 steps.
//
// The stand-in keeps of its arguments the step count, allowCancel and the text (the empty text and
// str::undef() mean none); `fraction`, `offset` and the two trailing switches describe how the host's
// progress bar divides between nested scopes and are accepted without effect.
// Thread-safe: progress(), isStarted(), done() and isCancelRequested() may be called concurrently.
#include "platform/mfc/CString.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

class AdaptiveProgressScope {
public:
    explicit AdaptiveProgressScope(int total, double fraction = 1.0, double offset = 0.0, bool allowCancel = true,
                                   const CString& text = CString(), bool = false, bool = false);
    ~AdaptiveProgressScope();
    AdaptiveProgressScope(const AdaptiveProgressScope&) = delete;
    AdaptiveProgressScope& operator=(const AdaptiveProgressScope&) = delete;

    // One step, or n steps (n < 0 counts as 0). False once a cancel was requested.
    bool progress() { return progress(1); }
    bool progress(int n);

    // True once the first step was counted.
    bool isStarted() const { return done() > 0; }
    bool isCancelRequested();
    // The steps counted so far, those the threads still hold included.
    int64_t done() const;

    // The largest batch of one thread.
    static constexpr int64_t MAX_BATCH = 4096;

private:
    friend class AdaptiveProgressCounter;

    // One thread's count, on a cache line of its own. pending is written by its thread only and read by done()
    // and the destructor; owner and next are set before the share is published and never change; the rest
    // belongs to the thread. sinkFlag is the installed sink's cancel flag, looked up anew at every batch.
    struct Share {
        alignas(64) std::atomic<int64_t> pending{0};
        std::thread::id owner;
        int64_t batch = 1;
        std::chrono::steady_clock::time_point batchStart;
        const std::atomic<bool>* sinkFlag = nullptr;
        Share* next = nullptr;
    };

    // The per-step part of progress(n) once the thread's share is known.
    bool step(Share& own, int64_t n) {
        const int64_t held = own.pending.load(std::memory_order_relaxed) + n;
        if (held >= own.batch) return endBatch(own, held);
        own.pending.store(held, std::memory_order_relaxed);
        if (!cancelled_.load(std::memory_order_relaxed) && !own.sinkFlag->load(std::memory_order_relaxed)) return true;
        cancelled_.store(true, std::memory_order_relaxed);
        return false;
    }
    Share& joinScope();
    bool endBatch(Share& share, int64_t steps);
    void askSink(int64_t nowTicks);
    void report();

    // Fields are grouped by how often the threads write them, so that a write does not take from the other
    // threads a cache line they read at every stride.
    int total_;
    bool allowCancel_;
    int64_t maxBatch_;
    uint64_t serial_;  // tells this scope from an earlier one at the same address
    alignas(64) std::atomic<int64_t> done_{0};
    alignas(64) std::atomic<bool> cancelled_{false};
    // A thread joins without a lock, so a thread that starts late is not put to sleep behind another; shares
    // are only added while the scope lives, and freed by its destructor.
    alignas(64) std::atomic<Share*> shares_{nullptr};
    std::atomic<int64_t> nextSinkPoll_{0};  // steady-clock ticks
    std::mutex reportMutex_;
    std::atomic<bool> reportWanted_{false};
    int reportedPercent_ = 0;  // guarded by reportMutex_
};

// One thread's handle on a scope, for a loop of many cheap steps: made on the worker thread (inside the parallel
// region), it counts like the scope's progress() does, but keeps the steps of a stride (at most STRIDE, never past
// the end of its batch) in a plain member and hands them to its share at the stride's end, where it also reads the
// cancel flags. So a step costs a decrement, and a cancel is seen within STRIDE steps of every thread. The
// destructor hands over the steps still held. Use it on the thread that made it only, while the scope lives.
class AdaptiveProgressCounter {
public:
    explicit AdaptiveProgressCounter(AdaptiveProgressScope& scope) noexcept : scope_(scope) {}
    ~AdaptiveProgressCounter();
    AdaptiveProgressCounter(const AdaptiveProgressCounter&) = delete;
    AdaptiveProgressCounter& operator=(const AdaptiveProgressCounter&) = delete;

    // One step; false once a cancel was requested. The first call may throw std::bad_alloc.
    bool progress() {
        if (--countdown_ > 0) return true;
        return endStride();
    }

    // The most steps a thread counts before it reads the cancel flags.
    static constexpr int64_t STRIDE = 64;

private:
    bool endStride();

    AdaptiveProgressScope& scope_;
    AdaptiveProgressScope::Share* share_ = nullptr;
    int64_t stride_ = 1;     // the steps of the current stride
    int64_t countdown_ = 1;  // the steps left in it
};
