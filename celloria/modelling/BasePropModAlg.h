#pragma once
// BasePropModAlg: the common base of every property-modelling algorithm. It holds the run state of one
// modelling run for one zone (grid, cell filter, output property, conditioning property and well data, zone
// names, horizon indices), collects from the well data the conditioning records of the run on demand, keeps
// the lazily built cell-centre grids and boundary of the zone, owns the data transformers that the pre- and
// post-processing apply around the algorithm, and sets up the facies probabilities of facies methods.
//
// A concrete algorithm implements `execute`; the driver copies its run state into one (`copy`) and runs it
// through `executeWithPrePost`: transform the records, execute, back transform and truncate the result,
// write the conditioning values back into their cells and make the output consistent with the grid.
//
// Records: `upscaled` and `upscaledIndices` are rebuilt from the well data before use whenever a setter of
// the grid, the zone, the conditioning property or the well data marked them dirty. A cell is collected only
// when it lies inside the grid's and the conditioning property's cell counts, its centre is defined and the
// conditioning property defines it. `upscaledMin`/`upscaledMax` are the range of the collected values before
// any transformation; 3.4028235e38 when there is none.
//
// Ownership: grids, properties and well data belong to the host and are held by plain pointers for one run;
// the filter's mask must outlive the run state. The cell-centre grids and the boundary are shared with the
// copies made by `copy`. Failures are reported through ms:: (ms::error answers false) and returned as false;
// nothing throws. Not thread-safe: one algorithm object serves one run on one thread, and the records and
// caches are filled lazily by const members. `canUseGeostatDll` is the one process-wide answer (atomic); what
// happened in a run (its work-file failures) belongs to the run.
#include "celloria/Export.h"
#include "celloria/modelling/BVTransformer3D.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/modelling/FunctionTransformer3D.h"
#include "celloria/modelling/LogTransform3D.h"
#include "celloria/modelling/NormalTransformer3D.h"
#include "celloria/modelling/PropertyTransformer3D.h"
#include "celloria/modelling/ShiftScaleTransformer3D.h"
#include "celloria/modelling/SurfaceTransformer3D.h"
#include "celloria/properties/PropertyFilter.h"
#include "host/base/PtrVector.h"
#include "host/base/Shared.h"
#include "host/base/SharedPtr.h"
#include "host/geometry/Index3Vector.h"
#include "host/geometry/Window1.h"
#include "host/util/Vectors.h"
#include "platform/mfc/CString.h"

class DataTransformations;
class DefGrid3;
class FloatProperty;
class Function2;
class Interpolate3Style;
class LogsInCells;
class PillarGrid2;
class Polygons3;
class ProbabilityTrend;
class Property;
class ValGrid2;

class CELLORIA_API BasePropModAlg : public Shared {
    CELLORIA_IDENTITY(BasePropModAlg, Shared)
public:
    ~BasePropModAlg() override;
    // The algorithm as a BasePropModAlg when it is one and its duplicate is one too; null otherwise.
    static shared::Ptr<BasePropModAlg> duplicate(const Shared* object);
    using Shared::duplicate;

    // Runs the algorithm for the settings of one zone or facies on the run state. Reads the conditioning
    // data through the record accessors, writes the output only in filtered cells, reports its own failures
    // and returns false on failure or cancel.
    virtual bool execute(const Interpolate3Style& settings) = 0;

    // ---- run state ----
    // Stores the grid and gives the filter the mask, or the grid's volume grid when the mask is null.
    void setPillarGrid(const PillarGrid2* grid, const DefGrid3* mask);
    void setNewProperty(Property* property);
    void setOldProperty(const Property* property);
    void setLogsInCells(const LogsInCells* logsInCells);
    void setSecondaryOldProperties(const Property* body, const Property* azimuth, const Property* intra);
    void setSecondaryLogsInCells(const LogsInCells* body, const LogsInCells* azimuth, const LogsInCells* intra);
    // The zone range of the filter (UNDEF_INT for either end: none); drops the two cell-centre grids but
    // keeps the boundary. allLayers collects records outside the zone's layers too.
    void setZone(int kTop, int kBase, bool allLayers);
    bool setZoneName(const CString& name);
    bool setExtZoneName(const CString& name);
    const CString& getZoneName() const { return zoneName_; }
    const CString& getExtZoneName() const { return extZoneName_; }
    void setHorizonIndices(const IntVector& indices) { horizonIndices_ = indices; }
    const IntVector& getHorizonIndices() const { return horizonIndices_; }
    const PillarGrid2* getPillarGrid() const { return grid_; }
    const Property* getNewProperty() const { return newProperty_; }
    const Property* getOldProperty() const { return oldProperty_; }
    const PropertyFilter& getFilter() const { return filter_; }
    bool isUpscaledInAllLayers() const { return upscaledInAllLayers_; }
    // The filter's limits on the output property's grid; outputs untouched without an output property.
    void findCellIndexLimit(int* first, int* last, int* count) const;
    void findCellLimit(int* ni, int* nj, int* kFirst, int* kLast, int* count) const;

