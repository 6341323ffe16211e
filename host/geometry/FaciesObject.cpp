/*
 * Builds facies bodies from a shape and profile code and answers the plan and depth tests used
 * while a body is drawn. isInsidePlan must run before isInsideDepth, because it stores u² + v² in
 * radius2_, from which the depth test derives q.
 */
#include "host/geometry/FaciesObject.h"

#include <algorithm>
#include <cmath>

FaciesObject* FaciesObject::create(geoEnums::BodyShape shape, geoEnums::BodyProfile profile) {
    if (shape < geoEnums::BODY_ELLIPSE || shape > geoEnums::BODY_ADAPTIVE_CHANNEL) return nullptr;
    if (profile < geoEnums::PROFILE_FLAT || profile > geoEnums::PROFILE_ROUNDED_BASE) return nullptr;
    return new FaciesObject(shape, profile);
}

bool FaciesObject::isInsidePlan(const Vertex2& position) const {
    const double u = position.x, v = position.y;
    // Set to 1 first, so that after a rejected non-finite or undefined position the next depth
    // test sees q = 0 rather than the previous position's radius.
    radius2_ = 1.0;
    if (!std::isfinite(u) || !std::isfinite(v) || !isDef(u) || !isDef(v)) return false;
    radius2_ = u * u + v * v;
    const double r2 = radius2_;
    const bool inBox = std::abs(u) <= 1.0 && std::abs(v) <= 1.0;
    switch (shape_) {
    case geoEnums::BODY_ELLIPSE: return r2 <= 1.0;
    case geoEnums::BODY_HALF_ELLIPSE: return r2 <= 1.0 && v >= 0.0;
    case geoEnums::BODY_QUARTER_ELLIPSE: return r2 <= 1.0 && u >= 0.0 && v >= 0.0;
    case geoEnums::BODY_HALF_PIPE: return inBox && v >= 0.0;
    case geoEnums::BODY_QUARTER_PIPE: return inBox && u >= 0.0 && v >= 0.0;
    // The fan widens with v: at v = -1 only u = 0 passes, at v = 0 |u| <= 0.5 passes, and at v = 1
    // the whole box width passes.
    case geoEnums::BODY_FAN: return inBox && std::abs(u) <= (1.0 + v) / 2.0;
    case geoEnums::BODY_OXBOW: return r2 <= 1.0 && r2 >= 0.25 && v >= 0.0;
    case geoEnums::BODY_LOBE: return v >= 0.0 ? r2 <= 1.0 : inBox;
    case geoEnums::BODY_BAR: {
        // Straight middle half, half-disc ends of the body's width.
        const double end = std::max(std::abs(v) - 0.5, 0.0) * 2.0;
        // end is 0 on the middle |v| <= 0.5 and stretches the outer half to 0..1; e.g. v = 0.75
        // gives end 0.5, so |u| <= about 0.87.
        return inBox && u * u + end * end <= 1.0;
    }
    default: return inBox;  // box and the channel pieces
    }
}

bool FaciesObject::isInsideDepth(double w) const {
    if (!std::isfinite(w)) return false;
    // q is 1 at the centre and 0 on and outside the unit circle; e.g. r2 = 0.75 gives q = 0.5, so
    // a rounded profile keeps -0.75 <= w <= -0.25.
    const double q = std::sqrt(std::max(1.0 - radius2_, 0.0));
    switch (profile_) {
    case geoEnums::PROFILE_ROUNDED: return w >= -(1.0 + q) / 2.0 && w <= -(1.0 - q) / 2.0;
    case geoEnums::PROFILE_ROUNDED_TOP: return w >= -1.0 && w <= -(1.0 - q);
    case geoEnums::PROFILE_ROUNDED_BASE: return w >= -q;
    default: return w >= -1.0;
    }
}
