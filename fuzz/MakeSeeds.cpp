// Writes the seed corpora of the fuzz targets with the project's own writers:
//     celloria_fuzz_seeds <folder>      (the folder is fuzz/corpus; one subfolder per target)
// Each seed is a real record or deck of a few hundred bytes to a few KB, chosen so that the fuzzer starts
// from every kind, version and layout the readers know. The targets that choose a kind by their first byte
// get that byte in front of the record.
#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/dataanalysis/DTAlongVector.h"
#include "celloria/dataanalysis/DTCoxBox.h"
#include "celloria/dataanalysis/DTInputTruncation.h"
#include "celloria/dataanalysis/DTLogarithmic.h"
#include "celloria/dataanalysis/DTNormalScore.h"
#include "celloria/dataanalysis/DTOutputTruncation.h"
#include "celloria/dataanalysis/DTProperty.h"
#include "celloria/dataanalysis/DTScaleShift.h"
#include "celloria/dataanalysis/DTSurface.h"
#include "celloria/dataanalysis/DataTransformations.h"
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/geostat/GeoEASKit.h"
#include "celloria/geostat/GsLibStrings.h"
#include "celloria/geostat/Ik3DAlg.h"
#include "celloria/geostat/Kt3DAlg.h"
#include "celloria/geostat/SgSimAlg.h"
#include "celloria/geostat/SiSimAlg.h"
#include "celloria/modelling/ArchiveValues.h"
#include "celloria/modelling/DsAssign.h"
#include "celloria/modelling/DsExpert.h"
#include "celloria/modelling/DsFacies.h"
#include "celloria/modelling/DsFraction.h"
#include "celloria/modelling/DsKriging.h"
#include "celloria/modelling/DsMPFacies.h"
#include "celloria/modelling/DsObject.h"
#include "celloria/modelling/DsTgsimFacies.h"
#include "celloria/modelling/DsTgsimGeometry.h"
#include "celloria/modelling/DsTrend.h"
#include "celloria/modelling/DsUser.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/ModelingStyle.h"
#include "celloria/patches/FaultPatch.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "celloria/properties/SimFloatProperty.h"
#include "celloria/properties/SimIntProperty.h"
#include "celloria/welldata/ScaleUpLogStyle.h"
#include "fuzz/FuzzSupport.h"
#include "host/base/Variable.h"
#include "host/geometry/Angle.h"
#include "host/grid2d/DsEstimation.h"
#include "host/grid3d/DefGrid3.h"
#include "host/grid3d/Grid3IndexMap.h"
#include "host/pillargrid/CornerPointFile.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Function2.h"
#include "host/shapes/Polygon3.h"
#include "host/shapes/Surface.h"
#include "host/util/Color.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/geostat/ParameterFileFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;
using fuzz::Bytes;

