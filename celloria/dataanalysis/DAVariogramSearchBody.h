#pragma once
// The search body of a variogram pair search: the region, seen from the current datum, in which a found
// datum makes a pair. Body axes: x the search direction (dip included), y the horizontal normal, z the
// third axis. The body looks forward only (x >= 0) up to the range; near the datum it is a cone that opens
// with the angle tolerance until it reaches the band width, beyond that an elliptic pipe of half-width
// band width in y and thickness in z (z is scaled by band width / thickness so that both compare with the
// band width). Both tests are strict. With a tolerance of 90 degrees the body is the half space x >= 0;
// a pair on its boundary plane (x = 0) would be met from both ends, so it belongs to the end where y > 0,
// or y = 0 and z > 0, and a zero separation to the later of the two data. The tolerance must lie in
// [0, 90] degrees and the range must be positive and finite: initialize returns false for any other (the
// searches refuse such a body with an error message naming the value). A value type; const members are
// thread-safe.
#include "celloria/Export.h"
#include "host/geometry/Angle.h"
#include "host/geometry/RotationMatrix.h"
#include "host/geometry/Window2.h"
#include "host/geometry/Window3.h"

#include <cmath>

class CELLORIA_API DAVariogramSearchBody {
public:
    DAVariogramSearchBody() = default;
    DAVariogramSearchBody(const DAVariogramSearchBody&) = default;
    DAVariogramSearchBody& operator=(const DAVariogramSearchBody&) = default;
    virtual ~DAVariogramSearchBody() = default;

    // Angles are read as radians as stored (cos and sin of the direction, tan of the dip and tolerance).
    // A dip of +-90 degrees (relative tolerance 1e-5) makes the direction vertical. False, the body
    // made all the same and marked invalid, for a tolerance outside [0, 90] degrees (or not a number) or a
    // range that is not positive and finite.
    bool initialize(double bandWidth, double range, const Angle& direction, const Angle& dip, const Angle& tolerance,
                    double thickness);
    // The tolerance given to initialize lies in [0, 90] degrees and the range is positive and finite.
    bool isValid() const { return valid_ && hasValidRange(); }
    bool hasValidRange() const { return range_ > 0.0 && std::isfinite(range_); }
    // The tolerance given to initialize, in degrees.
    double getToleranceDegrees() const;
    double getRange() const { return range_; }

    // Whether the found point lies in the body placed at the current point; foundIsLater breaks the tie
    // of a zero separation on the half space's boundary (the pair is met from the earlier datum only).
    // Without it the found point counts as the later one.
    bool contains(const Vertex3& found, const Vertex3& current, bool foundIsLater) const;
    bool contains(const Vertex3& found, const Vertex3& current) const { return contains(found, current, true); }
    // The body's box (world axes) around a centre.
    void findLimit(Window2& box, const Vertex3& centre) const;
    void findLimit(Window3& box, const Vertex3& centre) const;

    double getStartConeLength() const { return startCone_; }
    const Window3& getLimit() const { return limit_; }
    const RotationMatrix& getRotation() const { return rotation_; }

protected:
    bool isInsideStartCone(const Vertex3& local) const;
    bool isInsideEllipsePipe(const Vertex3& local) const;
    bool shouldBeInsideStartCone(const Vertex3& local) const { return local.x < startCone_; }
    void findLimit(double range, double bandWidth);

private:
    double startCone_ = UNDEF_DOUBLE;
    RotationMatrix rotation_;
    double verticalScale_ = UNDEF_DOUBLE;
    double bandWidth2_ = UNDEF_DOUBLE;
    double range_ = UNDEF_DOUBLE;
    double range2_ = UNDEF_DOUBLE;
    double thickness_ = UNDEF_DOUBLE;
    double tolerance_ = UNDEF_DOUBLE;  // radians
    bool valid_ = false;
    Window3 limit_;
};
