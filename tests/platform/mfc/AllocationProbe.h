#pragma once
// Records the largest single request to the global operator new of the test program, so that a test
// can show that a loader refused a stored size before allocating it.
#include <cstddef>

namespace probe {
void resetLargestAllocation();
std::size_t largestAllocation();
}  // namespace probe
