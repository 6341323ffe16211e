#pragma once
// Paged value storage of grid size. Arrays of tens of millions of cells live in pages of 512 KB each, so
// no single large block is ever needed, pages can be created lazily and freed while one sequential pass
// walks through them, and a buffer can be exchanged for one of another element width without both ever
// existing in full.
//
// HugeVector<T> (T = unsigned char, unsigned short, unsigned int, int, float, double): a fixed-size array
// with an undefined fill per element type. Element i lives in page i / P at slot i mod P (P elements per
// page, see HugeVectorTraits); the last page holds the remainder.
//
// Invariant: outside a save-memory pass and a lazy copy every page of a non-empty vector exists; plain
// element access relies on it. The save-memory reads and the lazy copy free pages of their source, which
// is to be discarded afterwards.
//
// Failures: a page or page-table allocation that fails (also an injected one, sys::failNextAllocations)
// clears the vector and throws CMemoryException*. Loading never trusts the archive: a negative count
// throws CArchiveException* (badIndex) and one larger than the bytes left throws CArchiveException*
// (endOfFile), both before anything is allocated.
//
// Not thread-safe: one writer, or several readers of a vector whose pages all exist.
#include "celloria/Export.h"
#include "host/math/Undef.h"
#include "host/util/AllocationGuard.h"
#include "host/util/SerializeBuffer.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <typeindex>
#include <typeinfo>
#include <utility>

// Page layout and undefined element of each element type: 512 KB pages, `shift` = log2 of the elements
// per page.
template <class T>
struct HugeVectorTraits;

template <>
struct HugeVectorTraits<unsigned char> {
    static constexpr int shift = 19;  // 524288 elements
    static constexpr unsigned char undef = 0xFF;
    static bool isDef(unsigned char v) { return v != undef; }
};

template <>
struct HugeVectorTraits<unsigned short> {
    static constexpr int shift = 18;  // 262144 elements
    static constexpr unsigned short undef = 0xFFFF;
    static bool isDef(unsigned short v) { return v != undef; }
};

template <>
struct HugeVectorTraits<unsigned int> {
    static constexpr int shift = 17;                                             // 131072 elements
    static constexpr unsigned int undef = static_cast<unsigned int>(UNDEF_INT);  // not all bits set
    static bool isDef(unsigned int v) { return v != undef; }
};

template <>
struct HugeVectorTraits<int> {
    static constexpr int shift = 17;
    static constexpr int undef = INT_MAX;
    static bool isDef(int v) { return v != undef; }
};

template <>
struct HugeVectorTraits<float> {
    static constexpr int shift = 17;
    static constexpr float undef = UNDEF_FLOAT;
    static bool isDef(float v) { return ::isDef(v); }
};

template <>
struct HugeVectorTraits<double> {
    static constexpr int shift = 16;  // 65536 elements
    static constexpr double undef = UNDEF_DOUBLE;
    static bool isDef(double v) { return ::isDef(v); }
};

// The element-width independent face of HugeVector<T>, through which code that only moves elements
// (resizing, swapping, grid reshaping) handles buffers of any width. Operations between vectors of
// different element types do nothing.
class CELLORIA_API HugeVectorInterface {
public:
    virtual ~HugeVectorInterface() = default;
    virtual void clear() = 0;
    virtual int size() const = 0;
    virtual bool resize(int count, bool lazy) = 0;
    virtual void serialize(CArchive& ar, bool withSize) = 0;
    virtual bool isDefAt(int i) const = 0;
    virtual void setUndef() = 0;
    virtual HugeVectorInterface* create() const = 0;
    virtual void swap(HugeVectorInterface* other) = 0;
    virtual void copy(int i, const HugeVectorInterface* other, int j) = 0;
    virtual void ensureBuffers(bool fill) = 0;
    virtual void lazyCopy(int i, HugeVectorInterface* source, int j, int& nextSourcePage) = 0;

    // Element type; two vectors hold the same element type exactly when these are equal.
    std::type_index getElementType() const { return type_; }
    int getNumPages() const { return numPages_; }

protected:
    explicit HugeVectorInterface(std::type_index type) : type_(type) {}
    HugeVectorInterface(const HugeVectorInterface&) = default;
    HugeVectorInterface& operator=(const HugeVectorInterface&) = default;

