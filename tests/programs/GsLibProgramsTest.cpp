// The stand-alone programs: parameter-file parsing, results, failures and the CELLORIA_STANDIN hooks.
#include "host/geostat/GeostatCore.h"
#include "host/math/StatsLib.h"
#include "host/util/Str.h"
#include "programs/gslib/GsLibProgram.h"
#include "tests/fixtures/WorkFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using gslib::ParsedParams;
using gslib::Program;

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

int countContaining(const std::vector<std::string>& lines, const std::string& what) {
    int n = 0;
    for (const std::string& l : lines) n += l.find(what) != std::string::npos;
    return n;
}

// A kt3d parameter file in the library's layout.
std::string kt3dParameters(const std::string& datafl, const std::string& keyoutfl, int nx, int ny, int nz) {
    std::ostringstream s;
    s << "some preamble\nSTART OF PARAMETERS:\n"
      << datafl << "   -file with data\n"
      << "0 1 2 3 4 0 0 -columns for DH,X,Y,Z,var,sec var.\n"
      << "-1e21 1e21  -trimming limits\n"
      << "0  -option: 0=grid, 1=cross, 2=jackknife\n"
      << "jack.dat  -file with jackknife data\n"
      << "1 2 0 3 0 -columns for X,Y,Z,vr and sec var\n"
      << keyoutfl << "  -file with gridded keyout information\n"
      << "0   -debugging level: 0,1,2,3\n"
      << "run.dbg   -file for debugging output\n"
      << "run_result.out   -file for simulation output\n"
      << nx << " 0.0 1.0   -nx,xmin,xinc (Center of first cell\n"
      << ny << " 0.0 1.0   -ny,ymin,yinc\n"
      << nz << " 0.0 1.0   -nz,zmin,zinc\n"
      << "1 1 1  -x,y and z block discretization\n"
      << "1 12  -min, max data for kriging\n"
      << "0  -maximum data per octant (0=not used)\n"
      << "20.0 20.0 5.0   -maximum search radii (hmax,hmin,vert)\n"
      << "0.0 0.0 0.0    -angles for search ellipsoid\n"
      << "1  0.0 0.0 1.0 0.0  -ktype: 0=SK,1=OK,2=SK-LVM,3=exdrift,4=COLC\n"
      << "0 0 0 0 0 0 0 0 0 -drift: x,y,z,xx,yy,zz,xy,xz,zy\n"
      << "0  -0, variable; 1, estimate trend\n"
      << "nofile   -gridded file with drift/mean\n"
      << "1   -column number in gridded file\n"
      << "1  0.1    -nst, nugget effect\n"
      << "1 0.9 0.0 0.0 0.0    -it,cc,ang1,ang2,ang3\n"
      << "10.0 10.0 5.0   -a_hmax, a_hmin, a_vert\n";
    return s.str();
}

// An sgsim parameter file; partner adds the partner-only lines, cokriging the standard line-32 values.
std::string sgsimParameters(const std::string& datafl, const std::string& keyoutfl, int nx, int ny, int nz,
                            bool partner, bool cokriging) {
    std::ostringstream s;
    s << "START OF PARAMETERS:\n"
      << datafl << "   -file with data\n"
      << "1  2  3  4  0  0   -columns for X,Y,Z,vr,wt,sec.var.\n"
      << "-1e21 1e21   -trimming limits\n"
      << "0   -transform the data (0=no, 1=yes)\n";
    if (partner) s << "0 7   Bivariate, secondary variable cutoffs:  (0-even number, 1-file), ncuts\nnofile\n";
    s << "nofile   -file for output trans table\n"
      << "0   -consider ref. dist (0=no, 1=yes)\n"
      << "nofile   -file with ref. dist distribution\n"
      << "1  0    -columns for primary and wt or secondary\n"
      << "-3.5 3.5   -zmin,zmax(tail extrapolation)\n"
      << "1 -3.5   -lower tail option, parameter\n"
      << "1 3.5   -upper tail option, parameter\n"
      << keyoutfl << "   -file with gridded keyout information\n"
      << "0   -debugging level: 0,1,2,3\n"
      << "run.dbg   -file for debugging output\n"
      << "run_result.out   -file for simulation output\n"
      << "1   -number of realizations to generate\n"
      << nx << " 0.0 1.0   -nx\n"
      << ny << " 0.0 1.0   -ny\n"
      << nz << " 0.0 1.0   -nz\n"
      << "69069    -random number seed\n"
      << "0 8  -min and max original data for sim\n"
      << "12  -number of simulated nodes to use\n"
      << "1  -assign data to nodes (0=no, 1=yes)\n"
      << "1 2  -multiple grid search (0=no, 1=yes),num\n"
      << "0  -maximum data per octant (0=not used)\n"
      << "15.0 15.0 3.0   -maximum search radii (hmax,hmin,vert)\n"
      << "0.0 0.0 0.0   -angles for search ellipsoid\n"
      << "11 11 3   -size of covariance lookup table\n";
    if (!partner && cokriging)
        s << "0 0.25 0.75  -ktype: 0=SK,1=OK,2=LVM,3=EXDR,4=COLC\n";
    else
        s << "0  -ktype: 0=SK,1=OK,2=LVM,3=EXDR,4=COLC\n";
    s << "0   -itrt: 0=No transform\n";
    if (partner)
        s << "0.6   -correlation coefficient (for COLC ktype=4)\n0.8   -variance reduction\n"
          << "nofile    -file with secondary variable for bivariate transform\n1      -column\n";
    s << "nofile   -file with LVM, EXDR, or COLC variable\n1   -column for secondary variable\n";
    if (partner)
        s << "lva.dat    -file with Locally varying azimuth\n1   -column\nnofile    -lvcc\n1   -column\n"
          << "nofile    -bcv\n1   -column\n";
    s << "1  0.0   -nst, nugget effect\n"
      << "1 1.0 0.0 0.0 0.0   -it,cc,ang1,ang2,ang3\n"
      << "6.0 6.0 2.0   -a_hmax, a_hmin, a_vert\n";
    return s.str();
}

// One variogram group of an indicator parameter file: one structure of type `it`.
std::string variogramGroup(double nugget, int it, double cc, double azimuth, double hmax, double hmin) {
    std::ostringstream s;
    s << "1 " << nugget << "  -nst, nugget effect\n"
      << it << " " << cc << " " << azimuth << " 0.0 0.0  -it,cc,ang1,ang2,ang3\n"
      << hmax << " " << hmin << " 1.0  -a_hmax, a_hmin, a_vert\n";
    return s.str();
}

// Without `groups` each category gets a variogram of its own (sisim) or the same one (ik3d).
std::string sisimParameters(bool partner, bool median, const std::vector<std::string>& groups = {}) {
    std::ostringstream s;
    s << "START OF PARAMETERS:\n0  -1=continuous(cdf), 0=categorical(pdf)\n3  -number thresholds/categories\n"
      << "0 2 5   -thresholds / categories\n0.2 0.3 0.5   -global cdf / pdf\n"
      << "NOT_EXISTING  -file with data\n1 2 3 4  -columns for X,Y,Z, and variable\n";
    if (partner)
        s << "nofile  -file with gridded indicator prior mean\n";
    else
        s << "direct.ik  -file with soft indicator input\n1 2 0 3 4 5 6 7 -columns for X,Y,Z, and indicators\n"
          << "0  -Markov-Bayes simulation (0=no,1=yes)\n0.61  0.54  0.56  0.53  0.29  -calibration B(z) values\n";
    s << "-1e21 1e21  -trimming limits\n0 5  -zmin,zmax(tail extrapolation)\n1 0  -lower tail option, parameter\n"
      << "1  1.0  -middle     option and parameter\n1 5  -upper tail option, parameter\n"
      << "../data/cluster.dat  -file with tabulated values\n3   0  -columns for variable, weight\n"
      << "nofile  -file with gridded keyout information\n0  -debugging level: 0,1,2,3\nrun.dbg  -dbg\n"
      << "run_result.out  -out\n1 -number of realizations\n30 0.0 1.0  -nx\n30 0.0 1.0  -ny\n1 0.0 1.0  -nz\n"
      << "777   -random number seed\n";
    if (partner) s << "nofile  -file for biased cell visitation order (activated if file exists)\n";
    s << "12  -maximum original data for each kriging\n12  -maximum previous nodes for each kriging\n";
    if (!partner) s << "1   -maximum soft indicator nodes for kriging\n";
    s << "1  -assign data to nodes? (0=no,1=yes)\n1 2  -multiple grid search (0=no, 1=yes),num\n"
      << "0  -maximum per octant    (0=not used)\n10.0 10.0 1.0 -maximum search radii (hmax,hmin,vert)\n"
      << "0.0 0.0 0.0 -angles for search ellipsoid\n11 11 1 -size of covariance lookup table\n"
      << (median ? "1 0" : "0 0") << "  -0=full IK, 1=median approx. (cutoff)\n";
    if (!partner) s << "0  -ktype 0=SK, 1=OK\n";
    for (int c = 0; c < 3; ++c) {
        s << (groups.empty() ? variogramGroup(0.0, 1, 0.16 + 0.05 * c, 10 * c, 5.0, 5.0) : groups[size_t(c)]);
        if (partner) s << "nofile  -file with local azimuth\n-9999  -correlation coefficient\nnofile  -lvcc\n";
    }
    return s.str();
}

// An ik3d parameter file over cats.dat: three categories on a 10 x 6 x 1 grid.
std::string ik3dParameters(const std::vector<std::string>& groups = {}) {
    std::ostringstream s;
    s << "START OF PARAMETERS:\n0  -1=continuous(cdf), 0=categorical(pdf)\n0  -option\njack.dat -file\n"
      << "1 2 0 3  -columns for X,Y,Z,vr\n3  -number thresholds/categories\n0 2 5   -thresholds / categories\n"
      << "0.2 0.3 0.5   -global cdf / pdf\ncats.dat  -file with data\n0 1 2 3 4  .columns\n"
      << "direct.ik  -file with soft indicator input\n1 2 0 3 4 5 6  -columns\n-1e21 1e21  -trimming limits\n"
      << "0  -debugging level\nrun.dbg  -dbg\nrun_result.out  -out\n10 0.0 1.0  -nx\n6 0.0 1.0  -ny\n"
      << "1 0.0 1.0  -nz\n1 8  -min, max data\n30.0 30.0 5.0 -radii\n0.0 0.0 0.0 -angles\n0  -octant\n"
      << "0 0  -0=full IK, 1=median approx. (cutoff)\n0  -ktype 0=SK, 1=OK\n";
    for (int c = 0; c < 3; ++c) s << (groups.empty() ? variogramGroup(0.0, 1, 0.2, 0.0, 8.0, 8.0) : groups[size_t(c)]);
    return s.str();
}

