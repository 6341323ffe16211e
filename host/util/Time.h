#pragma once
// A point in time of the host, in whole seconds since 1970-01-01 00:00 UTC. Archive form: int64 seconds.
// Value type; thread-safe.
#include "platform/mfc/CArchive.h"

#include <cstdint>
#include <ctime>

class TimeSpec {
public:
    constexpr TimeSpec() = default;
    constexpr explicit TimeSpec(int64_t seconds) : seconds_(seconds) {}
    constexpr int64_t seconds() const { return seconds_; }
    friend constexpr bool operator==(const TimeSpec&, const TimeSpec&) = default;
    // Earlier times order first.
    friend constexpr bool operator<(const TimeSpec& a, const TimeSpec& b) { return a.seconds_ < b.seconds_; }

private:
    int64_t seconds_ = 0;
};

inline CArchive& operator<<(CArchive& ar, const TimeSpec& t) { return ar << t.seconds(); }
inline CArchive& operator>>(CArchive& ar, TimeSpec& t) {
    int64_t s = 0;
    ar >> s;
    t = TimeSpec(s);
    return ar;
}

namespace Time {
// The start (00:00 UTC) of the current day.
inline TimeSpec today() {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    return TimeSpec(now - now % 86400);
}
}  // namespace Time
