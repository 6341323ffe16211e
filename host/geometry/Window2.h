#pragma once
// An axis-aligned box in the map plane from its lower corner lo to its upper corner hi,
// edges included. A default-constructed (or undef()) box has both corners undefined.
#include "host/geometry/Vertex2.h"

struct Window2 {
    Vertex2 lo;
    Vertex2 hi;

    constexpr Window2() = default;
    constexpr Window2(const Vertex2& low, const Vertex2& high) : lo(low), hi(high) {}

    static constexpr Window2 undef() { return Window2(); }
};