// Starts a program in `folder` with CELLORIA_STANDIN set to `hooks` and its standard input, output and error on the
// open files given (-1: left as they are); the caller's copies of the output and error are closed, and the caller
// waits for it.
pid_t spawnOnFiles(const std::string& program, const std::string& folder, const std::string& parameterFile,
                   const std::string& hooks, int in, int out, int err) {
    const std::string path = std::string(CELLORIA_GSLIB_DIR) + "/" + program;
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(120);
        if (hooks.empty())
            unsetenv("CELLORIA_STANDIN");
        else
            setenv("CELLORIA_STANDIN", hooks.c_str(), 1);
        if ((in >= 0 && dup2(in, 0) < 0) || (out >= 0 && dup2(out, 1) < 0) || (err >= 0 && dup2(err, 2) < 0))
            _exit(122);
        execl(path.c_str(), path.c_str(), parameterFile.c_str(), static_cast<char*>(nullptr));
        _exit(121);
    }
    for (const int fd : {out, err == out ? -1 : err})
        if (fd >= 0) close(fd);
    return pid;
}

// Starts a program as spawnOnFiles does, its standard error into the file `errors` (discarded when empty).
pid_t spawnProgram(const std::string& program, const std::string& folder, const std::string& parameterFile,
                   const std::string& hooks, const std::string& errors = "") {
    const int sink = errors.empty() ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                                    : open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    return spawnOnFiles(program, folder, parameterFile, hooks, -1, -1, sink);
}

int runProgram(const std::string& program, const std::string& folder, const std::string& parameterFile,
               const std::string& hooks = "", const std::string& errors = "") {
    int status = 0;
    waitpid(spawnProgram(program, folder, parameterFile, hooks, errors), &status, 0);
    return status;
}

