#include "celloria/modelling/DsStatistics.h"

#include "host/math/Round.h"

namespace {

// Percent of the total per count, rounded to hundredths; 0 throughout when the total is 0.
void rebuild(const IntVector& counts, DoubleVector& fractions) {
    const double total = math::getSum(counts);
    const double factor = total != 0.0 ? 100.0 / total : 0.0;
    DoubleVector rebuilt(counts.size(), 0.0);
    for (size_t i = 0; i < counts.size(); ++i) rebuilt[i] = math::round(counts[i] * factor, 0.01);
    fractions.swap(rebuilt);
}

}  // namespace

void DsStatistics::rebuildFractions() {
    rebuild(noCellsArray_, cellFractions_);
    rebuild(noLogSamplesArray_, logFractions_);
}
