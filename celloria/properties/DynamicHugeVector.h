#pragma once
// Growable paged array (T = float, int): a size and a capacity, the capacity held in pages of 131072
// elements so that arrays of grid size need no single large block. Element i lives in page i / 131072 at
// slot i mod 131072. New page memory is zero (not the undefined value); shrinking the size keeps the
// pages, so growing again within the capacity brings back the old contents.
//
// Failures: `reserve`, `resize`, `push_back` and `copy` return false when memory runs out (also an
// injected failure, sys::failNextAllocations); the vector then keeps its size and its capacity counts only
// the pages that exist, so a later call can try again. Loading never trusts the archive: a negative count
// throws CArchiveException* (badIndex), one larger than the bytes left CArchiveException* (endOfFile),
// both before allocating; pages that cannot be allocated throw CMemoryException*. A load reads exactly
// the stored number of elements or fails.
//
// Not thread-safe: one writer, or several readers.
#include "celloria/Export.h"
#include "host/util/AllocationGuard.h"
#include "host/util/SerializeBuffer.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

template <class T>
class CELLORIA_API DynamicHugeVector {
public:
    static constexpr int pageShift = 17;
    static constexpr int pageSize = 1 << pageShift;  // 131072 elements
    static constexpr int pageMask = pageSize - 1;

    DynamicHugeVector() = default;
    DynamicHugeVector(const DynamicHugeVector&) = delete;  // copying can fail: use copy()
    DynamicHugeVector& operator=(const DynamicHugeVector&) = delete;
    ~DynamicHugeVector() { deletePages(); }

    int size() const { return size_; }
    int capacity() const { return capacity_; }

    T& operator[](int i) { return pages_[unsigned(i) >> pageShift][unsigned(i) & pageMask]; }
    const T& operator[](int i) const { return pages_[unsigned(i) >> pageShift][unsigned(i) & pageMask]; }

    // Capacity 0 deletes every page and empties the vector. Otherwise the pages are made to hold exactly
    // `count` elements: full pages of 131072, the last one trimmed to the remainder; new elements are 0.
    // A size above the new capacity is cut to it. False, for a negative count or when memory runs out.
    bool reserve(int count) {
        if (count < 0) return false;
        if (count == 0) {
            deletePages();
            capacity_ = 0;
            size_ = 0;
            return true;
        }
        const int pages = int((int64_t(count) + pageMask) >> pageShift);
        bool ok = true;
        try {
            sys::allocationGuard();
            pages_.reserve(size_t(pages));
            for (int p = 0; p < pages; ++p) {
                const size_t want = (p == pages - 1 && (count & pageMask)) ? size_t(count & pageMask) : pageSize;
                if (p < int(pages_.size())) {
                    if (pages_[p].size() != want) {
                        if (want > pages_[p].size()) sys::allocationGuard();
                        pages_[p].resize(want);
                        if (want < pages_[p].capacity()) pages_[p].shrink_to_fit();
                    }
                } else {
                    sys::allocationGuard();
                    pages_.emplace_back(want);
                }
            }
            while (int(pages_.size()) > pages) pages_.pop_back();
        } catch (const std::bad_alloc&) { ok = false; }
        capacity_ = countElements();
        size_ = std::min(size_, capacity_);
        return ok;
    }

    // Size n; when the capacity is smaller, first reserves up to the page boundary above n (one page more
    // when n is a multiple of 131072). Elements between the old and the new size keep what the pages hold.
    bool resize(int n) {
        if (n < 0) return false;
        if (capacity_ < n && !reserve(pageBoundaryAbove(n))) return false;
        size_ = n;
        return true;
    }

    bool push_back(T value) {
        if (size_ == INT_MAX) return false;
        if (capacity_ < size_ + 1 && !reserve(pageBoundaryAbove(size_ + 1))) return false;
        (*this)[size_++] = value;
        return true;
    }

    // The other's elements 0 .. size - 1; pages of this vector beyond them stay untouched.
    bool copy(const DynamicHugeVector& other) {
        if (this == &other) return true;
        const int s = other.size_;
        if (capacity_ < s && !reserve(pageBoundaryAbove(s))) return false;
        size_ = s;
        for (int start = 0, p = 0; start < s; start += pageSize, ++p)
            std::memcpy(pages_[p].data(), other.pages_[p].data(), sizeof(T) * size_t(std::min(s - start, pageSize)));
        return true;
    }

    void swap(DynamicHugeVector& other) noexcept {
        pages_.swap(other.pages_);
        std::swap(capacity_, other.capacity_);
        std::swap(size_, other.size_);
    }

    // Deletes every page and empties the page table; size and capacity are the caller's to reset.
    void deletePages() { std::vector<std::vector<T>>().swap(pages_); }

    // Archive form: an int32 count, then count raw 4-byte values, page by page.
    void serialize(CArchive& ar) {
        static_assert(sizeof(T) == 4, "stored as 4-byte values");
        if (ar.IsStoring()) {
            ar << static_cast<int32_t>(size_);
            for (int start = 0, p = 0; start < size_; start += pageSize, ++p)
                sys::serializeBuffer(ar, pages_[p].data(), std::min(size_ - start, pageSize) * int(sizeof(T)));
            return;
        }
        int32_t count = 0;
        ar >> count;
        if (count < 0) AfxThrowArchiveException(CArchiveException::badIndex, ar.fileName());
        ar.checkCount(static_cast<uint64_t>(count), sizeof(T));
        if (capacity_ < count && !reserve(pageBoundaryAbove(count))) AfxThrowMemoryException();
        for (int start = 0, p = 0; start < count; start += pageSize, ++p)
            sys::serializeBuffer(ar, pages_[p].data(), std::min(count - start, pageSize) * int(sizeof(T)));
        size_ = count;
    }

private:
    // The page boundary above n: (n / 131072 + 1) * 131072, at most INT_MAX.
    static int pageBoundaryAbove(int n) {
        const int64_t boundary = (int64_t(n) / pageSize + 1) * pageSize;
        return boundary > INT_MAX ? INT_MAX : int(boundary);
    }
    int countElements() const {
        int64_t n = 0;
        for (const std::vector<T>& page : pages_) n += int64_t(page.size());
        return int(n);
    }

    std::vector<std::vector<T>> pages_;  // all pages full but the last
    int capacity_ = 0;
    int size_ = 0;
};

extern template class DynamicHugeVector<float>;
extern template class DynamicHugeVector<int>;