// `text` with the first `from` replaced by `to`.
std::string edited(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

void writeKeyout4x3x2(const std::string& path) {
    // Node order: x fastest, then y, then z from the bottom; (1, 0) of the top adapter layer is the bottom's record 2.
    std::string text = "TARVIK: Keyout array\n1\nValue\n";
    for (int n = 0; n < 24; ++n) text += n == 1 ? "0\n" : "1\n";
    writeText(path, text);
}

TEST(GsLibParameterFile, Kt3dFieldsAndLineRules) {
    ParsedParams pp;
    std::string error;
    ASSERT_TRUE(gslib::parseParameterText(Program::Kt3d, kt3dParameters("wells.dat", "keyout.dat", 4, 3, 2), pp, error))
        << error;
    const auto& p = pp.params;
    EXPECT_EQ(p.datafl, "wells.dat");
    EXPECT_EQ(p.keyoutfl, "keyout.dat");
    EXPECT_EQ(p.dbgfl, "run.dbg");
    EXPECT_EQ(p.outfl, "run_result.out");
    EXPECT_EQ(pp.colX, 1);
    EXPECT_EQ(pp.colValue, 4);
    EXPECT_EQ(pp.colSecondary, 0);
    EXPECT_FLOAT_EQ(p.tmin, -1e21f);
    EXPECT_EQ(p.nx * 100 + p.ny * 10 + p.nz, 432);
    EXPECT_EQ(p.ndmax, 12);
    EXPECT_EQ(p.ktype, 1);
    EXPECT_DOUBLE_EQ(p.secVariance, 1.0);
    EXPECT_DOUBLE_EQ(p.radius2, 5.0);
    EXPECT_EQ(p.secfl, "nofile");
    EXPECT_EQ(p.variogram.nst, 1);
    EXPECT_DOUBLE_EQ(p.variogram.c0, 0.1);
    EXPECT_DOUBLE_EQ(p.variogram.cc[0], 0.9);
    EXPECT_DOUBLE_EQ(p.variogram.a_vert[0], 5.0);

    // Each failure names its line: a missing last line, a comment word in place of a number, ktype 3 drift.
    struct Case {
        std::string from, to, message;
    };
    const std::string good = kt3dParameters("wells.dat", "keyout.dat", 4, 3, 2);
    for (const Case& c : {Case{"10.0 10.0 5.0   -a_hmax, a_hmin, a_vert\n", "", "line 27 (a_hmax"},
                          Case{"1 12  -min", "1 -12=max  -min", "line 16"}, Case{"1 1 1  -x,y", "1 1  -x,y", "line 15"},
                          Case{"0 0 0 0 0 0 0 0 0 -drift", "0 0 1 0 0 0 0 0 0 -drift", "drift"}}) {
        std::string text = good;
        text.replace(text.find(c.from), c.from.size(), c.to);
        EXPECT_FALSE(gslib::parseParameterText(Program::Kt3d, text, pp, error)) << c.message;
        EXPECT_NE(error.find("ERROR"), std::string::npos);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(GsLibParameterFile, SgsimLayouts) {
    ParsedParams pp;
    std::string error;
    ASSERT_TRUE(
        gslib::parseParameterText(Program::SgSim, sgsimParameters("d.dat", "k.dat", 5, 4, 3, false, true), pp, error))
        << error;
    EXPECT_DOUBLE_EQ(pp.params.rho, 0.25);
    EXPECT_DOUBLE_EQ(pp.params.varred, 0.75);
    EXPECT_EQ(pp.params.seed, 69069);
    EXPECT_EQ(pp.params.ncnode, 12);
    EXPECT_EQ(pp.params.nmult, 2);
    EXPECT_DOUBLE_EQ(pp.params.nxctx, 11.0);
    EXPECT_DOUBLE_EQ(pp.params.tailMax, 3.5);
    ASSERT_TRUE(
        gslib::parseParameterText(Program::SgSim, sgsimParameters("d.dat", "k.dat", 5, 4, 3, false, false), pp, error));
    EXPECT_DOUBLE_EQ(pp.params.rho, 0.0);
    ASSERT_TRUE(gslib::parseParameterText(Program::SgSimPartner,
                                          sgsimParameters("d.dat", "k.dat", 5, 4, 3, true, false), pp, error))
        << error;
    EXPECT_EQ(pp.params.ncuts, 7);
    EXPECT_DOUBLE_EQ(pp.params.rho, 0.6);
    EXPECT_DOUBLE_EQ(pp.params.varred, 0.8);
    EXPECT_EQ(pp.params.lvafl, "lva.dat");
    // The standard program refuses the partner layout (its lines do not fit).
    EXPECT_FALSE(
        gslib::parseParameterText(Program::SgSim, sgsimParameters("d.dat", "k.dat", 5, 4, 3, true, false), pp, error));
}

// The parameter file of sgsim has no line for the moments of the collocated secondary variable: it comes in
// normal scores, so collocated cokriging (ktype 4) must not stop for a variance of 0.
TEST(GsLibParameterFile, SgsimCollocatedSecondaryIsTakenInNormalScores) {
    for (const bool partner : {false, true}) {
        ParsedParams pp;
        std::string error;
        ASSERT_TRUE(gslib::parseParameterText(partner ? Program::SgSimPartner : Program::SgSim,
                                              sgsimParameters("d.dat", "k.dat", 5, 4, 3, partner, !partner), pp, error))
            << error;
        EXPECT_EQ(pp.params.secMean, 0.0) << partner;
        EXPECT_EQ(pp.params.secVariance, 1.0) << partner;
    }
}

TEST(GsLibParameterFile, SisimLayoutsReadOneGroupPerCategory) {
    ParsedParams pp;
    std::string error;
    for (bool partner : {false, true}) {
        ASSERT_TRUE(gslib::parseParameterText(partner ? Program::SiSimPartner : Program::SiSim,
                                              sisimParameters(partner, false), pp, error))
            << error;
        EXPECT_EQ(pp.params.categories, (std::vector<int>{0, 2, 5}));
        EXPECT_EQ(pp.params.catMax, 5);
        ASSERT_EQ(pp.params.variograms.size(), 3u);
        EXPECT_DOUBLE_EQ(pp.params.variograms[2].ang1[0], 20.0);
        EXPECT_EQ(pp.params.rhos.size(), partner ? 3u : 0u);
        // One variogram group short: a missing line.
        std::string text = sisimParameters(partner, false);
        const size_t cut = text.rfind('\n', text.rfind("-nst")) + 1;
        EXPECT_FALSE(gslib::parseParameterText(partner ? Program::SiSimPartner : Program::SiSim, text.substr(0, cut),
                                               pp, error));
        EXPECT_NE(error.find("missing"), std::string::npos) << error;
    }
}

// One replacement in a good parameter file and the message the parser gives for it ("" when it must parse).
struct ParameterEdit {
    Program program;
    std::string from, to, message;
};

std::string goodParameters(Program program) {
    switch (program) {
    case Program::Kt3d: return kt3dParameters("wells.dat", "keyout.dat", 4, 3, 2);
    case Program::SgSim: return sgsimParameters("d.dat", "k.dat", 5, 4, 3, false, false);
    case Program::SgSimPartner: return sgsimParameters("d.dat", "k.dat", 5, 4, 3, true, false);
    case Program::SiSim: return sisimParameters(false, false);
    case Program::Ik3d: return ik3dParameters();
    default: return "";
    }
}

void expectParameterEdits(const std::vector<ParameterEdit>& edits) {
    for (const ParameterEdit& c : edits) {
        std::string text = goodParameters(c.program);
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, c.from.size(), c.to);
        ParsedParams pp;
        std::string error;
        const bool parsed = gslib::parseParameterText(c.program, text, pp, error);
        if (c.message.empty()) {
            EXPECT_TRUE(parsed) << c.to << ": " << error;
            continue;
        }
        EXPECT_FALSE(parsed) << c.to;
        EXPECT_EQ(error, c.message) << c.to;
    }
}

// Numbers beyond float range in float fields became infinities (and were written back as "-inf inf").
TEST(GsLibParameterFile, FloatFieldBeyondFloatRangeIsRefused) {
    const std::string trimKt3d = "ERROR: parameter line 4 (trimming limits) is unreadable: 2 number(s) expected";
    const std::string pdf = "ERROR: parameter line 5 (global cdf / pdf) is unreadable: 3 number(s) expected";
    expectParameterEdits({
        {Program::Kt3d, "-1e21 1e21  -trim", "-1e39 1e21  -trim", trimKt3d},
        {Program::Kt3d, "-1e21 1e21  -trim", "-1e21 3.5e38  -trim", trimKt3d},
        {Program::Kt3d, "-1e21 1e21  -trim", "-3.4028235e38 3.4028235e38  -trim", ""},
        {Program::SgSim, "-1e21 1e21   -trim", "-1e300 1e21   -trim",
         "ERROR: parameter line 4 (trimming limits) is unreadable: 2 number(s) expected"},
        {Program::SiSim, "0.2 0.3 0.5   -global", "0.2 1e39 0.5   -global", pdf},
        {Program::SiSim, "0.2 0.3 0.5   -global", "0.2 0.3 -1e40   -global", pdf},
    });
}

// Grid sizes, variogram types and kriging types were read as doubles and cast to int: 2.5 taken as 2, and
// undefined behaviour beyond the int range. They are whole numbers within the programs' integer range.
TEST(GsLibParameterFile, IntegerFieldIsReadAsAWholeNumber) {
    const auto unreadable = [](int line, const char* what, int count) {
        return "ERROR: parameter line " + std::to_string(line) + " (" + what +
               ") is unreadable: " + std::to_string(count) + " number(s) expected";
    };
    const auto outOfRange = [](int line, const char* what) {
        return "ERROR: parameter line " + std::to_string(line) + " (" + what + ") is out of range";
    };
    // A fraction is a number, but not one the field can hold.
    const auto fraction = [&outOfRange](int line, const char* what) {
        return outOfRange(line, what) + ": a whole number expected";
    };
    expectParameterEdits({
        {Program::Kt3d, "4 0.0 1.0   -nx", "2.5 0.0 1.0   -nx", fraction(12, "nx,xmin,xinc")},
        {Program::Kt3d, "4 0.0 1.0   -nx", "four 0.0 1.0   -nx", unreadable(12, "nx,xmin,xinc", 3)},
        {Program::Kt3d, "4 0.0 1.0   -nx", "3e9 0.0 1.0   -nx", outOfRange(12, "nx,xmin,xinc")},
        {Program::Kt3d, "3 0.0 1.0   -ny", "-2147483649 0.0 1.0   -ny", outOfRange(13, "ny,ymin,yinc")},
        {Program::Kt3d, "2 0.0 1.0   -nz", "1e300 0.0 1.0   -nz", outOfRange(14, "nz,zmin,zinc")},
        {Program::Kt3d, "1 0.9 0.0 0.0 0.0    -it", "1.5 0.9 0.0 0.0 0.0    -it", fraction(26, "it,cc,ang1,ang2,ang3")},
        {Program::Kt3d, "1 0.9 0.0 0.0 0.0    -it", "5e9 0.9 0.0 0.0 0.0    -it",
         outOfRange(26, "it,cc,ang1,ang2,ang3")},
        {Program::Kt3d, "1  0.0 0.0 1.0 0.0  -ktype", "0.5  0.0 0.0 1.0 0.0  -ktype",
         fraction(20, "ktype, skmean, secMean, secVariance, rho")},
        {Program::SgSim, "0  -ktype", "2.5  -ktype", fraction(30, "ktype")},
        {Program::SgSim, "0  -ktype", "-3e9  -ktype", outOfRange(30, "ktype")},
        {Program::SiSim, "0  -ktype 0=SK", "1.25  -ktype 0=SK", fraction(38, "ktype")},
        // The programs' integer range ends at 2e9 on both sides.
        {Program::SgSim, "69069    -random", "2000000001    -random", outOfRange(21, "random number seed")},
        {Program::SgSim, "69069    -random", "-2000000000    -random", ""},
    });
}

// Numbers that read well but make no sense for their line ran silently: ndmin above ndmax left every node
// unestimated, a pdf not summing to 1 and a tail maximum below its minimum gave skewed results. Each is refused
// naming its line.
TEST(GsLibParameterFile, OutOfRangeValueIsAnErrorNamingItsLine) {
    const auto outOfRange = [](int line, const char* what, const char* why) {
        return "ERROR: parameter line " + std::to_string(line) + " (" + what + ") is out of range: " + why;
    };
    expectParameterEdits({
        {Program::Kt3d, "4 0.0 1.0   -nx", "40.5 0.0 1.0   -nx",
         outOfRange(12, "nx,xmin,xinc", "a whole number expected")},
        {Program::Kt3d, "1 12  -min", "13 12  -min",
         outOfRange(16, "min, max data for kriging", "the minimum 13 lies above the maximum 12")},
        {Program::Kt3d, "1 12  -min", "12 12  -min", ""},
        {Program::Ik3d, "1 8  -min, max", "9 8  -min, max",
         outOfRange(20, "min, max data for kriging", "the minimum 9 lies above the maximum 8")},
        {Program::SgSim, "0 8  -min and max", "0 -1  -min and max",
         outOfRange(22, "min and max original data", "the maximum is negative")},
        {Program::SgSim, "0 8  -min and max", "0 0  -min and max", ""},
        {Program::SiSim, "12  -maximum original", "-4  -maximum original",
         outOfRange(28, "maximum original data", "the maximum is negative")},
        {Program::SiSim, "0.2 0.3 0.5   -global", "0.2 0.3 0.4   -global",
         outOfRange(5, "global cdf / pdf", "the pdf sums to 0.900000, not 1")},
        {Program::SiSim, "0.2 0.3 0.5   -global", "0.2 0.30005 0.5   -global", ""},
        {Program::SiSim, "0.2 0.3 0.5   -global", "-0.2 0.7 0.5   -global",
         outOfRange(5, "global cdf / pdf", "a proportion lies outside 0 .. 1")},
        {Program::Ik3d, "0.2 0.3 0.5   -global", "0.2 0.3 0.6   -global",
         outOfRange(8, "global cdf / pdf", "the pdf sums to 1.100000, not 1")},
        {Program::SgSim, "-3.5 3.5   -zmin", "3.5 -3.5   -zmin",
         outOfRange(10, "zmin,zmax (tail extrapolation)", "zmax lies below zmin")},
        {Program::SiSim, "0 5  -zmin", "5 0  -zmin",
         outOfRange(13, "zmin,zmax (tail extrapolation)", "zmax lies below zmin")},
        // No realization was refused as "more than one realization (0)".
        {Program::SgSim, "1   -number of realizations", "0   -number of realizations",
         outOfRange(17, "number of realizations", "a run writes one realization, not 0")},
        {Program::SiSim, "1 -number of realizations", "-2 -number of realizations",
         outOfRange(23, "number of realizations", "a run writes one realization, not -2")},
        {Program::SiSim, "0  -Markov-Bayes", "2  -Markov-Bayes",
         outOfRange(10, "Markov-Bayes simulation", "0 (no) or 1 (yes) expected")},
        // The classes of the bivariate transform: ten million held the program for 23 s and 1.6 GB.
        {Program::SgSimPartner, "0   -transform the data (0=no, 1=yes)\n0 7   Bivariate",
         "2   -transform the data (0=no, 1=yes)\n0 10000000   Bivariate",
         outOfRange(6, "secondary variable cutoffs, ncuts", "at most 10000 classes")},
        {Program::SgSimPartner, "0   -transform the data (0=no, 1=yes)\n0 7   Bivariate",
         "2   -transform the data (0=no, 1=yes)\n0 10000   Bivariate", ""},
    });
}

// A search of more data and previously simulated nodes than a kriging system may hold ran for hours: the line that
// makes the system too large is refused, in every program, at the maximum and one beyond it. With the data assigned
// to nodes (sstrat 1) a simulation searches no datum, yet its ndmax was counted and an ndmax of 300 refused: only
// the previously simulated nodes count then.
TEST(GsLibParameterFile, SearchBeyondTheKrigingSystemMaximumIsOutOfRange) {
    const auto tooMany = [](int line, const char* what, const std::string& counts) {
        return "ERROR: parameter line " + std::to_string(line) + " (" + what +
               ") is out of range: a kriging system holds at most 256 data and previously simulated nodes, not " +
               counts;
    };
    // The search lines of the simulation fixtures: ndmax (sgsim with ndmin), ncnode and sstrat.
    const auto sgsim = [](const char* ndmax, const char* ncnode, const char* sstrat) {
        return std::string("0 ") + ndmax + "  -min and max original data for sim\n" + ncnode +
               "  -number of simulated nodes to use\n" + sstrat + "  -assign";
    };
    const auto sisim = [](const char* ndmax, const char* ncnode, const char* sstrat) {
        return std::string(ndmax) + "  -maximum original data for each kriging\n" + ncnode +
               "  -maximum previous nodes for each kriging\n1   -maximum soft indicator nodes for kriging\n" + sstrat +
               "  -assign";
    };
    const std::string sgsimGood = sgsim("8", "12", "1"), sisimGood = sisim("12", "12", "1");
    const auto onNodes = [](const char* counts) { return counts + std::string("; the data are assigned to nodes)"); };
    expectParameterEdits({
        {Program::Kt3d, "1 12  -min", "1 256  -min", ""},
        {Program::Kt3d, "1 12  -min", "1 257  -min", tooMany(16, "min, max data for kriging", "257 (ndmax 257)")},
        {Program::Ik3d, "1 8  -min, max", "1 100000  -min, max",
         tooMany(20, "min, max data for kriging", "100000 (ndmax 100000)")},
        {Program::SgSim, sgsimGood, sgsim("8", "248", "0"), ""},
        {Program::SgSim, sgsimGood, sgsim("8", "249", "0"),
         tooMany(23, "number of simulated nodes", "257 (ndmax 8, ncnode 249)")},
        {Program::SgSim, sgsimGood, sgsim("300", "12", "0"),
         tooMany(22, "min and max original data", "300 (ndmax 300)")},
        {Program::SgSim, sgsimGood, sgsim("300", "12", "1"), ""},
        {Program::SgSim, sgsimGood, sgsim("300", "256", "1"), ""},
        {Program::SgSim, sgsimGood, sgsim("8", "257", "1"),
         tooMany(23, "number of simulated nodes", onNodes("257 (ncnode 257"))},
        {Program::SiSim, sisimGood, sisim("12", "244", "0"), ""},
        {Program::SiSim, sisimGood, sisim("12", "100000", "0"),
         tooMany(29, "maximum previous nodes", "100012 (ndmax 12, ncnode 100000)")},
        {Program::SiSim, sisimGood, sisim("300", "12", "1"), ""},
        {Program::SiSim, sisimGood, sisim("300", "100000", "1"),
         tooMany(29, "maximum previous nodes", onNodes("100000 (ncnode 100000"))},
    });
}

// kt3d with block discretisation 4 4 1 wrote point estimates, and cross-validation wrote the grid estimates, with
// exit status 0 and no line about it. Every option a program reads but does not carry out is refused naming its
// line, as drift terms were; what the programs do is accepted.
TEST(GsLibParameterFile, WhatAProgramDoesNotDoIsRefusedNamingItsLine) {
    const auto notDone = [](int line, const char* what, const std::string& asksFor) {
        return "ERROR: parameter line " + std::to_string(line) + " (" + what + ") asks for " + asksFor +
               ", which the program does not do";
    };
    const char* cross = "cross-validation or a jackknife";
    expectParameterEdits({
        {Program::Kt3d, "0  -option: 0=grid", "1  -option: 0=grid", notDone(5, "option", cross + std::string(" (1)"))},
        {Program::Kt3d, "0  -option: 0=grid", "2  -option: 0=grid", notDone(5, "option", cross + std::string(" (2)"))},
        {Program::Kt3d, "1 1 1  -x,y", "4 4 1  -x,y",
         notDone(15, "block discretization", "block estimates (4 4 1 points)")},
        {Program::Kt3d, "0 0 0 0 0 0 0 0 0 -drift", "0 0 1 0 0 0 0 0 0 -drift", notDone(21, "drift", "drift terms")},
        {Program::Kt3d, "0  -0, variable; 1, estimate trend", "1  -0, variable; 1, estimate trend",
         notDone(22, "variable or trend", "an estimate of the trend (1)")},
        {Program::Kt3d, "1  0.0 0.0 1.0 0.0  -ktype", "3  0.0 0.0 1.0 0.0  -ktype",
         notDone(20, "ktype, skmean, secMean, secVariance, rho", "an external drift (ktype 3)")},
        {Program::Ik3d, "0  -1=continuous", "1  -1=continuous",
         notDone(2, "continuous or categorical", "a continuous variable (ivtype 1)")},
        {Program::Ik3d, "0  -option\n", "1  -option\n", notDone(3, "option", cross + std::string(" (1)"))},
        {Program::SgSim, "1  2  3  4  0  0   -columns for X,Y,Z,vr,wt,sec.var.\n-1e21 1e21   -trimming limits\n0",
         "1  2  3  4  5  0   -columns for X,Y,Z,vr,wt,sec.var.\n-1e21 1e21   -trimming limits\n1",
         notDone(3, "columns for X,Y,Z,vr,wt,sec.var.", "declustering weights")},
        {Program::SgSim, "1 -3.5   -lower tail", "2 -3.5   -lower tail",
         notDone(11, "lower tail option, parameter", "tail option 2")},
        {Program::SgSim, "1 3.5   -upper tail", "4 3.5   -upper tail",
         notDone(12, "upper tail option, parameter", "tail option 4")},
        {Program::SgSim, "1   -number of realizations", "5   -number of realizations",
         notDone(17, "number of realizations", "more than one realization (5)")},
        {Program::SgSim, "0  -ktype", "3  -ktype", notDone(30, "ktype", "an external drift (ktype 3)")},
        {Program::SgSimPartner, "lva.dat    -file with Locally varying azimuth\n1", "lva.dat    -file\n2",
         notDone(41, "column", "a column other than the first (2)")},
        {Program::SiSim, "0  -1=continuous", "1  -1=continuous",
         notDone(2, "continuous or categorical", "a continuous variable (ivtype 1)")},
        {Program::SiSim, "1 -number of realizations", "3 -number of realizations",
         notDone(23, "number of realizations", "more than one realization (3)")},
        // What the programs do: the first column, kriging types other than 3, the linear tails.
        {Program::SgSimPartner, "lva.dat    -file with Locally varying azimuth\n1", "lva.dat    -file\n1.0", ""},
        // Settings that change nothing here: a weight column without the transform, the Markov-Bayes switch
        // without soft data (an existing soft file is refused by the run).
        {Program::SgSim, "1  2  3  4  0  0   -columns", "1  2  3  4  5  0   -columns", ""},
        {Program::SiSim, "0  -Markov-Bayes", "1  -Markov-Bayes", ""},
        {Program::SgSim, "0  -ktype", "4  -ktype", ""},
        {Program::Kt3d, "1 1 1  -x,y", "1.0 1 1e0  -x,y", ""},
    });
}

// A NUL inside a file name was kept, and whatever used the name stopped at it.
TEST(GsLibParameterFile, FileNameWithControlByteIsRefused) {
    const auto refused = [](int line, const char* what) {
        return "ERROR: parameter line " + std::to_string(line) + " (" + what +
               ") holds a control character in the file name";
    };
    expectParameterEdits({
        {Program::Kt3d, "wells.dat", std::string("wells\0.dat", 10), refused(2, "file with data")},
        {Program::Kt3d, "keyout.dat", "key\x01out.dat", refused(8, "file with keyout")},
        {Program::SgSim, "run_result.out", "run\x7fresult.out", refused(16, "file for output")},
        {Program::SiSim, "run.dbg", "run\x1b.dbg", refused(21, "file for debugging output")},
        // Bytes above ASCII are names of other scripts, not control bytes.
        {Program::Kt3d, "wells.dat", "w\xc3\xa9lls.dat", ""},
    });
}

// A NUL in the title line was kept in the parsed title and cut the title where it was written again.
TEST(GsLibParameterFile, TitleLineWithControlByteIsRefused) {
    const std::string refused = "ERROR: the parameter file's title line holds a control character";
    expectParameterEdits({
        {Program::Kt3d, "START OF PARAMETERS", std::string("START OF\0 PARAMETERS", 20), refused},
        {Program::SgSim, "START OF PARAMETERS", "START OF\x7f PARAMETERS", refused},
        {Program::SiSim, "START OF PARAMETERS", "START OF\tPARAMETERS", ""},
    });
}

TEST(GsLibGeoEas, ReadsCrlfAndRefusesBadRecords) {
    WorkFolder folder;
    writeText(folder.file("a.dat"), "title\r\n2\r\nx\r\nvalue\r\n1 2.5\r\n3 -4e2\r\n");
    gslib::GeoEasTable table;
    std::string error;
    ASSERT_TRUE(gslib::readGeoEas(folder.file("a.dat"), table, error)) << error;
    EXPECT_EQ(table.names, (std::vector<std::string>{"x", "value"}));
    ASSERT_EQ(table.recordCount(), 2u);
    EXPECT_DOUBLE_EQ(table.at(1, 1), -400.0);
    writeText(folder.file("b.dat"), "title\n2\nx\nvalue\n1 2.5\n3\n");
    EXPECT_FALSE(gslib::readGeoEas(folder.file("b.dat"), table, error));
    EXPECT_NE(error.find("line 6"), std::string::npos) << error;
}

class GsLibPrograms : public ::testing::Test {
protected:
    WorkFolder folder;
    std::string dir() const { return folder.path().string(); }
    void writeWells() {
        writeText(folder.file("wells.dat"),
                  "TARVIK: Upscaled logs\n4\ni_index unit1 scale1\nj_index unit1 scale1\n"
                  "k_index unit1 scale1\nvalue unit1 scale1\n0 0 0 1.5\n3 2 1 2.5\n"
                  "2 1 0 0.5\n");
    }
};

TEST_F(GsLibPrograms, Kt3dOn4x3x2WithKeyout) {
    writeWells();
    writeKeyout4x3x2(folder.file("keyout.dat"));
    writeText(folder.file("run.par"), kt3dParameters("wells.dat", "keyout.dat", 4, 3, 2));
    const int status = runProgram("kt3d.exe", dir(), "run.par");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const auto lines = readFileLines(folder.file("run_result.out"));
    ASSERT_EQ(lines.size(), 4u + 24u);
    EXPECT_NE(lines[0].find("kt3d"), std::string::npos);
    EXPECT_EQ(lines[1], "2 4 3 2");
    EXPECT_EQ(lines[2], "Estimate");
    EXPECT_EQ(lines[3], "EstimationVariance");
    EXPECT_EQ(lines[4 + 1], "-999 -999");
    // The datum at node 0 is honoured with zero variance.
    std::istringstream first(lines[4]);
    double estimate = 0, variance = 1;
    first >> estimate >> variance;
    EXPECT_NEAR(estimate, 1.5, 1e-5);
    EXPECT_NEAR(variance, 0.0, 1e-6);
    EXPECT_EQ(countContaining(readFileLines(folder.file("run.dbg")), "ERROR"), 0);
}

// The three wells of writeWells() as the engine takes them on a grid with unit cells at the origin.
Qmk::Geostat::core::RunInput wellsInput(int nx, int ny, int nz) {
    Qmk::Geostat::core::RunInput input;
    input.grid.nx = nx, input.grid.ny = ny, input.grid.nz = nz;
    for (const auto& d : std::vector<std::array<double, 4>>{{0, 0, 0, 1.5}, {3, 2, 1, 2.5}, {2, 1, 0, 0.5}}) {
        Qmk::Geostat::core::Datum datum;
        datum.x = d[0], datum.y = d[1], datum.z = d[2], datum.value = d[3];
        datum.node = static_cast<long long>(input.grid.index(int(d[0]), int(d[1]), int(d[2])));
        datum.layer = int(d[2]);
        input.data.push_back(datum);
    }
    return input;
}

std::string exactText(float value) { return str::get(value, str::GOOD_WITH_ZEROS).str(); }

// The result file is written straight from the engine's arrays: the bytes stay those of one text per record,
// each value in the exact form for files and the programs' markers for nodes without a value.
TEST_F(GsLibPrograms, ResultFileBytesFollowTheRecordLayout) {
    writeWells();
    writeKeyout4x3x2(folder.file("keyout.dat"));
    std::vector<uint8_t> keyout(24, 1);
    keyout[1] = 0;
    ParsedParams pp;
    std::string error;

    const std::string kt3d = kt3dParameters("wells.dat", "keyout.dat", 4, 3, 2);
    writeText(folder.file("run.par"), kt3d);
    ASSERT_EQ(runProgram("kt3d.exe", dir(), "run.par"), 0);
    ASSERT_TRUE(gslib::parseParameterText(Program::Kt3d, kt3d, pp, error)) << error;
    Qmk::Geostat::core::RunInput input = wellsInput(4, 3, 2);
    input.keyout = keyout;
    Qmk::Geostat::core::KrigingOutput kriged;
    ASSERT_TRUE(Qmk::Geostat::core::krigeGrid(pp.params, input, false, kriged, error)) << error;
    std::string expected = "kt3d.exe result\n2 4 3 2\nEstimate\nEstimationVariance\n";
    for (size_t n = 0; n < 24; ++n)
        expected += kriged.state[n] == 1 ? exactText(kriged.estimate[n]) + ' ' + exactText(kriged.variance[n]) + '\n'
                                         : std::string("-999 -999\n");
    EXPECT_EQ(readWholeFile(folder.file("run_result.out")), expected);

    const std::string sgsim = sgsimParameters("wells.dat", "keyout.dat", 4, 3, 2, false, false);
    writeText(folder.file("run.par"), sgsim);
    ASSERT_EQ(runProgram("sgsim.exe", dir(), "run.par"), 0);
    ASSERT_TRUE(gslib::parseParameterText(Program::SgSim, sgsim, pp, error)) << error;
    Qmk::Geostat::core::SimulationOutput simulated;
    ASSERT_TRUE(Qmk::Geostat::core::simulateGaussian(pp.params, input, false, simulated, error)) << error;
    expected = "sgsim.exe result\n1 4 3 2\nvalue\n";
    for (size_t n = 0; n < 24; ++n)
        expected += simulated.state[n] != 0 ? exactText(simulated.value[n]) + '\n' : std::string("-99\n");
    EXPECT_EQ(readWholeFile(folder.file("run_result.out")), expected);
}

TEST_F(GsLibPrograms, FailuresGiveErrorLineStatusOneAndNoResult) {
    writeWells();
    struct Case {
        const char* program;
        std::string parameters;
    };
    std::string truncated = kt3dParameters("wells.dat", "nofile", 4, 3, 2);
    truncated.erase(truncated.rfind("10.0 10.0 5.0"));
    for (const Case& c :
         {Case{"kt3d.exe", truncated}, Case{"kt3d.exe", kt3dParameters("NOT_EXISTING", "nofile", 4, 3, 2)},
          Case{"kt3d.exe", kt3dParameters("absent.dat", "nofile", 4, 3, 2)},
          Case{"sgsim.exe", sgsimParameters("wells.dat", "absent_keyout.dat", 4, 3, 2, false, false)}}) {
        std::remove(folder.file("run_result.out").c_str());
        std::remove(folder.file("run.dbg").c_str());
        writeText(folder.file("run.par"), c.parameters);
        const int status = runProgram(c.program, dir(), "run.par");
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_FALSE(std::ifstream(folder.file("run_result.out")).good());
        EXPECT_EQ(countContaining(readFileLines(folder.file("run.dbg")), "ERROR"), 1);
    }
}

// A data file without usable data (header only, every value undefined, every value trimmed) ran as an
// unconditional simulation without a word; with the normal-score transform on, normal scores were written as
// if they were values.
TEST_F(GsLibPrograms, DataFileWithoutUsableDataIsAnErrorOrAWarning) {
    const std::string header = "TARVIK: Upscaled logs\n4\nx\ny\nz\nvalue\n";
    std::string trimmingSgsim = sgsimParameters("wells.dat", "nofile", 4, 3, 2, false, false);
    trimmingSgsim.replace(trimmingSgsim.find("-1e21 1e21"), 10, "10 20");
    std::string transformSgsim = sgsimParameters("wells.dat", "nofile", 4, 3, 2, false, false);
    transformSgsim.replace(transformSgsim.find("0   -transform"), 1, "1");
    std::string sisim = sisimParameters(false, false);
    sisim.replace(sisim.find("NOT_EXISTING"), 12, "wells.dat");
    struct NoDataRun {
        const char* program;
        std::string parameters;
        const char* message;  // the ERROR line, or "" for a WARNING and status 0
    };
    const std::vector<NoDataRun> runs = {
        {"sgsim.exe", sgsimParameters("wells.dat", "nofile", 4, 3, 2, false, false), ""},
        {"sgsim.exe", transformSgsim, "ERROR: too few data for the transformation"},
        {"sisim.exe", sisim, ""},
    };
    for (const std::string& data : {header, header + "0 0 0 -999e30\n1 1 0 1e31\n", header + "0 0 0 5\n1 1 0 25\n"}) {
        writeText(folder.file("wells.dat"), data);
        std::vector<NoDataRun> all = runs;
        // The last file's values all lie outside the trimming limits of this run.
        if (data.find("25") != std::string::npos) {
            for (NoDataRun& r : all) r.parameters.replace(r.parameters.find("-1e21 1e21"), 10, "10 20");
        }
        for (const NoDataRun& r : all) {
            std::remove(folder.file("run_result.out").c_str());
            writeText(folder.file("run.par"), r.parameters);
            const int status = runProgram(r.program, dir(), "run.par");
            ASSERT_TRUE(WIFEXITED(status));
            const std::string dbg = readWholeFile(folder.file("run.dbg"));
            const bool error = *r.message != '\0';
            EXPECT_EQ(WEXITSTATUS(status), error ? 1 : 0) << r.program << '\n' << data;
            EXPECT_EQ(std::ifstream(folder.file("run_result.out")).good(), !error);
            if (error) {
                EXPECT_NE(dbg.find(r.message), std::string::npos) << dbg;
            } else {
                EXPECT_NE(dbg.find("WARNING: the data file wells.dat holds no usable data"), std::string::npos) << dbg;
            }
        }
    }
}

// sisim with ncnode 100,000 had written nothing after minutes, and sgsim had no bound at all: a search beyond the
// most data and previously simulated nodes a kriging system may hold ends the run at once with an ERROR line naming
// the line. Within the maximum, sisim bounds an ncnode beyond its template's nodes with a WARNING line.
TEST_F(GsLibPrograms, HugeSearchSizesEndAtOnceWithAnErrorLine) {
    std::string sgsim = sgsimParameters("NOT_EXISTING", "nofile", 30, 30, 1, false, false);
    sgsim.replace(sgsim.find("0 8  -min and max"), 3, "0 100000");
    sgsim.replace(sgsim.find("12  -number of simulated"), 2, "100000");
    sgsim.replace(sgsim.find("1  -assign data to nodes"), 1, "0");  // the data are searched
    std::string sisim = sisimParameters(false, false);
    sisim.replace(sisim.find("12  -maximum original"), 2, "100000");
    sisim.replace(sisim.find("12  -maximum previous nodes"), 2, "100000");
    sisim.replace(sisim.find("1  -assign data to nodes"), 1, "0");
    std::string bounded = sisimParameters(false, false);
    bounded.replace(bounded.find("12  -maximum previous nodes"), 2, "200");
    struct HugeRun {
        const char* program;
        std::string parameters;
        const char* line;  // the ERROR line, or "" for a run with a WARNING and status 0
    };
    const std::string excess =
        ") is out of range: a kriging system holds at most 256 data and previously simulated "
        "nodes, not 100000 (ndmax 100000)";
    for (const HugeRun& r :
         {HugeRun{"sgsim.exe", sgsim, "parameter line 22 (min and max original data"},
          HugeRun{"sisim.exe", sisim, "parameter line 28 (maximum original data"}, HugeRun{"sisim.exe", bounded, ""}}) {
        std::remove(folder.file("run_result.out").c_str());
        writeText(folder.file("run.par"), r.parameters);
        const int status = runProgram(r.program, dir(), "run.par");
        ASSERT_TRUE(WIFEXITED(status));
        const std::string dbg = readWholeFile(folder.file("run.dbg"));
        if (*r.line == '\0') {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_NE(dbg.find("WARNING: ncnode 200 is more than the 120 nodes of the search template"),
                      std::string::npos)
                << dbg;
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(status), 1) << r.program;
        EXPECT_FALSE(std::ifstream(folder.file("run_result.out")).good());
        EXPECT_NE(dbg.find("ERROR: " + std::string(r.line) + excess), std::string::npos) << dbg;
    }
}

// An unknown ktype of the indicator programs ran as simple kriging. The parser reads any whole number there;
// the run refuses it naming the line.
TEST_F(GsLibPrograms, UnknownIndicatorKtypeIsAnErrorNamingItsLine) {
    writeText(folder.file("cats.dat"), "TARVIK: Upscaled logs\n4\nx\ny\nz\nvalue\n0 0 0 0\n5 5 0 2\n9 2 0 5\n");
    struct KtypeRun {
        const char* program;
        std::string parameters;
        int line;
    };
    std::string ik3d = ik3dParameters(), sisim = sisimParameters(false, false);
    ik3d.replace(ik3d.find("0  -ktype 0=SK"), 1, "2");
    sisim.replace(sisim.find("0  -ktype 0=SK"), 1, "-1");
    for (const KtypeRun& r : {KtypeRun{"ik3d.exe", ik3d, 25}, KtypeRun{"sisim.exe", sisim, 38}}) {
        writeText(folder.file("run.par"), r.parameters);
        const int status = runProgram(r.program, dir(), "run.par");
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << r.program;
        EXPECT_NE(readWholeFile(folder.file("run.dbg"))
                      .find("ERROR: parameter line " + std::to_string(r.line) +
                            " (ktype) is out of range: 0 (simple) or 1 (ordinary) expected"),
                  std::string::npos)
            << r.program;
    }
}

// ik3d and sisim read their soft indicator file where it exists, and the programs took no notice of it: an
// existing soft indicator file is refused naming its line (the library names one that never exists).
TEST_F(GsLibPrograms, ExistingSoftIndicatorFileIsRefusedNamingItsLine) {
    writeText(folder.file("cats.dat"), "TARVIK: Upscaled logs\n4\nx\ny\nz\nvalue\n0 0 0 0\n5 5 0 2\n9 2 0 5\n");
    writeText(folder.file("direct.ik"), "soft\n4\nx\ny\nz\np\n1 1 0 0.5\n");
    for (const auto& [program, parameters, line] :
         {std::tuple{"ik3d.exe", ik3dParameters(), 11}, std::tuple{"sisim.exe", sisimParameters(false, false), 8}}) {
        writeText(folder.file("run.par"), parameters);
        const int status = runProgram(program, dir(), "run.par");
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << program;
        EXPECT_NE(readWholeFile(folder.file("run.dbg"))
                      .find("ERROR: parameter line " + std::to_string(line) +
                            " (file with soft indicator input) asks for soft indicators (direct.ik exists), which "
                            "the program does not do"),
                  std::string::npos)
            << program;
    }
}

// ik3d with its output file named like its data file ran with exit status 0, the data gone; a debug file named like
// the output replaced the result with debug text. An output or debug file that is one file with an input (the
// parameter file too) or with another output is refused naming both lines, before anything is written: by name
// once normal, or by identity (a hard link). A debug file in the clash is not written at all, even when the
// parameter file fails to parse; the refusal then goes to standard error.
TEST_F(GsLibPrograms, OutputNamedLikeAnInputOrAnotherOutputIsRefusedBeforeAnythingIsWritten) {
    const std::string overwritesInput = "): the output would overwrite the input";
    const std::string overwritesOutput = "): one output would overwrite the other";
    const std::string kt3d = kt3dParameters("wells.dat", "keyout.dat", 4, 3, 2);
    const std::string sgsim = sgsimParameters("wells.dat", "nofile", 4, 3, 2, false, false);
    const std::string sgsimPartner =
        edited(sgsimParameters("wells.dat", "nofile", 4, 3, 2, true, false), "lva.dat", "nofile");
    const std::string sisimData = edited(sisimParameters(false, false), "NOT_EXISTING", "cats.dat");
    const std::string sisimPartner = sisimParameters(true, false);
    struct Clash {
        const char* program;
        std::string parameters;
        std::string message;  // an ERROR line of the run
        bool debugWritten;    // else the refusal is on standard error
        std::string parameterFile = "run.par";
    };
    const std::vector<Clash> clashes = {
        {"ik3d.exe", edited(ik3dParameters(), "run_result.out", "cats.dat"),
         "parameter line 16 (file for output) and parameter line 9 (file with data) name one file (cats.dat" +
             overwritesInput,
         true},
        {"ik3d.exe", edited(ik3dParameters(), "run.dbg", "run_result.out"),
         "parameter line 15 (file for debugging output) and parameter line 16 (file for output) name one file "
         "(run_result.out" +
             overwritesOutput,
         false},
        {"kt3d.exe", edited(kt3d, "run_result.out", "./sub/../wells.dat"),
         "parameter line 11 (file for output) and parameter line 2 (file with data) name one file (./sub/../wells.dat "
         "and wells.dat" +
             overwritesInput,
         true},
        {"kt3d.exe", edited(kt3d, "run.dbg", "keyout.dat"),
         "parameter line 10 (file for debugging output) and parameter line 8 (file with keyout) name one file "
         "(keyout.dat" +
             overwritesInput,
         false},
        {"sgsim.exe",
         edited(edited(sgsim, "0   -transform", "1   -transform"), "nofile   -file for output trans", "wells.dat   -t"),
         "parameter line 6 (file for output trans table) and parameter line 2 (file with data) name one file "
         "(wells.dat" +
             overwritesInput,
         true},
        {"sgsim.exe", edited(sgsim, "run_result.out", "run.par"),
         "parameter line 16 (file for output) and the parameter file name one file (run.par" + overwritesInput, true},
        {"sisim.exe", edited(sisimData, "run_result.out", "hard.dat"),
         "parameter line 22 (file for output) and parameter line 6 (file with data) name one file (hard.dat and "
         "cats.dat" +
             overwritesInput,
         true},
        {"sisim_brenmor.exe", edited(sisimPartner, "nofile  -file with local azimuth", "run_result.out  -lva"),
         "parameter line 19 (file for output) and parameter line 38 (file with local azimuth) name one file "
         "(run_result.out" +
             overwritesInput,
         true},
        {"sgsim_brenmor.exe", edited(sgsimPartner, "nofile    -bcv", "run.dbg    -bcv"),
         "parameter line 17 (file for debugging output) and parameter line 44 (file with biased cell visitation "
         "order) name one file (run.dbg" +
             overwritesInput,
         false},
        // A parse failure after the debug line, and one before it (the default debug name is the parameter file's).
        {"kt3d.exe", edited(kt3d, "run.dbg", "run.par").substr(0, kt3d.rfind("10.0 10.0 5.0")),
         "parameter line 10 (file for debugging output) and the parameter file name one file (run.par" +
             overwritesInput,
         false},
        {"kt3d.exe", kt3d.substr(0, kt3d.find("-1e21")),
         "the debug file and the parameter file name one file (run.dbg" + overwritesInput, false, "run.dbg"},
    };
    WorkFolder errorsFolder;
    const std::string errors = errorsFolder.file("stderr.txt");
    for (const Clash& c : clashes) {
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directory(folder.path());
        writeWells();
        writeKeyout4x3x2(folder.file("keyout.dat"));
        writeText(folder.file("cats.dat"), "TARVIK: Upscaled logs\n4\nx\ny\nz\nvalue\n0 0 0 0\n5 5 0 2\n9 2 0 5\n");
        std::filesystem::create_hard_link(folder.file("cats.dat"), folder.file("hard.dat"));
        writeText(folder.file("run_result.out"), "an earlier result\n");
        writeText(folder.file(c.parameterFile), c.parameters);
        std::map<std::string, std::string> before;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            before[entry.path().filename().string()] = readWholeFile(entry.path());

        const int status = runProgram(c.program, dir(), c.parameterFile, "", errors);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.program << ": " << c.message;
        std::map<std::string, std::string> after;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            after[entry.path().filename().string()] = readWholeFile(entry.path());
        std::string debug;
        if (c.debugWritten) {
            debug = after["run.dbg"];
            after.erase("run.dbg");
        }
        EXPECT_EQ(after, before) << c.program << ": " << c.message;
        const std::string reported = c.debugWritten ? debug : readWholeFile(errors);
        EXPECT_NE(reported.find("ERROR: " + c.message), std::string::npos) << c.program << ":\n" << reported;
    }

    // Inputs may share a file, and a no-file name is no file: an unused secondary file named like the data, and
    // the transform table's "nofile" without the transform.
    writeText(folder.file("run.par"), edited(sgsim, "nofile   -file with LVM", "wells.dat   -file with LVM"));
    EXPECT_EQ(runProgram("sgsim.exe", dir(), "run.par"), 0);
}

int exitCodeOf(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string readAllFrom(int fd) {
    std::string text;
    char buffer[4096];
    // A terminal's other end fails (EIO) once the program has ended; a pipe ends with 0.
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(got));
    close(fd);
    return text;
}

class GsLibStreams : public GsLibPrograms {
protected:
    // sgsim on 4 x 3 x 2 nodes with the transform table, debug and output files given.
    std::string sgsimWith(const std::string& data, const std::string& table, const std::string& debug,
                          const std::string& output) {
        const std::string sgsim =
            edited(sgsimParameters(data, "nofile", 4, 3, 2, false, false), "0   -transform", "1   -transform");
        return edited(edited(edited(sgsim, "nofile   -file for output trans", table + "   -file for output trans"),
                             "run.dbg   -file for debugging", debug + "   -file for debugging"),
                      "run_result.out   -file for simulation", output + "   -file for simulation");
    }
    int openFile(const std::string& name, int flags) {
        return open(folder.file(name).c_str(), flags | O_CLOEXEC, 0600);
    }
    static constexpr size_t kNodes = 4 * 3 * 2;
    // The lines of `text` that hold one number alone: the simulated nodes of a result file.
    static size_t nodeLines(const std::string& text) {
        std::istringstream lines(text);
        size_t count = 0;
        for (std::string line; std::getline(lines, line);) {
            char* end = nullptr;
            std::strtod(line.c_str(), &end);
            count += !line.empty() && end == line.c_str() + line.size();
        }
        return count;
    }
};

// Regression: a name under /dev, or a process's open file under /proc, never clashed, whatever it led to. sgsim with
// output /dev/stdout and debug /dev/stderr, both on one log file, ran with exit 0 and the log held only the debug
// title (the second open truncated the first one's output); a data file reached through /dev/stdin was overwritten
// by the output. A regular file clashes under any name; a device, pipe or terminal never does.
TEST_F(GsLibStreams, RegressionARegularFileClashesUnderAnyNameAndAStreamNever) {
    writeWells();
    enum class On { OneFile, OneFileAppended, TwoFiles, OnePipe, Null };
    struct Case {
        const char* what;
        On on;
        std::string parameters;
        bool dataOnStdin;
        int exitCode;
        std::string said;  // on standard error when refused
    };
    const std::string streams = sgsimWith("wells.dat", "nofile", "/dev/stderr", "/dev/stdout");
    const std::string clash = "name one file (/dev/stderr and /dev/stdout): one output would overwrite the other";
    const Case cases[] = {
        {"both to one log", On::OneFile, streams, false, 1, clash},
        {"both appended to one log", On::OneFileAppended, streams, false, 1, clash},
        {"both to one log by their open files", On::OneFile,
         sgsimWith("wells.dat", "nofile", "/proc/self/fd/2", "/proc/self/fd/1"), false, 1,
         "name one file (/proc/self/fd/2 and /proc/self/fd/1)"},
        {"output over the data read through /dev/stdin", On::TwoFiles,
         sgsimWith("/dev/stdin", "nofile", "run.dbg", "wells.dat"), true, 1,
         "name one file (wells.dat and /dev/stdin): the output would overwrite the input"},
        {"each to a file of its own", On::TwoFiles, streams, false, 0, ""},
        {"both to one pipe", On::OnePipe, streams, false, 0, ""},
        {"both to /dev/null", On::Null, streams, false, 0, ""},
        {"table and debug to /dev/null", On::TwoFiles, sgsimWith("wells.dat", "/dev/null", "/dev/null", "out.dat"),
         false, 0, ""},
    };
    const std::string wells = readWholeFile(folder.file("wells.dat"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(folder.file("run.par"), c.parameters);
        writeText(folder.file("log.txt"), "earlier\n");
        int out = -1, err = -1, piped = -1;
        switch (c.on) {
        case On::OneFile: out = err = openFile("log.txt", O_WRONLY | O_TRUNC); break;
        case On::OneFileAppended: out = err = openFile("log.txt", O_WRONLY | O_APPEND); break;
        case On::TwoFiles:
            out = openFile("out.txt", O_WRONLY | O_CREAT | O_TRUNC);
            err = openFile("err.txt", O_WRONLY | O_CREAT | O_TRUNC);
            break;
        case On::OnePipe: {
            int ends[2];
            ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
            piped = ends[0];
            out = err = ends[1];
            break;
        }
        case On::Null: out = err = open("/dev/null", O_WRONLY | O_CLOEXEC); break;
        }
        ASSERT_GE(out, 0);
        ASSERT_GE(err, 0);
        const int in = c.dataOnStdin ? openFile("wells.dat", O_RDONLY) : -1;
        const pid_t pid = spawnOnFiles("sgsim.exe", dir(), "run.par", "", in, out, err);
        if (in >= 0) close(in);
        const std::string fromPipe = piped >= 0 ? readAllFrom(piped) : "";
        EXPECT_EQ(exitCodeOf(pid), c.exitCode);
        const bool apart = c.on == On::TwoFiles;
        const std::string printed = c.on == On::OnePipe ? fromPipe
                                    : apart             ? readWholeFile(folder.file("out.txt"))
                                                        : readWholeFile(folder.file("log.txt"));
        const std::string errors = apart ? readWholeFile(folder.file("err.txt")) : printed;
        EXPECT_EQ(readWholeFile(folder.file("wells.dat")), wells);
        if (c.exitCode != 0) {
            EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
            EXPECT_NE(errors.find("parameter line"), std::string::npos) << errors;
            if (c.on == On::OneFileAppended) { EXPECT_EQ(printed.rfind("earlier\n", 0), 0u) << printed; }
            continue;
        }
        // The simulation arrives whole on standard output, beside the debug title where the two share a stream.
        if (c.parameters == streams && c.on != On::Null) { EXPECT_EQ(nodeLines(printed), kNodes) << printed; }
    }
}

// On a terminal, output /dev/stdout and debug /dev/stderr run: one device takes both.
TEST_F(GsLibStreams, OutputAndDebugToOneTerminalRun) {
    writeWells();
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    const char* sideName =
        terminal >= 0 && grantpt(terminal) == 0 && unlockpt(terminal) == 0 ? ptsname(terminal) : nullptr;
    const int side = sideName ? open(sideName, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (side < 0) {
        const std::string reason = std::strerror(errno);
        if (terminal >= 0) close(terminal);
        GTEST_SKIP() << "no terminal can be opened here (no /dev/ptmx or /dev/pts): " << reason;
    }
    writeText(folder.file("run.par"), sgsimWith("wells.dat", "nofile", "/dev/stderr", "/dev/stdout"));
    const pid_t pid = spawnOnFiles("sgsim.exe", dir(), "run.par", "", -1, side, side);
    const std::string printed = readAllFrom(terminal);
    EXPECT_EQ(exitCodeOf(pid), 0) << printed;
    EXPECT_EQ(printed.find("ERROR"), std::string::npos) << printed;
}

// A data file on a memory file system is a regular file like any other: an output of the same name is refused.
TEST_F(GsLibStreams, RegressionAnOutputOverItsDataUnderDevShmIsRefused) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory("/dev/shm", ec) || access("/dev/shm", W_OK) != 0) GTEST_SKIP() << "no writable /dev/shm here";
    writeWells();
    const std::string data = "/dev/shm/celloria-" + std::to_string(getpid()) + "-wells.dat";
    fs::copy_file(folder.file("wells.dat"), data, fs::copy_options::overwrite_existing);
    const std::string wells = readWholeFile(data);
    writeText(folder.file("run.par"), sgsimWith(data, "nofile", "run.dbg", data));
    const int status = runProgram("sgsim.exe", dir(), "run.par", "", folder.file("err.txt"));
    const std::string after = readWholeFile(data);
    fs::remove(data, ec);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(after, wells);
    const std::string said = readWholeFile(folder.file("err.txt"));
    EXPECT_NE(said.find("name one file (" + data + "): the output would overwrite the input"), std::string::npos)
        << said;
}

// Regression: an output through a link to a file not made yet (link.out -> result2.out) beside the transform
// table result2.out ran with exit 0, and one of the two was lost.
TEST_F(GsLibStreams, RegressionAFinalLinkIsFollowedEvenWhenItDangles) {
    writeWells();
    const std::string log = folder.file("log.txt");
    std::filesystem::create_symlink("result2.out", folder.file("link.out"));
    for (const auto& [table, debug] : {std::pair{"result2.out", "run.dbg"}, std::pair{"nofile", "result2.out"}}) {
        writeText(folder.file("run.par"), sgsimWith("wells.dat", table, debug, "link.out"));
        const int status = runProgram("sgsim.exe", dir(), "run.par", "", log);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << table << " " << debug;
        const std::string said = readWholeFile(std::string(debug) == "run.dbg" ? folder.file("run.dbg") : log);
        EXPECT_NE(said.find("name one file (result2.out and link.out)"), std::string::npos) << said;
        EXPECT_FALSE(std::filesystem::exists(folder.file("result2.out")));
    }
}

// "kt3d.exe --help" left a "--help.dbg" in the working folder: without a readable parameter file there is no
// debug file.
TEST_F(GsLibPrograms, NoDebugFileWithoutAParameterFile) {
    std::filesystem::create_directory(folder.path() / "folder.par");
    for (const char* argument : {"--help", "absent.par", "folder.par"}) {
        const int status = runProgram("kt3d.exe", dir(), argument);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << argument;
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"folder.par"});
}

TEST_F(GsLibPrograms, SgsimKeyoutUnconditionalAndInProcessAgreement) {
    writeKeyout4x3x2(folder.file("keyout.dat"));
    writeText(folder.file("run.par"), sgsimParameters("NOT_EXISTING", "keyout.dat", 4, 3, 2, false, false));
    int status = runProgram("sgsim.exe", dir(), "run.par");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto lines = readFileLines(folder.file("run_result.out"));
    ASSERT_EQ(lines.size(), 3u + 24u);
    EXPECT_EQ(lines[1], "1 4 3 2");
    EXPECT_EQ(lines[3 + 1], "-99");

    // Conditional run on a larger grid against the engine called directly on the same file.
    writeWells();
    // Normal-score transform on, its table written.
    std::string text = sgsimParameters("wells.dat", "nofile", 20, 15, 3, false, false);
    text.replace(text.find("0   -transform"), 1, "1");
    text.replace(text.find("nofile   -file for output trans"), 6, "trans.out");
    writeText(folder.file("run.par"), text);
    status = runProgram("sgsim.exe", dir(), "run.par");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    lines = readFileLines(folder.file("run_result.out"));
    ASSERT_EQ(lines.size(), 3u + 900u);
    ParsedParams pp;
    std::string error;
    ASSERT_TRUE(gslib::parseParameterText(Program::SgSim, text, pp, error));
    Qmk::Geostat::core::RunInput input;
    input.grid.nx = 20, input.grid.ny = 15, input.grid.nz = 3;
    for (const auto& d : std::vector<std::array<double, 4>>{{0, 0, 0, 1.5}, {3, 2, 1, 2.5}, {2, 1, 0, 0.5}}) {
        Qmk::Geostat::core::Datum datum;
        datum.x = d[0], datum.y = d[1], datum.z = d[2], datum.value = d[3];
        datum.node = static_cast<long long>(input.grid.index(int(d[0]), int(d[1]), int(d[2])));
        datum.layer = int(d[2]);
        input.data.push_back(datum);
    }
    Qmk::Geostat::core::SimulationOutput out;
    ASSERT_TRUE(Qmk::Geostat::core::simulateGaussian(pp.params, input, false, out, error)) << error;
    for (size_t n = 0; n < 900; ++n) ASSERT_NEAR(std::stod(lines[3 + n]), out.value[n], 1e-6) << n;
    EXPECT_NEAR(std::stod(lines[3 + input.grid.index(3, 2, 1)]), 2.5, 1e-6);
    const auto trans = readFileLines(folder.file("trans.out"));
    ASSERT_EQ(trans.size(), 3u);
    EXPECT_EQ(trans[0].substr(0, 4), "0.5 ");
    EXPECT_EQ(trans[2].substr(0, 4), "2.5 ");
}

// The trend of a locally varying mean (ktype 2) in the data's units with itrt 1 was taken as a mean in normal
// scores: a permeability trend of 50-500 put nearly every node at the upper tail, a porosity trend of 0.10-0.30
// nearly vanished. It goes through the wells' normal-score table now, beyond the wells on the tails, and with
// itrt 2 through its own normal scores: the west-east rise meets the run with the trend normal-scored by hand.
TEST_F(GsLibPrograms, SgsimTrendInDataUnitsIsNormalScoredAsItrtAsks) {
    constexpr int N = 50;
    struct Case {
        const char* name;
        double low, high, tailMin, tailMax;
        int itrt;
    };
    for (const Case& c :
         {Case{"permeability", 50.0, 500.0, 40.0, 600.0, 1}, Case{"porosity", 0.10, 0.30, 0.05, 0.35, 1},
          Case{"own scores", 50.0, 500.0, 40.0, 600.0, 2}}) {
        SCOPED_TRACE(c.name);
        const auto trendAt = [&](int i) { return c.low + (c.high - c.low) * i / (N - 1); };
        // 16 wells on the trend, a tenth above or below it; the trend runs beyond them at both ends.
        std::vector<double> wells;
        std::ostringstream data;
        data << "wells\n4\nx\ny\nz\nvalue\n";
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b) {
                const int i = 3 + 14 * a, j = 5 + 13 * b;
                const double v = trendAt(i) * (0.9 + 0.2 * b / 3.0) * (1.0 + 0.01 * a);
                wells.push_back(v);
                data << i << " " << j << " 0 " << v << "\n";
            }
        writeText(folder.file("wells.dat"), data.str());
        std::vector<double> sorted = wells;
        std::sort(sorted.begin(), sorted.end());
        const double n = double(sorted.size());
        const auto quantile = [](double p) { return statsLib::getInvCumNormal(p, 0.0, 1.0); };
        // By hand: the wells' scores at (k + 0.5) / n, linear between them, linear in probability to the tails;
        // or the trend's own scores, each column of equal values at the middle of its probability.
        const auto byHand = [&](int i) {
            const double t = trendAt(i);
            if (c.itrt == 2) return quantile((i + 0.5) / N);
            if (t <= sorted.front())
                return quantile((0.5 / n) * std::max((t - c.tailMin) / (sorted.front() - c.tailMin), 1e-4));
            if (t >= sorted.back())
                return quantile(1.0 - (0.5 / n) * std::max((c.tailMax - t) / (c.tailMax - sorted.back()), 1e-4));
            const size_t k = size_t(std::upper_bound(sorted.begin(), sorted.end(), t) - sorted.begin());
            const double lo = quantile((double(k) - 0.5) / n), hi = quantile((double(k) + 0.5) / n);
            return lo + (hi - lo) * (t - sorted[k - 1]) / (sorted[k] - sorted[k - 1]);
        };
        std::ostringstream raw, scored;
        raw << "trend\n1\nvalue\n";
        scored << "trend\n1\nvalue\n";
        for (int j = 0; j < N; ++j)
            for (int i = 0; i < N; ++i) {
                raw << exactText(float(trendAt(i))) << "\n";
                scored << exactText(float(byHand(i))) << "\n";
            }
        writeText(folder.file("trend.dat"), raw.str());
        writeText(folder.file("scored.dat"), scored.str());

        const auto riseOf = [&](const std::string& trendFile, int itrt) {
            std::string text = sgsimParameters("wells.dat", "nofile", N, N, 1, false, false);
            const auto edit = [&text](const std::string& from, const std::string& to) {
                const size_t at = text.find(from);
                ASSERT_NE(at, std::string::npos) << from;
                text.replace(at, from.size(), to);
            };
            edit("0   -transform", "1   -transform");
            edit("-3.5 3.5   -zmin", exactText(float(c.tailMin)) + " " + exactText(float(c.tailMax)) + "   -zmin");
            edit("1 -3.5   -lower", "1 " + exactText(float(c.tailMin)) + "   -lower");
            edit("1 3.5   -upper", "1 " + exactText(float(c.tailMax)) + "   -upper");
            edit("0  -ktype", "2  -ktype");
            edit("0   -itrt", std::to_string(itrt) + "   -itrt");
            edit("nofile   -file with LVM", trendFile + "   -file with LVM");
            writeText(folder.file("run.par"), text);
            const int status = runProgram("sgsim.exe", dir(), "run.par");
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            const auto lines = readFileLines(folder.file("run_result.out"));
            EXPECT_EQ(lines.size(), 3u + N * N);
            double west = 0.0, east = 0.0;
            for (size_t m = 3; m < lines.size(); ++m) ((m - 3) % N < N / 2 ? west : east) += std::stod(lines[m]);
            return (east - west) / (N * N / 2);
        };
        const double expected = riseOf("scored.dat", 0);
        const double trendRise = (c.high - c.low) * (N / 2) / (N - 1);
        EXPECT_GT(expected, 0.6 * trendRise);
        EXPECT_NEAR(riseOf("trend.dat", c.itrt), expected, 0.03 * expected);
    }
}

