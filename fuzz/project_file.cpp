// Fuzz target: the command-line host's project-file reader (JSON). A project that reads refers only to
// zones and properties it defines, with ordered, disjoint layer ranges, file names inside the project
// folder, output names that are distinct keywords of the results file, ordered output limits and facies
// proportions of at most 100 % in all; a refusal names the source in the host's words.
#include "fuzz/FuzzSupport.h"
#include "host/pillargrid/CornerPointKeywords.h"
#include "programs/celloria-host/HostInput.h"

#include <cctype>
#include <set>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    hostinput::ProjectSpec project;
    std::string error;
    if (!hostinput::parseProject(text, "fuzz.json", project, error)) {
        FUZZ_CHECK(error.rfind("fuzz.json", 0) == 0);
        // The host's words only: never the JSON library's own text.
        FUZZ_CHECK(error.find("json.exception") == std::string::npos);
        return 0;
    }
    auto insideFolder = [](const std::string& name) {
        return !name.empty() && name.front() != '/' && name.find("..") == std::string::npos;
    };
    FUZZ_CHECK(insideFolder(project.grid));
    std::set<std::string> zones, properties;
    for (const hostinput::ZoneSpec& z : project.zones) {
        FUZZ_CHECK(z.firstLayer >= 0 && z.firstLayer <= z.lastLayer);
        FUZZ_CHECK(zones.insert(z.name).second);
        for (const hostinput::ZoneSpec& other : project.zones)
            FUZZ_CHECK(&other == &z || z.lastLayer < other.firstLayer || other.lastLayer < z.firstLayer);
    }
    for (const hostinput::WellSpec& w : project.wells) FUZZ_CHECK(insideFolder(w.survey) && insideFolder(w.logs));
    for (const hostinput::UpscaleSpec& u : project.upscaling) FUZZ_CHECK(properties.insert(u.property).second);
    std::set<std::string> keywords;
    auto limitsOrdered = [](const hostinput::MethodSpec& method) {
        return !method.minimum || !method.maximum || *method.minimum <= *method.maximum;
    };
    for (const hostinput::ModelSpec& m : project.models) {
        FUZZ_CHECK(properties.count(m.data) == 1);
        for (const auto& [zone, method] : m.zones) {
            FUZZ_CHECK(zones.count(zone) == 1);
            FUZZ_CHECK(limitsOrdered(method));
            for (const auto& [code, own] : method.facies) FUZZ_CHECK(limitsOrdered(own));
            double proportions = 0;
            for (const auto& [code, record] : method.faciesRecords) proportions += record.proportion.value_or(0.0);
            FUZZ_CHECK(proportions <= 100 + 1e-6);
        }
        FUZZ_CHECK(properties.insert(m.output).second);
        // Each output's keyword in the results file: upper case, its own, none of the grid file's own.
        for (const char c : m.keyword) FUZZ_CHECK(!std::islower(static_cast<unsigned char>(c)));
        FUZZ_CHECK(keywords.insert(m.keyword).second);
        FUZZ_CHECK(!isCornerPointOwnKeyword(m.keyword));
    }
    return 0;
}
