#pragma once
// Fault-face properties: one value per face of a fault, as opposed to the cell properties. FaultProperty
// is the base, with the number of faces; FloatFaultProperty holds the values as floats in a paged
// HugeVector<float> (4 bytes per face, pages of 131072 values).
//
// Undefined: 3.4028235e38 or non-finite; a new or resized property holds only undefined values. The face
// accessors (getFloatAt, setFloatAt, getVirtualAt, setVirtualAt, isDefAt) take a face in [0, getSize())
// and do not test it. Writes, clear, buffer changes and loading mark the property changed.
//
// Archive: FaultProperty part, version 0: int32 0; the Numbers part; int32 number of faces.
// FloatFaultProperty, version 0: int32 0; the FaultProperty part; the values as raw little-endian floats
// with no count of their own.
//
// Failures: a negative number of faces is refused (false, null) and changes nothing; a failed allocation
// gives false or null and leaves the property with 0 faces. Loading throws CArchiveException* for a
// negative face count or one larger than the bytes left (before allocating) and for a short record,
// CMemoryException* when the values cannot be allocated, sys::NewerVersionException* for a newer version.
// Not thread-safe for writes; concurrent reads are safe.
#include "celloria/Export.h"
#include "celloria/properties/HugeVector.h"
#include "host/base/Numbers.h"

class CELLORIA_API FaultProperty : public Numbers {
    CELLORIA_IDENTITY(FaultProperty, Numbers)
public:
    // A FloatFaultProperty with no faces.
    static shared::Ptr<FaultProperty> create();
    // A deep copy of `object` when it is a FaultProperty, else empty.
    static shared::Ptr<FaultProperty> duplicate(const Shared* object);
    using Shared::duplicate;

    int getSize() const override { return faces_; }
    // True when n is the present number (nothing changes). Otherwise the number becomes n, the property is
    // marked changed and its values are released and allocated again, all undefined; the result is the
    // allocation's (on failure the property is left with 0 faces). A negative n gives false and changes
    // nothing.
    virtual bool setNoFaultFaces(int n);

    void Serialize(CArchive& ar) override;

protected:
    FaultProperty() = default;
    FaultProperty(const FaultProperty& other) : Numbers(other), faces_(other.faces_) {}
    ~FaultProperty() override = default;

    // Bytes each face takes in the archive after this part; a stored count is checked against them.
    virtual int storedFaceWidth() const { return 0; }

private:
    int faces_ = 0;
};

class CELLORIA_API FloatFaultProperty : public FaultProperty {
    DECLARE_SERIAL(FloatFaultProperty)
    CELLORIA_IDENTITY(FloatFaultProperty, FaultProperty)
public:
    // A property of `faces` faces, all undefined; null for a negative number or when memory runs out.
    static shared::Ptr<FloatFaultProperty> create(int faces = 0);
    static shared::Ptr<FloatFaultProperty> duplicate(const Shared* object);
    // A deep copy; null when the values cannot be copied.
    Shared* duplicate() const override;

    void Serialize(CArchive& ar) override;

    // Sizes the values to the number of faces, all undefined with clearValues; false when memory runs out
    // (the values are empty then).
    bool allocateBuffer(bool clearValues) override;
    // Empties the values.
    void deleteBuffer() override;
    // Number of values held: the number of faces, or 0 after deleteBuffer or a failed allocation.
    int getBufferLength() const { return values_.size(); }

    float getFloatAt(int face) const { return values_[face]; }
    void setFloatAt(int face, float value) {
        values_[face] = value;
        setChanged();
    }
    float getVirtualAt(int face) const override { return getFloatAt(face); }
    void setVirtualAt(int face, float value) override { setFloatAt(face, value); }
    bool isDefAt(int face) const override { return ::isDef(values_[face]); }
    bool isDiscrete() const override { return false; }

    // Continuous statistics of every value, last face first; true.
    bool findStatDesc(StatDesc& desc) const override;
    // Every value into series 0, last face first; true.
    bool findHistogram(HistogramDesc& desc) const override;
    // Every value becomes undefined.
    void clear() override;

protected:
    FloatFaultProperty() = default;
    FloatFaultProperty(const FloatFaultProperty& other) : FaultProperty(other), values_(other.values_) {}
    ~FloatFaultProperty() override = default;

    int storedFaceWidth() const override { return int(sizeof(float)); }

private:
    HugeVector<float> values_;
};
