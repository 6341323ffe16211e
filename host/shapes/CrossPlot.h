#pragma once
// A cross plot: points (x, y) of two variables and, per axis (0 = x, 1 = y), an ascending list of cut
// values that split that axis into intervals. Host choice: the cuts are kept sorted (setCuts sorts) and
// are not part of the points record, which is the Points2 one. Another axis number has no cuts.
// Not thread-safe for writes; concurrent reads are safe.
#include "host/shapes/Points2.h"
#include "host/util/Vectors.h"

class CrossPlot : public Points2 {
    CELLORIA_IDENTITY(CrossPlot, Points2)
public:
    static shared::Ptr<CrossPlot> create();
    Shared* duplicate() const override { return new CrossPlot(*this); }
    using MemorySaver::duplicate;

    // Replaces the cuts of the axis by the given values, sorted ascending; nothing for another axis.
    void setCuts(int axis, const DoubleVector& cuts);
    bool hasCuts(int axis) const { return getNoCuts(axis) > 0; }
    int getNoCuts(int axis) const;
    // The cuts of the axis; an empty list for another axis.
    const DoubleVector& getCuts(int axis) const;

    // Works on the caller's copy of the cuts of an axis (ascending): drops every cut c_i such that no point
    // has its coordinate on that axis in (c_(i-1), c_i], c_(-1) being minus infinity; the interval of a
    // dropped cut joins the next one. Points with an undefined coordinate on the axis count nowhere.
    // Nothing for another axis.
    void removeEmptyIntervals(int axis, DoubleVector& cuts) const;

protected:
    CrossPlot() = default;
    CrossPlot(const CrossPlot& other) = default;
    ~CrossPlot() override = default;

private:
    DoubleVector cuts_[2];
};
