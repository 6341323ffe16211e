#pragma once
// The cross-section of a fluvial channel in normalised coordinates: u and v across the channel (±1 at the
// half width), w downward from the top (0) to the depth of the half size (−1).
// Host choice: a half ellipsoid. The plan test is u² + v² ≤ 1; the depth test is w ≥ −(1 − u² − v²) at the
// position of the last plan test, so the centre accepts the whole range down to −1. Value type; not
// thread-safe (the last plan position is kept).
#include "host/geometry/Vertex2.h"

class ChannelProfileObject {
public:
    ChannelProfileObject() = default;

    bool isInsideHorizontal(const Vertex2& uv) const {
        r2_ = uv.x * uv.x + uv.y * uv.y;
        return r2_ <= 1.0;
    }
    bool isInsideVertical(double w) const { return w >= -(1.0 - r2_); }

private:
    mutable double r2_ = 0.0;
};