    std::type_index type_;
    int numPages_ = 0;
    int size_ = 0;
};

template <class T>
class CELLORIA_API HugeVector : public HugeVectorInterface {
public:
    using Traits = HugeVectorTraits<T>;
    static constexpr int pageShift = Traits::shift;
    static constexpr int pageSize = 1 << pageShift;  // elements per page
    static constexpr int pageMask = pageSize - 1;

    HugeVector() : HugeVectorInterface(typeid(T)) {}
    HugeVector(const HugeVector& other) : HugeVectorInterface(typeid(T)) { copy(other); }
    HugeVector& operator=(const HugeVector& other) {
        copy(other);
        return *this;
    }
    ~HugeVector() override { clear(); }

    // Frees every page, last to first, and the page table.
    void clear() override {
        if (pages_) {
            for (int p = numPages_ - 1; p >= 0; --p) delete[] pages_[p];
            delete[] pages_;
        }
        pages_ = nullptr;
        numPages_ = 0;
        size_ = 0;
    }

    int size() const override { return size_; }

    // Clears, then sizes the vector to `count` with a page table of null entries. Without `lazy` every page
    // is allocated at once, unfilled; with it the pages are left to a save-memory pass or a lazy copy. A
    // negative count leaves the vector empty and gives false.
    bool resize(int count, bool lazy) override {
        clear();
        if (count < 0) return false;
        if (count == 0) return true;
        const int pages = static_cast<int>((static_cast<int64_t>(count) + pageMask) >> pageShift);
        try {
            sys::allocationGuard();
            pages_ = new T*[pages]();
        } catch (const std::bad_alloc&) { AfxThrowMemoryException(); }
        numPages_ = pages;
        size_ = count;
        if (!lazy) ensureBuffers(false);
        return true;
    }

    // Elements of page p: pageSize for all but the last, which holds the remainder; 0 out of range.
    int getPageSizeAt(int p) const {
        if (p < 0 || p >= numPages_) return 0;
        if (p < numPages_ - 1) return pageSize;
        const int rest = size_ & pageMask;
        return rest ? rest : pageSize;
    }
    bool isPageAllocated(int p) const { return p >= 0 && p < numPages_ && pages_[p] != nullptr; }

    // Allocates every missing page with its own element count, filled with the undefined element when
    // `fill` is set.
    void ensureBuffers(bool fill) override {
        for (int p = 0; p < numPages_; ++p)
            if (!pages_[p]) allocatePage(p, fill);
    }

    void setUndef() override { assign(Traits::undef); }

    // Writes the value into every element of every existing page; missing pages stay missing.
    void assign(T value) {
        for (int p = 0; p < numPages_; ++p)
            if (pages_[p]) std::fill_n(pages_[p], getPageSizeAt(p), value);
    }

    bool isDefAt(int i) const override { return Traits::isDef((*this)[i]); }

    T operator[](int i) const { return pages_[unsigned(i) >> pageShift][unsigned(i) & pageMask]; }
    T& operator[](int i) { return pages_[unsigned(i) >> pageShift][unsigned(i) & pageMask]; }

    // Element i for one sequential pass: reading the last element of a page frees that page. An element of
    // a page that is already gone reads as undefined.
    T getAtSaveMemory(int i) const {
        const int p = int(unsigned(i) >> pageShift);
        const int slot = int(unsigned(i) & pageMask);
        T* page = pages_[p];
        if (!page) return Traits::undef;
        const T value = page[slot];
        if (slot + 1 == getPageSizeAt(p)) {
            delete[] page;
            pages_[p] = nullptr;
        }
        return value;
    }

    // Stores element i for one sequential pass: a missing page is created first, filled with the undefined
    // element.
    void setAtSaveMemory(int i, T value) {
        const int p = int(unsigned(i) >> pageShift);
        if (!pages_[p]) allocatePage(p, true);
        pages_[p][unsigned(i) & pageMask] = value;
    }

    // A full copy of the other vector; true.
    bool copy(const HugeVector& other) {
        if (this == &other) return true;
        resize(other.size_, false);
        for (int p = 0; p < numPages_; ++p) {
            if (other.pages_[p])
                std::memcpy(pages_[p], other.pages_[p], sizeof(T) * size_t(getPageSizeAt(p)));
            else
                std::fill_n(pages_[p], getPageSizeAt(p), Traits::undef);
        }
        return true;
    }

