#pragma once
// ScaleUpPropAlg: copies cell properties from a source pillar grid onto a target pillar grid. For every
// target cell it finds the source cells that belong to it (a parent-cell query of a local grid, the cells
// inside its plan outline within the mapped layers, or the cells that intersect it), averages their values
// with weights and writes the result; it can also down-scale (sample the source cell under the target
// cell's centre). Afterwards holes are filled zone by zone and cells without volume made undefined.
//
// execute scales one property with the host averager; execute2 scales several in one pass, weighting by
// exact shared volumes from its own intersection engine (the host's cell intersection when the engine's
// pools run out) computed once per target cell for all properties.
//
// Cells are linear indices (nj * k + j) * ni + i of their grid. Undefined values (3.4028235e38 or not
// finite) of sources and weight properties are passed over, and so are source cells of no volume
// (isCellWithoutVolume), weighted or not; a target cell whose source cells offer no value gets 0.0; a cell for
// which no source cell is found (or whose layer has no zone-map entry) is left as it is.
//
// Failures: false, with nothing written and no progress scope opened, for null or mismatched inputs
// (documented per member); false on a cancel request (what was written stays, no hole filling); true with
// nothing written when the filter is asked for but there is no cell mask. The grids, settings, mask and
// query are not owned and must outlive the object. Not thread-safe: one run at a time per object.
#include <functional>
#include <memory>
#include <vector>

#include "celloria/Export.h"
#include "celloria/properties/PropertyFilter.h"
#include "celloria/upscaling/NewIntersectionAlg.h"
#include "host/math/Averager.h"
#include "host/util/Vectors.h"

class DefGrid3;
class Grid3;
class PillarGrid2;
class Property;
class ScaleUpPropStyle;
namespace Qmk::Trov::SimGrid {
class ISimParentQuery;
}

class CELLORIA_API ScaleUpPropAlg {
public:
    // The averagers of execute2. Values below (sum, standard) or at or below (power) the limit count as 0
    // when the limit switch is on.
    class CELLORIA_API IAverager {
    public:
        IAverager(bool useLimit, double limit) : useLimit_(useLimit), limit_(limit) {}
        virtual ~IAverager() = default;
        virtual void clear() = 0;
        virtual void addValue(double value, double weight) = 0;
        virtual double getAverage() const = 0;
        virtual bool useWeight() const = 0;
        virtual int getNoValues() const { return count_; }

    protected:
        bool useLimit_;
        double limit_;
        int count_ = 0;
    };
    // The weighted sum of the values.
    class CELLORIA_API SumAverager : public IAverager {
    public:
        SumAverager() : IAverager(false, 0.0) {}
        void clear() override;
        void addValue(double value, double weight) override;
        double getAverage() const override { return sum_; }
        bool useWeight() const override { return true; }

    private:
        double sum_ = 0.0;
    };
    // The weighted power mean (sum(w * v^p) / sum(w))^(1/p); with p < 0 a value at or below the limit makes
    // the mean 0.
    class CELLORIA_API PowerAverager : public IAverager {
    public:
        PowerAverager(bool useLimit, double exponent, double limit);
        void clear() override;
        void addValue(double value, double weight) override;
        double getAverage() const override;
        bool useWeight() const override { return true; }

    private:
        double sum_ = 0.0;
        double weights_ = 0.0;
        double exponent_;
        bool zero_ = false;
    };
    // The host averager of a method.
    class CELLORIA_API StandardAverager : public IAverager {
    public:
        explicit StandardAverager(mathEnums::AverageMethod method) : IAverager(false, 0.0), averager_(method) {}
        StandardAverager(mathEnums::AverageMethod method, double limit) : IAverager(true, limit), averager_(method) {}
        void clear() override { averager_.clear(); }
        void addValue(double value, double weight) override;
        double getAverage() const override { return averager_.getAverage(); }
        bool useWeight() const override { return averager_.useWeight(); }
        int getNoValues() const override { return averager_.getNoValues(); }

    private:
        Averager averager_;
    };

