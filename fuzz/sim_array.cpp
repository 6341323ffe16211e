// Fuzz target: the records of the simulation-grid arrays. The first byte chooses the kind (even: float,
// odd: int); the rest is the array's own record. The loaded array is read, summarised, stored again and
// resized as the simulation-grid framework does.
#include "fuzz/Exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::Quiet quiet;
    if (data[0] % 2 == 0) {
        shared::Ptr<SimFloatProperty> array = SimFloatProperty::create();
        if (fuzz::loadArchive(data + 1, size - 1, [&](CArchive& ar) { array->Serialize(ar); }))
            fuzz::exerciseSimArray(*array, &SimFloatProperty::getFloatAt);
    } else {
        shared::Ptr<SimIntProperty> array = SimIntProperty::create();
        if (fuzz::loadArchive(data + 1, size - 1, [&](CArchive& ar) { array->Serialize(ar); }))
            fuzz::exerciseSimArray(*array, &SimIntProperty::getIntAt);
    }
    return 0;
}
