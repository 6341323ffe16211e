#pragma once
// MainPropModAlg: the entry of a property-modelling run for one zone. The host fills the run state (grid,
// filter, output, conditioning data, zone names and range) and calls `mainExecute` with the zone's
// settings. The driver decides whether the zone is modelled at all, runs it as a whole or facies by facies,
// creates the algorithm of the settings' method (`createPropModAlg`, through PropModAlgRegistry), gives it
// a copy of the run state and runs it with pre- and post-processing. After a successful run it finishes the
// output: unfiltered cells of the zone take the copy property, cells without volume become undefined and
// holes are filled where the method asks for it. A failed run leaves the output as the algorithm wrote it.
//
// Run facies by facies, each facies' holes are filled right after its run from cells of that facies: by the
// method's fill within the facies, then from the nearest modelled cell of the facies, nearest in steps between face
// neighbours through the zone's cells of any facies; among cells as near, the one of the lowest linear index. A few
// holes search from themselves within a quarter pass over the zone; the others (all of them past that) are reached
// by one search from all the facies' modelled cells that stops at the last hole. So a facies costs at most 1.25
// passes over the zone whatever its holes, and the run holds one byte per cell of the zone's layers, with the cells
// of the search's largest levels, while it lasts. Cells of a facies that no modelled cell of it reaches are left to
// the zone's fill, which takes the values of other facies; they are counted per facies code
// (`getCellsFilledFromOtherFacies`) and reported in one ms::warning per facies. So are the cells of a facies whose
// run failed when the user chose to go on with the other facies (`getFailedFacies`). When memory runs out in a
// facies' fill, it is said (one ms::outOfMemory) and the run goes on: the facies' holes not yet filled are left to
// the zone's fill and counted as those above (all that the method's own fill leaves when memory ran out for their
// list), and the next facies fills its own. The record of those cells is made before the first facies runs; when
// memory runs out for it, that is said and the run fails with nothing modelled.
//
// The driver may be reused for many zones; `codeMask` (the mask of one facies code) is kept between runs
// and made again whenever the output's cell counts change. The filter is narrowed to one facies only for
// the duration of one facies run and put back also when an algorithm throws. Failures of the driver's own
// are returned as false without a message; the algorithms report theirs. Not thread-safe.
#include "celloria/Export.h"
#include "celloria/modelling/BasePropModAlg.h"
#include "host/math/Undef.h"

#include <map>
#include <vector>

class IntProperty;

class CELLORIA_API MainPropModAlg : public BasePropModAlg {
    CELLORIA_IDENTITY(MainPropModAlg, BasePropModAlg)
public:
    static shared::Ptr<MainPropModAlg> create();
    static shared::Ptr<Shared> createShared();
    // The object as a MainPropModAlg when it is one and its duplicate is one too; null otherwise.
    static shared::Ptr<MainPropModAlg> duplicate(const Shared* object);
    Shared* duplicate() const override;

    MainPropModAlg(const MainPropModAlg& other);
    MainPropModAlg& operator=(const MainPropModAlg& other);
    ~MainPropModAlg() override;

    // The property whose values fill the cells of the zone that the run does not model (not owned; null:
    // none).
    void setCopyProperty(const Property* property) { copyProperty_ = property; }
    const Property* getCopyProperty() const { return copyProperty_; }

    // Models the zone: false for null settings, without output property or grid, for method 12 without
    // facies conditioning and when the run fails; true when the zone has nothing to model (it then takes
    // the copy property in every cell of its layers).
    bool mainExecute(const Interpolate3Style* settings, bool fillHoles);
    // Creates the algorithm of the settings' method, gives it this run state and runs it with pre- and
    // post-processing. True without doing anything when the filter selects no cell; false for method 12
    // and for a method without algorithm.
    bool execute(const Interpolate3Style& settings) override;

    // The algorithm of a method code; null when the code has none. Codes below 6 and above 29 take the
    // algorithm of 7; 6 takes the one of 16 when the in-process engines are in use, else the one of 7.
    static shared::Ptr<BasePropModAlg> createPropModAlg(int method);

    // Copies the copy property into every cell of the zone's layers, filtered or not.
    void insertCopyProperty();

    // The cells per facies code that the last `mainExecute` filled from neighbouring cells of other facies, because
    // no modelled cell of their own facies in the zone reaches them, or because their facies' run failed and the user
    // chose to go on (the code is then among `getFailedFacies`); empty when there were none.
    const std::map<int, int>& getCellsFilledFromOtherFacies() const { return filledFromOtherFacies_; }
    // Whether a run reports those cells itself, one ms::warning per facies (the default). A host that reports them
    // in its own words turns this off and reads `getCellsFilledFromOtherFacies`.
    void warnOfFillsFromOtherFacies(bool warn) { warnOfFillsFromOtherFacies_ = warn; }
    // The facies codes whose run failed in the last `mainExecute`, in the order they ran: the last one ended the
    // run when it failed, the others were passed over at the user's word. Empty when none failed.
    const std::vector<int>& getFailedFacies() const { return failedFacies_; }
    // The code of the facies whose run is under way, so that what a run reports can be told apart by facies;
    // UNDEF_INT outside a facies' run.
    int getRunningFacies() const { return runningFacies_; }

private:
    class NearestFill;

    MainPropModAlg();

    bool executeEachFacies(const Interpolate3Style& settings, const IntProperty* facies, bool fillHoles);
    bool executeFacies(const Interpolate3Style& settings, const IntProperty* facies, int code, bool fillHoles);
    void fillFaciesHoles(const Interpolate3Style& settings, int code, const PropertyFilter& zone);
    void keepCellsOfFailedFacies(int code);
    void setCodeFilter(const IntProperty* facies, int code);
    void insertCopyPropertyInUnfiltered();
    void setUndefToZeroVolumeCells();
    void ensureValues(const Interpolate3Style& settings, bool fillHoles);
    int countHolesOf(const IntProperty& facies, int code) const;
    void countUnlistedHoles(const IntProperty* facies);
    void noteFillsFromOtherFacies(const IntProperty* facies);

    // What a facies' own fill left to the zone's fill. The cells are listed; when memory ran out before they could
    // be, the facies is `unlisted` and its cells without a value are counted around the zone's fill instead
    // (`holes`: the count before it).
    struct LeftToOtherFacies {
        std::vector<int> cells;
        bool unlisted = false;
        int holes = 0;
    };

    shared::Ptr<DefGrid3> codeMask_;
    NearestFill* nearestFill_ = nullptr;  // the facies' nearest-cell fill while mainExecute runs, owned by it
    const Property* copyProperty_ = nullptr;
    std::map<int, LeftToOtherFacies> leftToOtherFacies_;  // per facies code in use, made before the facies run
    std::map<int, int> filledFromOtherFacies_;
    std::vector<int> failedFacies_;
    int runningFacies_ = UNDEF_INT;
    bool warnOfFillsFromOtherFacies_ = true;
};
