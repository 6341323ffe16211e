#include "celloria/geostat/SiSimAlg.h"

#include "celloria/geostat/GsLibStrings.h"
#include "celloria/geostat/ParameterFileText.h"

#include <string>

CELLORIA_IDENTITY_ID(SiSimAlg, "SiSimAlg")

shared::Ptr<SiSimAlg> SiSimAlg::create() { return shared::Ptr<SiSimAlg>(new SiSimAlg()); }

Shared* SiSimAlg::duplicate() const { return new SiSimAlg(*this); }

bool SiSimAlg::execute(const Interpolate3Style&) { return false; }

namespace {

template <class T>
T entryAt(const std::vector<T>& list, int position, T missing) {
    return static_cast<size_t>(position) < list.size() ? list[static_cast<size_t>(position)] : missing;
}

}  // namespace

bool SiSimAlg::saveParameters(const CString& fileName, const GsLibStrings& run, const Interpolate3Style& settings,
                              bool partner) {
    const Qmk::Geostat::GsLibParams& p = run.params;
    geostat::ParameterFileText f;
    f.value(p.title).end("\n");
    f.value(p.ivtype).end("  -1=continuous(cdf), 0=categorical(pdf)\n");
    f.value(p.ncat).end("  -number thresholds/categories\n");
    geostat::writeCategoryLines(f, p);
    f.value(p.datafl).end("  -file with data\n");
    f.raw("1 2 3 4  -columns for X,Y,Z, and variable\n");
    if (partner) {
        f.value(p.secfl).end("  -file with gridded indicator prior mean\n");
    } else {
        f.raw("direct.ik  -file with soft indicator input\n");
        f.raw("1 2 0 3 4 5 6 7 -columns for X,Y,Z, and indicators\n");
        f.raw("0  -Markov-Bayes simulation (0=no,1=yes)\n");
        f.raw("0.61  0.54  0.56  0.53  0.29  -calibration B(z) values\n");
    }
    f.value(p.tmin).value(p.tmax).end("  -trimming limits\n");
    f.value(p.catMin).value(p.catMax).end("  -zmin,zmax(tail extrapolation)\n");
    f.raw("1 ").value(p.catMin).end("  -lower tail option, parameter\n");
    f.raw("1  1.0  -middle     option and parameter\n");
    f.raw("1 ").value(p.catMax).end("  -upper tail option, parameter\n");
    f.raw("../data/cluster.dat  -file with tabulated values\n");
    f.raw("3   0  -columns for variable, weight\n");
    f.value(p.keyoutfl).end("  -file with gridded keyout information\n");
    f.value(p.idbg).end("  -debugging level: 0,1,2,3\n");
    f.value(p.dbgfl).end("  -file for debugging output\n");
    f.value(p.outfl).end("  -file for simulation output\n");
    f.raw("1 -number of realizations\n");
    f.value(p.nx).value(p.xmin).value(p.xinc).end(
        "  -nx,xmin,xinc (Center of first cell, number of cells, inc between two blockes\n");
    f.value(p.ny).value(p.ymin).value(p.yinc).end("  -ny,ymin,yinc (Use a unit grid wid xinc = yinc = zmin = 1\n");
    f.value(p.nz).value(p.zmin).value(p.zinc).end("  -nz,zmin,zinc\n");
    f.value(p.seed).end("   -random number seed\n");
    if (partner) f.value(p.bcvfl).end("  -file for biased cell visitation order (activated if file exists)\n");
    f.value(p.ndmax).end("  -maximum original data for each kriging\n");
    f.value(p.ncnode).end("  -maximum previous nodes for each kriging\n");
    if (!partner) f.raw("1   -maximum soft indicator nodes for kriging\n");
    f.value(p.sstrat).end("  -assign data to nodes? (0=no,1=yes)\n");
    f.value(p.mults).value(p.nmult).end("  -multiple grid search (0=no, 1=yes),num\n");
    f.value(p.noct).end("  -maximum per octant    (0=not used)\n");
    f.value(p.radius).value(p.radius1).value(p.radius2).end(" -maximum search radii (hmax,hmin,vert)\n");
    f.value(p.sang1).value(p.sang2).value(p.sang3).end(" -angles for search ellipsoid\n");
    f.value(p.nxctx).value(p.nyctx).value(p.nzctx).end(" -size of covariance lookup table\n");
    f.value(p.mik).value(p.catMin).end("  -0=full IK, 1=median approx. (cutoff)\n");
    if (!partner) f.value(p.ktype).end("  -ktype 0=SK, 1=OK\n");
    for (const geostat::VariogramGroup& group : geostat::findVariogramGroups(p, settings)) {
        f.variogram(*group.variogram, "  -nst, nugget effect\n", "  -it,cc,ang1,ang2,ang3\n",
                    "  -a_hmax, a_hmin, a_vert\n");
        if (!partner) continue;
        // A position beyond the per-facies lists (a set-up not made for the partner layout) names no file.
        f.value(entryAt<std::string>(p.lvaFiles, group.position, "nofile")).end("  -file with local azimuth\n");
        f.value(entryAt<double>(p.rhos, group.position, -9999.0))
            .end("  -correlation coefficient for collocated cosim (use LVM if <0)\n");
        f.value(entryAt<std::string>(p.lvccFiles, group.position, "nofile"))
            .end("  -file with local varying correlation coefficient\n");
    }
    return geostat::saveParameterFile(fileName, run.zoneText, f.text());
}
