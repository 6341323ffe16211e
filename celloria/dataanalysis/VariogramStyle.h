#pragma once
// Settings of one experimental-variogram computation: the data used (the whole property or the well logs in
// the cells), the search direction (horizontal, isotropic or along an orientation with an angle tolerance,
// or vertical), band width, ranges and numbers of lags in X and Y (length units), the vertical influence
// between layers, the difference function, standardisation, sample variogram or variogram map, and how the
// result is handed back. Also the texts shown with a result. Angles are compass degrees.
//
// Setters return false, changing nothing, when the new value equals the stored one (the orientation is
// compared by its value only, the tags by their equality). Any ranges, lags and distances are accepted.
//
// Archive (version 0): int32 version, the Style part, then input type (uint32), use filter (byte), variogram
// type (uint32), range X, range Y (doubles), lags X, lags Y (int32), use transform (byte), transform
// multiplier and addend (doubles), standardize, isotropic (bytes), orientation (Angle form), angle tolerance
// (double), use band width (byte), band width (double), vertical (byte), z influence (uint32), z influence
// cells (int32), z influence distance (double), inside zone, make variogram map, output as surface,
// overwrite last (bytes), the last used surface, points and variogram tags (16 bytes each). A newer version
// throws sys::NewerVersionException*, a short record CArchiveException*. Not thread-safe.
#include "celloria/Export.h"
#include "celloria/properties/PropEnums.h"
#include "host/base/Style.h"
#include "host/geometry/Angle.h"
#include "host/math/MathEnums.h"
#include "host/util/UniqueTag.h"
#include "platform/mfc/CString.h"

#include <cstdint>

class CELLORIA_API VariogramStyle : public Style {
    DECLARE_SERIAL(VariogramStyle)
    CELLORIA_IDENTITY(VariogramStyle, Style)
public:
    // Which layers a cell's pairs may come from.
    enum ZInfluence : int32_t {
        Z_SAME_LAYER = 0,  // the cell's own layer
        Z_CELLS = 1,       // a number of layers above and below
        Z_DISTANCE = 2,    // a vertical distance
    };

    static shared::Ptr<VariogramStyle> create() { return shared::Ptr<VariogramStyle>(new VariogramStyle()); }
    // A deep copy when `object` is a VariogramStyle, else an empty handle.
    static shared::Ptr<VariogramStyle> duplicate(const Shared* object);
    Shared* duplicate() const override { return new VariogramStyle(*this); }

    void Serialize(CArchive& ar) override;
    void reset() override;
    // Maps the last used surface, points and variogram tags; returns false.
    bool applyUniqueTagMap(const UniqueTagMap& map) override;

