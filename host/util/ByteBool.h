#pragma once
// A bool stored in exactly one byte, the element of BoolVector: unlike std::vector<bool>, a vector of
// them has contiguous bytes that can be archived as a raw block. Any non-zero byte reads as true;
// assigning writes 0 or 1.
#include <cstdint>

class ByteBool {
public:
    constexpr ByteBool(bool value = false) : byte_(value ? 1 : 0) {}
    constexpr operator bool() const { return byte_ != 0; }

private:
    uint8_t byte_;
};

static_assert(sizeof(ByteBool) == 1);
