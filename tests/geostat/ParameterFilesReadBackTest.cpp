// The library's parameter files as the programs read them. Each golden file (and each flag-dependent line
// written afresh) parses back into the run set-up that wrote it: the fields its layout carries hold the run's
// values and every other field keeps its default, so a value read from the wrong line shows. A file cut before
// its last line is refused, naming that line.
#include "celloria/geostat/Kt3DAlg.h"
#include "celloria/geostat/SgSimAlg.h"
#include "programs/gslib/GsLibProgram.h"
#include "tests/fixtures/WorkFolder.h"
#include "tests/geostat/ParameterFileFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace Qmk::Geostat {
// Readable failure messages for the variogram comparisons.
void PrintTo(const GsLibVariogram& v, std::ostream* os) {
    *os << "{nst " << v.nst << ", c0 " << v.c0;
    for (int s = 0; s < GsLibVariogram::MAX_STRUCTURES; ++s)
        *os << " | it " << v.it[s] << " cc " << v.cc[s] << " ang " << v.ang1[s] << ' ' << v.ang2[s] << ' ' << v.ang3[s]
            << " a " << v.a_hmax[s] << ' ' << v.a_hmin[s] << ' ' << v.a_vert[s];
    *os << '}';
}
}  // namespace Qmk::Geostat

