#include "host/util/AdaptiveProgressScope.h"

#include "host/util/Messages.h"
#include "host/util/Str.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// A batch shorter than this grows, one longer than twice this shrinks.
constexpr Clock::duration BATCH_TIME = std::chrono::microseconds(500);
// How often, at most, one of the threads asks the sink itself.
constexpr Clock::duration SINK_POLL = std::chrono::milliseconds(2);

std::atomic<uint64_t> nextScopeSerial{1};

// The calling thread's share of the scope it reported to last. Plain data, so reaching it costs no
// initialisation check.
struct CachedShare {
    const void* scope;
    uint64_t serial;
    void* share;
};
// The initial-exec model reaches it with one load, without a call into the dynamic linker.
thread_local CachedShare cachedShare __attribute__((tls_model("initial-exec"))){nullptr, 0, nullptr};

int64_t maxBatchOf(int total) {
    const int64_t threads = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<int64_t>(total / 100 / threads, 1, AdaptiveProgressScope::MAX_BATCH);
}

}  // namespace

AdaptiveProgressScope::AdaptiveProgressScope(int total, double, double, bool allowCancel, const CString& text, bool,
                                             bool)
    : total_(std::max(total, 0)),
      allowCancel_(allowCancel),
      maxBatch_(maxBatchOf(total_)),
      serial_(nextScopeSerial.fetch_add(1, std::memory_order_relaxed)) {
    ms::pushProgress();
    try {
        if (allowCancel_) ms::pushCancel();
        if (!text.IsEmpty() && text != str::undef() && !ms::progress(text)) cancelled_.store(true);
    } catch (...) {
        if (allowCancel_) ms::popCancel();
        ms::popProgress();
        throw;
    }
}

AdaptiveProgressScope::~AdaptiveProgressScope() {
    for (Share* share = shares_.load(std::memory_order_acquire); share; share = share->next)
        done_.fetch_add(share->pending.exchange(0, std::memory_order_relaxed), std::memory_order_relaxed);
    try {
        if (total_ > 0) report();
    } catch (...) {
        // The last report is lost, the scopes are still closed.
    }
    if (allowCancel_) ms::popCancel();
    ms::popProgress();
    for (Share* share = shares_.load(std::memory_order_acquire); share;) delete std::exchange(share, share->next);
}

AdaptiveProgressScope::Share& AdaptiveProgressScope::joinScope() {
    const std::thread::id self = std::this_thread::get_id();
    Share* found = nullptr;
    Share* head = shares_.load(std::memory_order_acquire);
    for (Share* share = head; share && !found; share = share->next)
        if (share->owner == self) found = share;
    if (!found) {
        // Only this thread adds a share of its own, so it cannot have been added since the search.
        found = new Share;
        found->owner = self;
        found->batchStart = Clock::now();
        found->next = head;
        // A failed exchange loads the newer head into found->next.
        bool published = false;
        while (!published)
            published =
                shares_.compare_exchange_weak(found->next, found, std::memory_order_release, std::memory_order_relaxed);
    }
    found->sinkFlag = &ms::sink().cancelFlag();
    cachedShare = {this, serial_, found};
    return *found;
}

// Called per step: a thread-local look-up, its own counter and two flags, no call.
bool AdaptiveProgressScope::progress(int n) {
    const CachedShare& cached = cachedShare;
    Share& own = cached.scope == this && cached.serial == serial_ ? *static_cast<Share*>(cached.share) : joinScope();
    return step(own, std::max(n, 0));
}

bool AdaptiveProgressScope::endBatch(Share& own, int64_t steps) {
    own.pending.store(0, std::memory_order_relaxed);
    const int64_t before = done_.fetch_add(steps, std::memory_order_relaxed);
    if (total_ > 0) {
        const int64_t after = std::min<int64_t>(before + steps, total_);
        if (after * 100 / total_ > std::min<int64_t>(before, total_) * 100 / total_) report();
    }
    const Clock::time_point now = Clock::now();
    const Clock::duration took = now - own.batchStart;
    own.batchStart = now;
    if (took < BATCH_TIME)
        own.batch = std::min(own.batch * 2, maxBatch_);
    else if (took > 2 * BATCH_TIME)
        own.batch = std::max<int64_t>(own.batch / 2, 1);
    own.sinkFlag = &ms::sink().cancelFlag();
    askSink(now.time_since_epoch().count());
    return !isCancelRequested();
}

void AdaptiveProgressScope::askSink(int64_t nowTicks) {
    int64_t due = nextSinkPoll_.load(std::memory_order_relaxed);
    if (nowTicks < due) return;
    if (!nextSinkPoll_.compare_exchange_strong(due, nowTicks + SINK_POLL.count(), std::memory_order_relaxed))
        return;  // another thread asks this time
    if (ms::isCancelRequested()) cancelled_.store(true, std::memory_order_relaxed);
}

bool AdaptiveProgressScope::isCancelRequested() {
    if (cancelled_.load(std::memory_order_relaxed)) return true;
    if (!ms::isCancelFlagSet()) return false;
    cancelled_.store(true, std::memory_order_relaxed);
    return true;
}

int64_t AdaptiveProgressScope::done() const {
    int64_t sum = done_.load(std::memory_order_relaxed);
    for (const Share* share = shares_.load(std::memory_order_acquire); share; share = share->next)
        sum += share->pending.load(std::memory_order_relaxed);
    return sum;
}

// A thread that finds another reporting leaves its wish behind; the reporting one looks again once it has let
// go, so the last percent is never dropped.
void AdaptiveProgressScope::report() {
    reportWanted_.store(true);
    while (reportWanted_.load()) {
        std::unique_lock<std::mutex> lock(reportMutex_, std::try_to_lock);
        if (!lock.owns_lock()) return;
        reportWanted_.store(false);
        const int64_t done = std::min<int64_t>(done_.load(std::memory_order_relaxed), total_);
        const int percent = static_cast<int>(done * 100 / total_);
        if (percent <= reportedPercent_) continue;
        reportedPercent_ = percent;
        if (!ms::progress(static_cast<int>(done), total_)) cancelled_.store(true, std::memory_order_relaxed);
    }
}

bool AdaptiveProgressCounter::endStride() {
    if (!share_) share_ = &scope_.joinScope();
    const bool go = scope_.step(*share_, stride_);
    // A stride never runs past the batch, so the batch ends, and reports, where it would step by step.
    const int64_t left = share_->batch - share_->pending.load(std::memory_order_relaxed);
    stride_ = go ? std::clamp<int64_t>(left, 1, STRIDE) : 1;
    countdown_ = stride_;
    return go;
}

AdaptiveProgressCounter::~AdaptiveProgressCounter() {
    const int64_t held = stride_ - countdown_;
    if (held <= 0) return;
    if (!share_) {
        try {
            share_ = &scope_.joinScope();
        } catch (...) {
            return;  // the steps are lost to the count, not to the loop
        }
    }
    share_->pending.store(share_->pending.load(std::memory_order_relaxed) + held, std::memory_order_relaxed);
}
