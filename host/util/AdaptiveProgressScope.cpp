#include "host/util/AdaptiveProgressScope.h"

#include "host/util/Messages.h"
#include "host/util/Str.h"

#include <algorithm>

AdaptiveProgressScope::AdaptiveProgressScope(int total, double, double, bool allowCancel, const CString& text, bool,
                                             bool)
    : total_(std::max(total, 0)), allowCancel_(allowCancel) {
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
    if (allowCancel_) ms::popCancel();
    ms::popProgress();
}

bool AdaptiveProgressScope::progress(int n) {
    int64_t before = done_.fetch_add(std::max(n, 0), std::memory_order_relaxed);
    if (total_ > 0) {
        int64_t after = std::min<int64_t>(before + std::max(n, 0), total_);
        if (after * 100 / total_ > std::min<int64_t>(before, total_) * 100 / total_) report();
    }
    return !isCancelRequested();
}

bool AdaptiveProgressScope::isCancelRequested() {
    if (cancelled_.load(std::memory_order_relaxed)) return true;
    if (!ms::isCancelRequested()) return false;
    cancelled_.store(true, std::memory_order_relaxed);
    return true;
}

void AdaptiveProgressScope::report() {
    std::unique_lock<std::mutex> lock(reportMutex_, std::try_to_lock);
    if (!lock.owns_lock()) return;  // another worker is reporting; a later step shows this one
    int64_t done = std::min<int64_t>(done_.load(std::memory_order_relaxed), total_);
    int percent = static_cast<int>(done * 100 / total_);
    if (percent <= reportedPercent_) return;
    reportedPercent_ = percent;
    if (!ms::progress(static_cast<int>(done), total_)) cancelled_.store(true, std::memory_order_relaxed);
}