namespace {

using gslib::ParsedParams;
using gslib::Program;
using parameterfiles::indicatorPositions;
using parameterfiles::makeIndicatorRun;
using parameterfiles::makeRun;
using Qmk::Geostat::GsLibParams;


std::string goldenText(const std::string& name) {
    return readWholeFile(std::string(GOLDEN_FOLDER) + "/" + name + ".par");
}

// Every field of the block but the engine's callbacks, the rotation and the title (the title is checked on
// its own: the parser keeps it in ParsedParams).
void expectSameFields(const GsLibParams& parsed, const GsLibParams& expected) {
#define CELLORIA_SAME(field) EXPECT_EQ(parsed.field, expected.field) << #field
    CELLORIA_SAME(nx);
    CELLORIA_SAME(ny);
    CELLORIA_SAME(nz);
    CELLORIA_SAME(xinc);
    CELLORIA_SAME(yinc);
    CELLORIA_SAME(zinc);
    CELLORIA_SAME(xmin);
    CELLORIA_SAME(ymin);
    CELLORIA_SAME(zmin);
    CELLORIA_SAME(ivtype);
    CELLORIA_SAME(nxctx);
    CELLORIA_SAME(nyctx);
    CELLORIA_SAME(nzctx);
    CELLORIA_SAME(tmin);
    CELLORIA_SAME(tmax);
    CELLORIA_SAME(cutsFromFile);
    CELLORIA_SAME(ncuts);
    CELLORIA_SAME(tailMin);
    CELLORIA_SAME(tailMax);
    CELLORIA_SAME(seed);
    CELLORIA_SAME(idbg);
    CELLORIA_SAME(itrans);
    CELLORIA_SAME(ismooth);
    CELLORIA_SAME(icolvr);
    CELLORIA_SAME(icolwt);
    CELLORIA_SAME(sang1);
    CELLORIA_SAME(sang2);
    CELLORIA_SAME(sang3);
    CELLORIA_SAME(radius);
    CELLORIA_SAME(radius1);
    CELLORIA_SAME(radius2);
    CELLORIA_SAME(variogram);
    CELLORIA_SAME(ncat);
    CELLORIA_SAME(mik);
    CELLORIA_SAME(catMin);
    CELLORIA_SAME(catMax);
    CELLORIA_SAME(ktype);
    CELLORIA_SAME(skmean);
    CELLORIA_SAME(ndmin);
    CELLORIA_SAME(ndmax);
    CELLORIA_SAME(mults);
    CELLORIA_SAME(nmult);
    CELLORIA_SAME(ncnode);
    CELLORIA_SAME(sstrat);
    CELLORIA_SAME(noct);
    CELLORIA_SAME(secMean);
    CELLORIA_SAME(secVariance);
    CELLORIA_SAME(itrt);
    CELLORIA_SAME(varred);
    CELLORIA_SAME(rho);
    CELLORIA_SAME(variograms);
    CELLORIA_SAME(categories);
    CELLORIA_SAME(globalPdf);
    CELLORIA_SAME(rhos);
    CELLORIA_SAME(datafl);
    CELLORIA_SAME(outfl);
    CELLORIA_SAME(dbgfl);
    CELLORIA_SAME(keyoutfl);
    CELLORIA_SAME(secfl);
    CELLORIA_SAME(auxfl1);
    CELLORIA_SAME(auxfl2);
    CELLORIA_SAME(auxfl3);
    CELLORIA_SAME(transfl);
    CELLORIA_SAME(smthfl);
    CELLORIA_SAME(cutfl);
    CELLORIA_SAME(btfl);
    CELLORIA_SAME(lvafl);
    CELLORIA_SAME(lvccfl);
    CELLORIA_SAME(bcvfl);
    CELLORIA_SAME(lvaFiles);
    CELLORIA_SAME(lvaWrite);
    CELLORIA_SAME(lvccFiles);
    CELLORIA_SAME(lvccWrite);
    CELLORIA_SAME(cokrigingOnly);
    CELLORIA_SAME(useXYZ);
    CELLORIA_SAME(layerSearch);
    CELLORIA_SAME(fastSearch);
#undef CELLORIA_SAME
}

// ---- What each layout carries, copied from the run onto a default block ----

void carryGrid(const GsLibParams& r, GsLibParams& e) {
    e.nx = r.nx, e.ny = r.ny, e.nz = r.nz;
    e.xmin = r.xmin, e.ymin = r.ymin, e.zmin = r.zmin;
    e.xinc = r.xinc, e.yinc = r.yinc, e.zinc = r.zinc;
}

// Trimming limits, keyout, debugging level, debug and result files, grid and search ellipsoid: every layout
// but ik3d's (which has no keyout line) carries them.
void carryCommon(const GsLibParams& r, GsLibParams& e) {
    e.tmin = r.tmin, e.tmax = r.tmax;
    e.keyoutfl = r.keyoutfl, e.idbg = r.idbg, e.dbgfl = r.dbgfl, e.outfl = r.outfl;
    carryGrid(r, e);
    e.noct = r.noct;
    e.radius = r.radius, e.radius1 = r.radius1, e.radius2 = r.radius2;
    e.sang1 = r.sang1, e.sang2 = r.sang2, e.sang3 = r.sang3;
}

void carrySimulation(const GsLibParams& r, GsLibParams& e) {
    e.seed = r.seed, e.ncnode = r.ncnode, e.sstrat = r.sstrat, e.mults = r.mults, e.nmult = r.nmult;
    e.nxctx = r.nxctx, e.nyctx = r.nyctx, e.nzctx = r.nzctx;
}

void carryKt3d(const GsLibParams& r, GsLibParams& e) {
    carryCommon(r, e);
    e.datafl = r.datafl, e.ndmin = r.ndmin, e.ndmax = r.ndmax;
    e.ktype = r.ktype, e.skmean = r.skmean, e.secMean = r.secMean, e.secVariance = r.secVariance, e.rho = r.rho;
    e.secfl = r.secfl, e.variogram = r.variogram;
}

void carrySgsim(const GsLibParams& r, GsLibParams& e) {
    carryCommon(r, e);
    carrySimulation(r, e);
    e.datafl = r.datafl, e.itrans = r.itrans, e.transfl = r.transfl, e.ismooth = r.ismooth, e.smthfl = r.smthfl;
    e.icolvr = r.icolvr, e.icolwt = r.icolwt, e.tailMin = r.tailMin, e.tailMax = r.tailMax;
    e.ndmin = r.ndmin, e.ndmax = r.ndmax, e.ktype = r.ktype, e.itrt = r.itrt;
    e.secfl = r.secfl, e.variogram = r.variogram;
    // The file has no line for them: the programs take the collocated secondary in normal scores.
    e.secMean = 0.0, e.secVariance = 1.0;
}

void carrySgsimPartner(const GsLibParams& r, GsLibParams& e) {
    carrySgsim(r, e);
    e.cutsFromFile = r.cutsFromFile, e.ncuts = r.ncuts, e.cutfl = r.cutfl;
    e.rho = r.rho, e.varred = r.varred;
    e.btfl = r.btfl, e.lvafl = r.lvafl, e.lvccfl = r.lvccfl, e.bcvfl = r.bcvfl;
}

// The categories and their variogram groups, one per facies in use, in position order; the programs take the
// first group as the block's variogram (under the median approximation the cutoff's, where every group is the
// zone's variogram).
void carryCategories(const GsLibParams& r, GsLibParams& e) {
    e.ivtype = r.ivtype, e.ncat = r.ncat, e.categories = r.categories, e.globalPdf = r.globalPdf;
    e.datafl = r.datafl, e.mik = r.mik;
    for (size_t position : indicatorPositions()) e.variograms.push_back(r.variograms[position]);
    e.variogram = e.variograms.front();
}

void carryIk3d(const GsLibParams& r, GsLibParams& e) {
    carryCategories(r, e);
    e.tmin = r.tmin, e.tmax = r.tmax, e.idbg = r.idbg, e.dbgfl = r.dbgfl, e.outfl = r.outfl;
    carryGrid(r, e);
    e.ndmin = r.ndmin, e.ndmax = r.ndmax, e.noct = r.noct;
    e.radius = r.radius, e.radius1 = r.radius1, e.radius2 = r.radius2;
    e.sang1 = r.sang1, e.sang2 = r.sang2, e.sang3 = r.sang3;
    e.catMin = r.catMin, e.ktype = r.ktype;
}

void carrySisim(const GsLibParams& r, GsLibParams& e) {
    carryCategories(r, e);
    carryCommon(r, e);
    carrySimulation(r, e);
    e.catMin = r.catMin, e.catMax = r.catMax, e.ndmax = r.ndmax, e.ktype = r.ktype;
}

// The partner layout has no kriging type; it names the prior-mean file and the visitation order, and gives
// each group its local azimuth file, coefficient and local coefficient file.
void carrySisimPartner(const GsLibParams& r, GsLibParams& e) {
    carrySisim(r, e);
    e.ktype = 0;
    e.secfl = r.secfl, e.bcvfl = r.bcvfl;
    for (size_t position : indicatorPositions()) {
        e.lvaFiles.push_back(r.lvaFiles[position]);
        e.rhos.push_back(r.rhos[position]);
        e.lvccFiles.push_back(r.lvccFiles[position]);
    }
}

// The data columns a layout names (1-based, 0 none).
struct Columns {
    int x, y, z, value, weight, secondary, secondaryColumn;
};

struct ReadBackCase {
    const char* name;
    Program program;
    std::function<std::string()> text;  // the file
    std::function<GsLibStrings()> run;  // the set-up that wrote it
    std::function<void(const GsLibParams&, GsLibParams&)> carry;
    Columns columns;
};

void PrintTo(const ReadBackCase& c, std::ostream* os) { *os << c.name; }

std::function<std::string()> golden(const char* name) {
    return [name] { return goldenText(name); };
}

// A parameter file written afresh by a writer, for the lines that only its flags change.
std::function<std::string()> written(std::function<bool(const CString&)> writer) {
    return [writer] {
        WorkFolder folder;
        const std::string file = folder.file("run.par");
        EXPECT_TRUE(writer(file.c_str()));
        return readWholeFile(file);
    };
}

std::vector<ReadBackCase> readBackCases() {
    // Every layout reads X, Y, Z and the value from columns 1 to 4 of the well file.
    const Columns plain{1, 2, 3, 4, 0, 0, 1}, secondary{1, 2, 3, 4, 0, 5, 1};
    return {
        {"kt3d", Program::Kt3d, golden("kt3d"), makeRun, carryKt3d, plain},
        {"ik3d", Program::Ik3d, golden("ik3d"), makeIndicatorRun, carryIk3d, plain},
        {"sgsim_standard", Program::SgSim, golden("sgsim_standard"), makeRun, carrySgsim, plain},
        {"sgsim_partner", Program::SgSimPartner, golden("sgsim_partner"), makeRun, carrySgsimPartner, plain},
        {"sisim_standard", Program::SiSim, golden("sisim_standard"), makeIndicatorRun, carrySisim, plain},
        {"sisim_partner", Program::SiSimPartner, golden("sisim_partner"), makeIndicatorRun, carrySisimPartner, plain},
        // Secondary data in the well file: the seventh (kt3d) or sixth (sgsim) column names it.
        {"kt3d_secondary", Program::Kt3d,
         written([](const CString& f) { return Kt3DAlg::saveParameters(f, makeRun(), true); }), makeRun, carryKt3d,
         secondary},
        {"sgsim_secondary", Program::SgSim,
         written([](const CString& f) { return SgSimAlg::saveParameters(f, makeRun(), true, false, false); }), makeRun,
         carrySgsim, secondary},
        // Standard cokriging: the kriging-type line carries the coefficient and the variance reduction.
        {"sgsim_cokriging", Program::SgSim,
         written([](const CString& f) { return SgSimAlg::saveParameters(f, makeRun(), false, false, true); }), makeRun,
         [](const GsLibParams& r, GsLibParams& e) {
             carrySgsim(r, e);
             e.rho = r.rho, e.varred = r.varred;
         },
         plain},
    };
}

class ParameterFileReadBack : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(ParameterFileReadBack, ParsesBackIntoTheRunThatWroteIt) {
    const ReadBackCase& c = GetParam();
    const std::string text = c.text();
    ASSERT_FALSE(text.empty()) << c.name;
    ParsedParams parsed;
    std::string error;
    ASSERT_TRUE(gslib::parseParameterText(c.program, text, parsed, error)) << error;

