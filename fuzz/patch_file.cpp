// Fuzz target: the fault patch text reader on any bytes, read from memory as the host hands them over; every
// patch read is asked for its triangles, normals and limits.
#include "celloria/patches/FaultPatches.h"
#include "fuzz/FuzzSupport.h"
#include "platform/mfc/CStdioMemFile.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet quiet;
    CStdioMemFile file(std::string(reinterpret_cast<const char*>(data), size));
    const shared::Ptr<FaultPatches> patches = FaultPatches::createFromFile(file);
    if (!patches) return 0;
    for (int i = 0; i < patches->getSize(); ++i) {
        const PatchBase* p = patches->getAt(i);
        FUZZ_CHECK(p != nullptr);
        const int triangles = p->getTrianglesSize();
        for (int t = 0; t < triangles; ++t) {
            const Index3 tri = p->getTriangle(t);
            FUZZ_CHECK(tri.i >= 0 && tri.i < p->getVertexSize());
        }
        (void)p->getNormalsSize();
        (void)p->getLimits();
    }
    (void)patches->getLimit();
    return 0;
}
