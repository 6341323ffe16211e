#pragma once
// What the in-well routes of bodies and channels share when they try a stamp or a trial piece on the well
// intervals: the column at which an interval is tried, the try budget of one pass over the intervals, and the
// passes themselves. Plain values; not thread-safe.
#include "celloria/facies/FaciesIntervals.h"
#include "celloria/facies/FaciesStatus.h"
#include "celloria/facies/BodyKit.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Windex3.h"
#include "host/math/Undef.h"
#include "host/util/Messages.h"

#include <algorithm>

// A random column of the box, at its top layer (bodyKit::getInsertionCell); for a deviated interval the column
// is kept the interval's extent away from the box's sides so that the interval's cells can fall inside it.
inline Index3 getIntervalInsertionCell(const Windex3& box, const FaciesInterval& interval) {
    Index3 cell = bodyKit::getInsertionCell(box);
    if (interval.isDeviated()) {
        const Index3 d = interval.getDiff();
        cell.i = std::max(std::min(cell.i, box.hi.i - d.i), box.lo.i + d.i);
        cell.j = std::max(std::min(cell.j, box.hi.j - d.j), box.lo.j + d.j);
    }
    return cell;
}

// The tries of one pass: 200, and 20 more after each insertion. The intervals are rebuilt after each insertion;
// 100 insertions in a row that leave their count unchanged end the route.
class IntervalPassBudget {
public:
    explicit IntervalPassBudget(int intervalCount) : previous_(intervalCount) {}

    bool hasTry(int tries) const { return tries < budget_; }

    // After a try that inserted, with the count of the rebuilt intervals: false when the insertions have stalled.
    bool countInsertion(int intervalCount) {
        budget_ += 20;
        stall_ = intervalCount == previous_ ? stall_ + 1 : 0;
        previous_ = intervalCount;
        return stall_ < 100;
    }

private:
    int budget_ = 200;
    int previous_;
    int stall_ = 0;
};

// What one try of an in-well route did.
enum class IntervalTry { inserted, missed, failed };

// The passes of an in-well route: one over the intervals as they are, then one at each thickness limit from the
// thickest less one down to 1 (intervals split at the limit). build(limit, splitting) rebuilds the intervals;
// each try moves a random interval to the front and hands over to tryFront(), after an insertion the intervals
// are rebuilt first. Progress is asked every progressStride tries. True when the intervals are used up, the
// route stops or insertions stall; false on a cancel, a failed try or the budget spent at limit 1.
template <class Build, class TryFront>
bool runIntervalPasses(FaciesIntervals& intervals, const FaciesStatus& status, int progressStride, Build build,
                       TryFront tryFront) {
    int limit = UNDEF_INT;
    bool firstPass = true;
    int iteration = 0;
    for (;;) {
        if (!firstPass) {
            if (!isIntDef(limit)) limit = intervals.getMaxThickness();
            limit = std::max(limit - 1, 1);
        }
        build(limit, !firstPass);
        firstPass = false;
        bool inserted = false;
        IntervalPassBudget budget(intervals.getSize());
        for (int tries = 0; budget.hasTry(tries); ++tries) {
            if (ms::isCancelRequested()) return false;
            if (iteration % progressStride == 0 && !ms::progressWorking()) return false;
            ++iteration;
            if (inserted) {
                build(limit, false);
                if (!budget.countInsertion(intervals.getSize())) return true;
                inserted = false;
            }
            if (intervals.empty() || status.isStop()) return true;
            intervals.moveRandomToFront();
            const IntervalTry result = tryFront();
            if (result == IntervalTry::failed) return false;
            inserted = result == IntervalTry::inserted;
        }
        if (isIntDef(limit) && limit <= 1) return false;
    }
}
