#pragma once
// Make-property calculators on a simulation-grid cell domain (ISimDomain) instead of a pillar grid: cell
// depth, cell height and cell volume from the domain's cell-geometry queries, and normal, uniform and
// constant values. All loops run serially on the calling thread. The domain belongs to the host and must
// outlive the calculator; every query handle taken is released before execute returns.
//
// execute returns true when every cell was written; false, reporting nothing, for null settings or
// property, a missing cell-geometry query (depth, height), a domain with more cells than the property
// (depth, height: nothing written), a cancel request (normal, uniform, constant: cells written so far keep
// their values) or, for the volume, a count of written cells other than the property's size (cells whose
// global number lies at or beyond the property's size are never written).
//
// Normal, uniform and constant values report progress every getProgressInc(n) cells and poll for a cancel
// there; discrete properties take integers (normal draws truncated toward zero, negative ones raised to 0;
// uniform integers between the bounds truncated toward zero).
#include "celloria/Export.h"
#include "host/simgrid/ISimDomain.h"

class MakePropertyStyle;
class Property;

class CELLORIA_API MakeGenericGridPropertyAlg {
public:
    explicit MakeGenericGridPropertyAlg(const Qmk::Trov::SimGrid::ISimDomain& domain) : domain_(&domain) {}
    MakeGenericGridPropertyAlg(const MakeGenericGridPropertyAlg& other) = default;
    MakeGenericGridPropertyAlg& operator=(const MakeGenericGridPropertyAlg&) = delete;
    virtual ~MakeGenericGridPropertyAlg();

    virtual bool execute(const MakePropertyStyle* settings, Property* property) = 0;

protected:
    const Qmk::Trov::SimGrid::ISimDomain& getDomain() const { return *domain_; }

private:
    const Qmk::Trov::SimGrid::ISimDomain* domain_;
};

// "VALUE_DEPTH": the z of the query's cell centre, as it comes (elevation, no change of sign).
class CELLORIA_API MakeGenericGridPropertyAlg_ValueDepth : public MakeGenericGridPropertyAlg {
public:
    explicit MakeGenericGridPropertyAlg_ValueDepth(const Qmk::Trov::SimGrid::ISimDomain& domain)
        : MakeGenericGridPropertyAlg(domain) {}
    MakeGenericGridPropertyAlg_ValueDepth(const MakeGenericGridPropertyAlg_ValueDepth& other) = default;
    ~MakeGenericGridPropertyAlg_ValueDepth() override;
    bool execute(const MakePropertyStyle* settings, Property* property) override;
};
// "VALUE_CELL_HEIGHT": the query's vertical value for selector 0 minus that for selector 1.
class CELLORIA_API MakeGenericGridPropertyAlg_ValueCellHeight : public MakeGenericGridPropertyAlg {
public:
    explicit MakeGenericGridPropertyAlg_ValueCellHeight(const Qmk::Trov::SimGrid::ISimDomain& domain)
        : MakeGenericGridPropertyAlg(domain) {}
    MakeGenericGridPropertyAlg_ValueCellHeight(const MakeGenericGridPropertyAlg_ValueCellHeight& other) = default;
    ~MakeGenericGridPropertyAlg_ValueCellHeight() override;
    bool execute(const MakePropertyStyle* settings, Property* property) override;
};
// "VALUE_VOLUME": the cell volume from the query of the root domain holding the cell (reached through first
// children when a root domain has none), every cell of every root domain numbered globally in iteration order.
class CELLORIA_API MakeGenericGridPropertyAlg_ValueVolume : public MakeGenericGridPropertyAlg {
public:
    explicit MakeGenericGridPropertyAlg_ValueVolume(const Qmk::Trov::SimGrid::ISimDomain& domain)
        : MakeGenericGridPropertyAlg(domain) {}
    MakeGenericGridPropertyAlg_ValueVolume(const MakeGenericGridPropertyAlg_ValueVolume& other) = default;
    ~MakeGenericGridPropertyAlg_ValueVolume() override;
    bool execute(const MakePropertyStyle* settings, Property* property) override;
};
// "VALUE_NORMAL": normal draws of meanValue and stdDevValue.
class CELLORIA_API MakeGenericGridPropertyAlg_ValueNormal : public MakeGenericGridPropertyAlg {
public:
    explicit MakeGenericGridPropertyAlg_ValueNormal(const Qmk::Trov::SimGrid::ISimDomain& domain)
        : MakeGenericGridPropertyAlg(domain) {}
    MakeGenericGridPropertyAlg_ValueNormal(const MakeGenericGridPropertyAlg_ValueNormal& other) = default;
    ~MakeGenericGridPropertyAlg_ValueNormal() override;
    bool execute(const MakePropertyStyle* settings, Property* property) override;
};
// "VALUE_RANDOM": uniform draws between minValue and maxValue.
class CELLORIA_API MakeGenericGridPropertyAlg_ValueRandom : public MakeGenericGridPropertyAlg {
public:
    explicit MakeGenericGridPropertyAlg_ValueRandom(const Qmk::Trov::SimGrid::ISimDomain& domain)
        : MakeGenericGridPropertyAlg(domain) {}
    MakeGenericGridPropertyAlg_ValueRandom(const MakeGenericGridPropertyAlg_ValueRandom& other) = default;
    ~MakeGenericGridPropertyAlg_ValueRandom() override;
    bool execute(const MakePropertyStyle* settings, Property* property) override;
};
// "VALUE_CONSTANT": constantValue.
class CELLORIA_API MakeGenericGridPropertyAlg_ValueConstant : public MakeGenericGridPropertyAlg {
public:
    explicit MakeGenericGridPropertyAlg_ValueConstant(const Qmk::Trov::SimGrid::ISimDomain& domain)
        : MakeGenericGridPropertyAlg(domain) {}
    MakeGenericGridPropertyAlg_ValueConstant(const MakeGenericGridPropertyAlg_ValueConstant& other) = default;
    ~MakeGenericGridPropertyAlg_ValueConstant() override;
    bool execute(const MakePropertyStyle* settings, Property* property) override;
};
