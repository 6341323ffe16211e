/*
 * Implements the face-count base of fault-face properties and its float variant, which keeps one
 * float per face. Both setNoFaultFaces and loading set the face count first and then call the
 * virtual pair deleteBuffer and allocateBuffer, which the float variant backs with its HugeVector.
 * When allocation fails, the count drops back to 0 so that it matches the empty buffer. The float
 * variant's Serialize writes the base part first, so its values follow the face count that loading
 * checks against storedFaceWidth.
 */
#include "celloria/properties/FaultProperty.h"

#include "celloria/properties/CellValues.h"
#include "host/math/HistogramDesc.h"
#include "host/math/StatDesc.h"

CELLORIA_IDENTITY_ID(FaultProperty, "FaultProperty")
IMPLEMENT_SERIAL(FloatFaultProperty, Storable, 1)
CELLORIA_IDENTITY_ID(FloatFaultProperty, "FloatFaultProperty")

namespace {
// Written by serializeVersion for the base part and again for the float part.
constexpr int kFaultPropertyVersion = 0;
}  // namespace

shared::Ptr<FaultProperty> FaultProperty::create() { return FloatFaultProperty::create(0); }

shared::Ptr<FaultProperty> FaultProperty::duplicate(const Shared* object) {
    return shared::duplicateAs<FaultProperty>(object);
}

bool FaultProperty::setNoFaultFaces(int n) {
    if (n < 0) return false;
    // An unchanged count keeps the values and marks nothing changed.
    if (n == faces_) return true;
    // allocateBuffer sizes through getSize, which reads faces_, so the count must be set before
    // the buffer is rebuilt.
    faces_ = n;
    setChanged();
    deleteBuffer();
    if (allocateBuffer(true)) return true;
    // The old values are gone already: keep the count in step with the empty buffer.
    faces_ = 0;
    return false;
}

void FaultProperty::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, kFaultPropertyVersion);
    Numbers::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(faces_);
        return;
    }
    int32_t faces = 0;
    ar >> faces;
    if (faces < 0) AfxThrowArchiveException(CArchiveException::badIndex, ar.fileName());
    // The count is set against the bytes left at storedFaceWidth bytes per face (4 for the float
    // variant, 0 for the base) before anything is allocated; for example, 1000 float faces need
    // 4000 bytes.
    ar.checkCount(static_cast<uint64_t>(faces), static_cast<uint64_t>(storedFaceWidth()));
    // The count is assigned directly, so loading always rebuilds the buffer, even when the count
    // is unchanged.
    faces_ = faces;
    deleteBuffer();
    if (!allocateBuffer(true)) {
        faces_ = 0;
        AfxThrowMemoryException();
    }
    setChanged();
}

shared::Ptr<FloatFaultProperty> FloatFaultProperty::create(int faces) {
    // A negative count fails before any object is allocated.
    if (faces < 0) return {};
    shared::Ptr<FloatFaultProperty> property;
    try {
        property = sys::guardedAllocation([] { return new FloatFaultProperty; });
    } catch (CMemoryException* e) {
        e->Delete();
        return {};
    }
    // For faces 0 this returns true at once, because a new property already has 0 faces, so no
    // buffer is allocated.
    if (!property->setNoFaultFaces(faces)) return {};
    return property;
}

shared::Ptr<FloatFaultProperty> FloatFaultProperty::duplicate(const Shared* object) {
    return shared::duplicateAs<FloatFaultProperty>(object);
}

Shared* FloatFaultProperty::duplicate() const {
    try {
        return sys::guardedAllocation([&] { return new FloatFaultProperty(*this); });
    } catch (CMemoryException* e) {
        // A CMemoryException* raised while building the copy is deleted and reported as null.
        e->Delete();
        return nullptr;
    }
}

void FloatFaultProperty::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, kFaultPropertyVersion);
    FaultProperty::Serialize(ar);
    // When loading, or when storing with every value held, the vector writes or reads its own
    // values.
    if (ar.IsLoading() || values_.size() == getSize()) {
        values_.serialize(ar, false);
        return;
    }
    // Values that were released are stored undefined, so that the record holds as many values as it
    // announces and loads again.
    for (int face = 0, n = getSize(); face < n; ++face) ar << (face < values_.size() ? values_[face] : UNDEF_FLOAT);
}

bool FloatFaultProperty::allocateBuffer(bool clearValues) {
    try {
        values_.resize(getSize(), false);
    } catch (CMemoryException* e) {
        e->Delete();
        return false;
    }
    // When clearValues is false, the values stay as the resize left them.
    if (clearValues) values_.setUndef();
    setChanged();
    return true;
}

void FloatFaultProperty::deleteBuffer() {
    values_.clear();
    setChanged();
}

bool FloatFaultProperty::findStatDesc(StatDesc& desc) const {
    desc.setDiscrete(false);
    // The walk runs from the last face down; an empty buffer adds nothing and still gives true.
    for (int face = values_.size() - 1; face >= 0; --face) addToStatDesc(desc, values_[face]);
    return true;
}

bool FloatFaultProperty::findHistogram(HistogramDesc& desc) const {
    for (int face = values_.size() - 1; face >= 0; --face) addToHistogram(desc, 0, values_[face]);
    return true;
}

void FloatFaultProperty::clear() {
    // The number of values held stays the same; only their contents change.
    values_.setUndef();
    setChanged();
}
