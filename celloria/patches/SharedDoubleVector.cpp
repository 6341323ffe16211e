/*
 * Keeps the reference count by hand: one heap atomic per array, created at 1 together with the
 * array. Each copy raises it, and release lowers it, freeing both count and array when it drops
 * from 1. Moves hand the pointers over and leave the source empty.
 */
#include "celloria/patches/SharedDoubleVector.h"

#include <algorithm>
#include <memory>
#include <utility>

SharedDoubleVector::SharedDoubleVector(int n) : SharedDoubleVector(n, 0.0) {}

SharedDoubleVector::SharedDoubleVector(int n, double value) {
    if (n <= 0) return;
    // The unique_ptr keeps the array until the count is allocated, so a failing new for the count
    // does not leak it.
    auto values = std::make_unique<double[]>(n);
    std::fill_n(values.get(), n, value);
    count_ = new std::atomic<int>(1);
    data_ = values.release();
    size_ = n;
}

SharedDoubleVector::SharedDoubleVector(const SharedDoubleVector& other)
    : data_(other.data_), count_(other.count_), size_(other.size_) {
    if (count_) count_->fetch_add(1, std::memory_order_relaxed);
}

SharedDoubleVector::SharedDoubleVector(SharedDoubleVector&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      count_(std::exchange(other.count_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

SharedDoubleVector& SharedDoubleVector::operator=(const SharedDoubleVector& other) {
    // Taken before the release, which may be of the same array (self-assignment).
    double* data = other.data_;
    std::atomic<int>* count = other.count_;
    const int size = other.size_;
    if (count) count->fetch_add(1, std::memory_order_relaxed);
    release();
    data_ = data;
    count_ = count;
    size_ = size;
    return *this;
}

SharedDoubleVector& SharedDoubleVector::operator=(SharedDoubleVector&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        count_ = std::exchange(other.count_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

SharedDoubleVector::~SharedDoubleVector() { release(); }

void SharedDoubleVector::release() noexcept {
    // acq_rel makes writes made through other handles visible before the last handle deletes the
    // array.
    if (count_ && count_->fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete count_;
        delete[] data_;
    }
    data_ = nullptr;
    count_ = nullptr;
    size_ = 0;
}

SharedDoubleVector SharedDoubleVector::deepCopy() const {
    // An empty source has size 0, so copy_n copies nothing from its null pointer.
    SharedDoubleVector copy(size_);
    std::copy_n(data_, size_, copy.data_);
    return copy;
}
