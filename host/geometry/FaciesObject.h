#pragma once
// FaciesObject: the geometry of one facies body, asked cell by cell while a body is drawn. The plan test
// takes a position in body units (u across the body over half its width, v along it over half its length);
// the depth test takes a relative depth w (0 at the body's top, -1 at its base) and answers for the position
// of the last plan test.
//
// Plan shapes (geoEnums::BodyShape): ellipse u² + v² <= 1; half ellipse (v >= 0); quarter ellipse (u, v >= 0);
// box |u|, |v| <= 1; half pipe |u| <= 1, 0 <= v <= 1; quarter pipe 0 <= u, v <= 1; fan |u| <= (1 + v) / 2;
// oxbow 0.25 <= u² + v² <= 1 with v >= 0; lobe a half ellipse on a box (v >= 0: u² + v² <= 1, else |u| <= 1);
// bar a box with rounded ends; the two channel kinds a box (a straight channel piece).
// Profiles (geoEnums::BodyProfile), with q = sqrt(1 - u² - v²) (0 outside the unit circle): flat w >= -1;
// rounded (a symmetric lens) -(1 + q) / 2 <= w <= -(1 - q) / 2; rounded top -1 <= w <= -(1 - q); rounded
// base (a lens under a flat top) w >= -q.
//
// create gives null for an unknown shape or profile code. Value objects without state but the last plan
// position; not thread-safe while one object is asked from two threads.
#include "host/geometry/GeoEnums.h"
#include "host/geometry/Vertex2.h"

#include <memory>

class FaciesObject {
public:
    // A new object owned by the caller; null for a code outside the enumerations.
    static FaciesObject* create(geoEnums::BodyShape shape, geoEnums::BodyProfile profile);
    static std::unique_ptr<FaciesObject> make(geoEnums::BodyShape shape, geoEnums::BodyProfile profile) {
        return std::unique_ptr<FaciesObject>(create(shape, profile));
    }

    virtual ~FaciesObject() = default;
    // Whether the plan position (body units) lies inside the body's outline; remembered for isInsideDepth.
    virtual bool isInsidePlan(const Vertex2& position) const;
    // Whether the relative depth lies inside the body under the last plan position.
    virtual bool isInsideDepth(double w) const;

    geoEnums::BodyShape getShape() const { return shape_; }
    geoEnums::BodyProfile getProfile() const { return profile_; }

protected:
    FaciesObject(geoEnums::BodyShape shape, geoEnums::BodyProfile profile) : shape_(shape), profile_(profile) {}

private:
    geoEnums::BodyShape shape_;
    geoEnums::BodyProfile profile_;
    mutable double radius2_ = 0.0;  // u² + v² of the last plan position
};