    // Element i = the other's element j, when the other holds the same element type.
    void copy(int i, const HugeVectorInterface* other, int j) override {
        const HugeVector* source = narrow(other);
        if (source) (*this)[i] = (*source)[j];
    }

    // Element i = the source's element j, when the source holds the same element type. A missing page of
    // element i is created filled with the undefined element; source pages from nextSourcePage up to the
    // page of j (exclusive) are freed and nextSourcePage moves past them, so a caller that walks j upward
    // frees each source page once it has passed it.
    void lazyCopy(int i, HugeVectorInterface* source, int j, int& nextSourcePage) override {
        HugeVector* from = narrow(source);
        if (!from) return;
        const int p = int(unsigned(i) >> pageShift);
        if (!pages_[p]) allocatePage(p, true);
        const int sp = int(unsigned(j) >> pageShift);
        const T* sourcePage = from->pages_[sp];
        pages_[p][unsigned(i) & pageMask] = sourcePage ? sourcePage[unsigned(j) & pageMask] : Traits::undef;
        for (; nextSourcePage < sp; ++nextSourcePage) {
            if (nextSourcePage < 0) continue;
            delete[] from->pages_[nextSourcePage];
            from->pages_[nextSourcePage] = nullptr;
        }
    }

    void swap(HugeVector& other) noexcept {
        std::swap(pages_, other.pages_);
        std::swap(numPages_, other.numPages_);
        std::swap(size_, other.size_);
    }
    void swap(HugeVectorInterface* other) override {
        if (HugeVector* same = narrow(other)) swap(*same);
    }

    HugeVectorInterface* create() const override { return new HugeVector; }

    // The vector as HugeVector<T> when it holds T, else null.
    static HugeVector* narrow(HugeVectorInterface* vector) {
        return vector && vector->getElementType() == std::type_index(typeid(T)) ? static_cast<HugeVector*>(vector)
                                                                                : nullptr;
    }
    static const HugeVector* narrow(const HugeVectorInterface* vector) {
        return vector && vector->getElementType() == std::type_index(typeid(T)) ? static_cast<const HugeVector*>(vector)
                                                                                : nullptr;
    }

    // Archive form: with `withSize` an int32 count, then every element in index order as raw little-endian
    // values, page by page. Without the count the reader must have sized the vector beforehand. Storing a
    // page that does not exist writes undefined elements; loading creates missing pages first.
    void serialize(CArchive& ar, bool withSize) override {
        if (ar.IsStoring()) {
            if (withSize) ar << static_cast<int32_t>(size_);
            for (int p = 0; p < numPages_; ++p) {
                const int n = getPageSizeAt(p);
                if (pages_[p]) {
                    sys::serializeBuffer(ar, pages_[p], n * int(sizeof(T)));
                } else {
                    for (int k = 0; k < n; ++k) ar << Traits::undef;
                }
            }
            return;
        }
        if (withSize) {
            int32_t count = 0;
            ar >> count;
            if (count < 0) AfxThrowArchiveException(CArchiveException::badIndex, ar.fileName());
            ar.checkCount(static_cast<uint64_t>(count), sizeof(T));
            resize(count, false);
        } else {
            ar.checkCount(static_cast<uint64_t>(size_), sizeof(T));
            ensureBuffers(false);
        }
        for (int p = 0; p < numPages_; ++p) sys::serializeBuffer(ar, pages_[p], getPageSizeAt(p) * int(sizeof(T)));
    }

private:
    // Allocates page p with its own element count; a failure clears the vector and throws
    // CMemoryException*.
    void allocatePage(int p, bool fill) {
        const int n = getPageSizeAt(p);
        T* page = nullptr;
        try {
            sys::allocationGuard();
            page = new T[n];
        } catch (const std::bad_alloc&) {
            clear();
            AfxThrowMemoryException();
        }
        if (fill) std::fill_n(page, n, Traits::undef);
        pages_[p] = page;
    }

    T** pages_ = nullptr;  // numPages_ entries, null for a page that does not exist
};

extern template class HugeVector<unsigned char>;
extern template class HugeVector<unsigned short>;
extern template class HugeVector<unsigned int>;
extern template class HugeVector<int>;
extern template class HugeVector<float>;
extern template class HugeVector<double>;
