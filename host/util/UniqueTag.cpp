/*
 * generate() builds every tag from one per-process random base. The high half stays fixed for the
 * process, and the low half is the base's low half plus a relaxed atomic counter. The archive
 * operators write and read the two halves, high first.
 */
#include "host/util/UniqueTag.h"

#include <atomic>
#include <random>

const UniqueTag UniqueTag::undef_;

UniqueTag UniqueTag::generate() {
    // A random process prefix plus a counter: unique within the process, random across processes.
    static const UniqueTag base = [] {
        std::random_device device;
        auto draw = [&device] { return (uint64_t(device()) << 32) ^ uint64_t(device()); };
        uint64_t high = draw();
        // A zero high half becomes 1, so no generated tag can be the undefined all-zero tag, even
        // after the low half wraps.
        return UniqueTag(high ? high : 1, draw());
    }();
    static std::atomic<uint64_t> counter{0};
    // fetch_add returns the earlier count, so the first call yields base.low() + 1. The sum wraps
    // modulo 2^64.
    return UniqueTag(base.high(), base.low() + counter.fetch_add(1, std::memory_order_relaxed) + 1);
}

CArchive& operator<<(CArchive& ar, const UniqueTag& tag) { return ar << tag.high() << tag.low(); }

CArchive& operator>>(CArchive& ar, UniqueTag& tag) {
    uint64_t high = 0;
    uint64_t low = 0;
    ar >> high >> low;
    tag = UniqueTag(high, low);
    return ar;
}
