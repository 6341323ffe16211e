#pragma once
// Variogram records of the data analysis of one zone or facies.
//
// DanDirVariogram: the experimental-variogram search settings of one direction (search range, number of
// lags, tolerance, band width, search angle in degrees, vertical thickness, inside zone, show number of
// pairs) and the model range of that direction. Archive (version 0): int32 version, search range (double),
// number of lags (int32), tolerance, band width, search angle, vertical thickness (doubles), inside zone
// (byte), range (double), show number of pairs (byte): 58 bytes.
//
// DanVariogram: the variogram model of the zone (type, nugget, azimuth and dip in compass degrees, the
// major, minor and vertical ranges) and the three search directions. Archive (version 1): int32 version,
// the major, minor and vertical DanDirVariogram records, simbox mode (uint32; one byte in version 0, read as
// 1 when non-zero), type (uint32), nugget, azimuth, dip (doubles): 210 bytes.
//
// Loading reads a record whole before it takes it: a short record throws CArchiveException* and the object
// stays as it was; a newer version throws sys::NewerVersionException*. Setters return whether the value
// changed (doubles compared exactly). Value types; not thread-safe.
#include "celloria/Export.h"
#include "host/base/Identifyable.h"
#include "host/geometry/Angle.h"
#include "host/geometry/Vertex3.h"
#include "host/math/MathEnums.h"
#include "platform/mfc/CArchive.h"

#include <cstdint>

class DsVariogram;

class CELLORIA_API DanDirVariogram {
public:
    DanDirVariogram() = default;
    DanDirVariogram(const DanDirVariogram& other) = default;
    DanDirVariogram& operator=(const DanDirVariogram& other) = default;
    ~DanDirVariogram() = default;

    double getSearchRange() const { return searchRange_; }
    bool setSearchRange(double value);
    int getNoLags() const { return noLags_; }
    bool setNoLags(int value);
    double getTolerance() const { return tolerance_; }
    bool setTolerance(double value);
    double getBandWidth() const { return bandWidth_; }
    bool setBandWidth(double value);
    // Degrees.
    double getSearchAngle() const { return searchAngle_; }
    bool setSearchAngle(double value);
    // The search angle as an Angle (the degrees as they are, compass convention).
    Angle getMathSearchAngle() const;
    double getVerticalThickness() const { return verticalThickness_; }
    bool setVerticalThickness(double value);
    bool insideZone() const { return insideZone_; }
    bool insideZone(bool value);
    bool showNoPairs() const { return showNoPairs_; }
    bool showNoPairs(bool value);
    double getRange() const { return range_; }
    bool setRange(double value);

    void serialize(CArchive& ar);
    void resetRedundant() const {}

private:
    double searchRange_ = 2000.0;
    int32_t noLags_ = 8;
    double tolerance_ = 0.0;
    double bandWidth_ = 200.0;
    double searchAngle_ = 50.0;
    double verticalThickness_ = 20.0;
    bool insideZone_ = true;
    bool showNoPairs_ = true;
    double range_ = 500.0;
};

class CELLORIA_API DanVariogram : public Identifyable {
    CELLORIA_IDENTITY(DanVariogram, Identifyable)
public:
    enum SimboxMode : int32_t { SIMBOX_OFF = 0, SIMBOX_ON = 1 };

    DanVariogram();
    DanVariogram(const DanVariogram& other) = default;
    DanVariogram& operator=(const DanVariogram& other) = default;
    ~DanVariogram() override = default;

    DanDirVariogram& getMajor() { return major_; }
    const DanDirVariogram& getMajor() const { return major_; }
    DanDirVariogram& getMinor() { return minor_; }
    const DanDirVariogram& getMinor() const { return minor_; }
    DanDirVariogram& getVertical() { return vertical_; }
    const DanDirVariogram& getVertical() const { return vertical_; }

    SimboxMode getSimboxMode() const { return simboxMode_; }
    bool setSimboxMode(SimboxMode mode);
    mathEnums::VariogramFunc getType() const { return type_; }
    bool setType(mathEnums::VariogramFunc type);
    double getNugget() const { return nugget_; }
    bool setNugget(double value);
    // Compass degrees.
    double getAzimuth() const { return azimuth_; }
    bool setAzimuth(double value);
    double getDip() const { return dip_; }
    bool setDip(double value);

    // (major range, minor range, vertical range).
    Vertex3 getRange() const { return Vertex3(major_.getRange(), minor_.getRange(), vertical_.getRange()); }
    // Major range over minor range, by IEEE division (a minor range of 0 gives an infinite or NaN ratio).
    double getRatio() const { return major_.getRange() / minor_.getRange(); }
    // The azimuth as a mathematical angle (90 degrees minus the azimuth).
    Angle getMathAzimuth() const;
    Angle getMathDip() const;

    // Fills the host's modelling variogram: ranges, type (set only when it differs), and the values of
    // nugget, ratio, azimuth and dip, whose workflow-variable expressions are emptied.
    void copyTo(DsVariogram& target) const;

    void serialize(CArchive& ar);
    void resetRedundant() const {}

private:
    DanDirVariogram major_;
    DanDirVariogram minor_;
    DanDirVariogram vertical_;
    SimboxMode simboxMode_ = SIMBOX_ON;
    mathEnums::VariogramFunc type_ = mathEnums::VARFUNC_SPHERICAL;
    double nugget_ = 0.2;
    double azimuth_ = 0.0;
    double dip_ = 0.0;
};
