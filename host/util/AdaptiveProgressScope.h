#pragma once
// Progress scope of a loop of known length whose steps may run on many threads at once. The constructor
// opens a progress scope (and a cancel scope when allowCancel is set), the destructor closes them.
// progress() counts steps with one atomic add and polls ms::isCancelRequested; it forwards
// ms::progress(done, total) only when the whole percentage grows, from one thread at a time, so reports
// are few and never go backwards. Once a cancel was seen, every later call returns false.
// The stand-in keeps of its arguments the step count, allowCancel and the text (the empty text and
// str::undef() mean none); `fraction`, `offset` and the two trailing switches describe how the host's
// progress bar divides between nested scopes and are accepted without effect.
// Thread-safe: progress(), isStarted() and isCancelRequested() may be called concurrently.
#include "platform/mfc/CString.h"

#include <atomic>
#include <cstdint>
#include <mutex>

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

    // True once the first step was reported.
    bool isStarted() const { return done_.load(std::memory_order_relaxed) > 0; }
    bool isCancelRequested();
    int64_t done() const { return done_.load(std::memory_order_relaxed); }

private:
    void report();

    int total_;
    bool allowCancel_;
    std::atomic<int64_t> done_{0};
    std::atomic<bool> cancelled_{false};
    std::mutex reportMutex_;
    int reportedPercent_ = -1;  // guarded by reportMutex_
};
