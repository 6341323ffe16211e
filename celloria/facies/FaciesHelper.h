#pragma once
// FaciesHelper: the working state of one object-modelling run that every body, channel and adaptive
// channel is written through. It knows which properties receive the facies code, body number, azimuth,
// intra-body position and age of a body, which cells are protected well cells (the masks), the zone's cell
// box and cell size, the probability trends that accept or reject a position, and the replacement tables.
// The cell writers decide whether well facies survive and which body wins a cell.
//
// The helper points to properties, grids and tables it does not own; it shares `ageProperty` (one value per
// grid cell: the age of the body that wrote the cell, UNDEF_INT stored as the undefined float). A copy
// shares the age property and copies every pointer as it is.
//
// Host choices: getCellCenterDepth gives the centre's elevation (z up), so the top surface of a body lies
// above its base; getDistance2(p, true) is the squared horizontal distance. A cell-centre grid holds each
// column's centre as a node position: a node's "value" is getNodePosition, caching a point is setNodePoint.
// Surface::isProbabilityTrue draws rnd::getUnit() <= the surface's value.
//
// Undefined positions and values make the tests answer false (or true where a member says so); no member
// reports a message. Writers are const: they change the pointed-to properties. Single-threaded.
#include "celloria/Export.h"
#include "celloria/properties/PropertyFilter.h"
#include "host/base/SharedPtr.h"
#include "host/geometry/Angle.h"
#include "host/geometry/Index2.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Vertex2.h"
#include "host/geometry/Vertex3.h"
#include "host/geometry/Windex3.h"
#include "host/util/Vectors.h"
#include "platform/mfc/CString.h"

class DanFaciesProportion;
class DefGrid3;
class FaciesBodyStyle;
class FaciesStatus;
class FloatProperty;
class Function2;
class IntProperty;
class PillarGrid2;
class RegValGrid2;
class Surface;
class ValGrid2;

class CELLORIA_API FaciesHelper {
public:
    // The age property gets the grid's cell counts (none for a null grid); then clear().
    FaciesHelper(const PillarGrid2* grid, PropertyFilter filter);
    FaciesHelper(const FaciesHelper& other) = default;
    FaciesHelper& operator=(const FaciesHelper& other) = default;
    ~FaciesHelper() = default;

    // Resets the per-style links and switches (see the members); the secondary well masks, cell box, cell
    // size, codes and counters other than changedCells keep their values.
    void clear();
    void clearUpscaledInfo() {
        upscaledCells = nullptr;
        unmatchedCells = nullptr;
    }
    // true: the well cells; false: the well cells not yet honoured.
    void setUpscaleGrid(DefGrid3* grid, bool upscaled) { (upscaled ? upscaledCells : unmatchedCells) = grid; }
    void setUpscaledBodyGrid(const DefGrid3* grid) { upscaledBodyCells = grid; }
    void setUpscaledAzimuthGrid(const DefGrid3* grid) { upscaledAzimuthCells = grid; }
    void setUpscaledIntraGrid(const DefGrid3* grid) { upscaledIntraCells = grid; }
    void initNewBody() const { changedCells = 0; }
    void initNewChannel() const {
        hasTarget = false;
        changedCells = 0;
    }

    bool isUpscaled(int n) const;
    bool isUpscaledBody(int n) const;
    bool isUpscaledAzimuth(int n) const;
    bool isUpscaledIntra(int n) const;
    // The body property's value (integer first); UNDEF_INT without one.
    int getBodyAt(int n) const;
    // UNDEF_INT outside the age property; setAgeAt ignores such a cell.
    int getAgeAt(int n) const;
    int getAgeAt(const Index3& cell) const;
    void setAgeAt(int n, int age) const;
    void setAgeAt(const Index3& cell, int age) const;

    // ---- cell writers ----
    // One cell of a channel (code a) or levee: the age, erosion and well rules decide whether it is written;
    // a written cell gets body number, azimuth, intra value and age, and its code unless it is a well cell.
    void setCodeAt(const Index3& cell, int code, double azimuth, int unused, int top, int base, int age) const;
    // Whether a channel may pass the cell: false only on a well cell of the filter holding another code; a
    // well cell of this code counts in matchedCells.
    bool canSetCodeAt(const Index3& cell, int code) const;
    void setBodyAt(int n, int code) const;
    // Degrees, negative ones plus 360. An undefined, non-finite or out-of-float-range azimuth stores the
    // undefined float.
    void setAzimuthAt(int n, double azimuth) const;
    void setIntraAt(int n, double x) const;
    // The position of the cell inside a body from layer top to layer base (intraSimbox: in layers, else in
    // depth; intraRelative: divided by the thickness and kept in [0, 1]).
    void setIntraAt(const Index3& cell, int top, int base) const;