    ScaleUpPropAlg(const PillarGrid2* target, const PillarGrid2* source, const DefGrid3* mask,
                   const ScaleUpPropStyle* style, const Qmk::Trov::SimGrid::ISimParentQuery* parentQuery);
    // Copies settings, pointers, filter and zones; the copy builds its own engine.
    ScaleUpPropAlg(const ScaleUpPropAlg& other);
    ScaleUpPropAlg& operator=(const ScaleUpPropAlg& other);
    ~ScaleUpPropAlg();

    // Target layer k takes the source layers first[k] up to, not including, end[k].
    void setZoneMap(const IntVector& first, const IntVector& end);
    // The top and base layer of each zone of the target grid, for the hole filling.
    void setTopBaseZoneIndices(const IntVector& tops, const IntVector& bases);

    // One property by the host averager of the settings' method. False (nothing done) for a null target or
    // source, a target without the target grid's cell count, or a weight property smaller than the source.
    bool execute(Property* target, const Property* source, const BaseVector<const Property*>& weights);
    // Entry n of the four vectors describes property n; write[n] says whether it is computed. False
    // (nothing done) unless there is a style and all four vectors have one length, no pointer is null, every
    // target has the target grid's cell count, no source or weight property is smaller than sources[0], and
    // no style asks for a power mean of exponent 0.
    bool execute2(const BaseVector<Property*>& targets, const BaseVector<const Property*>& sources,
                  const BaseVector<const ScaleUpPropStyle*>& styles,
                  const BaseVector<BaseVector<const Property*>>& weights, bool forceFilter, BoolVector& write);

protected:
    // Makes the intersection engine of a run.
    virtual std::unique_ptr<NewIntersectionAlg> createEngine(int tetraPoolSize, int vertexPoolSize,
                                                             bool ignoreNegativeTetras);

    // The source cells of target cell `cell` (layer k, linear index `targetIndex`); false when the cell is
    // to be skipped.
    bool findIntersectingCells(const Cell3& cell, int k, int targetIndex, IntVector& list) const;
    // Offers the source values of the list to the host averager, weighted as the settings say.
    void addCells(Averager& averager, const IntVector& list, const Property* source, const Cell3& targetCell,
                  const Grid3& sourceGrid3, const BaseVector<const Property*>& weights) const;
    // Offers the values of the list (indices below size) with the weights of volumes (aligned with the list).
    void addCells2(const IntVector& list, const Property* source, int size, IAverager& averager,
                   const std::vector<double>& volumes, const BaseVector<const Property*>& weights) const;
    // The weight of every source cell of the list (0 where there is none), aligned with the list.
    void calcIntersectionVolumes(const IntVector& list, int size, const Grid3& sourceGrid3, const Cell3& targetCell,
                                 std::vector<double>& volumes);

private:
    bool hasZoneMapAt(int k) const;
    // The source cell under the target cell's centre; `cell` carries the previous layer's find.
    bool findDownScaleCell(const Vertex3 (&frame)[3], int k, const Cell3& targetCell, Index3& cell) const;
    void makeDownScaleFrame(Vertex3 (&frame)[3]) const;
    // The walk of both runs over the target cells, column by column (a progress step out of progressTotal and
    // a cancel poll per column), leaving out undefined columns, cells outside the filter (with useFilter) and
    // cells without geometry. With downScale a cell goes to onDownScale with the source cell under its centre
    // (none: left out); otherwise to onCell with its source cells (none: left out). False when cancelled.
    bool walkTargetCells(bool useFilter, int progressTotal, bool downScale,
                         const std::function<void(const Index3&, const Index3&)>& onDownScale,
                         const std::function<void(const Index3&, const Cell3&, const IntVector&)>& onCell);

    int tetraPoolSize_ = 512;
    int vertexPoolSize_ = 512;
    bool ignoreNegativeTetras_ = true;
    std::unique_ptr<NewIntersectionAlg> engine_;
    const PillarGrid2* target_;
    const PillarGrid2* source_;
    const ScaleUpPropStyle* style_;
    const Qmk::Trov::SimGrid::ISimParentQuery* parentQuery_;
    PropertyFilter filter_;
    IntVector first_;
    IntVector end_;
    IntVector tops_;
    IntVector bases_;
};
