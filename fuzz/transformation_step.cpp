// Fuzz target: the own record of each transformation step kind. The first byte chooses the kind (factory
// index, modulo the number of kinds); the rest is the step's record as its Serialize reads it. The loaded
// step is compared with itself and its copy, transforms values and is stored again.
#include "fuzz/Exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::Quiet quiet;
    shared::Ptr<DataTransformation> step = DataTransformation::create(data[0] % DataTransformation::getNoTransforms());
    FUZZ_CHECK(step);
    if (fuzz::loadArchive(data + 1, size - 1, [&](CArchive& ar) { step->Serialize(ar); })) fuzz::checkStep(*step);
    return 0;
}
