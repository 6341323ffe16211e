#pragma once
// The progress report and cancel poll of a long loop over values (writing a grid file, an archive, a
// report), batched: one report through ms:: per 65,536 steps, so that a loop over millions of values stops
// within a fraction of a second of a cancel request and the count of progress calls says how far it came.
// With a total the report is ms::progress(done, total) (in batches, so that the counts fit an int), without
// one ms::progressWorking. Not thread-safe: one per loop.
#include <cstddef>

#include "host/util/Messages.h"

namespace ms {

class BatchedProgress {
public:
    static constexpr size_t kBatch = 65536;

    // total: the steps the loop will take, 0 when not known.
    explicit BatchedProgress(size_t total = 0) : total_(total) {}

    // Counts n steps; false once the host asks the loop to stop (asked each time a batch fills).
    bool step(size_t n = 1) {
        done_ += n;
        if (done_ < next_) return true;
        next_ = (done_ / kBatch + 1) * kBatch;
        const bool going = total_ > 0 ? progress(int(done_ / kBatch), int(total_ / kBatch) + 1) : progressWorking();
        return going && !isCancelRequested();
    }

private:
    size_t total_;
    size_t done_ = 0;
    size_t next_ = kBatch;
};

}  // namespace ms