// Regression: a locally varying mean of 1e30 (no value) on half the nodes simulated that half around skmean, with
// exit status 0 and nothing in the debug file. The debug file counts those nodes on a WARNING line; a mean defined
// everywhere gives none.
TEST_F(GsLibPrograms, RegressionATrendUndefinedOnPartOfTheGridIsCountedOnAWarningLine) {
    writeWells();  // data at nodes 0, 6 and 23 of the 4 x 3 x 2 grid
    std::string text = sgsimParameters("wells.dat", "nofile", 4, 3, 2, false, false);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"0  -ktype", "2  -ktype"},
                                   {"nofile   -file with LVM", "trend.dat   -file with LVM"}})
        text.replace(text.find(from), from.size(), to);
    writeText(folder.file("run.par"), text);
    for (const bool holes : {true, false}) {
        SCOPED_TRACE(holes);
        std::string trend = "trend\n1\nvalue\n";
        for (int n = 0; n < 24; ++n) trend += holes && n < 12 ? "1e30\n" : std::to_string(0.1 * n) + "\n";
        writeText(folder.file("trend.dat"), trend);
        const int status = runProgram("sgsim.exe", dir(), "run.par");
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const std::string dbg = readWholeFile(folder.file("run.dbg"));
        EXPECT_EQ(countContaining(readFileLines(folder.file("run.dbg")), "WARNING"), holes ? 1 : 0) << dbg;
        if (holes) {
            EXPECT_NE(dbg.find("WARNING: the locally varying mean (trend.dat) has no value at 10 of the 21 nodes "
                               "simulated: they are simulated by simple kriging with skmean 0.0\n"),
                      std::string::npos)
                << dbg;
        }
    }
}

