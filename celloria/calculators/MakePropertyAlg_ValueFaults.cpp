/*
 * Gives each column one value from the faults on its pillars and writes it into all of the
 * column's layers. execute computes the segment factor once, then runs the per-column lambda over
 * i in an OpenMP loop guarded by a LoopErrorKeeper. Each call handles one i for every j, clearing
 * its Averager for each column.
 */
#include "celloria/calculators/MakePropertyAlg_ValueFaults.h"

#include "celloria/properties/Property.h"
#include "host/math/Averager.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/LoopErrorKeeper.h"

MakePropertyAlg_ValueFaults::~MakePropertyAlg_ValueFaults() = default;

bool MakePropertyAlg_ValueFaults::execute(const MakePropertyStyle*, Property* property) {
    if (!property) return false;
    const PillarGrid2& grid = getGrid();
    double factor = 1.0;
    // The factor is one more than the largest segment tag, so encoded values from different
    // segments do not overlap: with largest tag 4, fault value 2 and segment 3 give 2 x 5 + 3 =
    // 13.
    if (withSegments_ && grid.getMaxSegmentTag().isDef()) factor = grid.getMaxSegmentTag().value() + 1.0;
    const Index3 size = grid.getCell3Size();

    const auto column = [&](int i) {
        Averager averager(mathEnums::AVERAGE_MOST_OF);
        for (int j = 0; j < size.j; ++j) {
            averager.clear();
            const Index2 col(i, j);
            for (int corner = 0; corner < 4; ++corner) {
                const Pillar* pillar = grid.getPillarAt(Grid2::getNode(col, corner));
                if (!pillar) continue;
                // A fault found on several of the column's pillars is added once per pillar, which
                // weights it in the "Most of" average.
                for (int f = 0; f < pillar->getNoFaults(); ++f) {
                    const KidTag tag = pillar->getFaultTag(f);
                    if (!tag.isDef()) continue;
                    const auto mapped = faultValues_->find(tag);
                    if (mapped != faultValues_->end()) averager.addValue(mapped->second, 1.0, 1.0);
                }
            }
            double v = UNDEF_DOUBLE;
            if (averager.getNoValues() > 0) {
                v = averager.getAverage();
                if (withSegments_) {
                    const KidTag segment = grid.getSegmentAt(col);
                    v = segment.isDef() && isDef(v) ? v * factor + segment.value() : UNDEF_DOUBLE;
                }
            }
            for (int k = 0; k < size.k; ++k) property->setAtCell(Index3(i, j, k), static_cast<float>(v));
        }
    };

    // A worker's exception must not leave the parallel region: the first is kept and rethrown after the loop,
    // and the columns after it are skipped.
    LoopErrorKeeper errors;
#pragma omp parallel for schedule(static)
    for (int i = 0; i < size.i; ++i) {
        if (errors.failed()) continue;
        errors.run([&] { column(i); });
    }
    errors.rethrowIfAny();
    return true;
}
