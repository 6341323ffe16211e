#pragma once
// Estimation settings of a zone: the host's DsEstimation plus three lists of run-time properties (the
// input properties, the principal-component properties and the probability properties of a run), none
// owned. Only the DsEstimation part is stored (its serialize) and remapped (its applyUniqueTagMap); the
// lists start empty, are never stored, and `resetRedundant` empties them. The list setters are const
// (run-time state) and return whether the list changed, assigning only then. A value type; not thread-safe.
#include "celloria/Export.h"
#include "host/grid2d/DsEstimation.h"
#include "host/util/BaseVector.h"

class Property;

class CELLORIA_API DsEstimation3 : public DsEstimation {
public:
    using InputProperties = BaseVector<const Property*>;
    using Properties = BaseVector<Property*>;

    DsEstimation3() = default;

    void resetRedundant() const;

    const InputProperties& getInputProperties() const { return inputProperties_; }
    bool setInputProperties(const InputProperties& properties) const;
    const Properties& getPCProperties() const { return pcProperties_; }
    bool setPCProperties(const Properties& properties) const;
    const Properties& getProbaProperties() const { return probaProperties_; }
    bool setProbaProperties(const Properties& properties) const;

private:
    mutable InputProperties inputProperties_;
    mutable Properties pcProperties_;
    mutable Properties probaProperties_;
};