TEST_F(GsLibPrograms, SisimAndIk3dResults) {
    for (bool partner : {false, true}) {
        writeText(folder.file("run.par"), sisimParameters(partner, false));
        const int status = runProgram(partner ? "sisim_brenmor.exe" : "sisim.exe", dir(), "run.par");
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const auto lines = readFileLines(folder.file("run_result.out"));
        ASSERT_EQ(lines.size(), 3u + 900u);
        int counts[6] = {};
        for (size_t n = 3; n < lines.size(); ++n) {
            const int code = std::stoi(lines[n]);
            ASSERT_TRUE(code == 0 || code == 2 || code == 5) << lines[n];
            ++counts[code];
        }
        EXPECT_GT(counts[5], counts[0]);
    }
    // ik3d: probabilities per category summing to one at every node (no keyout line).
    writeText(folder.file("cats.dat"), "TARVIK: Upscaled logs\n4\nx\ny\nz\nvalue\n0 0 0 0\n5 5 0 2\n9 2 0 5\n");
    writeText(folder.file("ik.par"), ik3dParameters());
    const int status = runProgram("ik3d.exe", dir(), "ik.par");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto lines = readFileLines(folder.file("run_result.out"));
    ASSERT_EQ(lines.size(), 2u + 3u + 60u);
    EXPECT_EQ(lines[1], "3 10 6 1");
    for (size_t n = 5; n < lines.size(); ++n) {
        std::istringstream in(lines[n]);
        double a, b, c;
        ASSERT_TRUE(in >> a >> b >> c) << lines[n];
        EXPECT_NEAR(a + b + c, 1.0, 1e-5);
        EXPECT_GE(std::min({a, b, c}), 0.0);
    }
    EXPECT_NEAR(std::stod(lines[5]), 1.0, 1e-5);  // the datum of category 0 at node 0
}