namespace {

// Set once in main before any seed is written. Every seed path, including the GeoEAS folder, is
// joined onto it, so it must already be absolute when the first writer runs.
fs::path root;

// Writes one seed file as root/target/name, creating the target folder when needed and replacing
// any earlier file of that name. A selector of 0 or more is written as a single leading byte that
// chooses the record kind for the fuzz target; the default of -1 writes only the bytes. For
// example, selector 3 with 100 bytes gives a 101-byte file.
void write(const std::string& target, const std::string& name, const Bytes& bytes, int selector = -1) {
    const fs::path folder = root / target;
    // create_directories does nothing when the folder already exists. That lets every call make
    // its own folder, so seeds of one target can be written in any order.
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    // The cast keeps only the low byte. Each selector passed in this file is small and
    // non-negative, so it fits that byte unchanged.
    if (selector >= 0) out.put(static_cast<char>(selector));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The printed size includes the selector byte, so it matches the size of the file on disk.
    std::printf("%s/%s: %zu bytes\n", target.c_str(), name.c_str(), bytes.size() + (selector >= 0 ? 1 : 0));
}

// Writes a text seed with no selector byte. The byte range of the string leaves out its
// terminating zero, so the file holds exactly the text.
void writeText(const std::string& target, const std::string& name, const std::string& text) {
    write(target, name, Bytes(text.begin(), text.end()));
}

// Wraps the storing helper in std::function so lambdas of every type share one call. An exception
// from the writer is not caught here and ends the program before the seed is written.
Bytes store(const std::function<void(CArchive&)>& writer) { return fuzz::storeArchive(writer); }

// ---- properties and arrays ----

shared::Ptr<DefGrid3> mask(const Index3& cells, int every) {
    // A cell is defined unless its running index is a multiple of `every`. With 12 cells and every
    // = 4, cells 0, 4 and 8 are undefined and the other nine are defined.
    shared::Ptr<DefGrid3> m = DefGrid3::create(cells);
    for (int n = 0; n < m->getNoCells(); ++n) m->setCellDefAt(n, n % every != 0);
    return m;
}

shared::Ptr<FloatProperty> floatProperty(const Index3& cells, const Grid3IndexMap* map) {
    // A null map gives an uncompressed property; a map from mask() gives the compressed layout.
    shared::Ptr<FloatProperty> p = FloatProperty::createByCellSize(cells, map);
    // Every seventh cell, starting at cell 0, is undefined; every other cell holds 0.05n - 1. For
    // example, cell 1 gets -0.95 and cell 20 gets 0.0.
    for (int n = 0; n < p->getNoCells(); ++n) p->setFloatAt(n, n % 7 == 0 ? UNDEF_FLOAT : 0.05f * float(n) - 1.0f);
    return p;
}

shared::Ptr<IntProperty> intProperty(const Index3& cells, const Grid3IndexMap* map, int largestCode) {
    shared::Ptr<IntProperty> p = IntProperty::createByCellSize(cells, map);
    // Every fifth cell is undefined; the others hold (37n) mod (largestCode + 1), so codes lie in
    // 0..largestCode. For largestCode 12, cell 1 gets 37 mod 13 = 11. With 24 cells, 37n never
    // exceeds 851, so the modulus only bites for the small bounds.
    for (int n = 0; n < p->getNoCells(); ++n) p->setIntAt(n, n % 5 == 0 ? UNDEF_INT : (n * 37) % (largestCode + 1));
    return p;
}

shared::Ptr<SimFloatProperty> simFloat() {
    shared::Ptr<SimFloatProperty> a = SimFloatProperty::create(24);
    // Holds 24 entries: indexes 0, 6, 12 and 18 are undefined, and the rest hold 1.5i, e.g. 34.5
    // at index 23.
    for (int i = 0; i < 24; ++i) a->setFloatAt(i, i % 6 == 0 ? UNDEF_FLOAT : 1.5f * float(i));
    return a;
}

shared::Ptr<SimIntProperty> simInt() {
    shared::Ptr<SimIntProperty> a = SimIntProperty::create(24);
    // Uses the same undefined pattern as simFloat; the other entries hold 1000i - 3, so index 1
    // gets 997 and index 23 gets 22997.
    for (int i = 0; i < 24; ++i) a->setIntAt(i, i % 6 == 0 ? UNDEF_INT : i * 1000 - 3);
    return a;
}

shared::Ptr<Surface> surface() {
    shared::Ptr<Surface> s = Surface::create(Vertex2(456000.0, 6543000.0), 50.0, 25.0, 5, 4);
    // The loops cover 5 nodes along i by 4 along j. Nodes with (i + j) mod 4 = 3 are undefined,
    // e.g. (0,3), (1,2) and (4,3); the rest hold -1500 + 3i - 2j, so (1,0) is -1497.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 5; ++i) s->setAt(i, j, (i + j) % 4 == 3 ? UNDEF_DOUBLE : -1500.0 + 3.0 * i - 2.0 * j);
    return s;
}

// ---- transformation steps ----

shared::Ptr<Function2> function() {
    // Builds a fresh three-point function on each call, with x ascending from -100 to 250, for the
    // two steps that take a function.
    shared::Ptr<Function2> f = Function2::create();
    f->addPoint(-100.0, 0.5);
    f->addPoint(0.0, 1.0);
    f->addPoint(250.0, 2.0);
    return f;
}

// One step of each kind with settings other than the defaults, in factory order.
std::vector<shared::Ptr<DataTransformation>> steps() {
    // The input truncation sets both bounds and asks for undefined values outside them, so its
    // record differs from a default one.
    shared::Ptr<DTInputTruncation> in = DTInputTruncation::create();
    in->setMin(-1.5f);
    in->useMin(true);
    in->setMax(40.0f);
    in->useMax(true);
    in->undefOutside(true);

    shared::Ptr<DTOutputTruncation> out = DTOutputTruncation::create();
    out->setMax(2.0f);
    out->useMax(true);
    // Stored switched off, so the inactive state also appears in a seed.
    out->isActive(false);

    shared::Ptr<DTLogarithmic> log = DTLogarithmic::create();
    log->setName("Log of permeability");
    log->setColor(Color(200, 10, 30));

    shared::Ptr<DTCoxBox> cox = DTCoxBox::create();
    cox->setLambda(0.25);

    shared::Ptr<DTAlongVector> along = DTAlongVector::create();
    along->setDirection(Vertex3(0.0, 3.0, 4.0));
    along->setXYSystem(DataTransformation::SIMBOX);
    along->setZSystem(DataTransformation::FROM_BASE);
    // The pointer returned by function() lives until the end of this full expression, so the step
    // reads a live object during the call.
    along->copyFunctionFrom(function().get());
    along->filterRandom(false);

    shared::Ptr<DTSurface> surf = DTSurface::create();
    // Uses the function scaling here and linear scaling in the property step, so both scaling
    // choices reach the corpus.
    surf->setScaling(DT2D3DTrend::SCALING_FUNCTION);
    surf->setA(2.0);
    surf->copyFunctionFrom(function().get());
    surf->setSurfaceTag(UniqueTag(0x0102030405060708ull, 0x1112131415161718ull));
    surf->setMaxPoints(77);

    shared::Ptr<DTProperty> prop = DTProperty::create();
    prop->setPropertyKidTag(KidTag(42));
    prop->filterN(true);
    prop->setScaling(DT2D3DTrend::SCALING_LINEAR);
    prop->setA(1.5);
    prop->setB(-1.0);

    shared::Ptr<DTScaleShift> scale = DTScaleShift::create();
    scale->setScaleFactor(2.0);
    scale->setShift(10.0);

    shared::Ptr<DTNormalScore> score = DTNormalScore::create();
    // Four points that rise in both coordinates fill the normal-score distribution; the limits and
    // interval count below also differ from the defaults.
    score->getDistribution()->addPoint(0.0, 0.0);
    score->getDistribution()->addPoint(0.1, 0.3);
    score->getDistribution()->addPoint(0.2, 0.8);
    score->getDistribution()->addPoint(0.35, 1.0);
    score->setMin(0.0);
    score->useMinAbs(true);
    score->setMax(0.4);
    score->useMaxAbs(true);
    score->setNoIntervals(12);
    score->despike(true);

    // This order fixes the index of each kind: 0 input truncation, 1 output truncation, 2 log, 3
    // Cox-Box, 4 along-vector, 5 surface, 6 property, 7 scale-shift, 8 normal score. main picks
    // steps by these indexes and writes the index as the selector byte, so reordering changes
    // both.
    return {in, out, log, cox, along, surf, prop, scale, score};
}

// ---- corner-point decks ----

std::vector<CornerPointKeyword> keywords(const PillarGrid2& grid) {
    // Builds one value per 3D cell for each keyword. PORO is undefined at every fifth cell and
    // otherwise 0.1 + 0.01 × (c mod 7), which gives 0.10 to 0.16. FACIES is undefined at every
    // sixth cell and otherwise c mod 3.
    const int n = grid.getNoCells3();
    CornerPointKeyword poro{"PORO", false, {}, {}}, facies{"FACIES", true, {}, {}};
    for (int c = 0; c < n; ++c) {
        poro.floatValues.push_back(c % 5 == 0 ? UNDEF_FLOAT : 0.1f + 0.01f * float(c % 7));
        facies.intValues.push_back(c % 6 == 0 ? UNDEF_INT : c % 3);
    }
    return {poro, facies};
}

std::string deck(const PillarGrid2& grid, const std::vector<CornerPointKeyword>* kw, CornerPointFile::Layout layout) {
    std::string text;
    // A deck the writer refuses ends the program with abort, so no empty deck can enter the corpus
    // unnoticed.
    if (!CornerPointFile::format(text, grid, kw, layout)) std::abort();
    return text;
}

void cornerPointSeeds() {
    fixtures::GridSpec faulted;
    faulted.cells = Index3(3, 2, 2);
    faulted.cellSize = Vertex3(100.0, 75.0, 3.5);
    faulted.origin = Vertex3(456789.25, 6543210.5, -1234.5);
    faulted.dipI = 0.013;
    faulted.faultI = 2;
    faulted.faultThrow = 6.25;
    faulted.rotation = 20.0;
    // Two opposite corner cells are made inactive, so the deck also carries inactive cells.
    faulted.inactive = {Index3(0, 0, 0), Index3(2, 1, 1)};
    shared::Ptr<PillarGrid2> grid = fixtures::makeGrid(faulted);
    const std::vector<CornerPointKeyword> kw = keywords(*grid);
    writeText("corner_point", "faulted_keywords.grdecl", deck(*grid, &kw, {}));
    // The seed names read the first Layout flag as K reversed and the second as J reversed. This
    // seed carries no keywords, while the J-reversed one does.
    writeText("corner_point", "faulted_k_reversed.grdecl", deck(*grid, nullptr, {true, false}));
    writeText("corner_point", "faulted_j_reversed.grdecl", deck(*grid, &kw, {false, true}));

    shared::Ptr<PillarGrid2> box = fixtures::makeBoxGrid(Index3(2, 2, 3), Vertex3(10.0, 10.0, 1.0));
    writeText("corner_point", "box.grdecl", deck(*box, nullptr, {}));

    fixtures::GridSpec tilted;
    tilted.cells = Index3(2, 1, 2);
    tilted.tilt = Vertex2(0.1, -0.05);
    // The second layer has zero thickness, so this deck holds cells with no height.
    tilted.layerThickness = {2.0, 0.0};
    writeText("corner_point", "tilted_pinched.grdecl", deck(*fixtures::makeGrid(tilted), nullptr, {}));

    // What hand-written decks hold: comments, skipped and no-data keywords, lower case, quoted texts,
    // repeats, a pillar listed deeper point first.
    writeText("corner_point", "hand_written.grdecl",
              "-- a deck as an engineer writes it\n"
              "GRID\nNOECHO\n"
              "MAPUNITS\n 'METRES' /\n"
              "MAPAXES\n 0 100 0 0 100 0 /\n"
              "specgrid\n 1 1 1 1 'F' /\n"
              "COORD\n"
              " 0 0 1000  0 0 1010\n"
              " 10 0 1010  10 0 1000  -- this pillar deeper point first\n"
              " 0 10 1000  0 10 1010\n"
              " 10 10 1000 10 10 1010 /\n"
              "ZCORN\n 4*1000 4*1010 /\n"
              "ACTNUM\n 1 /\n"
              "PERMX\n 1*125.5 /\n"
              "ECHO\n");
}


// geoeas_file: the kit's files of the target's zone (3 x 2 x 4 cells, layers 1..3, cell (2, 0, 3) without
// volume, cell (1, 0, 3) outside the filter), and a result file as the programs write one.
void geoEasSeeds() {
    const Index3 cells(3, 2, 4);
    // Cell (2,0,3) is made inactive, so it is the cell without volume.
    shared::Ptr<PillarGrid2> grid = fixtures::makeGridWithInactiveCells(cells, Vertex3(10, 20, 2), {Index3(2, 0, 3)});
    shared::Ptr<DefGrid3> filter = DefGrid3::create(cells);
    for (int n = 0; n < filter->getNoCells(); ++n) filter->setCellDefAt(n, true);
    // The filter starts all true; only cell (1,0,3) is then switched off.
    filter->setCellDefAt(Index3(1, 0, 3), false);
    const fs::path folder = root / "geoeas_file";
    fs::create_directories(folder);
    // Builds a new kit for each file, so no setting carries over between files. A file the kit
    // refuses to write ends the program with exit code 1.
    auto save = [&](const char* name, const VirtualProperty* property, bool asAngle, float undef) {
        GeoEASKit kit(grid.get(), filter.get(), "Z1", 1, 3);
        kit.setUndefValue(undef);
        // The path is built from the absolute root, so it still holds if the current directory
        // changes during the run.
        if (!kit.saveProperty((folder / name).string(), property, asAngle)) {
            std::fprintf(stderr, "geoeas_file/%s: not written\n", name);
            std::exit(1);
        }
        std::printf("geoeas_file/%s\n", name);
    };
    shared::Ptr<FloatProperty> values = FloatProperty::createByCellSize(cells);
    for (int n = 0; n < values->getNoCells(); ++n)
        values->setFloatAt(n, n % 5 == 0 ? UNDEF_FLOAT : 0.37f * float(n) - 2.0f);
    save("float_property.dat", values.get(), false, -999.0f);
    // The same values are written as angles with a different undefined marker, so the reader sees
    // two marker values.
    save("angles.dat", values.get(), true, -999.5f);
    // The temporary code property lives until save returns, which covers the whole write.
    save("codes.dat", intProperty(cells, nullptr, 6).get(), false, -999.0f);

    // Uses CRLF line ends throughout: a title, a count of 1, the one variable name, then 18
    // values.
    std::string result = "sgsim result\r\n1\r\nvalue\r\n";
    // Values at n = 3, 10 and 17 are written as -99; the others hold 3n - 8, e.g. -8 at n = 0 and
    // 40 at n = 16.
    for (int n = 0; n < 18; ++n) result += (n % 7 == 3 ? std::string("-99") : std::to_string(n * 3 - 8)) + "\r\n";
    writeText("geoeas_file", "crlf_result.out", result);
}

// parameter_file: first byte the program (0 kt3d, 1 ik3d, 2 sgsim, 3 sgsim partner, 4 sisim, 5 sisim
// partner), then a file of that layout from the library's writers: the golden files' run set-ups and the
// lines that depend on the writers' flags.
void parameterFileSeeds() {
    // The writers below take a file path, so each seed is written here first and then copied into
    // the corpus. The process id keeps runs at the same time from sharing this file.
    const fs::path scratch = fs::temp_directory_path() / ("celloria-seeds-" + std::to_string(::getpid()) + ".par");
    auto seed = [&](const char* name, int program, const std::function<bool(const CString&)>& writer) {
        if (!writer(CString(scratch.string().c_str()))) {
            std::fprintf(stderr, "parameter_file/%s: not written\n", name);
            std::exit(1);
        }
        // The file is read back only after the writer has returned true.
        std::ifstream in(scratch, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The program number becomes the selector byte in front of the copied text.
        write("parameter_file", name, Bytes(text.begin(), text.end()), program);
    };
    using parameterfiles::makeIndicatorRun;
    using parameterfiles::makeIndicatorZone;
    using parameterfiles::makeRun;
    seed("kt3d.par", 0, [](const CString& f) { return Kt3DAlg::saveParameters(f, makeRun(), false); });
    // Identical to the previous seed except for the writer's last flag, so only the lines that
    // depend on that flag differ.
    seed("kt3d_secondary.par", 0, [](const CString& f) { return Kt3DAlg::saveParameters(f, makeRun(), true); });
    seed("ik3d.par", 1,
         [](const CString& f) { return ParameterFileTestAccess::ik3d(f, makeIndicatorRun(), *makeIndicatorZone()); });
    seed("sgsim_standard.par", 2,
         [](const CString& f) { return SgSimAlg::saveParameters(f, makeRun(), false, false, false); });
    // Sets two of the three flags that the standard seed leaves false.
    seed("sgsim_cokriging.par", 2,
         [](const CString& f) { return SgSimAlg::saveParameters(f, makeRun(), true, false, true); });
    seed("sgsim_partner.par", 3,
         [](const CString& f) { return SgSimAlg::saveParameters(f, makeRun(), false, true, false); });
    seed("sisim_standard.par", 4, [](const CString& f) {
        return ParameterFileTestAccess::sisim(f, makeIndicatorRun(), *makeIndicatorZone(), false);
    });
    seed("sisim_partner.par", 5, [](const CString& f) {
        return ParameterFileTestAccess::sisim(f, makeIndicatorRun(), *makeIndicatorZone(), true);
    });
    // Keeps program 4 but passes a zone built with other flags, so the lines that depend on the
    // zone change.
    seed("sisim_median.par", 4, [](const CString& f) {
        return ParameterFileTestAccess::sisim(f, makeIndicatorRun(),
                                              *parameterfiles::makeZone({true, true, true}, true), false);
    });
    // Passing an error_code means a missing scratch file does not throw, and the result is not
    // checked.
    std::error_code ignored;
    fs::remove(scratch, ignored);
}

// las_file, survey_file, project_file: the command-line host's inputs, as the demo project writes them.
void hostInputSeeds() {
    // The first data row holds only null values, and a comment line sits among the data rows, so
    // the reader meets both.
    const std::string las =
        "~VERSION INFORMATION\n VERS.   2.0 : CWLS LOG ASCII STANDARD - VERSION 2.0\n"
        " WRAP.   NO  : ONE LINE PER DEPTH STEP\n~WELL INFORMATION\n STRT.M 2000.0 : START DEPTH\n"
        " STOP.M 2003.0 : STOP DEPTH\n STEP.M 0.5 : STEP\n NULL.  -999.25 : NULL VALUE\n WELL.  A1 : WELL\n"
        "~CURVE INFORMATION\n DEPT.M      : MEASURED DEPTH\n PHIT.V/V    : TOTAL POROSITY\n"
        " PERM.MD     : PERMEABILITY\n FACIES.     : 0 SHALE, 1 SAND\n~PARAMETER\n BHT.DEGC 80.0 : TEMPERATURE\n"
        "~OTHER\n made by hand\n~ASCII\n2000.0 -999.25 -999.25 -999.25\n2000.5 0.2410 512.300 1\n"
        "2001.0 0.2290 388.100 1\n# a comment\n2001.5 0.0810 1.250 0\n2002.0 0.0790 -999.25 0\n"
        "2002.5 0.2050 120.000 1\n2003.0 0.1990 97.500 1\n";
    writeText("las_file", "demo_well.las", las);
    std::string crlf;
    // Turns each LF into CR LF. The source text has no CR, so every line ends in exactly one CR
    // LF.
    for (char c : las) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    writeText("las_file", "crlf.las", crlf);
    // The sections before ~ASCII in other orders, and depths in feet.
    writeText("las_file", "curves_first_in_feet.las",
              "~CURVE INFORMATION\n DEPT.FT     : MEASURED DEPTH\n PHIT.V/V    : TOTAL POROSITY\n"
              " FACIES.     : CODE\n~WELL INFORMATION\n NULL.  -9999 : NULL VALUE\n WELL.  A2 : WELL\n"
              "~VERSION INFORMATION\n VERS.   2.0 : VERSION\n WRAP.   NO  : ONE LINE PER DEPTH STEP\n"
              "~ASCII\n6561.0 -9999 0\n6562.5 0.2410 1\n6564.0 0.0810 0\n");
    // The version section comes after the well and parameter sections here, and the null value
    // differs from the other files.
    writeText("las_file", "well_before_version.las",
              "~WELL INFORMATION\n NULL.  -999.25 : NULL VALUE\n~PARAMETER\n BHT.DEGC 80.0 : TEMPERATURE\n"
              "~VERSION INFORMATION\n VERS.   2.0 : VERSION\n WRAP.   NO  : ONE LINE PER DEPTH STEP\n"
              "~OTHER\n made by hand\n~CURVE INFORMATION\n DEPT.M : DEPTH\n PHIT.V/V : POROSITY\n"
              "~ASCII\n2000.0 0.25\n2000.5 -999.25\n");

    writeText("survey_file", "demo_well.dev",
              "# Deviation survey of well A1: MD, X, Y, TVD in m\nMD X Y TVD\n0.00 452600.00 6780500.00 0.00\n"
              "1500.00 452600.00 6780500.00 1500.00\n1530.82 452615.00 6780510.00 1525.00\n"
              "1561.64 452630.00 6780520.00 1550.00\n");
    // Has no header line, and the last row ends in a trailing comment.
    writeText("survey_file", "no_header.dev", "0 1000 2000 0\n100 1000 2000 100\n250.5 1010 2005 250 # end\n");

    writeText("project_file", "demo_project.json", R"({
  "grid": "grid.grdecl",
  "zones": [ { "name": "Upper", "layers": [1, 12] }, { "name": "Lower", "layers": [13, 30] } ],
  "wells": [ { "name": "A1", "survey": "wells/A1.dev", "logs": "wells/A1.las" } ],
  "upscaling": [
    { "log": "FACIES", "property": "FaciesWells", "discrete": true, "average": "most_of", "scale_up": 0,
      "facies_weights": { "0": 1.0, "1": 2.0 } },
    { "log": "PHIT", "property": "PorosityWells", "average": "arithmetic", "bias_to": "FaciesWells" } ],
  "models": [
    { "output": "Facies", "data": "FaciesWells", "zones": { "Upper": { "method": 7, "seed": 11 },
      "Lower": { "method": 10, "seed": 12, "facies": { "0": { "proportion": 60 },
        "1": { "variogram": { "type": 0, "range": [600, 400, 4] } } } } } },
    { "output": "Porosity", "keyword": "PORO", "data": "PorosityWells", "per_facies_of": "Facies",
      "zones": { "Upper": { "method": 12, "facies": {
        "0": { "method": 7, "minimum": 0.02, "maximum": 0.15, "transformations": ["logarithmic"] },
        "1": { "method": 18, "horizontal": true, "transformations": ["normal_score"],
               "variogram": { "type": 1, "range": [1500, 900, 0], "nugget": 0.1, "azimuth": 45 } } } } } }
  ]
}
)");
    // Keys given twice: at the top, in a nested object, and as two spellings of one facies code.
    writeText("project_file", "duplicate_keys.json", R"({
  "grid": "grid.grdecl",
  "zones": [ { "name": "Upper", "layers": [1, 12], "name": "Lower" } ],
  "grid": "other.grdecl",
  "wells": [ { "name": "A1", "survey": "wells/A1.dev", "logs": "wells/A1.las" } ],
  "upscaling": [ { "log": "FACIES", "property": "FaciesWells", "discrete": true,
                   "facies_weights": { "1": 1.0, "1.0": 2.0, "\u0030": 1.0, "0": 3.0 } } ],
  "models": [ { "output": "Facies", "data": "FaciesWells", "zones": { "Upper": { "method": 10, "seed": 1, "seed": 2 } } } ]
}
)");
}

}  // namespace

