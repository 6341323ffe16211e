/*
 * Implements the width-independent parts of the discrete code buffers. One macro then supplies the
 * serial, identity, copy and description members of the three concrete widths. Float access
 * converts values and goes through the concrete class's integer getAt and setAt. Archiving writes
 * a version, then hands the elements to the storage.
 */
#include "celloria/properties/DiscreteVector.h"

#include "host/math/Round.h"
#include "host/math/Undef.h"

#include <new>

IMPLEMENT_DYNAMIC(DiscreteVector, Storable)
CELLORIA_IDENTITY_ID(DiscreteVector, "DiscreteVector")

shared::Ptr<DiscreteVector> DiscreteVector::duplicate(const Shared* object) {
    return shared::duplicateAs<DiscreteVector>(object);
}

CString DiscreteVector::getResolutionDesc() const { return "N/A"; }

void DiscreteVector::getFloatAt(unsigned int index, float& value) const {
    int code = 0;
    getAt(index, code);
    // getAt fills the code first, so a code of UNDEF_INT becomes the float's undefined value.
    value = intToFloat(code);
}

// Example: 3.6 rounds to 4 and is stored. In a byte buffer, 300.0 gives 300, which setAt refuses,
// so the result is false.
bool DiscreteVector::setFloatAt(unsigned int index, float value) { return setAt(index, floatToInt(value)); }

void DiscreteVector::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    HugeVectorInterface* data = getData();
    // The base class has no storage, so archiving it throws a generic archive exception instead of
    // writing a record with no elements.
    if (!data) AfxThrowArchiveException(CArchiveException::genericException, ar.fileName());
    data->serialize(ar, true);
}

// A failed copy answers null rather than throwing, whether the failure comes as std::bad_alloc or
// CMemoryException. The MFC exception object is deleted before null is returned.
#define CELLORIA_DISCRETE_VECTOR_IMPL(cls, text, desc)                                                 \
    IMPLEMENT_SERIAL(cls, Storable, 1)                                                                 \
    CELLORIA_IDENTITY_ID(cls, text)                                                                    \
    shared::Ptr<Shared> cls::createShared() { return shared::Ptr<Shared>(create()); }                  \
    shared::Ptr<cls> cls::duplicate(const Shared* object) { return shared::duplicateAs<cls>(object); } \
    Shared* cls::duplicate() const {                                                                   \
        try {                                                                                          \
            return new cls(*this);                                                                     \
        } catch (const std::bad_alloc&) { return nullptr; } catch (CMemoryException * e) {             \
            e->Delete();                                                                               \
            return nullptr;                                                                            \
        }                                                                                              \
    }                                                                                                  \
    CString cls::getResolutionDesc() const { return desc; }

// The third argument is the text getResolutionDesc gives for that width.
CELLORIA_DISCRETE_VECTOR_IMPL(DiscreteByteVector, "DiscreteByteVector", "8 bits")
CELLORIA_DISCRETE_VECTOR_IMPL(DiscreteUShortVector, "DiscreteUShortVector", "16 bits")
CELLORIA_DISCRETE_VECTOR_IMPL(DiscreteUIntVector, "DiscreteUIntVector", "32 bits")
