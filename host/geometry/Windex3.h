#pragma once
// An index box from lo to hi, ends included. undef() (and the default) has both corners undefined; `widen`
// grows it by one index triple, a still undefined box taking the triple as both corners.
#include "host/geometry/Index2.h"
#include "host/geometry/Index3.h"
#include "host/math/Undef.h"

#include <algorithm>

struct Windex3 {
    Index3 lo;
    Index3 hi;

    static constexpr Windex3 undef() { return Windex3(); }
    bool isDefined() const { return isIntDef(lo.i) && isIntDef(hi.i); }
    // The middle column of the box, halves truncated towards zero; undefined for an undefined box.
    Index2 getCenter2() const {
        if (!isDefined()) return Index2();
        return Index2(int32_t((int64_t(lo.i) + hi.i) / 2), int32_t((int64_t(lo.j) + hi.j) / 2));
    }
    void widen(const Index3& p) {
        if (!isDefined()) {
            lo = hi = p;
            return;
        }
        lo = Index3(std::min(lo.i, p.i), std::min(lo.j, p.j), std::min(lo.k, p.k));
        hi = Index3(std::max(hi.i, p.i), std::max(hi.j, p.j), std::max(hi.k, p.k));
    }
};