int main(int argc, char** argv) {
    // With any other argument count it prints usage and exits with 2, before root is set or
    // anything is written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // Absolute: the kit makes the application folder the current directory again when it ends.
    root = fs::absolute(argv[1]);

    // archive_object: object records of every registered class, and back-references between them.
    {
        const Index3 cells(3, 2, 2);
        // Every fourth cell is masked out, and the map built from that mask is shared by both
        // compressed properties below.
        shared::Ptr<Grid3IndexMap> map = Grid3IndexMap::create(*mask(cells, 4));
        write("archive_object", "float_property.arc",
              store([&](CArchive& ar) { ar.WriteObject(floatProperty(cells, nullptr).get()); }));
        write("archive_object", "compressed_properties.arc", store([&](CArchive& ar) {
                  ar.WriteObject(floatProperty(cells, map.get()).get());
                  ar.WriteObject(intProperty(cells, map.get(), 300).get());
              }));
        // A named pointer keeps this one object, at one address, alive across all three writes.
        // The third write therefore names the same object as the first.
        shared::Ptr<SimFloatProperty> shared = simFloat();
        write("archive_object", "arrays_and_back_references.arc", store([&](CArchive& ar) {
                  ar.WriteObject(shared.get());
                  ar.WriteObject(simInt().get());
                  ar.WriteObject(shared.get());
              }));
        write("archive_object", "mask_and_surface.arc", store([&](CArchive& ar) {
                  ar.WriteObject(mask(Index3(4, 3, 2), 3).get());
                  ar.WriteObject(surface().get());
              }));
        // A fault patch on a tilted plane of a survey frame at map offsets.
        shared::Ptr<FaultPatch> patch = FaultPatch::create();
        BaseVector<Index3> indexes;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 4; ++j) indexes.push_back(Index3(i, j, i + 2 * j));
        patch->setSpan(Span3(Vertex3(1.0e6, 2.0e6, -1.0e3), Vertex3(0.0, 0.0, -1.0), Vertex3(1.0, 0.0, 0.0),
                             Vertex3(0.0, 1.0, 0.0), Vertex3(4.0, 12.5, 25.0)));
        patch->setVerticeIndexes(indexes);
        patch->setValues(1.0f, 0.5f, 0.2f, 100.0f, 0.6f);
        // Runs after the span, indexes and values have been set.
        patch->updateLimits();
        write("archive_object", "fault_patch.arc", store([&](CArchive& ar) { ar.WriteObject(patch.get()); }));
        const auto kinds = steps();
        write("archive_object", "steps.arc", store([&](CArchive& ar) {
                  // By the order of steps(), indexes 3, 4 and 8 are the Cox-Box, along-vector and
                  // normal-score steps.
                  ar.WriteObject(kinds[3].get());
                  ar.WriteObject(kinds[4].get());
                  ar.WriteObject(kinds[8].get());
              }));
        // Log upscaling settings with facies weights, well tags and kid-tag vectors.
        shared::Ptr<ScaleUpLogStyle> logStyle = ScaleUpLogStyle::create();
        // Two weights under different kid tags, so the record holds more than one entry.
        logStyle->setWeightAt(KidTag(1), 2, 1.5);
        logStyle->setWeightAt(KidTag(3), 4, 0.5);
        logStyle->setWellUniqueTags(UniqueTagVector{UniqueTag(5, 6), UniqueTag(7, 8)});
        logStyle->setWellKidTags(KidTagVector{KidTag(1), KidTag(2)});
        logStyle->getMinNoPoints().setExpr("n + 1");
        write("archive_object", "scale_up_log_style.arc", store([&](CArchive& ar) { ar.WriteObject(logStyle.get()); }));
        // Zone modelling settings with facies and hierarchy children, a body style and a truncated Gaussian facies.
        shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
        zone->setMethod(geoEnums::INTERP_SISIM);
        // Adds a facies child with code 1, then a hierarchy child with code 2 beneath it, so the
        // record nests two levels.
        zone->getByFaciesCode(1, true)->getByHierarchyCode(2, true);
        zone->getBodyStyles().push_back(FaciesBodyStyle::create().get());
        // Resizing to one leaves a single default truncated-Gaussian facies in the record.
        zone->getTgsimFacies().resize(1);
        zone->getSmoothKDistance().setExpr("k + 1");
        write("archive_object", "zone_settings.arc", store([&](CArchive& ar) { ar.WriteObject(zone.get()); }));
        {
            // Modelling process settings: two zones, one with a facies and a hierarchy child, seeds with an expression.
            shared::Ptr<ModelingStyle> process = ModelingStyle::create();
            // Adds a zone under kid tag 1, then gives it a facies child carrying a seed expression
            // and a hierarchy child using another method.
            Interpolate3Style* first = process->getZoneStyles().getByHierarchyTag(KidTag(1), true);
            first->getByFaciesCode(2, true)->getSeed().getSeed().setExpr("s + 1");
            first->getByHierarchyCode(3, true)->setMethod(geoEnums::INTERP_SGSIM);
            // Adds a second zone under kid tag 4 with no further settings.
            process->getZoneStyles().getByHierarchyTag(KidTag(4), true);
            process->getZoneStyles().useSeeds(true);
            write("archive_object", "modeling_style.arc", store([&](CArchive& ar) { ar.WriteObject(process.get()); }));
        }
    }

    // float_property and int_property: the property records on their own.
    {
        const Index3 cells(4, 3, 2);
        shared::Ptr<Grid3IndexMap> map = Grid3IndexMap::create(*mask(cells, 3));
        // Serialize writes the property record alone, without the object header that WriteObject
        // adds.
        write("float_property", "plain.arc",
              store([&](CArchive& ar) { floatProperty(cells, nullptr)->Serialize(ar); }));
        write("float_property", "compressed.arc",
              store([&](CArchive& ar) { floatProperty(cells, map.get())->Serialize(ar); }));
        shared::Ptr<FloatProperty> noBuffer = floatProperty(cells, nullptr);
        // The buffer is deleted before storing, so the record is written without its values.
        noBuffer->deleteBuffer();
        write("float_property", "without_buffer.arc", store([&](CArchive& ar) { noBuffer->Serialize(ar); }));
        // Version 0: the Property record, then one value per cell without a count.
        write("float_property", "version_0.arc", store([&](CArchive& ar) {
                  // Versions of the kind, Property, Numbers and memory saver; the cell counts.
                  ar << int32_t(0) << int32_t(0) << int32_t(0) << int32_t(0);
                  // The cell counts 2 × 2 × 1 give four cells, so exactly four floats follow, one
                  // of them undefined.
                  ar << int32_t(2) << int32_t(2) << int32_t(1);
                  for (float v : {1.0f, -2.5f, UNDEF_FLOAT, 4.0f}) ar << v;
              }));

        write("int_property", "codes_8_bit.arc",
              store([&](CArchive& ar) { intProperty(cells, nullptr, 12)->Serialize(ar); }));
        write("int_property", "codes_16_bit.arc",
              store([&](CArchive& ar) { intProperty(cells, nullptr, 40000)->Serialize(ar); }));
        write("int_property", "codes_32_bit_compressed.arc",
              store([&](CArchive& ar) { intProperty(cells, map.get(), 100000)->Serialize(ar); }));
        // Version 1: the CellBasedProperty record, an int32 count and one byte per cell.
        write("int_property", "version_1.arc", store([&](CArchive& ar) {
                  ar << int32_t(1) << int32_t(0) << int32_t(1) << int32_t(0) << int32_t(0);
                  // This line ends in a single byte, which is written on its own.
                  ar << int32_t(3) << int32_t(1) << int32_t(1) << int32_t(0) << BYTE(0);
                  // The count 3 is followed by exactly three one-byte values.
                  ar << int32_t(3) << BYTE(2) << BYTE(255) << BYTE(7);
              }));
    }

    // sim_array: first byte even for the float array, odd for the int array.
    write("sim_array", "float.arc", store([](CArchive& ar) { simFloat()->Serialize(ar); }), 0);
    // Selector 1 chooses the int array.
    write("sim_array", "int.arc", store([](CArchive& ar) { simInt()->Serialize(ar); }), 1);

    // transformation_step: first byte the factory index.
    {
        const auto kinds = steps();
        // Each file is named after its index and class id. The index is also the selector byte, so
        // the target rebuilds the same kind that wrote the record.
        for (int i = 0; i < static_cast<int>(kinds.size()); ++i)
            write("transformation_step", std::to_string(i) + "_" + kinds[i]->getClassId() + ".arc",
                  store([&](CArchive& ar) { kinds[i]->Serialize(ar); }), i);
    }

    // transformation_chain: every kind; a usual chain; one step twice; an empty chain.
    {
        const auto kinds = steps();
        DataTransformations all, usual, twice, empty;
        // The chain holds raw pointers, and `kinds` keeps each step alive until the chains are
        // stored.
        for (const auto& step : kinds) all.pushBack(step.get());
        usual.pushBack(kinds[0].get());
        usual.pushBack(kinds[2].get());
        usual.pushBack(kinds[8].get());
        twice.pushBack(kinds[7].get());
        // The same scale-shift step is pushed twice, so the chain holds one object at two
        // positions.
        twice.pushBack(kinds[7].get());
        write("transformation_chain", "every_kind.arc", store([&](CArchive& ar) { all.serialize(ar); }));
        write("transformation_chain", "truncate_log_score.arc", store([&](CArchive& ar) { usual.serialize(ar); }));
        write("transformation_chain", "one_step_twice.arc", store([&](CArchive& ar) { twice.serialize(ar); }));
        // The empty chain is also stored, so the record with zero steps is in the corpus.
        write("transformation_chain", "empty.arc", store([&](CArchive& ar) { empty.serialize(ar); }));
    }

    // Writes the corner-point decks after the archive seeds; nothing written earlier depends on
    // them.
    cornerPointSeeds();

    // variable_expression: texts as settings hold them.
    writeText("variable_expression", "arithmetic.txt", "2 * (a + 1.5) - b / 4");
    // Puts unary minus together with chained powers, and a name that starts with a dollar sign.
    writeText("variable_expression", "powers.txt", "-a ^ 2 ^ 0.5 + layer_count * $porosity");
    // Adds nested parentheses around a lone name.
    writeText("variable_expression", "extremes.txt", "big * big / tiny - (((zero)))");

    // patch_file: patch text files as the interpretation tools write them.
    {
        // One patch block that the seeds below reuse, so each file differs only in its header or
        // its trailing lines.
        const std::string patch =
            "Type=FaultPatch\nAzimuth=1\nDip=0.5\nInlineMinMax=0,4\nCrosslineMinMax=0,2\nTimeMinMax=0,2\n"
            "MeanInput=0.2\nNAgents=3\nSurfSize=100\nTraceValue=9\nCoordinates=9\n"
            "ZZCoordZ1=0,0,0,1,1\nZZCoordZ2=1,2,2,2\nZZCoordY=0,1,2,0,1,2,0,1,2\nZZCoordX=0,1,2,1,2,3,2,3,4\n";
        // Two copies of the patch, each preceded by a blank line, so the file holds two patches.
        writeText("patch_file", "two_patches.txt", "Version=1\n\n" + patch + "\n\n" + patch);
        // The version 2 header adds a Survey line before a single patch.
        writeText("patch_file", "survey.txt",
                  "Version=2\nSurvey=100,200,0,110,200,0,100,225,0,100,200,4,110,225,4\n\n" + patch);
        // A header with no patch after it.
        writeText("patch_file", "header_only.txt", "Version=1\n");
        // The last line holds two equals signs.
        writeText("patch_file", "bad_line.txt", "Version=1\n\n" + patch + "Key=A=B\n");
    }

    // variable_record: first byte the type (0 int, 1 unsigned, 2 float, 3 double; +4 the bare form).
    {
        Variable<int> i(12);
        i.setExpr("a * 4");
        // The unsigned value has no expression, so its record holds only the plain value.
        Variable<unsigned> u(7u);
        Variable<float> f(0.25f);
        f.setExpr("depth / 1000 + b");
        Variable<double> d(-3.5);
        d.setExpr("2 ^ a");
        write("variable_record", "int.arc", store([&](CArchive& ar) { i.serialize(ar, true); }), 0);
        write("variable_record", "unsigned.arc", store([&](CArchive& ar) { u.serialize(ar, true); }), 1);
        write("variable_record", "float.arc", store([&](CArchive& ar) { f.serialize(ar, true); }), 2);
        write("variable_record", "double.arc", store([&](CArchive& ar) { d.serialize(ar, true); }), 3);
        // The bare form of the double is written with selector 7, which is its type, 3, plus 4.
        write("variable_record", "double_bare.arc", store([&](CArchive& ar) { d.serialize(ar, false); }), 7);
    }

    // small_records: first byte the record (see small_records.cpp).
    {
        DsFacies facies;
        facies.use(true);
        facies.setKidTag(KidTag(17));
        // The facies record has use switched on and kid tag 17, so it differs from the defaults.
        write("small_records", "ds_facies.arc", store([&](CArchive& ar) { facies.serialize(ar); }), 0);
        write("small_records", "angle.arc", store([](CArchive& ar) { ar << Angle::fromDegrees(30.0); }), 1);
        write("small_records", "color.arc", store([](CArchive& ar) { ar << Color(10, 20, 30); }), 2);
        UniqueTagVector tags{UniqueTag(1, 2), UniqueTag(3, 4)};
        write("small_records", "unique_tags.arc", store([&](CArchive& ar) { ar << tags; }), 3);
        FloatVector floats{1.0f, -2.0f, UNDEF_FLOAT};
        // The float buffer is stored with the flag true and the int buffer with false, so the
        // seeds hold both forms.
        write("small_records", "float_buffer.arc", store([&](CArchive& ar) { floats.serializeBuffer(ar, true); }), 4);
        IntVector ints{3, -4, UNDEF_INT};
        write("small_records", "int_buffer.arc", store([&](CArchive& ar) { serializeVectorBuffer(ar, ints, false); }),
              5);
        DoubleVector doubles{0.5, 1.0e300};
        write("small_records", "double_buffer.arc",
              store([&](CArchive& ar) { serializeVectorBuffer(ar, doubles, true); }), 6);
        const auto kinds = steps();
        PtrVector<DataTransformation> list;
        list.push_back(kinds[0].get());
        // A null entry sits between two entries that point to the same step, so the list holds a
        // null and a repeated pointer.
        list.push_back(nullptr);
        list.push_back(kinds[0].get());
        write("small_records", "step_list.arc", store([&](CArchive& ar) { serializePtrVector(ar, list); }), 7);
    }

    // modelling_records: first byte the record (see modelling_records.cpp).
    {
        DsKriging kriging;
        kriging.useSecSurface(true);
        kriging.setSecSurfaceTag(UniqueTag(5, 6));
        kriging.getCorrCoeff().setExpr("c * 0.5");
        // Selectors 0 to 12 follow the order of the records in this block. Each record has one or
        // two settings changed from the default before it is stored.
        write("modelling_records", "kriging.arc", store([&](CArchive& ar) { kriging.serialize(ar); }), 0);
        DsExpert expert;
        expert.getMaxData().setExpr("n + 2");
        write("modelling_records", "expert.arc", store([&](CArchive& ar) { expert.serialize(ar); }), 1);
        DsTrend trend;
        trend.useFunction(true);
        trend.setFunctionTag(UniqueTag(7, 8));
        write("modelling_records", "trend.arc", store([&](CArchive& ar) { trend.serialize(ar); }), 2);
        DsFraction fraction;
        fraction.getGlobalFraction().set(12.5);
        write("modelling_records", "fraction.arc", store([&](CArchive& ar) { fraction.serialize(ar); }), 3);
        DsEstimation estimation;
        estimation.setInputTag(UniqueTag(9, 10));
        write("modelling_records", "estimation.arc", store([&](CArchive& ar) { estimation.serialize(ar); }), 4);
        FloatVariables floats{Variable<float>(1.5f), Variable<float>(UNDEF_FLOAT)};
        // The second value is undefined but carries an expression.
        floats[1].setExpr("a");
        write("modelling_records", "float_values.arc",
              store([&](CArchive& ar) { serializeVariableVector(ar, floats); }), 5);
        DoubleVariables doubles{Variable<double>(-2.0)};
        write("modelling_records", "double_values.arc",
              store([&](CArchive& ar) { serializeVariableVector(ar, doubles); }), 6);
        DsTgsimFacies tgsim;
        shared::Ptr<Polygon3> inner = Polygon3::create();
        inner->push_back(Vertex3(0, 0, 0));
        inner->push_back(Vertex3(10, 0, 0));
        inner->setClosed(true);
        // The inner polygon has two points and is marked closed.
        tgsim.setInnerPolygon(inner);
        tgsim.getFraction().setExpr("f");
        write("modelling_records", "tgsim_facies.arc", store([&](CArchive& ar) { tgsim.serialize(ar); }), 7);
        DsTgsimGeometry geometry;
        geometry.setProbaTags(UniqueTagVector{UniqueTag(1, 2)});
        write("modelling_records", "tgsim_geometry.arc", store([&](CArchive& ar) { geometry.serialize(ar); }), 8);
        DsUser user;
        user.setExe("prog");
        user.setInputC("c.dat");
        write("modelling_records", "user.arc", store([&](CArchive& ar) { user.serialize(ar); }), 9);
        DsAssign assign;
        assign.getConstant().setExpr("k");
        assign.setSeismicTag(UniqueTag(3, 4));
        write("modelling_records", "assign.arc", store([&](CArchive& ar) { assign.serialize(ar); }), 10);
        DsObject object;
        object.useIntra(true);
        write("modelling_records", "object.arc", store([&](CArchive& ar) { object.serialize(ar); }), 11);
        DsMPFacies mp;
        // The first region gets one value, and one default subject is added.
        mp.regions[0].values = {Variable<double>(0.25)};
        mp.subjects.resize(1);
        write("modelling_records", "mp_facies.arc", store([&](CArchive& ar) { mp.serialize(ar); }), 12);
    }
    // The text-format seeds come last. geoEasSeeds writes into root directly, which is why root
    // must be absolute.
    geoEasSeeds();
    parameterFileSeeds();
    hostInputSeeds();
    // Reaching here means every seed was written, because each failing step above ends the program
    // first.
    return 0;
}
