#pragma once
// One facies of the truncated Gaussian method: the inner polygon (where the facies is certain) and the
// outer polygon (where it fades out) drawn in map view, their cached spline forms, the facies code, the two
// centre distances and the fraction settings. A new record has no polygons or caches, code UNDEF_INT
// (unset), both distances 3.4028234663852886e38 (undefined), fraction 0.0, fraction type OTHER, manual and
// trust off.
//
// Copying: the copy constructor makes new polygon objects with equal points, duplicates a spline cache
// only while it is valid (else the copy's cache is null) and starts the fraction's stamp at 0; assignment
// shares the source's polygon and cache objects. Operations on a missing polygon do nothing.
//
// Archive (serialize, version 2): int32 version; int32 faciesCode; double innerCenterDist and
// outerCenterDist; from version 1 the inner then the outer polygon in Polygon3's own form (a missing
// polygon is written as an empty one); at version 2 the fraction as Variable<double> with record, uint32
// fractionType, byte useManual, byte trustFraction. Loading always gives two new polygons (empty for a
// version-0 record) and invalid caches; the caches are never stored. A newer version throws
// sys::NewerVersionException*; a short or corrupt record throws CArchiveException* and leaves the record as
// it was. Not thread-safe.
#include "celloria/Export.h"
#include "celloria/modelling/DsFraction.h"
#include "host/base/SharedPtr.h"
#include "host/base/Variable.h"
#include "host/geometry/Angle.h"
#include "host/geometry/Vertex2.h"
#include "host/geometry/Vertex3.h"
#include "host/math/Undef.h"
#include "host/util/Vectors.h"
#include "platform/mfc/CArchive.h"

#include <cstdint>
#include <vector>

class Polygon3;
class ValGrid2;

class CELLORIA_API DsTgsimFacies {
public:
    static constexpr int currentVersion = 2;

    DsTgsimFacies();
    DsTgsimFacies(const DsTgsimFacies& other);
    DsTgsimFacies& operator=(const DsTgsimFacies& other);
    ~DsTgsimFacies();

    // Distances undefined; polygons and caches released, cache flags cleared.
    void clear();
    void invalidateSpline(bool inner);

    shared::Ptr<Polygon3> getInnerPolygon() const;
    // Setting a polygon makes the next spline request recompute its cache.
    void setInnerPolygon(shared::Ptr<Polygon3> polygon);
    shared::Ptr<Polygon3> getOuterPolygon() const;
    void setOuterPolygon(shared::Ptr<Polygon3> polygon);
    bool isInnerSplineValid() const { return innerSplineValid_; }
    bool isOuterSplineValid() const { return outerSplineValid_; }

    // The spline form (computed into the cache when the cache is not valid; null without the polygon) when
    // `spline`, else the polygon itself. A valid cache is returned as it is, shared.
    shared::Ptr<Polygon3> getInnerDrawPolygon(bool spline) const;
    shared::Ptr<Polygon3> getOuterDrawPolygon(bool spline) const;

    // Sets point `index` of the inner or outer polygon and clears that cache flag; nothing changes (the flag
    // included) without that polygon or for an index outside its points.
    void setAt(const Vertex3& point, int index, bool inner);
    // Moves the chosen polygon, and its cache when valid (which stays valid), by the vector.
    void translate(const Vertex3& shift, bool inner);
    // Turns both polygons, and each valid cache, about the centre in the map plane.
    void rotate(const Angle& angle, const Vertex2& centre);
    // Every coordinate of the chosen polygon (and of its valid cache, which stays valid) becomes
    // centre + (p - centre) * factor.
    void expand(double factor, const Vertex3& centre, bool inner);
    // Removes the selected points of each polygon; a polygon that lost a point clears its cache flag. True
    // when either changed.
    bool removeSelectedPoints();
    // Swaps the distances, polygons, caches and cache flags of inner and outer.
    void switchInnerOuter();

    // A grid of 2 rows spanning the band: row 0 follows the inner draw polygon at z = innerValue, row 1 the
    // outer draw polygon at z = outerValue, both completed with the closest points of the other so that they
    // have equal counts n; n columns, one more repeating the first points when the inner polygon is closed.
    // Null when a polygon is missing or has fewer than two points, or when the counts still differ.
    shared::Ptr<ValGrid2> getFaciesSurface(double outerValue, double innerValue, bool spline) const;

    int getFaciesCode() const { return faciesCode_; }
    bool setFaciesCode(int code);
    double getInnerCenterDist() const { return innerCenterDist_; }
    bool setInnerCenterDist(double distance);
    double getOuterCenterDist() const { return outerCenterDist_; }
    bool setOuterCenterDist(double distance);
    Variable<double>& getFraction() { return fraction_; }
    const Variable<double>& getFraction() const { return fraction_; }
    DsFraction::FractionType getFractionType() const { return fractionType_; }
    bool setFractionType(DsFraction::FractionType type);
    bool useManual() const { return useManual_; }
    bool useManual(bool value);
    bool trustFraction() const { return trustFraction_; }
    bool trustFraction(bool value);

    void clearVariableExpr() { fraction_.clearExpr(); }
    // Appends the string form of the fraction.
    void getVariableExpr(StringVector& out) const { out.push_back(fraction_.getString()); }
    // Nothing is held at run time.
    void resetRedundant() const {}

    void serialize(CArchive& ar);

private:
    void copyValues(const DsTgsimFacies& other);
    shared::Ptr<Polygon3> getSplinePolygon(bool inner) const;

    shared::Ptr<Polygon3> innerPolygon_;
    shared::Ptr<Polygon3> outerPolygon_;
    mutable shared::Ptr<Polygon3> innerSpline_;
    mutable bool innerSplineValid_ = false;
    mutable shared::Ptr<Polygon3> outerSpline_;
    mutable bool outerSplineValid_ = false;
    int32_t faciesCode_ = UNDEF_INT;
    double innerCenterDist_ = 3.4028234663852886e38;
    double outerCenterDist_ = 3.4028234663852886e38;
    Variable<double> fraction_{0.0};
    DsFraction::FractionType fractionType_ = DsFraction::OTHER;
    bool useManual_ = false;
    bool trustFraction_ = false;
};

using DsTgsimFaciesVector = std::vector<DsTgsimFacies>;

// Inserts a copy of `facies` before position `index` (0 .. size; size appends). Any other position does
// nothing and returns false.
CELLORIA_API bool insertTgsimFacies(DsTgsimFaciesVector& vector, int index, const DsTgsimFacies& facies);
