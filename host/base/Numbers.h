#pragma once
// The host's indexed value set: the base of every grid property. Values are addressed by an index from 0
// to getSize() - 1 and read and written as floats or integers through virtual accessors; a derived class
// keeps the storage. Undefined values are those of host/math/Undef.h (float FLT_MAX or non-finite, int
// UNDEF_INT), and the integer accessors convert through them, so an undefined value stays undefined.
//
// The changed mark (MemorySaver's) tells the host that the set must be saved; stored kinds raise it when
// they write. It is an atomic flag, so parallel writers of distinct values may raise it together; everything
// else is thread-safe only as far as the derived storage is.
//
// Archive part: int32 version 0, then the MemorySaver part. The changed flag is not stored.
#include "host/base/MemorySaver.h"
#include "host/geometry/Window1.h"
#include "host/util/Vectors.h"


class StatDesc;
class HistogramDesc;

class Numbers : public MemorySaver {
    CELLORIA_IDENTITY(Numbers, MemorySaver)
public:
    Numbers() = default;
    Numbers(const Numbers& other) : MemorySaver(other) {}

    // Storage of the values: allocateBuffer gives every index storage (all values undefined with
    // clearValues) and reports false when memory runs out; deleteBuffer frees it. The base keeps none.
    virtual bool allocateBuffer(bool clearValues);
    virtual void deleteBuffer() {}

    virtual int getSize() const = 0;
    // Display text of a value: the number, or str::undef() for an undefined one.
    virtual CString getStringAt(int i) const;
    virtual float getVirtualAt(int i) const = 0;
    // The value rounded by math::round; UNDEF_INT for an undefined or out-of-range one.
    virtual int getVirtualIntAt(int i) const;
    // The base ignores writes (a read-only set).
    virtual void setVirtualAt(int i, float value);
    // setVirtualAt of the integer; UNDEF_INT writes the undefined float.
    virtual void setVirtualIntAt(int i, int value);
    virtual bool isDefAt(int i) const;
    virtual bool isDiscrete() const = 0;
    // Appends the set's info lines (names or values); the base adds none.
    virtual void findInfo(StringVector& lines, bool names) const;
    // Statistics and histogram of the values; the base computes none and returns false.
    virtual bool findStatDesc(StatDesc& desc) const;
    virtual bool findHistogram(HistogramDesc& desc) const;
    // Makes every value undefined, from the last index to the first.
    virtual void clear();

    // The smallest (largest) defined value, skipping values at or below 0 with positiveOnly; the undefined
    // double 3.4028234663852886e38 when there is none.
    double getMin(bool positiveOnly = false) const;
    double getMax(bool positiveOnly = false) const;
    // [getMin, getMax] with the same flag; the undefined window when no value counts.
    Window1 getLimit(bool positiveOnly = false) const { return Window1(getMin(positiveOnly), getMax(positiveOnly)); }

    void Serialize(CArchive& ar) override;

protected:
    ~Numbers() override = default;
};
