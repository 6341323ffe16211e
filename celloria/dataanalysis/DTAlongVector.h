#pragma once
// Step "1D trend": the trend value is a function of the point's projection u = direction . point on a
// unit direction. Forward subtracts f(u), back adds it. A point with no defined coordinate, or a step
// without a function, leaves values unchanged; where the function has no value at u the result is
// undefined. The step asks the chain for the point in its own xy and z coordinate systems.
// Angles: azimuth in degrees from the y axis toward the x axis, in (-180, 180]; dip in degrees, positive
// toward +z, in [-90, 90].
// Archive record: int32 version 0, the base record, an origin (three doubles, written as 0, 0, 0), the
// direction (three doubles), filter N, filter random (one byte each), max points (int32), xy and z system
// (uint32 each), function flag (one byte), then, when set, the function's points record. A stored origin
// other than 0 shifts the loaded function so that it is measured from the coordinate origin. A non-finite
// origin, direction or function coordinate read throws CArchiveException*.
#include "celloria/dataanalysis/DataTransformation.h"
#include "celloria/dataanalysis/PointSearchSettings.h"
#include "host/shapes/Function2.h"

// The settings of a 1D trend, in the archive's order (the function is kept beside them).
struct DTAlongVectorSettings {
    Vertex3 direction = Vertex3::unitZ();
    PointSearchValues search;
    DataTransformation::CooSystem xySystem = DataTransformation::WORLD;
    DataTransformation::CooSystem zSystem = DataTransformation::WORLD;
    bool operator==(const DTAlongVectorSettings&) const = default;
};

class CELLORIA_API DTAlongVector : public DataTransformation, public PointSearchSettings<DTAlongVectorSettings> {
    CELLORIA_DT_KIND(DTAlongVector, DataTransformation)
public:
    const Vertex3& getDirection() const { return settings_.direction; }
    // Stores `direction` normalised; a zero or undefined vector gives the undefined direction.
    void setDirection(const Vertex3& direction);
    // Dip 90 or more gives +z; otherwise (sin azimuth, cos azimuth, tan dip), normalised.
    void setDirection(double azimuthDegrees, double dipDegrees);
    double getAzimuthDegrees() const;
    double getDipDegrees() const;
    bool isAlongX() const { return settings_.direction.isAlmostEqual(Vertex3::unitX()); }
    bool isAlongY() const { return settings_.direction.isAlmostEqual(Vertex3::unitY()); }
    bool isAlongZ() const { return settings_.direction.isAlmostEqual(Vertex3::unitZ()); }
    // The projection of `point` on the direction; UNDEF_FLOAT when no coordinate of the point is defined.
    float getX(const Vertex3& point) const;

    const Function2* getFunction() const { return function_.get(); }
    Function2* getFunction() { return function_.get(); }
    // The function becomes a deep copy of `function`; null clears it.
    void copyFunctionFrom(const Function2* function);

    CooSystem getXYSystem() const { return settings_.xySystem; }
    CooSystem getZSystem() const { return settings_.zSystem; }
    bool setXYSystem(CooSystem system);
    bool setZSystem(CooSystem system);

    CooSystem getCooSystemXY() const override { return settings_.xySystem; }
    CooSystem getCooSystemZ() const override { return settings_.zSystem; }
    bool isEqualTo(const DataTransformation& other, Comparison mode) const override;
    // The direction has a defined coordinate.
    bool isOk() const override;
    bool needsPoint() const override { return true; }
    float transform(float value, const Vertex3& point, const Index3& cell) const override;
    float backTransform(float value, const Vertex3& point, const Index3& cell) const override;

    void Serialize(CArchive& ar) override;

protected:
    DTAlongVector();
    DTAlongVector(const DTAlongVector& other);
    ~DTAlongVector() override = default;

    using DataTransformation::copyFrom;
    virtual void copyFrom(const DTAlongVector& other);

private:
    static DTAlongVector* unconst(const DTAlongVector* step) { return const_cast<DTAlongVector*>(step); }
    // f(u) at the point: UNDEF_DOUBLE where the function has no value; `apply` false when the value passes.
    double trendAt(const Vertex3& point, bool& apply) const;

    shared::Ptr<Function2> function_;
};