    // ---- positions ----
    Vertex2 getCellPosition2(const Index2& column) const;
    // The column's centre or, where it has none, that of a nearby column found in growing rings (undefined
    // when none is found before the ring reaches the smaller node count minus one); found points are cached.
    Vertex2 getCellPosition2Closest(const Index2& column) const;
    Index2 getIndex2Closest(const Index2& column) const;
    // A start position in cell coordinates, i over cellLimit's i range plus one cell, j over its j range; the
    // amplitudes keep it away from the margins.
    Vertex2 getStartCell(double amplitudeI, double amplitudeJ) const;
    Vertex2 getStartCellForTest() const;
    double getStartCellK(const FaciesBodyStyle* style, double thickness) const;
    // A margin-avoiding remap of a uniform position x in [0, range]; x itself for amplitude 0 or a range <= 0.
    static double amplitudeCorrect(double x, double range, double amplitude);

    // ---- trends ----
    bool isVerticallyOk(double k) const;
    bool isHorizontallyOk(const Surface* surface, const FloatProperty* property, int k, const Index2& column) const;
    bool isHorizontallyOkFairway(const Surface* surface, const FloatProperty* property, int k, const Index2& column,
                                 const Angle& direction, double width) const;
    bool initVerticalTrend(const Function2* function);
    bool initVerticalTrendFromProperty(const FloatProperty* property);
    // False without probabilities, else the curve's isOk for the zone's layer count (hint set).
    bool initDanVerticalTrend(const DanFaciesProportion& proportion, CString& hint);
    bool initMaxLayerProb(const FloatProperty* property);
    bool checkProbabilityRangeVolume(const FloatProperty* property);
    bool checkProbabilityRangeVertical() const;
    bool checkProbabilityRangeSurface(const Surface* surface) const;

    // ---- state (see the class comment) ----
    IntProperty* bodyIntProperty = nullptr;
    FloatProperty* bodyFloatProperty = nullptr;
    int bodyCode = UNDEF_INT;  // UNDEF_INT: every code receives the body number
    FloatProperty* azimuthProperty = nullptr;
    mutable Vertex3 previousCenter;
    mutable Vertex3 currentCenter;
    FloatProperty* intraProperty = nullptr;
    bool intraFromTop = true;
    bool intraSimbox = true;
    bool intraRelative = true;
    shared::Ptr<FloatProperty> ageProperty;
    const IntProperty* bodyInProperty = nullptr;
    FaciesStatus* status = nullptr;
    PropertyFilter filter;
    IntProperty* faciesProperty = nullptr;
    const IntProperty* backgroundProperty = nullptr;
    DefGrid3* upscaledCells = nullptr;
    DefGrid3* unmatchedCells = nullptr;
    const DefGrid3* upscaledBodyCells = nullptr;
    const DefGrid3* upscaledAzimuthCells = nullptr;
    const DefGrid3* upscaledIntraCells = nullptr;
    const ValGrid2* cellCenters = nullptr;
    ValGrid2* closestCellCenters = nullptr;
    Vertex2 defaultPosition;
    const RegValGrid2* flowDirection = nullptr;
    double gridDiagonal = 0.0;
    double cellDiagonal = 0.0;
    double meanCellSize = 0.0;
    Windex3 cellLimit;
    Vertex3 cellSize;
    Angle gridRotation;
    bool hasVerticalTrend = false;
    FloatVector verticalTrend;
    FloatVector maxLayerProbability;
    int faciesCode = UNDEF_INT;
    bool thicknessRelative = false;
    bool testMode = false;
    int leveeCode = UNDEF_INT;
    int crevasseCode = UNDEF_INT;
    bool useLevee = false;
    bool useCrevasse = false;
    bool erodeChannels = false;
    bool leveeWidthRelative = false;
    DefGrid3* channelCells = nullptr;
    mutable bool hasTarget = false;
    mutable Vertex2 target;
    DefGrid3* stampGrid = nullptr;
    // While stampKnown, every defined cell of stampGrid lies in stampUsed (undefined: none), so the next body
    // clears only that box. clear() forgets it, and the whole stamp is cleared once.
    mutable Windex3 stampUsed;
    mutable bool stampKnown = false;
    const BoolVector* replaceable = nullptr;
    const BoolVector* replaceableBackground = nullptr;
    int backgroundCode = UNDEF_INT;
    const PillarGrid2* grid = nullptr;
    mutable int matchedCells = 0;
    mutable int changedCells = 0;

private:
    int cellIndexOf(const Index3& cell) const;
    // The number of layers of the facies property (0 without one).
    int getNoLayers() const;
    void normalizeVerticalTrend();
};
