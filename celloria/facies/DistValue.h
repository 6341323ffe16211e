#pragma once
// One drawn parameter of a facies body style (a body's direction, width, thickness, a channel's amplitude,
// the levee and crevasse sizes): a constant, a uniform, triangular, normal or lower-truncated normal draw,
// or the value of a surface at a body's position. The three parameters may be bound to workflow-variable
// expressions; a fourth value, the drift fraction, steers the drift curves of channel routes.
//
// Draws use the host's process-wide generator (host/math/Random.h): seed it first for a repeatable sequence.
// A draw never fails: an unknown kind, a surface value without a surface and a scalar draw of the surface
// kind give UNDEF_DOUBLE, which callers test with isDef.
//
// Archive (version 2): int32 version, param1..3 each as a Variable record (int32 0, double, CString), the
// drift fraction likewise, int32 kind, the surface tag. Version 1 holds bare doubles (drift included), version
// 0 bare parameters and no drift (loading keeps the previous drift). A newer version throws
// sys::NewerVersionException*, a short record CArchiveException*. The surface link is not stored.
// Not thread-safe.
#include "celloria/Export.h"
#include "host/base/Variable.h"
#include "host/geometry/Vertex2.h"
#include "host/math/MathEnums.h"
#include "host/util/UniqueTag.h"
#include "host/util/Vectors.h"
#include "platform/mfc/CArchive.h"

class Surface;
class UniqueTagMap;

class CELLORIA_API DistValue {
public:
    DistValue();
    DistValue(const DistValue& other);
    DistValue& operator=(const DistValue& other);
    ~DistValue() = default;

    // Sets kind and parameters, empties every expression, resets the drift fraction to 0.2 and drops the
    // surface tag and link.
    void set(mathEnums::Distribution kind, double a, double b, double c);

    mathEnums::Distribution getDistribution() const { return distribution_; }
    bool setDistribution(mathEnums::Distribution kind);
    const UniqueTag& getSurfaceTag() const { return surfaceTag_; }
    UniqueTag& getSurfaceTag() { return surfaceTag_; }
    bool setSurfaceTag(const UniqueTag& tag);
    const Surface* getSurface() const { return surface_; }
    // Run-time link, set by the host before a run.
    bool setSurface(const Surface* surface) const;

    const Variable<double>& getParam1() const { return param1_; }
    const Variable<double>& getParam2() const { return param2_; }
    const Variable<double>& getParam3() const { return param3_; }
    const Variable<double>& getDriftFraction() const { return driftFraction_; }
    Variable<double>& getParam1() { return param1_; }
    Variable<double>& getParam2() { return param2_; }
    Variable<double>& getParam3() { return param3_; }
    Variable<double>& getDriftFraction() { return driftFraction_; }

    // The surface kind with a surface linked.
    bool isDependentOfPosition() const;
    // One draw without a position (the surface kind gives UNDEF_DOUBLE).
    double getScalarValue() const;
    // One draw; the surface kind gives the middle of the surface's z range (UNDEF_DOUBLE without one).
    double getValue() const;
    // One draw at a position: the surface kind interpolates the surface where a coordinate is defined.
    double getValue(const Vertex2& position) const;
    // The range of the draws; UNDEF_DOUBLE for an open end.
    void getScalarSupport(double& low, double& high) const;
    // Whether `value`, drawn elsewhere, suits this position within the relative tolerance (absolute for
    // |value| <= tolerance). True when the value does not depend on the position; false when the surface
    // is undefined there.
    bool isAlmostEqual(const Vertex2& position, double value, double tolerance) const;
    bool isDirAlmostEqual(const Vertex2& position, double value, double tolerance) const;

    // Maps the surface tag; returns false.
    bool applyUniqueTagMap(const UniqueTagMap& map);
    void clearVariableExpr();
    // Appends the texts of param1, param2, param3 and the drift fraction.
    void getVariableExpr(StringVector& out) const;

    void serialize(CArchive& ar);

private:
    Variable<double> param1_;
    Variable<double> param2_;
    Variable<double> param3_;
    Variable<double> driftFraction_;
    mathEnums::Distribution distribution_ = mathEnums::DIST_CONSTANT;
    UniqueTag surfaceTag_;
    mutable const Surface* surface_ = nullptr;
};
