#pragma once
// PropAssignAlg: the assignment method. Sets every filter cell of the output from the one input that the
// zone's assignment record names: nothing, a constant, a property, a surface or a function. The per-cell
// work is done by a sub-algorithm chosen by the record's input type from a process-wide registry that the
// library fills when it loads (`addSubAlgorithm` may replace or add entries; registering while a run looks
// it up is not supported). A sub-algorithm lives for one `execute`. Cancelling ends the run with false and
// keeps the cells written so far; an input type without a factory, or a factory giving none, gives false.
#include "celloria/Export.h"
#include "celloria/modelling/BasePropModAlg.h"
#include "host/geometry/Index3.h"
#include "host/math/MathEnums.h"

#include <map>

class CELLORIA_API PropAssignAlg : public BasePropModAlg {
    CELLORIA_IDENTITY(PropAssignAlg, BasePropModAlg)
public:
    // The per-cell work of one input type: the grid and the output of the creating algorithm.
    class CELLORIA_API SubAlg {
    public:
        virtual ~SubAlg() = default;
        // Sets one filter cell of the output from the input.
        virtual void assign(const Index3& cell) = 0;

    protected:
        explicit SubAlg(const PropAssignAlg& alg);
        SubAlg(const SubAlg&) = default;
        SubAlg& operator=(const SubAlg&) = default;

        const PillarGrid2* grid_ = nullptr;
        Property* property_ = nullptr;
    };
    // Makes the sub-algorithm of an input type (owned by the caller), or null.
    using Factory = SubAlg* (*)(const PropAssignAlg& alg, const Interpolate3Style* settings);

    static shared::Ptr<PropAssignAlg> create();
    static shared::Ptr<PropAssignAlg> createShared() { return create(); }
    // The object as a PropAssignAlg when it is one and its duplicate is one too; null otherwise.
    static shared::Ptr<PropAssignAlg> duplicate(const Shared* object);
    Shared* duplicate() const override;

    PropAssignAlg(const PropAssignAlg& other);
    PropAssignAlg& operator=(const PropAssignAlg& other);

    bool execute(const Interpolate3Style& settings) override;

    // Registers or replaces the factory of an input type; always true.
    static bool addSubAlgorithm(mathEnums::InputType type, Factory factory);

protected:
    PropAssignAlg();
    ~PropAssignAlg() override;

private:
    static std::map<mathEnums::InputType, Factory>& getSubAlgMap();
};
