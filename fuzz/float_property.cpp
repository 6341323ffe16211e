// Fuzz target: the FloatProperty record (all its versions, with or without a cell-definition grid), then
// what a host does with the loaded property: read every value, statistics and histogram, store it again,
// truncate, take logarithms, make it consistent with its grid.
#include "fuzz/Exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet quiet;
    shared::Ptr<FloatProperty> property = FloatProperty::create();
    if (fuzz::loadArchive(data, size, [&](CArchive& ar) { property->Serialize(ar); }))
        fuzz::exerciseFloatProperty(*property);
    return 0;
}
