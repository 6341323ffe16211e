#pragma once
// Discrete code buffers: the storage of an integer (facies, code) property in the narrowest width that
// holds its codes. DiscreteVector is the width-independent face; DiscreteByteVector (8 bits, codes 0..254),
// DiscreteUShortVector (16 bits, 0..65534) and DiscreteUIntVector (32 bits, 0..2147483646) are at the same
// time the paged HugeVector of their element type.
//
// Codes: the undefined code is always UNDEF_INT, whatever the width; a negative code stores as
// undefined. A store of a code that the width cannot hold is refused (false, element unchanged): a buffer
// never widens itself, its owner moves the codes into a wider one. A 32-bit element above INT_MAX (only in
// a corrupt archive) reads as undefined, so no read ever gives a negative code.
//
// Indices are linear element indices below size(); there is no bounds check. The save-memory forms go
// through HugeVector's getAtSaveMemory/setAtSaveMemory and so free and create pages during one sequential
// pass.
//
// Archive (Serialize, all widths): int32 version 0, then the element count (int32) and every element raw in
// its width (1, 2 or 4 bytes, little-endian). The width is the run-time class that the owner's
// WriteObject names. Loading throws CArchiveException* on a short record or a count that cannot fit in the
// bytes left, before allocating; CMemoryException* when pages cannot be allocated.
//
// Shared and reference counted; not thread-safe (one writer, or readers of a buffer whose pages all exist).
#include "celloria/Export.h"
#include "celloria/properties/HugeVector.h"
#include "host/base/Storable.h"
#include "host/math/Undef.h"
#include "platform/mfc/CString.h"

class CELLORIA_API DiscreteVector : public Storable {
    DECLARE_DYNAMIC(DiscreteVector)
    CELLORIA_IDENTITY(DiscreteVector, Shared)
public:
    static shared::Ptr<DiscreteVector> duplicate(const Shared* object);
    using Shared::duplicate;

    void Serialize(CArchive& ar) override;

    // The element storage: the HugeVector base of the concrete class; null here.
    virtual HugeVectorInterface* getData() { return nullptr; }
    const HugeVectorInterface* getData() const { return const_cast<DiscreteVector*>(this)->getData(); }
    // "8 bits", "16 bits", "32 bits"; "N/A" here.
    virtual CString getResolutionDesc() const;

    virtual void getAt(unsigned int index, int& code) const = 0;
    // False, element unchanged, when the code does not fit the width.
    virtual bool setAt(unsigned int index, int code) = 0;
    virtual void getAtSaveMemory(unsigned int index, int& code) const = 0;
    virtual bool setAtSaveMemory(unsigned int index, int code) = 0;

    // The code as float: INT_MAX gives FLT_MAX.
    void getFloatAt(unsigned int index, float& value) const;
    // An undefined float stores INT_MAX, any other value its math::round; the result of setAt.
    bool setFloatAt(unsigned int index, float value);

    // Elements held (0 without storage).
    int size() const {
        const HugeVectorInterface* data = getData();
        return data ? data->size() : 0;
    }

protected:
    DiscreteVector() = default;
    DiscreteVector(const DiscreteVector& other) : Storable(other) {}
    ~DiscreteVector() override = default;

    // The width mapping shared by every concrete class, for element type T.
    template <class T>
    static bool toElement(int code, T& element) {
        if (code < 0 || code == UNDEF_INT) {
            element = HugeVectorTraits<T>::undef;
            return true;
        }
        if (static_cast<unsigned int>(code) >= static_cast<unsigned int>(HugeVectorTraits<T>::undef)) return false;
        element = static_cast<T>(code);
        return true;
    }
    template <class T>
    static int toCode(T element) {
        if (element == HugeVectorTraits<T>::undef) return UNDEF_INT;
        if constexpr (sizeof(T) == sizeof(unsigned int)) {
            if (element > static_cast<unsigned int>(INT32_MAX)) return UNDEF_INT;
        }
        return static_cast<int>(element);
    }
};

// One concrete width. The three classes below differ only in T, identity and run-time class.
#define CELLORIA_DISCRETE_VECTOR_BODY(cls, T)                                                      \
public:                                                                                            \
    /* A new empty buffer. (A template only so that it hides, not overrides, the storage's       \
       virtual create.) */ \
    template <class = void>                                                                        \
    static shared::Ptr<cls> create() {                                                             \
        return shared::Ptr<cls>(new cls);                                                          \
    }                                                                                              \
    static shared::Ptr<Shared> createShared();                                                     \
    static shared::Ptr<cls> duplicate(const Shared* object);                                       \
    Shared* duplicate() const override;                                                            \
                                                                                                   \
    HugeVectorInterface* getData() override { return static_cast<HugeVector<T>*>(this); }          \
    CString getResolutionDesc() const override;                                                    \
                                                                                                   \
    void getAt(unsigned int index, int& code) const override {                                     \
        code = toCode<T>(HugeVector<T>::operator[](static_cast<int>(index)));                      \
    }                                                                                              \
    bool setAt(unsigned int index, int code) override {                                            \
        T element;                                                                                 \
        if (!toElement<T>(code, element)) return false;                                            \
        HugeVector<T>::operator[](static_cast<int>(index)) = element;                              \
        return true;                                                                               \
    }                                                                                              \
    void getAtSaveMemory(unsigned int index, int& code) const override {                           \
        code = toCode<T>(HugeVector<T>::getAtSaveMemory(static_cast<int>(index)));                 \
    }                                                                                              \
    bool setAtSaveMemory(unsigned int index, int code) override {                                  \
        T element;                                                                                 \
        if (!toElement<T>(code, element)) return false;                                            \
        HugeVector<T>::setAtSaveMemory(static_cast<int>(index), element);                          \
        return true;                                                                               \
    }                                                                                              \
    using HugeVector<T>::size;                                                                     \
                                                                                                   \
protected:                                                                                         \
    cls() = default;                                                                               \
    cls(const cls& other) : DiscreteVector(other), HugeVector<T>(other) {}                         \
    ~cls() override = default;

class CELLORIA_API DiscreteByteVector : public DiscreteVector, public HugeVector<unsigned char> {
    DECLARE_SERIAL(DiscreteByteVector)
    CELLORIA_IDENTITY(DiscreteByteVector, DiscreteVector)
    CELLORIA_DISCRETE_VECTOR_BODY(DiscreteByteVector, unsigned char)
};

class CELLORIA_API DiscreteUShortVector : public DiscreteVector, public HugeVector<unsigned short> {
    DECLARE_SERIAL(DiscreteUShortVector)
    CELLORIA_IDENTITY(DiscreteUShortVector, DiscreteVector)
    CELLORIA_DISCRETE_VECTOR_BODY(DiscreteUShortVector, unsigned short)
};

class CELLORIA_API DiscreteUIntVector : public DiscreteVector, public HugeVector<unsigned int> {
    DECLARE_SERIAL(DiscreteUIntVector)
    CELLORIA_IDENTITY(DiscreteUIntVector, DiscreteVector)
    CELLORIA_DISCRETE_VECTOR_BODY(DiscreteUIntVector, unsigned int)
};

#undef CELLORIA_DISCRETE_VECTOR_BODY
