#include "celloria/geostat/Kt3DAlg.h"

#include "celloria/geostat/GsLibStrings.h"
#include "celloria/geostat/ParameterFileText.h"

CELLORIA_IDENTITY_ID(Kt3DAlg, "Kt3DAlg")

shared::Ptr<Kt3DAlg> Kt3DAlg::create() { return shared::Ptr<Kt3DAlg>(new Kt3DAlg()); }

Shared* Kt3DAlg::duplicate() const { return new Kt3DAlg(*this); }

bool Kt3DAlg::execute(const Interpolate3Style&) { return false; }

bool Kt3DAlg::saveParameters(const CString& fileName, const GsLibStrings& run, bool secondaryInData) {
    const Qmk::Geostat::GsLibParams& p = run.params;
    const Qmk::Geostat::GsLibVariogram& v = p.variogram;
    geostat::ParameterFileText f;
    f.value(p.title).end("\n");
    f.value(p.datafl).end("   -file with data\n");
    f.raw(secondaryInData ? "0 1 2 3 4 0 5 -columns for DH,X,Y,Z,var,sec var.\n"
                          : "0 1 2 3 4 0 0 -columns for DH,X,Y,Z,var,sec var.\n");
    f.value(p.tmin).value(p.tmax).end("  -trimming limits\n");
    f.raw("0  -option: 0=grid, 1=cross, 2=jackknife\n");
    f.raw("jack.dat  -file with jackknife data\n");
    f.raw("1 2 0 3 0 -columns for X,Y,Z,vr and sec var\n");
    f.value(p.keyoutfl).end("  -file with gridded keyout information\n");
    f.value(p.idbg).end("   -debugging level: 0,1,2,3\n");
    f.value(p.dbgfl).end("   -file for debugging output\n");
    f.value(p.outfl).end("   -file for simulation output\n");
    f.value(p.nx).value(p.xmin).value(p.xinc).end(
        "   -nx,xmin,xinc (Center of first cell, number of cells, inc between two blockes\n");
    f.value(p.ny).value(p.ymin).value(p.yinc).end("   -ny,ymin,yinc (Use a unit grid wid xinc = yinc = zmin = 1\n");
    f.value(p.nz).value(p.zmin).value(p.zinc).end("   -nz,zmin,zinc\n");
    f.raw("1 1 1  -x,y and z block discretization\n");
    f.value(p.ndmin).value(p.ndmax).end("  -min, max data for kriging\n");
    f.value(p.noct).end("  -maximum data per octant (0=not used)\n");
    f.value(p.radius).value(p.radius1).value(p.radius2).end("   -maximum search radii (hmax,hmin,vert)\n");
    f.value(p.sang1).value(p.sang2).value(p.sang3).end("    -angles for search ellipsoid\n");
    f.value(p.ktype)
        .raw("  ")
        .value(p.skmean)
        .value(p.secMean)
        .value(p.secVariance)
        .value(p.rho)
        .end("  -ktype: 0=SK,1=OK,2=SK-LVM,3=exdrift,4=COLC\n");
    f.raw("0 0 0 0 0 0 0 0 0 -drift: x,y,z,xx,yy,zz,xy,xz,zy\n");
    f.raw("0  -0, variable; 1, estimate trend\n");
    f.value(p.secfl).end("   -gridded file with drift/mean\n");
    f.raw("1   -column number in gridded file\n");
    f.value(v.nst).raw("  ").value(v.c0).raw(" ").end("   -nst, nugget effect\n");
    f.value(v.it[0]).value(v.cc[0]).value(v.ang1[0]).value(v.ang2[0]).value(v.ang3[0]).end(
        "    -it,cc,ang1,ang2,ang3\n");
    f.value(v.a_hmax[0]).value(v.a_hmin[0]).value(v.a_vert[0]).end("   -a_hmax, a_hmin, a_vert\n");
    return geostat::saveParameterFile(fileName, run.zoneText, f.text());
}
