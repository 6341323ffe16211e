#include "celloria/geostat/SgSimAlg.h"

#include "celloria/geostat/GsLibStrings.h"
#include "celloria/geostat/ParameterFileText.h"

CELLORIA_IDENTITY_ID(SgSimAlg, "SgSimAlg")

shared::Ptr<SgSimAlg> SgSimAlg::create() { return shared::Ptr<SgSimAlg>(new SgSimAlg()); }

Shared* SgSimAlg::duplicate() const { return new SgSimAlg(*this); }

bool SgSimAlg::execute(const Interpolate3Style&) { return false; }

bool SgSimAlg::saveParameters(const CString& fileName, const GsLibStrings& run, bool secondaryInData, bool partner,
                              bool cokriging) {
    const Qmk::Geostat::GsLibParams& p = run.params;
    const Qmk::Geostat::GsLibVariogram& v = p.variogram;
    geostat::ParameterFileText f;
    f.value(p.title).end("\n");
    f.value(p.datafl).end("   -file with data\n");
    f.raw(secondaryInData ? "1  2  3  4  0  5   -columns for X,Y,Z,vr,wt,sec.var.\n"
                          : "1  2  3  4  0  0   -columns for X,Y,Z,vr,wt,sec.var.\n");
    f.value(p.tmin).value(p.tmax).end("   -trimming limits\n");
    if (partner) {
        f.value(p.itrans).end("   -transform the data (0=no, 1=Normal Score, 2=Bivariate)\n");
        f.value(p.cutsFromFile)
            .value(p.ncuts)
            .end("   Bivariate, secondary variable cutoffs:  (0-even number, 1-file), ncuts\n");
        f.value(p.cutfl).end("\n");
    } else {
        f.value(p.itrans).end("   -transform the data (0=no, 1=yes)\n");
    }
    f.value(p.transfl).end("   -file for output trans table\n");
    f.value(p.ismooth).end("   -consider ref. dist (0=no, 1=yes)\n");
    f.value(p.smthfl).end("   -file with ref. dist distribution\n");
    f.value(p.icolvr).raw("  ").value(p.icolwt).end("    -columns for primary and wt or secondary\n");
    f.value(p.tailMin).value(p.tailMax).end("   -zmin,zmax(tail extrapolation)\n");
    f.raw("1 ").value(p.tailMin).end("   -lower tail option, parameter\n");
    f.raw("1 ").value(p.tailMax).end("   -upper tail option, parameter\n");
    f.value(p.keyoutfl).end("   -file with gridded keyout information\n");
    f.value(p.idbg).end("   -debugging level: 0,1,2,3\n");
    f.value(p.dbgfl).end("   -file for debugging output\n");
    f.value(p.outfl).end("   -file for simulation output\n");
    f.raw("1   -number of realizations to generate\n");
    f.value(p.nx).value(p.xmin).value(p.xinc).end(
        "   -nx,xmin,xinc (Center of first cell, number of cells, inc between two blockes\n");
    f.value(p.ny).value(p.ymin).value(p.yinc).end("   -ny,ymin,yinc (Use a unit grid wid xinc = yinc = zmin = 1\n");
    f.value(p.nz).value(p.zmin).value(p.zinc).end("   -nz,zmin,zinc\n");
    f.value(p.seed).end("    -random number seed\n");
    f.value(p.ndmin).value(p.ndmax).end("  -min and max original data for sim\n");
    f.value(p.ncnode).end("  -number of simulated nodes to use\n");
    f.value(p.sstrat).end("  -assign data to nodes (0=no, 1=yes)\n");
    f.value(p.mults).value(p.nmult).end("  -multiple grid search (0=no, 1=yes),num\n");
    f.value(p.noct).end("  -maximum data per octant (0=not used)\n");
    f.value(p.radius).value(p.radius1).value(p.radius2).end("   -maximum search radii (hmax,hmin,vert)\n");
    f.value(p.sang1).value(p.sang2).value(p.sang3).end("   -angles for search ellipsoid\n");
    f.value(p.nxctx).value(p.nyctx).value(p.nzctx).end("   -size of covariance lookup table\n");
    f.value(p.ktype);
    if (!partner && cokriging) f.value(p.rho).value(p.varred);
    f.end("  -ktype: 0=SK,1=OK,2=LVM,3=EXDR,4=COLC\n");
    f.value(p.itrt).end(
        "   -itrt: 0=No transform, 1=Transform trend using wells/target (Dependent), 2=Transform trend using normal "
        "scores (Independent)\n");
    if (partner) {
        f.value(p.rho).end("   -correlation coefficient (for COLC ktype=4)\n");
        f.value(p.varred).end("   -variance reduction for trend (after normal score)\n");
        f.value(p.btfl).end("    -file with secondary variable for bivariate transform\n");
        f.raw("1      -column for secondary variable\n");
    }
    f.value(p.secfl).end("   -file with LVM, EXDR, or COLC variable\n");
    f.raw("1   -column for secondary variable\n");
    if (partner) {
        f.value(p.lvafl).end("    -file with Locally varying azimuth\n");
        f.raw("1   -column for Locally varying azimuth variable\n");
        f.value(p.lvccfl).end("    -file with Locally varying correlation coef\n");
        f.raw("1   -column for Locally varying corr coef variable\n");
        f.value(p.bcvfl).end("    -file with Biased Cell Visitation Order\n");
        f.raw("1   -column for Biased Cell Visitation Order variable\n");
    }
    f.value(v.nst).raw("  ").value(v.c0).end("   -nst, nugget effect\n");
    f.value(v.it[0]).value(v.cc[0]).value(v.ang1[0]).value(v.ang2[0]).value(v.ang3[0]).end(
        "   -it,cc,ang1,ang2,ang3\n");
    f.value(v.a_hmax[0]).value(v.a_hmin[0]).value(v.a_vert[0]).end("   -a_hmax, a_hmin, a_vert\n");
    return geostat::saveParameterFile(fileName, run.zoneText, f.text());
}
