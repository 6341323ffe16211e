#pragma once
// A reference-counted array of doubles: copies share the values (copy and assignment add a reference; the
// last release frees them); deepCopy makes an independent array. The count is atomic, so handles to one
// array may be copied and released on several threads; writing the values is not synchronised.
// Element access is unchecked, as for a plain array: 0 <= i < size().
#include "celloria/Export.h"
#include <atomic>

class CELLORIA_API SharedDoubleVector {
public:
    SharedDoubleVector() = default;
    // n doubles, zero; a count of 0 or less gives an empty array.
    explicit SharedDoubleVector(int n);
    // n doubles, each `value`.
    SharedDoubleVector(int n, double value);
    SharedDoubleVector(const SharedDoubleVector& other);
    SharedDoubleVector(SharedDoubleVector&& other) noexcept;
    SharedDoubleVector& operator=(const SharedDoubleVector& other);
    SharedDoubleVector& operator=(SharedDoubleVector&& other) noexcept;
    ~SharedDoubleVector();

    int size() const { return size_; }
    bool empty() const { return size_ == 0; }
    double& operator[](int i) { return data_[i]; }
    const double& operator[](int i) const { return data_[i]; }
    double* data() { return data_; }
    const double* data() const { return data_; }

    // An array of its own with the same values.
    SharedDoubleVector deepCopy() const;
    // The number of handles sharing the values; 0 for an empty array.
    int useCount() const { return count_ ? count_->load() : 0; }

private:
    void release() noexcept;

    double* data_ = nullptr;
    std::atomic<int>* count_ = nullptr;
    int size_ = 0;
};
