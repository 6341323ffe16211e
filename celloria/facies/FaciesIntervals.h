#pragma once
// Facies intervals along wells: runs of touching well cells (face, edge or corner) of one well that carry a
// body's facies code, optionally followed by a second code (the levee below a channel). A FaciesInterval
// holds the run's cell box, its codes, its record count and first and last record (positions in the run's
// conditioning records) and its horizontal centre in world coordinates. FaciesIntervals is the list the
// in-well routes build, split to a thickness limit and pick from.
//
// Codes not present in an interval are UNDEF_INT. Split values (a property at the well cells) that are
// undefined, negative or UNDEF_INT count as 0 (no split). A thickness limit below 1 without a split property
// splits as limit 1. Value types; not thread-safe.
#include "celloria/Export.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Vertex2.h"
#include "host/geometry/Windex3.h"

#include <vector>

class Cell3InfoArray;
class DefGrid3;
class IntProperty;
class VirtualProperty;

class CELLORIA_API FaciesInterval {
public:
    // Every field unset: a placeholder for copies.
    FaciesInterval() = default;
    FaciesInterval(const Index3& cell, int code, bool isFirstCode, int recordIndex);

    // Widens the box to the cell, counts the record and stores its code.
    void grow(const Index3& cell, int code, bool isFirstCode, int recordIndex);

    const Windex3& getCellLimit() const { return cellLimit_; }
    int getFirstCode() const { return firstCode_; }
    int getSecondCode() const { return secondCode_; }
    int getNoCells() const { return noCells_; }
    int getMinIndex() const { return minIndex_; }
    int getMaxIndex() const { return maxIndex_; }
    const Vertex2& getCenter2() const { return center2_; }
    void setCenter2(const Vertex2& center) { center2_ = center; }

    // kmax - kmin + 1.
    int getThickness() const { return cellLimit_.hi.k - cellLimit_.lo.k + 1; }
    // (imax - imin, jmax - jmin, kmax - kmin).
    Index3 getDiff() const;
    // The middle column (halves truncated towards zero) at the top layer.
    Index3 getTopCenter() const;
    bool contains(int k) const { return cellLimit_.lo.k <= k && k <= cellLimit_.hi.k; }
    // More than one column.
    bool isDeviated() const { return cellLimit_.lo.i != cellLimit_.hi.i || cellLimit_.lo.j != cellLimit_.hi.j; }
    // Layers of the top run of the first code: from the first record on, while the property's code at the
    // record's cell equals the first code, the largest minus the smallest k plus 1; 0 when the first record
    // does not match or without a property.
    int getTopCodeThickness(const Cell3InfoArray& records, const IntProperty* property) const;

private:
    Windex3 cellLimit_;
    int firstCode_ = 0;
    int secondCode_ = 0;
    int noCells_ = 0;
    int minIndex_ = 0;
    int maxIndex_ = 0;
    Vertex2 center2_;
};

class CELLORIA_API FaciesIntervals : public std::vector<FaciesInterval> {
public:
    // Rebuilds the list from the records in array order: runs of `first` cells, optionally followed by
    // `second` cells (UNDEF_INT: none), in touching cells of one well, skipping cells the mask (when it holds
    // cell definitions) leaves undefined; a change of the non-zero split value starts a new run. Then splits to
    // the thickness limit and sets the centres. The number of intervals.
    int build(int first, int second, const Cell3InfoArray& records, const DefGrid3* mask, int limit,
              const VirtualProperty* splitProperty);
    int buildWithProperty(int first, const Cell3InfoArray& records, const DefGrid3* mask, int limit,
                          const VirtualProperty* splitProperty) {
        return build(first, UNDEF_INT, records, mask, limit, splitProperty);
    }
    // The largest thickness; 0 for an empty list.
    int getMaxThickness() const;
    // Swaps the first interval with a random one (rnd::getUniformInt over the list).
    void moveRandomToFront();
    int getSize() const { return static_cast<int>(size()); }

    // Splits every interval thicker than the limit (or, with a split property, at its value changes) into
    // pieces appended to the list.
    void split(int first, const Cell3InfoArray& records, int limit, const VirtualProperty* splitProperty);
};
