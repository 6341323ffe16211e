#pragma once
// FaciesObjectAlg: object modelling of facies bodies, channels and adaptive channels. Holds the age grid of
// the adaptive channels (shared by copies) and the ordering of well intervals into stratigraphic surfaces:
// the body ids of the intervals are sorted by their mean top layer and checked against what each well shows,
// intervals without id are tagged to surfaces inserted between, and the surfaces are kriged between the
// wells into the age grid (the layer of every surface at every column); kFromAge and ageFromK convert at a
// column, linearly between surfaces, counting from layer 0 at age 0 and one layer per unit of age below the
// last surface.
//
// `execute` runs object modelling for one zone: per body style it honours the wells, inserts bodies outside
// them up to the style's target and finally gives undefined cells the background; beside the facies it
// writes body numbers, azimuths and intra-body positions when the object record holds those properties.
// It returns false on cancel (no message; written cells stay) and on the flow-line errors (ms::error's
// answer). Failures of one insertion are returned as false and counted, never reported. Not thread-safe.
#include "celloria/Export.h"
#include "celloria/modelling/BasePropModAlg.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Windex3.h"
#include "host/util/Vectors.h"

class DefGrid3;
class FaciesBodyStyle;
class FaciesObject;
class FaciesHelper;
class FaciesIntervals;
class FaciesStatus;
class Cell3InfoArray;
class Points3;
class RegValGrid2;
namespace fluvial {
class AdaptiveChannel;
}
class RegValGrid3;

class CELLORIA_API FaciesObjectAlg : public BasePropModAlg {
    CELLORIA_IDENTITY(FaciesObjectAlg, BasePropModAlg)
public:
    static shared::Ptr<FaciesObjectAlg> create();
    static shared::Ptr<Shared> createShared();
    // The object as a FaciesObjectAlg when it is one and its duplicate is one too; null otherwise.
    static shared::Ptr<FaciesObjectAlg> duplicate(const Shared* object);
    Shared* duplicate() const override;

    FaciesObjectAlg(const FaciesObjectAlg& other);
    FaciesObjectAlg& operator=(const FaciesObjectAlg& other);
    ~FaciesObjectAlg() override;

    bool execute(const Interpolate3Style& settings) override;

    // The layer of `age` at the cell's column (math::round); round(age) without a grid.
    static int kFromAge(const Index3& cell, float age, FloatVector& ages, const RegValGrid3* grid);
    // The age of the cell's layer at its column; the layer itself without a grid.
    static float ageFromK(const Index3& cell, FloatVector& ages, const RegValGrid3* grid);

    const RegValGrid3* getAgeGrid() const { return ageGrid_.get(); }
    void releaseAgeGrid();

private:
    friend struct FaciesObjectAlgTestAccess;
    FaciesObjectAlg();

    // ---- the driver ----
    // Sets the helper up for one body style: cell size and box of the zone, positions, codes, channel cells
    // and the vertical trend (warnings only).
    void initHelper(FaciesHelper& helper, const FaciesBodyStyle* style, DefGrid3* channelMask, bool testMode) const;
    // Resets the body (0), azimuth and intra (undefined) properties held by the record in the zone's
    // filtered cells that hold no well value of them.
    void assignOtherOutput(const Interpolate3Style& settings, const DefGrid3* bodyMask, const DefGrid3* azimuthMask,
                           const DefGrid3* intraMask) const;
    // Gives the still undefined filtered cells the background (well cells the conditioning code).
    bool assignBackGround(const Interpolate3Style* settings, const DefGrid3* upscaledMask) const;
    // The flow-direction grid of the style's flow lines (degrees per column) into grid and helper; true
    // without flow lines, false when none can be made.
    bool makeFlowDirectionGrid(shared::Ptr<RegValGrid2>& grid, const FaciesBodyStyle* style,
                               FaciesHelper& helper) const;
    // False when the first two flow lines end inside the grid in both directions.
    bool checkFlowLinesLength(const FaciesBodyStyle* style, const FaciesHelper& helper) const;

