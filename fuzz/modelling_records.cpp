// Fuzz target: the method-settings records of a zone and the workflow-value vectors. The first byte chooses
// the record (below); the rest is its bytes. What loads is stored again (always in the current layout) and
// must load back to the same bytes, with nothing left over.
#include "celloria/modelling/ArchiveValues.h"
#include "celloria/modelling/DsExpert.h"
#include "celloria/modelling/DsFraction.h"
#include "celloria/modelling/DsKriging.h"
#include "celloria/modelling/DsTrend.h"
#include "fuzz/FuzzSupport.h"
#include "host/grid2d/DsEstimation.h"

namespace {

template <class T, class Serialize>
void roundTrip(const uint8_t* data, size_t size, Serialize serialize) {
    T value{};
    if (!fuzz::loadArchive(data, size, [&](CArchive& ar) { serialize(ar, value); })) return;
    const fuzz::Bytes bytes = fuzz::storeArchive([&](CArchive& ar) { serialize(ar, value); });
    T back{};
    FUZZ_CHECK(fuzz::loadArchive(bytes, [&](CArchive& ar) {
        serialize(ar, back);
        FUZZ_CHECK(ar.bytesLeft() == 0);
    }));
    FUZZ_CHECK(fuzz::storeArchive([&](CArchive& ar) { serialize(ar, back); }) == bytes);
}

template <class T>
void record(const uint8_t* data, size_t size) {
    roundTrip<T>(data, size, [](CArchive& ar, T& r) { r.serialize(ar); });
}

template <class Vector>
void variables(const uint8_t* data, size_t size) {
    roundTrip<Vector>(data, size, [](CArchive& ar, Vector& v) { serializeVariableVector(ar, v); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::Quiet quiet;
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 7) {
    case 0: record<DsKriging>(body, length); break;
    case 1: record<DsExpert>(body, length); break;
    case 2: record<DsTrend>(body, length); break;
    case 3: record<DsFraction>(body, length); break;
    case 4: record<DsEstimation>(body, length); break;
    case 5: variables<FloatVariables>(body, length); break;
    default: variables<DoubleVariables>(body, length); break;
    }
    return 0;
}
