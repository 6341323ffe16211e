#pragma once
// The host's zone-building settings, small data objects holding what the zone building reads:
// - MakeZoneStyle: one sub-zone's method and values;
// - MakeZonesStyle: the settings of a whole zone building (also the settings of the tie to well tops);
// - HorizonStyle: one horizon's uncertainty factor settings;
// - ZoneLogCorrectionVector: the zone-log corrections of one horizon.
// Values are stored as given; none is checked here. Not stored. Not thread-safe.
#include "host/base/Variable.h"
#include "host/geometry/GeoEnums.h"
#include "host/grid2d/WellAdjustStyle.h"
#include "host/util/Vectors.h"

class FactorStyle;
class Surface;

class MakeZoneStyle {
public:
    // The methods of a sub-zone.
    enum Method : int32_t { PERCENTAGE = 0, CONSTANT = 1, CONFORMABLE = 2, ISOCHORE = 3, REST = 4 };

    int getMethod() const { return method_; }
    void setMethod(int method) { method_ = method; }
    // Thickness in the grid's length unit.
    const Variable<double>& getConstant() const { return constant_; }
    void setConstant(double thickness) { constant_ = Variable<double>(thickness); }
    // Percent of the top-to-base thickness.
    const Variable<double>& getPercentage() const { return percentage_; }
    void setPercentage(double percent) { percentage_ = Variable<double>(percent); }
    // Not owned; null when none is given.
    const Surface* getIsochore() const { return isochore_; }
    void setIsochore(const Surface* surface) { isochore_ = surface; }
    // Whether the volume correction may change this zone.
    bool getCorrection() const { return correction_; }
    void setCorrection(bool on) { correction_ = on; }

private:
    int method_ = PERCENTAGE;
    Variable<double> constant_{0.0};
    Variable<double> percentage_{0.0};
    const Surface* isochore_ = nullptr;
    bool correction_ = false;
};

class MakeZonesStyle : public WellAdjustStyle {
    CELLORIA_IDENTITY(MakeZonesStyle, WellAdjustStyle)
public:
    struct Values {
        int32_t buildingDirection = 1;  // 0 from the base upwards, 1 from the top downwards, 2 both
        geoEnums::HeightAlong thicknessDirection = geoEnums::HEIGHT_ALONG_Z;  // 0: the grid's own
        int32_t correctionMode = 2;                                           // 0 proportional, 1 equal, 2 none
        bool lift = false;
        int32_t liftParameter = 0;
        bool adjustWhileBuilding = false;
        bool adjustAfterwards = false;
        bool useHorizonsWellSettings = false;
        bool topUnconformity = false;
        bool baseUnconformity = false;
        bool normals = false;
        bool minThicknessOn = false;
        bool minThicknessPerZone = false;
        double minThickness = 0.0;
        int32_t minThicknessDirection = 2;  // 0 upwards, 1 downwards, 2 the building direction
        bool operator==(const Values&) const = default;
    };

    static shared::Ptr<MakeZonesStyle> create();
    Shared* duplicate() const override { return new MakeZonesStyle(*this); }

    const Values& getValues() const { return values_; }
    Values& values() { return values_; }

protected:
    MakeZonesStyle() = default;
    MakeZonesStyle(const MakeZonesStyle&) = default;
    ~MakeZonesStyle() override = default;

private:
    Values values_;
};

class HorizonStyle {
public:
    // The horizon's uncertainty factor settings; not owned, null when none.
    const FactorStyle* getUncertainty() const { return uncertainty_; }
    void setUncertainty(const FactorStyle* factor) { uncertainty_ = factor; }

private:
    const FactorStyle* uncertainty_ = nullptr;
};

class ZoneLogCorrectionVector {
public:
    // One correction per well, in the host's order; what it means is the host's.
    DoubleVector corrections;
};