// Median IK with the cutoff at category 2 of 0 / 2 / 5 kriged every category with category 0's variogram. Every
// category takes the variogram of the category nearest the cutoff: the run equals full IK with that variogram
// given to every category, and differs from one with the first category's.
TEST_F(GsLibPrograms, MedianIkKrigesEveryCategoryWithTheCutoffsVariogram) {
    writeText(folder.file("cats.dat"),
              "TARVIK: Upscaled logs\n4\nx\ny\nz\nvalue\n0 0 0 0\n5 5 0 2\n9 2 0 5\n"
              "2 4 0 5\n7 1 0 0\n4 2 0 2\n");
    const std::vector<std::string> own = {variogramGroup(0.0, 1, 0.16, 0.0, 3.0, 3.0),
                                          variogramGroup(0.05, 2, 0.16, 60.0, 12.0, 4.0),
                                          variogramGroup(0.1, 3, 0.15, 0.0, 6.0, 6.0)};
    const std::vector<std::string> second(3, own[1]), first(3, own[0]);
    struct Program {
        const char* name;
        std::function<std::string(const std::vector<std::string>&)> parameters;
    };
    const auto withData = [](std::string text) {
        text.replace(text.find("NOT_EXISTING"), 12, "cats.dat");
        return text;
    };
    for (const Program& program :
         {Program{"ik3d.exe", [](const auto& g) { return ik3dParameters(g); }},
          Program{"sisim.exe", [&](const auto& g) { return withData(sisimParameters(false, false, g)); }},
          Program{"sisim_brenmor.exe", [&](const auto& g) { return withData(sisimParameters(true, false, g)); }}}) {
        const auto result = [&](const std::vector<std::string>& groups, const std::string& mik) {
            std::string text = program.parameters(groups);
            text.replace(text.find("0 0  -0=full IK"), 3, mik);
            writeText(folder.file("run.par"), text);
            const int status = runProgram(program.name, dir(), "run.par");
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << program.name << ' ' << mik;
            return readWholeFile(folder.file("run_result.out"));
        };
        const std::string cutoffCategory = result(second, "0 0");
        EXPECT_EQ(result(own, "1 2"), cutoffCategory) << program.name;
        EXPECT_EQ(result(own, "1 3"), cutoffCategory) << program.name << ": 3 lies nearest category 2";
        EXPECT_NE(result(first, "0 0"), cutoffCategory) << program.name;
    }
}