    // ---- bodies ----
    // Stamps the body (stamp cell s on anchor n) into the facies; false when it may not be placed.
    bool insertBody(const FaciesBodyStyle* style, const FaciesHelper& helper, FaciesStatus& status,
                    const Index3& anchor, const Index3& stampCell, const Windex3& stampLimit, bool inWells,
                    double azimuth) const;
    // Honours the style's well intervals with bodies; false on cancel, an undefined attribute or when
    // the thickness stages run out.
    bool insertObjectsInWells(const FaciesBodyStyle* style, const FaciesHelper& helper, FaciesStatus& status,
                              const FaciesObject* object);
    // One body at a random place outside the wells; true when it was inserted.
    bool insertObjectOutsideWells(const FaciesBodyStyle* style, const FaciesHelper& helper, FaciesStatus& status,
                                  const FaciesObject* object) const;

    // ---- channels (fluvial ones in FaciesObjectAlgChannels.cpp; adaptive ones in FaciesObjectAlgAdaptive.cpp) ----
    bool insertChannelsInWells(const FaciesBodyStyle* style, const FaciesHelper& helper, FaciesStatus& status);
    bool insertChannelOutsideWells(const FaciesBodyStyle* style, const FaciesHelper& helper, FaciesStatus& status);
    // A channel start in cell coordinates (i, j as doubles): on the flow line through a random point of the
    // upstream edge of the grid's extent turned to the direction (compass degrees) and widened by the margin
    // across the flow. Outside every column, the grid's lattice frame gives it, possibly outside the lattice.
    Vertex2 getRandomStartCell(double direction, double amplitude, double margin) const;
    bool insertAdaptiveChannelsInWells(const FaciesBodyStyle* style, const FaciesHelper& helper, FaciesStatus& status,
                                       int& seed, FaciesIntervals& intervals, FloatVector& ages,
                                       FloatVector& intervalAges, int& bodyId);
    bool insertAdaptiveChannelOutsideWells(const FaciesBodyStyle* style, const FaciesHelper& helper,
                                           FaciesStatus& status, int& seed, const FaciesIntervals& intervals,
                                           FloatVector& ages);
    // ---- adaptive channels (FaciesObjectAlgAdaptive.cpp) ----
    // Expected channels and cells of the in-well channels, for the status report.
    void estimateAdaptiveChannel(const FaciesBodyStyle* style, const FaciesHelper& helper, FaciesStatus& status,
                                 const Cell3InfoArray& records, const FaciesIntervals& intervals, int& channels,
                                 int& cells) const;
    // Writes one channel whose parameters and centre are set, conditioned to the control points (z: the
    // interval thickness in layers, -1 no channel here, 0 or undefined unknown). False, reported, when the
    // settings cannot be prepared (also for a fairway deviation that is not positive and finite) or a
    // simulation fails.
    bool modelOneAdaptiveChannel(const FaciesBodyStyle* style, const FaciesHelper& helper, FaciesStatus& status,
                                 int& seed, Points3* controlPoints, IntVector& leveeThicknesses,
                                 fluvial::AdaptiveChannel& channel, FloatVector& ages, float age);

    // Per interval its body id (0: none), top layer and well; the distinct ids and wells in order of first
    // appearance. Always true.
    bool analyzeIntervals(const FaciesHelper& helper, const FaciesIntervals& intervals, IntVector& intervalIds,
                          IntVector& topLayers, IntVector& intervalWells, IntVector& ids, IntVector& wellList) const;
    // Sorts the ids (upper first) by their mean top layer and the above/below pairs the wells show. False for
    // contradicting wells (stratigraphy error set) and for equal tops of two ids in one well.
    bool stratSort(FaciesStatus& status, int idCount, int intervalCount, int tolerance, IntVector& intervalIds,
                   IntVector& topLayers, IntVector& intervalWells, IntVector& ids, FloatVector& meanTops,
                   IntVector& minTops, IntVector& maxTops) const;
    // Orders the intervals into surfaces: points (column i, column j, layer) per surface and well, the age of
    // every surface and of every interval. On false nothing but ids and ageIndices is filled.
    bool tagSurfaces(const FaciesBodyStyle* style, const FaciesHelper& helper, FaciesStatus& status,
                     const FaciesIntervals& intervals, Points3* points, FloatVector& ages, FloatVector& intervalAges,
                     IntVector& ids, IntVector& ageIndices) const;
    // Kriges the surfaces between the wells into a new age grid; a singular system gives the surface's mean
    // layer at that column. Nothing without ages or points. Always true.
    bool makeSurfaces(const FaciesBodyStyle* style, const FaciesHelper& helper, FaciesStatus& status,
                      const FaciesIntervals& intervals, Points3* points, FloatVector& ages);

    shared::Ptr<RegValGrid3> ageGrid_;
};
