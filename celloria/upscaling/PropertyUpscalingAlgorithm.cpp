#include "celloria/upscaling/PropertyUpscalingAlgorithm.h"

PropertyUpscalingAlgorithm::~PropertyUpscalingAlgorithm() = default;

void PropertyUpscalingAlgorithm::attachToSharedInputs(PropertyUpscalingCoordinator&) {}

void PropertyUpscalingAlgorithm::beginRun(PropertyUpscalingCoordinator&) {}

void PropertyUpscalingAlgorithm::endRun() {}
