#pragma once
// Byte builders for the archive tests of the settings and fault-face records.
#include "host/util/NewerVersionException.h"
#include "host/util/UniqueTag.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace settingstest {

inline Bytes i32(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    return {BYTE(u), BYTE(u >> 8), BYTE(u >> 16), BYTE(u >> 24)};
}

inline Bytes u16(uint16_t v) { return {BYTE(v), BYTE(v >> 8)}; }

inline Bytes f32(float v) {
    Bytes out(4);
    std::memcpy(out.data(), &v, 4);
    return out;
}

inline Bytes u64(uint64_t v) {
    Bytes out;
    for (int b = 0; b < 8; ++b) out.push_back(BYTE(v >> (8 * b)));
    return out;
}

inline Bytes flag(bool b) { return {BYTE(b ? 1 : 0)}; }

inline Bytes index3(int32_t i, int32_t j, int32_t k) { return concat({i32(i), i32(j), i32(k)}); }

inline Bytes tag(const UniqueTag& t) { return concat({u64(t.high()), u64(t.low())}); }

// A short CString (length below 255).
inline Bytes text(const std::string& s) { return concat({Bytes{BYTE(s.size())}, textBytes(s)}); }

// The head of an MFC object record of a new class with schema 1.
inline Bytes newClassRecord(const std::string& name) {
    return concat({u16(0xFFFF), u16(1), u16(static_cast<uint16_t>(name.size())), textBytes(name)});
}

// The Style part: its own version record 0.
inline const Bytes kStylePart = i32(0);

// True when `run` throws sys::NewerVersionException* (deleted here).
inline bool throwsNewerVersion(const std::function<void()>& run) {
    try {
        run();
    } catch (sys::NewerVersionException* e) {
        e->Delete();
        return true;
    }
    return false;
}

}  // namespace settingstest