    // Takes over the run state of another algorithm (names, inputs, output, filter, horizon indices, the
    // shared caches and the collected range), not its transformers or records: this one collects its own.
    void copy(const BasePropModAlg& source);

    // The range of the collected conditioning values; 3.4028235e38 for both when there is none. Current
    // only after the records were collected.
    float getUpscaledMin() const { return upscaledMin_; }
    float getUpscaledMax() const { return upscaledMax_; }

    // ---- pre- and post-processing ----
    // transformInput; execute; on success backTransformOutput and truncateByLimit; always
    // restoreUpscaledCells; on success makeOutputConsistent. The result of execute; false without doing
    // anything when there is no output property or grid, or when transformInput fails.
    bool executeWithPrePost(const Interpolate3Style& settings);
    // Forward transformation of the records into the modelling domain; false (reported) stops the run, as for a
    // Gaussian simulation through a data-analysis chain that does not end in a normal score.
    bool transformInput(const Interpolate3Style& settings);
    // Prepares the chain's first normal-score step from the records transformed through the steps before
    // it; its isOk, or true without such a step.
    bool initDANormalScore(const DataTransformations& chain);
    // The tails of the normal-score transformation; untouched on the data-analysis path. False (reported)
    // without data for percentage tails, for the distribution of the source data (limits alone are no
    // distribution to draw from), or for equal tails; on the data-analysis path, false (reported) for a Gaussian
    // simulation whose chain does not end in a normal score (it takes the chain's last values as normal scores),
    // and without data unless the chain's normal score step holds an edit function of the caller's: a simulation
    // draws from the data's distribution and has none then.
    bool findTransfTails(const Interpolate3Style& settings, Window1& window) const;
    // Backward transformation of the output and of the variance output.
    void backTransformOutput(const Interpolate3Style& settings);
    // Clamps a float output to the settings' limits; false without change when limits do not apply.
    bool truncateByLimit(const Interpolate3Style& settings);
    // Writes the conditioning values back into their cells of the zone and the filter. Nothing unless the
    // output, the conditioning property and the filter's mask (if any) have the same cell counts.
    void restoreUpscaledCells(const Interpolate3Style& settings);
    // Filtered cells outside the grid's volume become undefined.
    void makeOutputConsistent();

    // ---- process-wide switches ----
    // Whether the in-process engines are to be used: the marker "use_geostat_dll.lock" exists in the
    // application folder. Tested once per process and kept.
    static bool canUseGeostatDll();
    static bool canUseOldKriging() { return true; }
    // Forgets the kept answer, so a test can take both routes in one process.
    static void resetGeostatDllAnswerForTesting();

    // ---- the run's outcome ----
    // The work files of this run that could not be written or read (a full temporary folder), noted by the file
    // kit that serves the run; a driver adds those of the algorithms it ran. A run that saw one fail knows that
    // its next step would fail the same way. Other runs, in this process or not, do not count here.
    void noteWorkFileFailure(int count = 1) { workFileFailures_ += count; }
    int workFileFailures() const { return workFileFailures_; }

protected:
    // A failed in-process engine: the text through ms::error, or false without a message when the user
    // cancelled (the engine stopped for that, nothing went wrong).
    static bool engineFailed(const CString& text);
    BasePropModAlg();
    BasePropModAlg(const BasePropModAlg& other);
    BasePropModAlg& operator=(const BasePropModAlg& other);

    // ---- conditioning records ----
    Cell3InfoArray& getUpscaled();
    const Cell3InfoArray& getUpscaled() const;
    const Index3Vector& getUpscaledIndices() const;
    // The cell of every current record, in record order.
    void findUpscaledCells(Index3Vector& cells) const;
    // The secondary records, rebuilt on every call.
    const Cell3InfoArray& getBodyUpscaled() const;
    const Cell3InfoArray& getAzimuthUpscaled() const;
    const Cell3InfoArray& getIntraUpscaled() const;
    // A mask of the output property's size with only the record cells defined (cells outside it skipped);
    // null without an output property.
    shared::Ptr<DefGrid3> createUpscaledGrid() const;
    shared::Ptr<DefGrid3> createBodyUpscaledGrid() const;
    shared::Ptr<DefGrid3> createAzimuthUpscaledGrid() const;
    shared::Ptr<DefGrid3> createIntraUpscaledGrid() const;

