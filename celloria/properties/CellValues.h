#pragma once
// Cell values and their definedness: tests for points and boxes, the linear numbering of
// grid cells, small geometry helpers, and the accumulation of single values into the
// host's statistics and histogram records.
//
// Undefined values are those of host/math/Undef.h (float FLT_MAX or non-finite, double
// FLT_MAX widened or non-finite, int UNDEF_INT). Point tests look at x, then y, then z and
// stop at the first coordinate that decides. All functions are free of hidden state; the
// accumulators modify only the record passed in, so one record belongs to one thread.
#include <cstdint>

#include "celloria/Export.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Vertex2.h"
#include "host/geometry/Vertex3.h"
#include "host/geometry/Window1.h"
#include "host/geometry/Window2.h"
#include "host/geometry/Window3.h"
#include "host/util/Vectors.h"

class StatDesc;
class HistogramDesc;

// Definedness of composite values.
CELLORIA_API bool isAllDef(const Vertex3& point);
// A point counts as undefined only when none of its coordinates is defined.
CELLORIA_API bool isAnyDef(const Vertex3& point);
// Three consecutive floats (x, y, z); false for a null pointer.
CELLORIA_API bool isAnyDef(const float* xyz);
CELLORIA_API bool isAnyDef(const Vertex2& point);
// Both corners all-defined.
CELLORIA_API bool isDef(const Window3& box);
// Both ends defined.
CELLORIA_API bool isDef(const Window1& window);

// Geometry helpers.
CELLORIA_API double squaredLength(const Vertex3& v);
CELLORIA_API double square(double value);
// Lowers (raises) each coordinate of point to other's where that is smaller (larger).
CELLORIA_API void setMin(Vertex3& point, const Vertex3& other);
CELLORIA_API void setMax(Vertex3& point, const Vertex3& other);
// The box whose both corners are the point.
CELLORIA_API Window3 makeWindow3(const Vertex3& point);
// The box spanned by two corners: per coordinate a's value is the lower end unless it is greater than b's.
CELLORIA_API Window3 makeWindow3(const Vertex3& a, const Vertex3& b);
// lo <= p <= hi in all three coordinates, ends included.
CELLORIA_API bool contains(const Window3& box, const Vertex3& p);
// Some of the six corner coordinates differ.
CELLORIA_API bool operator!=(const Window3& a, const Window3& b);
// Per coordinate, the smaller of the two values; an undefined value gives way to a defined one.
CELLORIA_API void setMinDefined(Vertex3& point, const Vertex3& other);
// Inverts m in place by its cofactors times 1 / determinant; false, m unchanged, when the determinant is
// exactly 0.
CELLORIA_API bool invertMatrix3x3(double (&m)[3][3]);
// Per coordinate: lowers the lower end when the point lies below it, else raises the upper
// end when the point lies above it. Start from makeWindow3(first point).
CELLORIA_API void growWindow3(Window3& box, const Vertex3& point);
// The box spanned by two corners, the smaller value of each coordinate as its lower end.
CELLORIA_API Window2 makeWindow2(const Vertex2& a, const Vertex2& b);
// [min(a, b), max(a, b)]; when neither is greater, a is the lower end.
CELLORIA_API Window1 makeWindow1(double a, double b);
// The z extent of a box, ordered as by makeWindow1.
CELLORIA_API Window1 zWindow1(const Window3& box);
CELLORIA_API Vertex3 crossProduct(const Vertex3& a, const Vertex3& b);
// Relative comparison when |a| > tolerance, absolute otherwise.
CELLORIA_API bool isAlmostEqual(double a, double b, double tolerance);
// All four coordinates equal, lower corner first.
CELLORIA_API bool operator==(const Window2& a, const Window2& b);

// Cell numbering: cell (i, j, k) of a grid with ni x nj x nk cells is (nj * k + j) * ni + i,
// i running fastest. Computed in 64 bits; -1 when the result does not fit. No range check.
CELLORIA_API int64_t cellIndex(int32_t ni, int32_t nj, int32_t i, int32_t j, int32_t k);
CELLORIA_API int64_t cellIndex(int32_t ni, int32_t nj, const Index3& cell);
// The inverse of cellIndex; an undefined Index3 for ni < 1, nj < 1, a negative index or a
// layer beyond the int32 range.
CELLORIA_API Index3 cellFromIndex(int32_t ni, int32_t nj, int64_t index);

// Reverses the list in place (descending orders from ascending ones); false, nothing to do, for fewer than
// two elements.
CELLORIA_API bool reverseIntVector(IntVector& values);

// An undefined double gives 3.4028235e38, as does a finite double beyond the float range;
// any other value is narrowed to float.
CELLORIA_API float toFloatOrUndef(double value);

// Offering one value to a StatDesc. Every offer counts (the weight, or 1) into the offered
// count; undefined values stop there. With the record's log flag the value is taken as
// ln(value), ln(0.0001) for a value at or below 0. Weighted forms add w*v and w*v^2 to the
// sums and w to the defined weight, and count positive weights.
CELLORIA_API void addToStatDesc(StatDesc& desc, float value);
CELLORIA_API void addToStatDesc(StatDesc& desc, double value);
CELLORIA_API void addToStatDesc(StatDesc& desc, float value, double weight);
CELLORIA_API void addToStatDesc(StatDesc& desc, int32_t code);
CELLORIA_API void addToStatDesc(StatDesc& desc, int32_t code, double weight);

// Adding one value to a series of a HistogramDesc, with the weight or 1. Undefined values,
// values outside the binned range (both ends inside) and series out of range are skipped.
// Discrete records round values to codes with math::round; continuous log records bin
// log10(value), -4 for a value at or below 0 (truncated toward zero for integer codes).
// The maximum falls into the last bin.
CELLORIA_API void addToHistogram(HistogramDesc& desc, int32_t series, float value);
CELLORIA_API void addToHistogram(HistogramDesc& desc, int32_t series, float value, double weight);
CELLORIA_API void addToHistogram(HistogramDesc& desc, int32_t series, double value);
CELLORIA_API void addToHistogram(HistogramDesc& desc, int32_t series, int32_t code);
CELLORIA_API void addToHistogram(HistogramDesc& desc, int32_t series, int32_t code, double weight);
