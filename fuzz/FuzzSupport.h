#pragma once
// What the fuzz targets share: a message sink that keeps nothing, archives over the input bytes and into
// memory, and the check that turns a broken promise of the library into a finding.
//
// A reader may refuse its input only in the ways its header documents: for archives the MFC-family
// exceptions (CArchiveException*, sys::NewerVersionException*, CMemoryException*), which the caller
// deletes. Anything else that escapes a target (another exception, a signal, a sanitizer report) is a
// finding, as is a failed FUZZ_CHECK: what the library wrote itself must read back the same.
#include "host/util/Messages.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace fuzz {

using Bytes = std::vector<BYTE>;

// Swallows every message; questions get their default answer; never cancels.
class QuietSink : public ms::Sink {
public:
    void message(Kind, const CString&) override {}
    void outOfMemory() override {}
    int question(const CString&, const CString&, const std::vector<CString>&, int defaultButton) override {
        return defaultButton;
    }
};

// Installs a QuietSink for the lifetime of the object (one per input).
class Quiet {
public:
    Quiet() : previous_(ms::setSink(&sink_)) {}
    ~Quiet() { ms::setSink(previous_); }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    QuietSink sink_;
    ms::Sink* previous_;
};

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "FUZZ_CHECK failed at %s:%d: %s\n", file, line, what);
    std::abort();
}

// A promise of the library that must hold for every input (not a refusal of bad input).
#define FUZZ_CHECK(condition)                                           \
    do {                                                                \
        if (!(condition)) ::fuzz::fail(#condition, __FILE__, __LINE__); \
    } while (0)

// Runs `load` on a loading archive over the bytes and closes it. True when it returned; false when it
// threw one of the documented archive refusals (deleted here). Other exceptions pass on.
template <class Load>
bool loadArchive(const uint8_t* data, size_t size, Load&& load) {
    CMemFile file(data, static_cast<UINT>(size));
    file.SetFilePath("fuzz.arc");
    try {
        CArchive ar(&file, CArchive::load);
        load(ar);
        ar.Close();
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

template <class Load>
bool loadArchive(const Bytes& bytes, Load&& load) {
    return loadArchive(bytes.data(), bytes.size(), std::forward<Load>(load));
}

// The bytes that `store` writes into a storing archive. Storing never fails for an object the library
// loaded, so an exception here is a finding.
template <class Store>
Bytes storeArchive(Store&& store) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    store(ar);
    ar.Close();
    return file.bytes();
}

// Values equal bit for bit (a stored NaN reads back as the same NaN).
template <class T>
bool sameBits(T a, T b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Equal values, any NaN equal to any NaN (text formats keep no NaN payload).
inline bool sameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace fuzz
