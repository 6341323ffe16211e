#pragma once
// Structural uncertainty: a surface (a PosGrid2, or a RegValGrid2) or one horizon of a pillar grid is
// perturbed by an error field that the external sgsim program draws on a regular 2-D grid, zero at the control
// points (the well tops) when there are any. The field is scaled by a factor (a constant or a surface), added
// to the target, and the target is tied to the control points again; on request the field is handed to the
// host (iconizer::iconize) marked with an UncertaintyInfo.
//
// The engine files go into a fresh private folder of each run (GeoEASKit::setTmpDirectory) and stay there.
// Failures give false (reported where a message is named); the target changes only once the field exists, so
// a failed simulation leaves it untouched. Not thread-safe: a run changes the current directory, the preferred
// temporary folder, the process's random generator and this class's two ignore switches; runs must not overlap.
#include "celloria/Export.h"
#include "host/base/SharedPtr.h"
#include "platform/mfc/CString.h"

class FactorStyle;
class Interpolate3Style;
class PillarGrid2;
class Points3;
class PosGrid2;
class RegValGrid2;
class Shared;
class Surface;
class UncertaintyStyle;
class UniqueTag;

namespace sharedHelper {
class IHelper;
}

class CELLORIA_API UncertaintyAlg {
public:
    virtual ~UncertaintyAlg();

    // The error field of one run; null on failure. The base gives null.
    virtual shared::Ptr<RegValGrid2> createSequentialGausianSimulation() const;
    // Perturbs the target by the field times a constant; false for an undefined or non-finite constant. The
    // base gives false.
    virtual bool calculateByConstant(double value);
    // Perturbs the target by the field times the surface; false for a null surface. The base gives false.
    virtual bool calculateBySurface(const Surface* surface);
    // Kind 0: calculateByConstant of its DoubleStyle; kind 1: calculateBySurface of the surface its
    // UniqueTagStyle names. False for a null factor, another kind or a factor that is not of its kind's class.
    bool calculateByFactor(const FactorStyle* factor);

    // The control points with every z (their value) 0; null without control points.
    shared::Ptr<Points3> calculateControlPoints() const;
    // Fills the field with one realisation of the external engine. False on any failure (reported through
    // the kit, the limits, or the messages named for an empty grid and a missing result).
    bool assignBySequentialGausianSimulation(RegValGrid2* field) const;

    int seedIndex;
    const Points3* controlPoints;
    const UncertaintyStyle* uncertaintyStyle;
    CString tempFolder;

    // Set by "Ignore All" of the debug-file question, for the rest of the process.
    static bool ignoreWarnings;
    static bool ignoreErrors;

protected:
    UncertaintyAlg(const UncertaintyStyle* style, const Points3* points, int seedIndex, const CString& folder);
    UncertaintyAlg(const UncertaintyAlg& other) = default;
    UncertaintyAlg& operator=(const UncertaintyAlg& other) = default;

    // Hands the field to the host when the settings ask for it and the grid has an owner record.
    void publish(RegValGrid2* field, const Shared* grid, int index) const;
};

class CELLORIA_API PosGrid2UncertaintyAlg : public UncertaintyAlg {
public:
    PosGrid2UncertaintyAlg(const UncertaintyStyle* style, PosGrid2* surface, const Points3* points, int seedIndex,
                           const CString& folder);
    // A regular grid as the target: its node definitions are kept, undefined nodes stay out of the run.
    PosGrid2UncertaintyAlg(const UncertaintyStyle* style, RegValGrid2* grid, const Points3* points, int seedIndex,
                           const CString& folder);
    PosGrid2UncertaintyAlg(const PosGrid2UncertaintyAlg& other) = default;
    ~PosGrid2UncertaintyAlg() override;

    // False for null settings or factor, else calculateByFactor of a new algorithm with an empty folder.
    static bool adjustUncertainty(const UncertaintyStyle* style, const FactorStyle* factor, PosGrid2* surface,
                                  const Points3* points, int seedIndex);
    static bool adjustUncertainty(const UncertaintyStyle* style, const FactorStyle* factor, RegValGrid2* grid,
                                  const Points3* points, int seedIndex);

    shared::Ptr<RegValGrid2> createSequentialGausianSimulation() const override;
    bool calculateByConstant(double value) override;
    bool calculateBySurface(const Surface* surface) override;

    PosGrid2* targetSurface = nullptr;
    RegValGrid2* targetGrid = nullptr;

private:
    bool addField(RegValGrid2* field);
};

class CELLORIA_API PillarGrid2UncertaintyAlg : public UncertaintyAlg {
public:
    // The horizon index is also the seed index: every horizon draws its own seed.
    PillarGrid2UncertaintyAlg(const UncertaintyStyle* style, PillarGrid2* grid, int horizon, int referenceHorizon,
                              const Points3* points, const CString& folder);
    PillarGrid2UncertaintyAlg(const PillarGrid2UncertaintyAlg& other) = default;
    ~PillarGrid2UncertaintyAlg() override;

    static bool adjustUncertainty(const UncertaintyStyle* style, const FactorStyle* factor, PillarGrid2* grid,
                                  int horizon, int referenceHorizon, const Points3* points);

    shared::Ptr<RegValGrid2> createSequentialGausianSimulation() const override;
    bool calculateByConstant(double value) override;
    bool calculateBySurface(const Surface* surface) override;

    int horizonIndex;
    int referenceHorizon;
    PillarGrid2* pillarGrid;

private:
    bool addField(RegValGrid2* field);
};

// The tails of the simulation from the settings' output distribution: absolute tails as given, percentage
// tails on the range of the points' values ([-1e21, 1e21] without points or when the range is empty). False,
// reported, when the two come out equal.
CELLORIA_API bool findSimulationLimits(const Points3* points, Interpolate3Style& settings, double& minimum,
                                       double& maximum);
// The helper registered under the class name; null when none.
CELLORIA_API sharedHelper::IHelper* findHelperByClassName(const char* className);
CELLORIA_API sharedHelper::IHelper* findDataHelper();
// The surface the tag names through the "DataHelper"; null without helper, for an unknown tag or a non-surface.
CELLORIA_API const Surface* surfaceFromTag(const UniqueTag* tag);
