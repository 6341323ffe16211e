// Fuzz target: the small record readers that the larger records are built from. The first byte chooses the
// record (below); the rest is its bytes. What loads is stored again and must load back the same, with
// nothing left over.
#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/dataanalysis/DataTransformation.h"
#include "celloria/modelling/DsFacies.h"
#include "fuzz/Exercise.h"
#include "host/geometry/Angle.h"
#include "host/util/Color.h"
#include "host/util/KidTag.h"
#include "host/util/UniqueTag.h"

namespace {

// Loads `value` by `serialize`, stores it again and loads that into a fresh value, which `same` compares.
template <class T, class Serialize, class Same>
void roundTrip(const uint8_t* data, size_t size, Serialize serialize, Same same) {
    T value{};
    if (!fuzz::loadArchive(data, size, [&](CArchive& ar) { serialize(ar, value); })) return;
    const fuzz::Bytes bytes = fuzz::storeArchive([&](CArchive& ar) { serialize(ar, value); });
    T back{};
    FUZZ_CHECK(fuzz::loadArchive(bytes, [&](CArchive& ar) {
        serialize(ar, back);
        FUZZ_CHECK(ar.bytesLeft() == 0);
    }));
    FUZZ_CHECK(same(value, back));
}

template <class T>
bool sameElements(const BaseVector<T>& a, const BaseVector<T>& b) {
    if (a.size() != b.size()) return false;
    for (size_t n = 0; n < a.size(); ++n)
        if (!fuzz::sameBits(a[n], b[n])) return false;
    return true;
}

template <class T>
void operators(CArchive& ar, T& value) {
    if (ar.IsStoring())
        ar << value;
    else
        ar >> value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::Quiet quiet;
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 8) {
    case 0:  // the per-zone facies switch
        roundTrip<DsFacies>(
            body, length, [](CArchive& ar, DsFacies& f) { f.serialize(ar); },
            [](const DsFacies& a, const DsFacies& b) { return a.use() == b.use() && a.getKidTag() == b.getKidTag(); });
        break;
    case 1:  // an angle with its convention
        roundTrip<Angle>(body, length, operators<Angle>, [](const Angle& a, const Angle& b) { return a == b; });
        break;
    case 2:  // a colour
        roundTrip<Color>(body, length, operators<Color>, [](const Color& a, const Color& b) { return a == b; });
        break;
    case 3:  // a list of unique tags
        roundTrip<UniqueTagVector>(body, length, operators<UniqueTagVector>,
                                   [](const UniqueTagVector& a, const UniqueTagVector& b) { return a == b; });
        break;
    case 4:  // a float buffer with the MFC compact count
        roundTrip<FloatVector>(
            body, length, [](CArchive& ar, FloatVector& v) { v.serializeBuffer(ar, true); }, sameElements<float>);
        break;
    case 5:  // an int buffer with an int32 count, through the library's helper
        roundTrip<IntVector>(
            body, length, [](CArchive& ar, IntVector& v) { serializeVectorBuffer(ar, v, false); }, sameElements<int>);
        break;
    case 6:  // a double buffer with the compact count, through the library's helper
        roundTrip<DoubleVector>(
            body, length, [](CArchive& ar, DoubleVector& v) { serializeVectorBuffer(ar, v, true); },
            sameElements<double>);
        break;
    default: {  // a list of steps as object records
        PtrVector<DataTransformation> steps;
        if (!fuzz::loadArchive(body, length, [&](CArchive& ar) { serializePtrVector(ar, steps); })) break;
        const fuzz::Bytes bytes = fuzz::storeArchive([&](CArchive& ar) { serializePtrVector(ar, steps); });
        PtrVector<DataTransformation> back;
        FUZZ_CHECK(fuzz::loadArchive(bytes, [&](CArchive& ar) { serializePtrVector(ar, back); }));
        FUZZ_CHECK(back.size() == steps.size());
        for (int n = 0; n < steps.size(); ++n) {
            FUZZ_CHECK(bool(back[n]) == bool(steps[n]));
            if (steps[n]) FUZZ_CHECK(back[n]->isEqualTo(*steps[n], DataTransformation::COMPARE_ALL));
        }
        break;
    }
    }
    return 0;
}
