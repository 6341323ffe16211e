#pragma once
// The run set-ups behind the golden parameter files (tests/geostat/golden): every printed field holds a value
// of its own, so a swapped, missing or misread field shows. The writers' tests compare their files with the
// golden ones; the programs' parser reads the golden files back into these values.
#include "celloria/geostat/GsLibStrings.h"
#include "celloria/geostat/Ik3DAlg.h"
#include "celloria/geostat/SiSimAlg.h"
#include "celloria/modelling/DsFraction.h"
#include "celloria/modelling/Interpolate3Style.h"

#include <cfloat>
#include <cstddef>
#include <vector>

// The indicator writers are private to the run drivers; their tests, the fuzz target and its seeds reach them
// through this.
struct ParameterFileTestAccess {
    static bool ik3d(const CString& file, const GsLibStrings& run, const Interpolate3Style& settings) {
        return Ik3DAlg::saveParameters(file, run, settings);
    }
    static bool sisim(const CString& file, const GsLibStrings& run, const Interpolate3Style& settings, bool partner) {
        return SiSimAlg::saveParameters(file, run, settings, partner);
    }
};

namespace parameterfiles {

inline Qmk::Geostat::GsLibVariogram variogram(double base) {
    Qmk::Geostat::GsLibVariogram v;
    v.c0 = base + 0.125;
    v.it[0] = static_cast<int>(base) % 3 + 1;
    v.cc[0] = base + 0.75;
    v.ang1[0] = base + 40.5;
    v.ang2[0] = base - 3.25;
    v.ang3[0] = base + 1.5;
    v.a_hmax[0] = base + 5000.0;
    v.a_hmin[0] = base + 2500.5;
    v.a_vert[0] = base + 100.25;
    return v;
}

// A run set-up whose every printed field holds a value of its own. The per-facies lists (variograms, rhos,
// local files) are indexed by facies position, as the run set-up fills them.
inline GsLibStrings makeRun() {
    GsLibStrings run;
    run.zoneText = "\n(For zone: Z1)";
    Qmk::Geostat::GsLibParams& p = run.params;
    p.nx = 101, p.ny = 52, p.nz = 13;
    p.xinc = 10.5, p.yinc = 20.25, p.zinc = 1.75;
    p.xmin = 0.5, p.ymin = 0.25, p.zmin = 0.125;
    p.ivtype = 0;  // the only type the programs take: categories
    p.nxctx = 102.0, p.nyctx = 53.0, p.nzctx = 14.0;
    p.tmin = -1e21f, p.tmax = 1e21f;
    p.cutsFromFile = 5, p.ncuts = 6;
    p.tailMin = -2.5, p.tailMax = 97.5;
    p.seed = 2023, p.idbg = 7, p.itrans = 8, p.ismooth = 9, p.icolvr = 11, p.icolwt = 12;
    p.sang1 = 33.5, p.sang2 = -4.5, p.sang3 = 0.375;
    p.radius = 1118.03, p.radius1 = 559.5, p.radius2 = 22.36;
    p.variogram = variogram(0.0);
    p.variogram.c0 = 0.2;
    p.variogram.it[0] = 3;
    p.ncat = 4, p.mik = 14, p.catMin = 15, p.catMax = 19;
    p.ktype = 21;
    p.skmean = FLT_MAX;
    p.ndmin = 22, p.ndmax = 23, p.mults = 24, p.nmult = 25, p.ncnode = 26, p.sstrat = 27, p.noct = 28;
    p.secMean = 41.25, p.secVariance = 42.125, p.itrt = 29, p.varred = 0.875, p.rho = 0.625;
    p.variograms = {variogram(100.0), variogram(200.0), variogram(300.0), variogram(400.0)};
    p.categories = {15, 16, 17, 19};
    p.globalPdf = {0.25f, 0.2f, 0.35f, 0.4f};  // the facies in use of the indicator runs sum to 1
    p.rhos = {0.35, 0.55, -9999.0, 0.45};
    p.datafl = "Z_well.dat", p.outfl = "Z_result.out", p.dbgfl = "Z.dbg", p.keyoutfl = "Z_keyout.dat";
    p.secfl = "Z_cond.dat", p.transfl = "Z.trn", p.smthfl = "Z_distr.dat", p.cutfl = "Z_cut.dat";
    p.btfl = "Z_bt.dat", p.lvafl = "Z_lva.dat", p.lvccfl = "Z_lvcc.dat", p.bcvfl = "Z_bcv.dat";
    p.lvaFiles = {"Z_facies0_lva.dat", "Z_facies1_lva.dat", "nofile", "Z_facies3_lva.dat"};
    p.lvccFiles = {"Z_facies0_lvcc.dat", "nofile", "Z_facies2_lvcc.dat", "Z_facies3_lvcc.dat"};
    return run;
}

// A facies zone (indicator simulation) with four facies positions; `inUse` says which have a share.
inline shared::Ptr<Interpolate3Style> makeZone(const std::vector<bool>& inUse, bool median) {
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    zone->setMethod(static_cast<geoEnums::GlobalInterpType>(10));
    zone->useMedianIK(median);
    for (size_t i = 0; i < inUse.size(); ++i)
        zone->getByFaciesCode(static_cast<int>(i) + 15, true)
            ->getFraction()
            .getGlobalFraction()
            .set(inUse[i] ? 25.0 : 0.0);
    return zone;
}

// The facies positions in use in the indicator golden files' zone: position 1 has no share.
inline const std::vector<size_t>& indicatorPositions() {
    static const std::vector<size_t> positions = {0, 2, 3};
    return positions;
}

// The indicator golden files' zone.
inline shared::Ptr<Interpolate3Style> makeIndicatorZone() { return makeZone({true, false, true, true}, false); }

// The indicator run of that zone: as the run set-up fills it, the categories and the global pdf hold only the
// facies in use (so ncat equals the number of variogram groups written), the per-facies lists stay by position.
inline GsLibStrings makeIndicatorRun() {
    GsLibStrings run = makeRun();
    Qmk::Geostat::GsLibParams& p = run.params;
    const std::vector<int> codes = p.categories;
    const std::vector<float> pdf = p.globalPdf;
    p.categories.clear();
    p.globalPdf.clear();
    for (size_t position : indicatorPositions()) {
        p.categories.push_back(codes[position]);
        p.globalPdf.push_back(pdf[position]);
    }
    p.ncat = static_cast<int>(indicatorPositions().size());
    return run;
}

}  // namespace parameterfiles
