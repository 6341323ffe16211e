// Fuzz target: the record of a data-transformation chain (its steps as object records, back-references
// included), then what a host does with a loaded chain: compare it with its copy, put a step back in its
// own place, transform and back-transform values, store it again; and each step on its own.
#include "fuzz/Exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet quiet;
    DataTransformations chain;
    if (fuzz::loadArchive(data, size, [&](CArchive& ar) { chain.serialize(ar); })) fuzz::exerciseChain(chain);
    return 0;
}
