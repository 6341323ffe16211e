#pragma once
// A function of one variable given by points (x, y), evaluated by linear interpolation between
// neighbouring points. Points are kept in increasing x: addPoint inserts in order, and a loaded record
// is put in order (stable, so points of equal x keep their order). Callers of Points2::add and setAt
// on a function keep that order themselves.
//
// Undefined values: `interpolate` gives UNDEF_DOUBLE for an undefined or non-finite x, for a function
// without points, for any x outside [x of the first point, x of the last point] (no extrapolation: the
// function has no value there), and where a point it interpolates from has an undefined y. At an x held
// by a point it gives that point's y (the first of several points at the same x).
// Not thread-safe for writes; concurrent reads are safe.
#include "host/shapes/Points2.h"
#include "host/util/Vectors.h"

class Function2 : public Points2 {
    DECLARE_DYNAMIC(Function2)
    CELLORIA_IDENTITY(Function2, Points2)
public:
    static shared::Ptr<Function2> create();
    // Deep copy of `object` when it is a Function2, else an empty handle.
    static shared::Ptr<Function2> duplicate(const Shared* object);
    Shared* duplicate() const override { return new Function2(*this); }

    // Inserts (x, y) after the points whose x is not greater; a non-finite coordinate is kept as UNDEF_DOUBLE.
    void addPoint(double x, double y);
    // Moves point `index` (0 .. getNoPoints() - 1) by `shift`; a shift in x must keep the x order. A coordinate
    // that becomes non-finite is kept as UNDEF_DOUBLE.
    void translatePoint(int index, const Vertex2& shift);

    // Marks the function for linear display. Host choice: linear is the only interpolation this function has,
    // so the mark changes no value and is not stored.
    void setLinear() { linear_ = true; }
    bool isLinear() const { return linear_; }

    double interpolate(double x) const;
    // The value of interpolate(x), for callers that evaluate a curve once per cell: a bisection over the points
    // with no allocation. Undefined where interpolate is.
    double interpolateFastLinear(double x) const;
    // `count` points (x, interpolate(x)) with x from the first to the last point's x, both ends included, at
    // equal steps; with `logarithmic` the steps are equal in ln x (an end at or below 0 taken as 0.0001), as
    // for a curve that is read on a logarithmic axis. Positions where the function has no value are left out.
    // A single point, or count 1, gives the first point; no point or count < 1 gives an empty set. Never null.
    shared::Ptr<Points2> createResampledPoints(int count, bool logarithmic) const;
    // `values` becomes n values of the function (interpolate, narrowed to float) at equally spaced x over
    // [x of the first point, x of the last point]. With includeEnds the positions are
    // x0 + i * (x1 - x0) / (n - 1), both ends included, and a single value is taken at the middle; without
    // it they are the centres of n equal intervals, x0 + (i + 0.5) * (x1 - x0) / n. A function without
    // points gives n undefined values; n below 1 gives no value.
    void findEqualSpacedYvalues(FloatVector& values, int n, bool includeEnds) const;
    // A layer profile: `values` becomes nk zeros, and layers k1 .. k2 (those inside 0 .. nk - 1) take, in
    // order, the k2 - k1 + 1 values of findEqualSpacedYvalues. Nothing beyond the zeros for k2 < k1.
    void findEqualSpacedYvaluesInZone(FloatVector& values, int k1, int k2, int nk, bool includeEnds) const;

    // Points record; loading puts the points in x order.
    void serializePoints(CArchive& ar) override;
    void Serialize(CArchive& ar) override;

    bool operator==(const Function2& other) const { return Points2::operator==(other); }
    bool operator!=(const Function2& other) const { return !(*this == other); }

protected:
    Function2() = default;
    Function2(const Function2& other) = default;
    ~Function2() override = default;

    void sortByX();

private:
    bool linear_ = false;
};
