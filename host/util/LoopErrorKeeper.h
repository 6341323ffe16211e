#pragma once
// Keeps the first exception thrown by the workers of a parallel loop, so that none leaves the parallel region:
//
//     LoopErrorKeeper errors;
//     #pragma omp parallel for
//     for (int i = 0; i < n; ++i) {
//         if (errors.failed()) continue;  // the iterations after a failure compute nothing
//         errors.run([&] { work(i); });
//     }
//     errors.rethrowIfAny();
//
// An MFC exception that is not the first is deleted, as its catcher owns it. Thread-safe.
#include "platform/mfc/CException.h"

#include <atomic>
#include <exception>
#include <mutex>

class LoopErrorKeeper {
public:
    // Runs f(), keeping what it throws.
    template <class F>
    void run(F&& f) noexcept {
        try {
            f();
        } catch (CException* e) {
            if (!keep()) e->Delete();
        } catch (...) { keep(); }
    }
    bool failed() const noexcept { return failed_.load(std::memory_order_relaxed); }
    // Rethrows the first exception kept, if any; call after the loop.
    void rethrowIfAny() {
        if (first_) std::rethrow_exception(first_);
    }

private:
    // Keeps the exception being handled if it is the first; true when kept.
    bool keep() noexcept {
        std::lock_guard<std::mutex> guard(lock_);
        failed_.store(true, std::memory_order_relaxed);
        if (first_) return false;
        first_ = std::current_exception();
        return true;
    }

    std::atomic<bool> failed_{false};
    std::mutex lock_;
    std::exception_ptr first_;
};
