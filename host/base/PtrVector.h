#pragma once
// Vector of pointers to shared objects, holding one reference to each non-null element. Copies share the
// elements (one more reference each); deep copies are the owner's job. An allocation failure throws
// CMemoryException* and leaves the vector and the references as they were. Not thread-safe.
#include "host/base/Shared.h"
#include "host/util/AllocationGuard.h"

#include <cstddef>
#include <utility>
#include <vector>

template <class T>
class PtrVector {
public:
    PtrVector() = default;
    PtrVector(const PtrVector& other) {
        sys::guardedAllocation([&] { items_ = other.items_; });
        for (T* item : items_) Shared::ref(item);
    }
    PtrVector(PtrVector&& other) noexcept : items_(std::move(other.items_)) {}
    PtrVector& operator=(const PtrVector& other) {
        if (this != &other) {
            PtrVector copy(other);
            items_.swap(copy.items_);
        }
        return *this;
    }
    PtrVector& operator=(PtrVector&& other) noexcept {
        if (this != &other) {
            clear();
            items_ = std::move(other.items_);
        }
        return *this;
    }
    ~PtrVector() { clear(); }

    int size() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }
    T* operator[](int index) const { return items_[static_cast<size_t>(index)]; }
    T* getAt(int index) const { return items_[static_cast<size_t>(index)]; }
    // Holds `item` at `index` (one reference added), dropping the reference to the previous element.
    void setAt(int index, T* item) {
        Shared::ref(item);
        T* old = items_[static_cast<size_t>(index)];
        items_[static_cast<size_t>(index)] = item;
        Shared::unref(old);
    }
    void push_back(T* item) {
        sys::guardedAllocation([&] { items_.push_back(item); });
        Shared::ref(item);
    }
    void add(T* item) { push_back(item); }
    // New elements are null; dropped elements lose their reference.
    void resize(int count) {
        size_t n = count > 0 ? static_cast<size_t>(count) : 0;
        if (n > items_.size()) {
            sys::guardedAllocation([&] { items_.resize(n, nullptr); });
            return;
        }
        for (size_t i = n; i < items_.size(); ++i) Shared::unref(items_[i]);
        items_.resize(n);
    }
    void removeAt(int index) {
        T* old = items_[static_cast<size_t>(index)];
        items_.erase(items_.begin() + index);
        Shared::unref(old);
    }
    void clear() {
        std::vector<T*> old;
        old.swap(items_);
        for (T* item : old) Shared::unref(item);
    }
    typename std::vector<T*>::const_iterator begin() const { return items_.begin(); }
    typename std::vector<T*>::const_iterator end() const { return items_.end(); }

private:
    std::vector<T*> items_;
};