TEST_F(GsLibPrograms, PartnerSgsimListsSecondaryClasses) {
    writeWells();
    std::string text = sgsimParameters("wells.dat", "nofile", 4, 3, 2, true, false);
    auto replace = [&text](const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
    };
    replace("0   -transform the data", "2   -transform the data");
    replace("0 7   Bivariate", "0 3   Bivariate");
    replace("nofile    -file with secondary variable", "bt.dat    -file with secondary variable");
    replace("lva.dat", "nofile");
    writeText(folder.file("run.par"), text);
    // The secondary at the three data nodes (0, 1*12+2*4+3 = 23 and 0*12+1*4+2 = 6): spread or all alike.
    for (bool spread : {true, false}) {
        std::string bt = "TARVIK: Property\n1\nValue\n";
        for (int n = 0; n < 24; ++n) bt += spread ? std::to_string(n) + "\n" : "1\n";
        writeText(folder.file("bt.dat"), bt);
        const int status = runProgram("sgsim_brenmor.exe", dir(), "run.par");
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const std::string dbg = readWholeFile(folder.file("run.dbg"));
        EXPECT_NE(dbg.find("Secondary class definitions"), std::string::npos);
        EXPECT_EQ(dbg.find("0 ********************") != std::string::npos, !spread) << dbg;
    }
}

