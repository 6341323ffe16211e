#pragma once
// What the in-well routes of bodies and channels share when they try a stamp or a trial piece on the well
// intervals: the column at which an interval is tried, and the try budget of one pass over the intervals.
// Plain values; not thread-safe.
#include "celloria/facies/FaciesIntervals.h"
#include "celloria/facies/BodyKit.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Windex3.h"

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
