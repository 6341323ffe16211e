#pragma once
// 32-bit tag of a sub-item of a host object (segment, zone, fault, property of a grid): one int32 value,
// exactly four bytes, so vectors of tags are archived as raw blocks. Values from 0 up number the items
// (null() is the tag 0, a grid's first or only segment); undef() is UNDEF_INT, the undefined integer,
// and a default tag is undefined. Archive form: one little-endian int32. Value type.
#include "platform/mfc/CArchive.h"
#include "host/math/Undef.h"

#include <cstdint>
#include <functional>

class KidTag {
public:
    constexpr KidTag() = default;
    constexpr explicit KidTag(int32_t value) : value_(value) {}

    static constexpr KidTag undef() { return KidTag(); }
    static constexpr KidTag null() { return KidTag(0); }
    constexpr bool isDef() const { return value_ != undefValue; }
    constexpr int32_t value() const { return value_; }

    friend constexpr bool operator==(KidTag a, KidTag b) { return a.value_ == b.value_; }
    friend constexpr bool operator!=(KidTag a, KidTag b) { return a.value_ != b.value_; }
    friend constexpr bool operator<(KidTag a, KidTag b) { return a.value_ < b.value_; }

private:
    static constexpr int32_t undefValue = UNDEF_INT;
    int32_t value_ = undefValue;
};

static_assert(sizeof(KidTag) == 4);

inline CArchive& operator<<(CArchive& ar, const KidTag& tag) { return ar << tag.value(); }
// Throws CArchiveException* (endOfFile) on a truncated archive; the tag is unchanged then.
inline CArchive& operator>>(CArchive& ar, KidTag& tag) {
    int32_t value = 0;
    ar >> value;
    tag = KidTag(value);
    return ar;
}

template <>
struct std::hash<KidTag> {
    size_t operator()(KidTag tag) const noexcept { return std::hash<int32_t>()(tag.value()); }
};