TEST_F(GsLibPrograms, StandInHooks) {
    writeKeyout4x3x2(folder.file("keyout.dat"));
    writeText(folder.file("run.par"), sgsimParameters("nofile", "nofile", 4, 3, 2, false, false));
    struct Case {
        std::string hooks;
        int errors, warnings;
        long long records;  // -1: no result file
        int status;         // exit status, or -signal
    };
    for (const Case& c : {Case{"errors=2", 2, 0, 24, 0}, Case{"warnings=3", 0, 3, 24, 0},
                          Case{"no-result", 0, 0, -1, 0}, Case{"truncate=10", 0, 0, 10, 0}, Case{"exit=3", 0, 0, 24, 3},
                          Case{"crash", 0, 0, -1, -SIGABRT}, Case{"errors=1,bt-spread", 1, 0, 24, 0}}) {
        std::remove(folder.file("run_result.out").c_str());
        const int status = runProgram("sgsim.exe", dir(), "run.par", c.hooks);
        if (c.status < 0) {
            ASSERT_TRUE(WIFSIGNALED(status)) << c.hooks;
            EXPECT_EQ(WTERMSIG(status), -c.status);
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << c.hooks;
            EXPECT_EQ(WEXITSTATUS(status), c.status) << c.hooks;
        }
        const auto dbg = readFileLines(folder.file("run.dbg"));
        EXPECT_EQ(countContaining(dbg, "ERROR"), c.errors) << c.hooks;
        EXPECT_EQ(countContaining(dbg, "WARNING"), c.warnings) << c.hooks;
        const bool exists = std::ifstream(folder.file("run_result.out")).good();
        EXPECT_EQ(exists, c.records >= 0) << c.hooks;
        if (exists) {
            EXPECT_EQ(static_cast<long long>(readFileLines(folder.file("run_result.out")).size()) - 3, c.records);
        }
        if (c.hooks.find("bt-spread") != std::string::npos) {
            const std::string all = readWholeFile(folder.file("run.dbg"));
            EXPECT_NE(all.find("Secondary class definitions"), std::string::npos);
            EXPECT_NE(all.find("0 ********************"), std::string::npos);
        }
    }
    // bad-record: the record cannot be read back as a number.
    ASSERT_EQ(WEXITSTATUS(runProgram("sgsim.exe", dir(), "run.par", "bad-record=2")), 0);
    gslib::GeoEasTable table;
    std::string error;
    EXPECT_FALSE(gslib::readGeoEas(folder.file("run_result.out"), table, error));
    // sleep: still running well before the time asked for, then a normal end.
    const pid_t pid = spawnProgram("sgsim.exe", dir(), "run.par", "sleep=1.5");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0);
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