    // ---- geometry caches ----
    // One node per cell column holding the column's centre between the filter's layers (every node
    // undefined while the filter has no zone range); null without a grid. Built on first use and kept until
    // setZone.
    const ValGrid2* getCellCenters() const;
    ValGrid2* getClosestCellCenters() const;
    // A new grid of one node per cell column, every node undefined; null without a grid.
    shared::Ptr<ValGrid2> createClosestCellCenters() const;
    // The outline of the defined cell-centre nodes; null without cell centres. Built once and kept.
    const Polygons3* getBoundary() const;

    // ---- facies probabilities ----
    // Codes and global fractions (scaled to a probability distribution) of the facies in use.
    bool initGlobalPdf(const Interpolate3Style& settings, IntVector& codes, FloatVector& fractions) const;
    // Attribute curves with their property, or trends, per facies in use, with a flag per facies.
    bool makePdf(const Interpolate3Style& settings, PtrVector<Function2>& curves, const FloatProperty*& attrProperty,
                 PtrVector<ProbabilityTrend>& trends, BoolVector& flags) const;
    bool initAttrPdf(const Interpolate3Style& settings, PtrVector<Function2>& curves, BoolVector& flags) const;
    bool initVertPdf(const Interpolate3Style& settings, PtrVector<ProbabilityTrend>& trends, BoolVector& flags) const;
    bool initFractionPdf(const Interpolate3Style& settings, PtrVector<ProbabilityTrend>& trends,
                         BoolVector& flags) const;

    Property* getOutput() const { return newProperty_; }
    // The run filter for drivers that narrow it for a while (a facies run) and put it back afterwards.
    PropertyFilter& getRunFilter() { return filter_; }

    PropertyTransformer3D propertyTransformer_;
    SurfaceTransformer3D surfaceTransformer_;
    FunctionTransformer3D functionTransformer_;
    LogTransform3D logTransformer_;
    NormalTransformer3D normalTransformer_;
    BVTransformer3D bvTransformer_;
    ShiftScaleTransformer3D shiftScaleTransformer_;

private:
    void makeUpscaled() const;
    void ensureUpscaled() const;
    // Collects the records of a property from its well data into `records` (and the cells into `cells`
    // when given).
    void collectRecords(const Property* property, const LogsInCells* logsInCells, Cell3InfoArray& records,
                        Index3Vector* cells) const;
    void makeSecondaryUpscaled(const Property* property, const LogsInCells* logsInCells, Cell3InfoArray& records) const;
    shared::Ptr<DefGrid3> createGridOf(const Cell3InfoArray& records) const;
    shared::Ptr<ValGrid2> createCellCenters() const;
    shared::Ptr<Polygons3> createBoundary() const;
    // The data-analysis path: trends allowed for the method, the trend record asks for the data analysis and
    // the zone has its settings.
    static bool onDanPath(const Interpolate3Style& settings);
    static const DataTransformations* danChain(const Interpolate3Style& settings);
    // Facies child i of the zone when it is in use; null otherwise.
    static const Interpolate3Style* faciesInUse(const Interpolate3Style& settings, int i);

    const LogsInCells* logsInCells_ = nullptr;
    const LogsInCells* bodyLogsInCells_ = nullptr;
    const LogsInCells* azimuthLogsInCells_ = nullptr;
    const LogsInCells* intraLogsInCells_ = nullptr;
    bool upscaledInAllLayers_ = false;
    mutable Cell3InfoArray upscaled_;
    mutable Index3Vector upscaledIndices_;
    mutable float upscaledMin_;
    mutable float upscaledMax_;
    mutable bool upscaledDirty_ = true;
    mutable Cell3InfoArray bodyUpscaled_;
    mutable Cell3InfoArray azimuthUpscaled_;
    mutable Cell3InfoArray intraUpscaled_;
    mutable shared::Ptr<ValGrid2> cellCenters_;
    mutable shared::Ptr<ValGrid2> closestCellCenters_;
    mutable shared::Ptr<Polygons3> boundary_;
    IntVector horizonIndices_;
    const PillarGrid2* grid_ = nullptr;
    Property* newProperty_ = nullptr;
    bool newIsDiscrete_ = false;
    PropertyFilter filter_;
    const Property* oldProperty_ = nullptr;
    const Property* bodyProperty_ = nullptr;
    const Property* azimuthProperty_ = nullptr;
    const Property* intraProperty_ = nullptr;
    CString zoneName_;
    CString extZoneName_;
    int workFileFailures_ = 0;
};
