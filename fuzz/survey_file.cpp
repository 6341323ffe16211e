// Fuzz target: the command-line host's deviation-survey reader. A survey that reads has at least two
// stations with finite values and strictly increasing MD, and every station makes a well-path station;
// a refusal names the source.
#include "fuzz/FuzzSupport.h"
#include "host/wells/WellTrace3.h"
#include "programs/celloria-host/HostInput.h"

#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<hostinput::SurveyStation> stations;
    std::string error;
    if (!hostinput::parseSurvey(text, "fuzz.dev", stations, error)) {
        FUZZ_CHECK(error.rfind("fuzz.dev", 0) == 0);
        return 0;
    }
    FUZZ_CHECK(stations.size() >= 2);
    shared::Ptr<WellTrace3> trace = WellTrace3::create();
    for (const hostinput::SurveyStation& s : stations) {
        FUZZ_CHECK(std::isfinite(s.md) && std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.tvd));
        FUZZ_CHECK(trace->addStation(Vertex3(s.x, s.y, -s.tvd), s.md));
    }
    return 0;
}
