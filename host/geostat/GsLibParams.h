#pragma once
// The parameter block of one kriging or simulation run, as the in-process engines and the parameter-file
// writers read it. Plain public fields (the engine's own names), filled by the library's run set-up.
//
// Conventions: grid node (i, j, k) lies at (xmin + i·xinc, ymin + j·yinc, zmin + k·zinc) in the engine's unit
// frame, k counted from the bottom of the zone; angles in degrees (azimuth clockwise from +y, dip negative
// downwards). Undefined values follow host/math/Undef.h.
// Construction: `title` "START OF PARAMETERS:", `nst` 1 in every variogram, everything else 0, null or empty.
// Value type; no lock.
#include "host/geometry/Angle.h"

#include <string>
#include <vector>

namespace Qmk::Geostat {

// The widest whole number (either sign) an integer field of a parameter file may hold: the programs refuse
// anything beyond it, so the writers never produce it.
constexpr int MAX_FILE_INTEGER = 2000000000;

// One nested variogram model: the nugget and up to four structures.
// `it`: 1 spherical, 2 exponential, 3 Gaussian, 4 power, 5 hole effect.
struct GsLibVariogram {
    static constexpr int MAX_STRUCTURES = 4;

    int nst = 1;
    double c0 = 0.0;
    double ang1[MAX_STRUCTURES] = {};
    double ang2[MAX_STRUCTURES] = {};
    double ang3[MAX_STRUCTURES] = {};
    double a_hmax[MAX_STRUCTURES] = {};
    double a_hmin[MAX_STRUCTURES] = {};
    double a_vert[MAX_STRUCTURES] = {};
    int it[MAX_STRUCTURES] = {};
    double cc[MAX_STRUCTURES] = {};

    friend bool operator==(const GsLibVariogram&, const GsLibVariogram&) = default;
};

class GsLibParams {
public:
    GsLibParams();
    GsLibParams(const GsLibParams&) = default;
    GsLibParams& operator=(const GsLibParams&) = default;
    ~GsLibParams() = default;

    // Kept for the callers that prepare the block before an engine call; the block holds no internal
    // pointers, so there is nothing to do.
    void setPointers() {}

    int nx = 0, ny = 0, nz = 0;
    double xinc = 0.0, yinc = 0.0, zinc = 0.0;
    double xmin = 0.0, ymin = 0.0, zmin = 0.0;
    Angle rotation;
    const char* title = nullptr;
    int ivtype = 0;
    double nxctx = 0.0, nyctx = 0.0, nzctx = 0.0;
    float tmin = 0.0f, tmax = 0.0f;
    int cutsFromFile = 0;
    int ncuts = 0;
    double tailMin = 0.0, tailMax = 0.0;
    int seed = 0;
    int idbg = 0;
    int itrans = 0;
    int ismooth = 0;
    int icolvr = 0, icolwt = 0;
    double sang1 = 0.0, sang2 = 0.0, sang3 = 0.0;
    double radius = 0.0, radius1 = 0.0, radius2 = 0.0;
    GsLibVariogram variogram;
    int ncat = 0;
    int mik = 0;
    int catMin = 0, catMax = 0;
    int ktype = 0;
    double skmean = 0.0;
    int ndmin = 0, ndmax = 0;
    int mults = 0, nmult = 0;
    int ncnode = 0;
    int sstrat = 0;
    int noct = 0;
    double secMean = 0.0, secVariance = 0.0;
    int itrt = 0;
    double varred = 0.0;
    double rho = 0.0;
    void (*pushProgress)() = nullptr;
    void (*popProgress)() = nullptr;
    bool (*progress)(int done, int total) = nullptr;
    bool (*isCancelRequested)() = nullptr;
    std::vector<GsLibVariogram> variograms;
    std::vector<int> categories;
    std::vector<float> globalPdf;
    std::vector<double> rhos;
    std::string datafl;
    std::string outfl;
    std::string dbgfl;
    std::string keyoutfl;
    std::string secfl;
    std::string auxfl1, auxfl2, auxfl3;  // carried for the programs; the library leaves them empty
    std::string transfl;
    std::string smthfl;
    std::string cutfl;
    std::string btfl;
    std::string lvafl;
    std::string lvccfl;
    std::string bcvfl;
    std::vector<std::string> lvaFiles;
    std::vector<bool> lvaWrite;
    std::vector<std::string> lvccFiles;
    std::vector<bool> lvccWrite;
    bool cokrigingOnly = false;
    bool useXYZ = false;
    bool layerSearch = false;
    bool fastSearch = false;
};

}  // namespace Qmk::Geostat
