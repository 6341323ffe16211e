#pragma once
// An axis-aligned box from its lower corner lo to its upper corner hi, faces included.
// A default-constructed (or undef()) box has both corners undefined.
#include "host/geometry/Vertex3.h"

struct Window3 {
    Vertex3 lo;
    Vertex3 hi;

    constexpr Window3() = default;
    constexpr Window3(const Vertex3& low, const Vertex3& high) : lo(low), hi(high) {}

    static constexpr Window3 undef() { return Window3(); }
};
