// Fuzz target: the programs' parameter-file parser on any bytes. The first byte chooses the program's layout
// (kt3d, ik3d, sgsim, sgsim partner, sisim, sisim partner); the rest is the file.
//
// A block that parses is written by the library's writer of that layout and parsed again: the second
// parse must succeed and hold the same whole numbers and names as the first, and writing it once more must
// give the same text (the first write may round floating values to the file's precision, after that nothing
// may change). The indicator writers take their variogram groups from the zone's settings: here a zone
// with one facies in use per category, each with its own variogram, as the set-up makes it.
//
// Passed over for the write-back: blocks whose variograms nest more than one structure (the library's
// run set-up makes one and its writers print one) and blocks of more than kMaxWrittenCategories
// categories (a zone of that many facies costs time without reaching more of the writers).
#include "celloria/geostat/GsLibStrings.h"
#include "celloria/geostat/Ik3DAlg.h"
#include "celloria/geostat/Kt3DAlg.h"
#include "celloria/geostat/SgSimAlg.h"
#include "celloria/geostat/SiSimAlg.h"
#include "celloria/modelling/DsFraction.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "fuzz/FuzzSupport.h"
#include "programs/gslib/GsLibProgram.h"
#include "tests/geostat/ParameterFileFixtures.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using gslib::ParsedParams;
using gslib::Program;
using Qmk::Geostat::GsLibParams;

constexpr int kMaxWrittenCategories = 64;
constexpr Program kParameterFilePrograms[] = {Program::Kt3d,         Program::Ik3d,  Program::SgSim,
                                              Program::SgSimPartner, Program::SiSim, Program::SiSimPartner};

// The folder of the written files; made once per process.
struct ParameterFileFolder {
    fs::path folder = fs::temp_directory_path() / ("celloria-fuzz-parameters-" + std::to_string(::getpid()));
    ParameterFileFolder() { fs::create_directories(folder); }
    ~ParameterFileFolder() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// A facies zone with `count` facies in use, each with its own variogram (no median approximation).
shared::Ptr<Interpolate3Style> parameterFileZone(int count) {
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    zone->setMethod(static_cast<geoEnums::GlobalInterpType>(10));
    zone->useMedianIK(false);
    for (int i = 0; i < count; ++i) zone->getByFaciesCode(i + 1, true)->getFraction().getGlobalFraction().set(1.0);
    return zone;
}

// The text the library's writer of the program's layout makes of the block.
std::string writeParameterFile(Program program, const ParsedParams& parsed, const std::string& path) {
    GsLibStrings run;
    run.params = parsed.params;
    run.params.title = parsed.title.c_str();
    const CString file(path.c_str());
    const bool secondaryInData = parsed.colSecondary == 5;
    const bool cokriging = run.params.rho != 0.0 || run.params.varred != 0.0;
    bool written = false;
    switch (program) {
    case Program::Kt3d: written = Kt3DAlg::saveParameters(file, run, secondaryInData); break;
    case Program::SgSim: written = SgSimAlg::saveParameters(file, run, secondaryInData, false, cokriging); break;
    case Program::SgSimPartner: written = SgSimAlg::saveParameters(file, run, secondaryInData, true, false); break;
    case Program::Ik3d: written = ParameterFileTestAccess::ik3d(file, run, *parameterFileZone(run.params.ncat)); break;
    case Program::SiSim:
    case Program::SiSimPartner:
        written = ParameterFileTestAccess::sisim(file, run, *parameterFileZone(run.params.ncat),
                                                 program == Program::SiSimPartner);
        break;
    }
    FUZZ_CHECK(written);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writableParameterBlock(const GsLibParams& p) {
    if (p.variogram.nst != 1) return false;
    for (const Qmk::Geostat::GsLibVariogram& v : p.variograms)
        if (v.nst != 1) return false;
    return p.ncat <= kMaxWrittenCategories;
}

// The whole numbers and names of the two blocks: what the writers print exactly.
void checkSameParameterBlock(const GsLibParams& a, const GsLibParams& b) {
    FUZZ_CHECK(a.nx == b.nx && a.ny == b.ny && a.nz == b.nz);
    FUZZ_CHECK(a.ivtype == b.ivtype && a.cutsFromFile == b.cutsFromFile && a.ncuts == b.ncuts);
    FUZZ_CHECK(a.seed == b.seed && a.idbg == b.idbg && a.itrans == b.itrans && a.ismooth == b.ismooth);
    FUZZ_CHECK(a.icolvr == b.icolvr && a.icolwt == b.icolwt);
    FUZZ_CHECK(a.ncat == b.ncat && a.mik == b.mik && a.catMin == b.catMin && a.catMax == b.catMax);
    FUZZ_CHECK(a.ktype == b.ktype && a.ndmin == b.ndmin && a.ndmax == b.ndmax);
    FUZZ_CHECK(a.mults == b.mults && a.nmult == b.nmult && a.ncnode == b.ncnode && a.sstrat == b.sstrat);
    FUZZ_CHECK(a.noct == b.noct && a.itrt == b.itrt);
    FUZZ_CHECK(a.variogram.nst == b.variogram.nst && a.variogram.it[0] == b.variogram.it[0]);
    FUZZ_CHECK(a.variograms.size() == b.variograms.size());
    for (size_t i = 0; i < a.variograms.size(); ++i) FUZZ_CHECK(a.variograms[i].it[0] == b.variograms[i].it[0]);
    FUZZ_CHECK(a.categories == b.categories);
    FUZZ_CHECK(a.datafl == b.datafl && a.outfl == b.outfl && a.dbgfl == b.dbgfl && a.keyoutfl == b.keyoutfl);
    FUZZ_CHECK(a.secfl == b.secfl && a.transfl == b.transfl && a.smthfl == b.smthfl && a.cutfl == b.cutfl);
    FUZZ_CHECK(a.btfl == b.btfl && a.lvafl == b.lvafl && a.lvccfl == b.lvccfl && a.bcvfl == b.bcvfl);
    FUZZ_CHECK(a.lvaFiles == b.lvaFiles && a.lvccFiles == b.lvccFiles);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::Quiet quiet;
    static const ParameterFileFolder folder;
    const Program program = kParameterFilePrograms[data[0] % std::size(kParameterFilePrograms)];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    ParsedParams first;
    std::string error;
    if (!gslib::parseParameterText(program, text, first, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    if (!writableParameterBlock(first.params)) return 0;

    const std::string once = writeParameterFile(program, first, (folder.folder / "once.par").string());
    ParsedParams second;
    if (!gslib::parseParameterText(program, once, second, error)) {
        std::fprintf(stderr, "the written file does not parse: %s\n%s", error.c_str(), once.c_str());
        FUZZ_CHECK(false);
    }
    FUZZ_CHECK(second.title == first.title);
    checkSameParameterBlock(first.params, second.params);
    const std::string twice = writeParameterFile(program, second, (folder.folder / "twice.par").string());
    FUZZ_CHECK(once == twice);
    return 0;
}
