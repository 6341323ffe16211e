#pragma once
// A transformation chain that several host threads may use at once: every operation, the transforms and
// the copy included, runs under the chain's own recursive critical section, and a transform uses only
// state local to its call, so concurrent calls give the results of some serial order. Pointers from getAt
// are safe to use only while no other thread edits the chain.
#include "celloria/dataanalysis/DataTransformations.h"

class CELLORIA_API ThreadDataTransformations : public DataTransformations {
    CELLORIA_IDENTITY(ThreadDataTransformations, DataTransformations)
public:
    ThreadDataTransformations();
    ThreadDataTransformations(const ThreadDataTransformations& other);
    explicit ThreadDataTransformations(const DataTransformations& other);
    ThreadDataTransformations& operator=(const ThreadDataTransformations& other);
    ThreadDataTransformations& operator=(const DataTransformations& other);
    ~ThreadDataTransformations() override = default;

    using DataTransformations::backTransform;
    // Back through every active step without a spread.
    virtual float backTransform(float value, const PillarGrid2* grid, const Index3& cell,
                                const IntVector& horizonLayers, const Vertex3& point) const;

private:
    mutable CCriticalSection section_;
};
