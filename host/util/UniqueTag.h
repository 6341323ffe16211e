#pragma once
// Persistent identity of a host object (property, well, log, surface): 128 bits held as two uint64
// halves. The all-zero tag is the undefined tag. Archive form: 16 bytes, the high half then the low half,
// each a little-endian uint64. Value type; generate() is thread-safe.
#include "platform/mfc/CArchive.h"

#include <cstdint>
#include <functional>

class UniqueTag {
public:
    constexpr UniqueTag() = default;
    constexpr UniqueTag(uint64_t high, uint64_t low) : high_(high), low_(low) {}
    // The tag of a small number: high half 0, low half the value taken as unsigned 32 bits. UniqueTag(0) is
    // the undefined all-zero tag.
    constexpr explicit UniqueTag(int value) : high_(0), low_(static_cast<uint32_t>(value)) {}

    static const UniqueTag undef_;
    static const UniqueTag& undef() { return undef_; }
    // A new tag, distinct from every other tag generated in this process and, with overwhelming
    // probability, from tags of other processes.
    static UniqueTag generate();

    constexpr bool isDef() const { return high_ != 0 || low_ != 0; }
    constexpr uint64_t high() const { return high_; }
    constexpr uint64_t low() const { return low_; }

    friend constexpr bool operator==(const UniqueTag& a, const UniqueTag& b) {
        return a.high_ == b.high_ && a.low_ == b.low_;
    }
    friend constexpr bool operator!=(const UniqueTag& a, const UniqueTag& b) { return !(a == b); }
    friend constexpr bool operator<(const UniqueTag& a, const UniqueTag& b) {
        return a.high_ != b.high_ ? a.high_ < b.high_ : a.low_ < b.low_;
    }

private:
    uint64_t high_ = 0;
    uint64_t low_ = 0;
};

static_assert(sizeof(UniqueTag) == 16);

CArchive& operator<<(CArchive& ar, const UniqueTag& tag);
// Throws CArchiveException* (endOfFile) on a truncated archive; the tag is unchanged then.
CArchive& operator>>(CArchive& ar, UniqueTag& tag);

template <>
struct std::hash<UniqueTag> {
    size_t operator()(const UniqueTag& tag) const noexcept {
        return std::hash<uint64_t>()(tag.high() ^ (tag.low() * 0x9E3779B97F4A7C15ull));
    }
};
