/*
 * Holds one process-wide locator; the getter ignores its object, and release/acquire ordering
 * publishes the locator to readers.
 */
#include "host/base/DataLocator.h"

#include <atomic>

namespace {
std::atomic<const DataLocator*> projectLocator{nullptr};
}  // namespace

const DataLocator* getProjectDataLocator(const Shared*) { return projectLocator.load(std::memory_order_acquire); }

void setProjectDataLocator(const DataLocator* locator) { projectLocator.store(locator, std::memory_order_release); }