    GsLibParams expected;
    c.carry(c.run().params, expected);
    expectSameFields(parsed.params, expected);
    EXPECT_EQ(parsed.title, "START OF PARAMETERS:");
    const Columns& k = c.columns;
    EXPECT_EQ((std::vector<int>{parsed.colX, parsed.colY, parsed.colZ, parsed.colValue, parsed.colWeight,
                                parsed.colSecondary, parsed.secondaryColumn}),
              (std::vector<int>{k.x, k.y, k.z, k.value, k.weight, k.secondary, k.secondaryColumn}));
}

TEST_P(ParameterFileReadBack, WithoutItsLastLineFailsNamingThatLine) {
    const ReadBackCase& c = GetParam();
    std::string text = c.text();
    ASSERT_GE(text.size(), 2u);
    ASSERT_EQ(text.back(), '\n');
    text.pop_back();
    const size_t cut = text.rfind('\n');
    ASSERT_NE(cut, std::string::npos);
    text.erase(cut + 1);
    // The "START" line is line 1, so the missing line's number is the file's line count.
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;

    ParsedParams parsed;
    std::string error;
    EXPECT_FALSE(gslib::parseParameterText(c.program, text, parsed, error));
    EXPECT_EQ(error.rfind("ERROR", 0), 0u) << error;
    EXPECT_NE(error.find("parameter line " + std::to_string(lines) + " ("), std::string::npos) << error;
    EXPECT_NE(error.find("is missing"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(ParameterFiles, ParameterFileReadBack, ::testing::ValuesIn(readBackCases()),
                         [](const ::testing::TestParamInfo<ReadBackCase>& info) {
                             return std::string(info.param.name);
                         });

// Style seeds whose engine seed once lay beyond the programs' integer range wrote files the programs refused.
TEST(ParameterFileReadBack, EngineSeedOfEveryStyleSeedParsesBack) {
    for (const int styleSeed : {999998999, 1147482646, -1000001002, INT_MAX, INT_MIN})
        for (const bool partner : {false, true}) {
            GsLibStrings run = makeRun();
            run.params.seed = GsLibStrings::engineSeed(styleSeed);
            const std::string text = written([&run, partner](const CString& f) {
                return SgSimAlg::saveParameters(f, run, false, partner, false);
            })();
            ParsedParams parsed;
            std::string error;
            ASSERT_TRUE(
                gslib::parseParameterText(partner ? Program::SgSimPartner : Program::SgSim, text, parsed, error))
                << styleSeed << ": " << error;
            EXPECT_EQ(parsed.params.seed, run.params.seed) << styleSeed;
        }
}

}  // namespace
