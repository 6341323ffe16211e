// Fuzz target: the IntProperty record (all its versions; the code buffer as an object record of any width
// class), then what a host does with the loaded property: read every code, statistics, code tables, store
// it again, widen and narrow its buffer.
#include "fuzz/Exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet quiet;
    shared::Ptr<IntProperty> property = IntProperty::create();
    if (fuzz::loadArchive(data, size, [&](CArchive& ar) { property->Serialize(ar); }))
        fuzz::exerciseIntProperty(*property);
    return 0;
}
