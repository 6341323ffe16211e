/*
 * Wraps DataTransformations so that each instance points the inherited lock_ at its own critical
 * section, and every constructor here sets that pointer. Copies take the chain's steps from the
 * source but still lock their own section. The five-argument backTransform forwards to the base
 * with a null final argument.
 */
#include "celloria/dataanalysis/ThreadDataTransformations.h"

CELLORIA_IDENTITY_ID(ThreadDataTransformations, "ThreadDataTransformations")

ThreadDataTransformations::ThreadDataTransformations() { lock_ = &section_; }

ThreadDataTransformations::ThreadDataTransformations(const ThreadDataTransformations& other)
    : DataTransformations(other) {
    // Repointed after the base copy, so the copy locks its own section_ and not the source's.
    lock_ = &section_;
}

ThreadDataTransformations::ThreadDataTransformations(const DataTransformations& other) : DataTransformations(other) {
    lock_ = &section_;
}

ThreadDataTransformations& ThreadDataTransformations::operator=(const ThreadDataTransformations& other) {
    DataTransformations::operator=(other);
    return *this;
}

ThreadDataTransformations& ThreadDataTransformations::operator=(const DataTransformations& other) {
    DataTransformations::operator=(other);
    return *this;
}

float ThreadDataTransformations::backTransform(float value, const PillarGrid2* grid, const Index3& cell,
                                               const IntVector& horizonLayers, const Vertex3& point) const {
    // The null last argument is what makes this overload run back without a spread.
    return DataTransformations::backTransform(value, grid, cell, horizonLayers, point, nullptr);
}
