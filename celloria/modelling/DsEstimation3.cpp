/*
 * Replaces or empties the three mutable run-time property lists of the estimation settings. Each
 * const setter reports through assignChanged whether the list changed, and resetRedundant clears
 * all three.
 */
#include "celloria/modelling/DsEstimation3.h"

#include "host/util/AssignChanged.h"

void DsEstimation3::resetRedundant() const {
    inputProperties_.clear();
    pcProperties_.clear();
    probaProperties_.clear();
}

bool DsEstimation3::setInputProperties(const InputProperties& properties) const {
    return assignChanged(inputProperties_, properties);
}
bool DsEstimation3::setPCProperties(const Properties& properties) const {
    return assignChanged(pcProperties_, properties);
}
bool DsEstimation3::setProbaProperties(const Properties& properties) const {
    return assignChanged(probaProperties_, properties);
}
