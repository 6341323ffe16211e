#include "host/util/Bools.h"

#include "host/util/AllocationGuard.h"

#include <algorithm>
#include <bit>

void Bools::resize(int size, bool value) {
    if (size < 0) size = 0;
    int old = size_;
    size_t bytes = (static_cast<size_t>(size) + 7) / 8;
    sys::guardedAllocation([&] { bytes_.resize(bytes, value ? 0xFF : 0x00); });
    size_ = size;
    // Bits of the old last byte that now lie inside the length take the new value too.
    for (int n = old; n < size && (n & 7) != 0; ++n) set(n, value);
    clearTail();
}

void Bools::setAll(bool value) {
    std::fill(bytes_.begin(), bytes_.end(), value ? 0xFF : 0x00);
    clearTail();
}

int Bools::count() const {
    int n = 0;
    for (size_t i = 0; i < bytes_.size(); ++i) {
        uint8_t byte = bytes_[i];
        if (i + 1 == bytes_.size()) byte &= lastByteMask();
        n += std::popcount(byte);
    }
    return n;
}

void Bools::clearTail() {
    if (!bytes_.empty()) bytes_.back() &= lastByteMask();
}

bool operator==(const Bools& a, const Bools& b) {
    if (a.size_ != b.size_) return false;
    for (size_t i = 0; i < a.bytes_.size(); ++i) {
        uint8_t mask = i + 1 == a.bytes_.size() ? a.lastByteMask() : 0xFF;
        if ((a.bytes_[i] & mask) != (b.bytes_[i] & mask)) return false;
    }
    return true;
}
