#pragma once
// Packed bit set of a fixed length, one bit per item: item n is bit n % 8 of byte n / 8 (the layout of
// the host's cell-definition masks). Bits past the length are kept zero. get() outside the length reads
// false and set() there does nothing. Allocation failures throw CMemoryException*. Not thread-safe.
#include <cstddef>
#include <cstdint>
#include <vector>

class Bools {
public:
    Bools() = default;
    explicit Bools(int size, bool value = false) { resize(size, value); }

    int size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // A negative size counts as 0. New bits take `value`; kept bits are unchanged.
    void resize(int size, bool value = false);

    bool get(int n) const { return n >= 0 && n < size_ && ((bytes_[static_cast<size_t>(n) >> 3] >> (n & 7)) & 1) != 0; }
    bool operator[](int n) const { return get(n); }
    void set(int n, bool value = true) {
        if (n < 0 || n >= size_) return;
        uint8_t mask = static_cast<uint8_t>(1u << (n & 7));
        uint8_t& byte = bytes_[static_cast<size_t>(n) >> 3];
        byte = value ? byte | mask : byte & ~mask;
    }
    void setAll(bool value);
    // Number of set bits.
    int count() const;

    // Raw bytes, (size + 7) / 8 of them, for archiving. After writing through data(), bits past the
    // length are ignored by count() and ==.
    const uint8_t* data() const { return bytes_.data(); }
    uint8_t* data() { return bytes_.data(); }
    int byteCount() const { return static_cast<int>(bytes_.size()); }

    friend bool operator==(const Bools& a, const Bools& b);
    friend bool operator!=(const Bools& a, const Bools& b) { return !(a == b); }

private:
    uint8_t lastByteMask() const { return size_ % 8 ? static_cast<uint8_t>((1u << (size_ % 8)) - 1) : 0xFF; }
    void clearTail();

    std::vector<uint8_t> bytes_;
    int size_ = 0;
};