    mathEnums::VariogramType getVariogramType() const { return s_.variogramType; }
    bool setVariogramType(mathEnums::VariogramType type);
    propEnums::FilterType getInputType() const { return s_.inputType; }
    bool setInputType(propEnums::FilterType type);
    bool useFilter() const { return s_.useFilter; }
    bool useFilter(bool value);
    bool useTransform() const { return s_.useTransform; }
    bool useTransform(bool value);
    double getTransformMult() const { return s_.transformMult; }
    bool setTransformMult(double value);
    double getTransformAdd() const { return s_.transformAdd; }
    bool setTransformAdd(double value);
    bool useStandardize() const { return s_.standardize; }
    bool useStandardize(bool value);
    bool isIsotropic() const { return s_.isotropic; }
    bool isIsotropic(bool value);
    const Angle& getOrientation() const { return s_.orientation; }
    // Compares the value only; an equal value in another convention keeps the stored angle.
    bool setOrientation(const Angle& angle);
    // Compass degrees either side of the orientation; the searches take [0, 90] (90 is the half plane) and
    // refuse any other value with angleToleranceError. The setter stores any value.
    double getAngleTolerance() const { return s_.angleTolerance; }
    bool setAngleTolerance(double value);
    static bool isValidAngleTolerance(double degrees) { return degrees >= 0.0 && degrees <= 90.0; }
    // The message a search gives for an angle tolerance it refuses, naming the value.
    static CString angleToleranceError(double degrees);
    bool useBandWidth() const { return s_.useBandWidth; }
    bool useBandWidth(bool value);
    double getBandWidth() const { return s_.bandWidth; }
    bool setBandWidth(double value);
    double getRangeX() const { return s_.rangeX; }
    bool setRangeX(double value);
    double getRangeY() const { return s_.rangeY; }
    bool setRangeY(double value);
    int getLagsX() const { return s_.lagsX; }
    bool setLagsX(int value);
    int getLagsY() const { return s_.lagsY; }
    bool setLagsY(int value);
    bool isVertical() const { return s_.vertical; }
    bool isVertical(bool value);
    ZInfluence getZInfluence() const { return s_.zInfluence; }
    bool setZInfluence(ZInfluence value);
    int getZInfluenceCells() const { return s_.zInfluenceCells; }
    bool setZInfluenceCells(int value);
    double getZInfluenceDistance() const { return s_.zInfluenceDistance; }
    bool setZInfluenceDistance(double value);
    bool useInsideZone() const { return s_.insideZone; }
    bool useInsideZone(bool value);
    bool makeVariogramMap() const { return s_.makeVariogramMap; }
    bool makeVariogramMap(bool value);
    bool outputAsSurface() const { return s_.outputAsSurface; }
    bool outputAsSurface(bool value);
    bool overwriteLast() const { return s_.overwriteLast; }
    bool overwriteLast(bool value);
    const UniqueTag& getLastUsedSurfaceTag() const { return s_.lastUsedSurfaceTag; }
    UniqueTag& getLastUsedSurfaceTag() { return s_.lastUsedSurfaceTag; }
    bool setLastUsedSurfaceTag(const UniqueTag& tag);
    const UniqueTag& getLastUsedPointsTag() const { return s_.lastUsedPointsTag; }
    UniqueTag& getLastUsedPointsTag() { return s_.lastUsedPointsTag; }
    bool setLastUsedPointsTag(const UniqueTag& tag);
    const UniqueTag& getLastUsedVariogramTag() const { return s_.lastUsedVariogramTag; }
    UniqueTag& getLastUsedVariogramTag() { return s_.lastUsedVariogramTag; }
    bool setLastUsedVariogramTag(const UniqueTag& tag);

    // The search direction of the computation: the orientation as a mathematical angle, modulo 180 degrees
    // in [-90, 90).
    Angle getMathAngle() const;
    // Isotropic and not vertical.
    bool isRealIsotropic() const;
    // The input type reads well logs in cells (types 1 and 2).
    bool needLogsInCells() const;
    // The layer search stays inside the cell's zone and reaches other layers.
    bool needZoneIndices() const;
    // The lines shown with a result: the input type (when asked for), then, for a sample variogram, the
    // orientation and the angle tolerance.
    CString getResultComments(bool withInputType) const;
    // "(Vertical)", "(Isotropic)" or "(<angle> deg)"; empty for a variogram map.
    CString getNameSuffix() const;

protected:
    VariogramStyle();
    VariogramStyle(const VariogramStyle& other);
    ~VariogramStyle() override = default;

private:
    void localReset();
    void copyFrom(const VariogramStyle& other);
    // The orientation in degrees in (-180, 180], as the texts show it.
    CString getAngleText() const;

    // Every field, with its default.

    struct Settings {
        mathEnums::VariogramType variogramType = mathEnums::VARIOGRAM_SEMI;
        propEnums::FilterType inputType = propEnums::FILTER_UPSCALED_LOGS;
        bool useFilter = true;
        bool useTransform = false;
        double transformMult = 1.0;
        double transformAdd = 0.0;
        bool standardize = true;
        bool isotropic = true;
        Angle orientation = Angle::null();
        double angleTolerance = 30.0;
        bool useBandWidth = false;
        double bandWidth = 500.0;
        double rangeX = 3000.0;
        double rangeY = 3000.0;
        int32_t lagsX = 10;
        int32_t lagsY = 10;
        bool vertical = false;
        ZInfluence zInfluence = Z_SAME_LAYER;
        int32_t zInfluenceCells = 3;
        double zInfluenceDistance = 50.0;
        bool insideZone = true;
        bool makeVariogramMap = false;
        bool outputAsSurface = true;
        bool overwriteLast = true;
        UniqueTag lastUsedSurfaceTag = UniqueTag::undef_;
        UniqueTag lastUsedPointsTag = UniqueTag::undef_;
        UniqueTag lastUsedVariogramTag = UniqueTag::undef_;

        bool operator==(const Settings&) const = default;
    };

    Settings s_;
};
