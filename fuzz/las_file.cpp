// Fuzz target: the command-line host's LAS 2.0 reader. A log that reads has one value per depth in every
// curve, strictly increasing finite depths and no NULL value (compared as floats) or undefined marker left
// as a number; a refusal names the source.
#include "fuzz/FuzzSupport.h"
#include "host/math/Undef.h"
#include "programs/celloria-host/HostInput.h"

#include <cmath>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    hostinput::LasData las;
    std::string error;
    if (!hostinput::parseLas(text, "fuzz.las", las, error)) {
        FUZZ_CHECK(error.rfind("fuzz.las", 0) == 0);
        return 0;
    }
    FUZZ_CHECK(!las.depths.empty());
    for (size_t n = 0; n < las.depths.size(); ++n) {
        FUZZ_CHECK(std::isfinite(las.depths[n]));
        FUZZ_CHECK(n == 0 || las.depths[n] > las.depths[n - 1]);
    }
    FUZZ_CHECK(las.rowLines.size() == las.depths.size());
    const bool nullHasFloat = std::fabs(las.nullValue) <= double(UNDEF_FLOAT);
    for (const hostinput::LasCurve& curve : las.curves) {
        FUZZ_CHECK(curve.values.size() == las.depths.size());
        FUZZ_CHECK(las.find(curve.mnemonic) != nullptr);
        for (float value : curve.values) {
            if (!isDef(value)) continue;
            FUZZ_CHECK(std::fabs(value) < UNDEF_FLOAT);
            FUZZ_CHECK(double(value) != las.nullValue && (!nullHasFloat || value != float(las.nullValue)));
        }
    }
    return 0;
}
