// Every per-cell calculator gives bit-identical properties from the serial loop (marker file) and from the
// parallel loop at any thread count, into a float property and into an integer property that widens while
// the workers write.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "celloria/calculators/MakePropertyAlg_ValueCellAngle.h"
#include "celloria/calculators/MakePropertyAlg_ValueCellHeight.h"
#include "celloria/calculators/MakePropertyAlg_ValueConstant.h"
#include "celloria/calculators/MakePropertyAlg_ValueContact.h"
#include "celloria/calculators/MakePropertyAlg_ValueInsideOut.h"
#include "celloria/calculators/MakePropertyAlg_ValueNormal.h"
#include "celloria/calculators/MakePropertyAlg_ValueRandom.h"
#include "celloria/calculators/MakePropertyAlg_ValueSegments.h"
#include "celloria/calculators/MakePropertyAlg_ValueVolume.h"
#include "celloria/calculators/MakePropertyAlg_ValueZones.h"
#include "host/math/Random.h"
#include "host/pillargrid/ContactGrid.h"
#include "tests/calculators/CalculatorTestSupport.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

// Built once on first call and shared by every case and both property kinds, so all runs see one
// grid. It has 40 × 30 × 20 cells far from the origin, and it is rotated, dipped, tilted, wedged
// and faulted at column 17, so the calculators meet uneven geometry.
const PillarGrid2& dippingFaultedGrid() {
    static const shared::Ptr<PillarGrid2> grid = [] {
        fixtures::GridSpec spec;
        spec.cells = Index3(40, 30, 20);
        spec.cellSize = Vertex3(50.0, 40.0, 2.0);
        spec.origin = Vertex3(1.0e6, 2.0e6, -1500.0);
        spec.rotation = 20.0;
        spec.dipI = -0.05;
        spec.dipJ = 0.02;
        spec.tilt = Vertex2(0.1, -0.05);
        spec.wedge = 1.5;
        spec.faultI = 17;
        spec.faultThrow = 12.0;
        // Three zones of 5, 7 and 8 layers; they sum to the 20 layers set in cells.
        spec.zoneLayers = {5, 7, 8};
        return fixtures::makeGrid(spec);
    }();
    return *grid;
}

// Computed once from the shared grid's own zonation; the zones calculators and zoneTags both read
// this vector.
const IntVector& zoneOfLayer() {
    static const IntVector zones = dippingFaultedGrid().findZonation();
    return zones;
}

// One KidTag per entry of zoneOfLayer, in the same order; its static initialiser calls
// zoneOfLayer, which builds the grid first if needed.
const KidTagVector& zoneTags() {
    static const KidTagVector tags = [] {
        KidTagVector t;
        for (int z : zoneOfLayer()) t.push_back(KidTag(z));
        return t;
    }();
    return tags;
}

// A single segment tag, 1, for the segments calculator.
const KidTagVector& segmentList() {
    static const KidTagVector tags{KidTag(1)};
    return tags;
}

// name becomes the gtest case name through caseName; make builds a fresh calculator on the shared
// grid; configure fills the settings before the calculator runs.
struct CalcCase {
    const char* name;
    std::function<std::unique_ptr<MakePropertyAlgValue>(const PillarGrid2&)> make;
    std::function<void(MakePropertyStyle&)> configure;
};

using fixtures::PrintTo;

// Factory for calculators whose constructor takes only the grid; cases with extra constructor
// arguments write their own lambda.
template <class T>
std::function<std::unique_ptr<MakePropertyAlgValue>(const PillarGrid2&)> make() {
    return [](const PillarGrid2& g) { return std::make_unique<T>(g); };
}

// Leaves every setting at its default.
void noSettings(MakePropertyStyle&) {}

// type is captured by value and cast to AngleType. Plane IK and depth in feet stay fixed, so the
// four angle cases differ only in type.
std::function<void(MakePropertyStyle&)> angleType(int type) {
    return [type](MakePropertyStyle& s) {
        s.setCellAngleType(static_cast<MakePropertyStyle::AngleType>(type));
        s.setCellAnglePlane(compass::PLANE_IK);
        s.setUnitZ(unitsKit::DEPTH_FEET);
    };
}

// One calculator and one settings object serve every run. Each run gets a fresh property, so
// nothing written by an earlier run can leak into a later comparison.
void compareLoops(const CalcCase& c, bool discrete) {
    const PillarGrid2& grid = dippingFaultedGrid();
    auto settings = MakePropertyStyle::create();
    c.configure(*settings);
    std::unique_ptr<MakePropertyAlgValue> calc = c.make(grid);
    // The name of the file whose presence selects the serial loop.
    const std::string marker = MakePropertyAlgValueTestPeer::lockFileName(*calc);
    calctest::MarkerFolder markers;

    auto runOnce = [&](bool serial) {
        // Integer properties start at 1 and float properties at -7, and the fill is checked below.
        shared::Ptr<Property> p = discrete ? shared::Ptr<Property>(calctest::intProperty(grid, 1))
                                           : shared::Ptr<Property>(calctest::floatProperty(grid, -7.0f));
        // Adding the marker forces the serial loop; removing it lets the parallel loop run, even
        // at one thread.
        if (serial)
            markers.add(marker);
        else
            markers.remove(marker);
        // Reseeds before every run so the random calculators draw from the same starting state in
        // the serial and parallel runs; the setter lives until the lambda returns.
        const RandomSeedSetter seed(11);
        EXPECT_TRUE(calctest::run(*calc, settings.get(), p.get()));
        // Both property kinds come back as floats, so one byte comparison covers them.
        return calctest::valuesOf(*p);
    };

    const std::vector<float> serial = runOnce(true);
    const float fill = discrete ? 1.0f : -7.0f;
    // Guards against a vacuous pass: a calculator that wrote nothing would leave the fill in both
    // loops and still compare equal.
    EXPECT_TRUE(std::any_of(serial.begin(), serial.end(), [fill](float v) { return v != fill; }));
    // omp_set_num_threads changes the whole process, so the count is saved here and restored after
    // the loop for later tests.
    const int defaultThreads = omp_get_max_threads();
    for (int threads : {1, 2, 8}) {
        omp_set_num_threads(threads);
        const std::vector<float> parallel = runOnce(false);
        ASSERT_EQ(parallel.size(), serial.size());
        // memcmp compares bits, so differences such as +0.0 against -0.0, which == would miss,
        // also fail.
        EXPECT_EQ(std::memcmp(parallel.data(), serial.data(), serial.size() * sizeof(float)), 0)
            << threads << " threads";
    }
    omp_set_num_threads(defaultThreads);
}

class SerialEqualsParallel : public ::testing::TestWithParam<CalcCase> {};

// Every case runs into a float property and into an integer property.
TEST_P(SerialEqualsParallel, BitIdenticalAtEveryThreadCount) {
    for (bool discrete : {false, true}) {
        // Labels any failure with the property kind being compared.
        SCOPED_TRACE(discrete ? "integer property" : "float property");
        compareLoops(GetParam(), discrete);
    }
}

// Built once, with 40 × 30 columns to match the shared grid. Under tag 0, all four corners of
// column (i, j) lie at -1530 + 0.5·i − j; for example, column (10, 5) gives -1530 + 5 − 5 = -1530.
// Across the grid this ranges from -1559 to -1510.5.
const ContactGrid& contacts() {
    static const ContactGrid grid = [] {
        ContactHorizon horizon(Index2(40, 30));
        for (int j = 0; j < 30; ++j)
            for (int i = 0; i < 40; ++i)
                for (int c = 0; c < 4; ++c) horizon.setCornerDepth(KidTag(0), Index2(i, j), c, -1530.0 + 0.5 * i - j);
        // Under tag 1 the horizon is flat at -1540.
        horizon.setConstantZ(KidTag(1), -1540.0f);
        ContactGrid g;
        // The same horizon is stored for each of the three zones under tag 2, the tag the
        // contact-horizons case selects.
        for (int zone = 0; zone < 3; ++zone) g.setHorizon(KidTag(zone), KidTag(2), horizon);
        return g;
    }();
    return grid;
}

// Each case's name is turned into its test name by caseName.
INSTANTIATE_TEST_SUITE_P(
    Calculators, SerialEqualsParallel,
    ::testing::Values(CalcCase{"constant", make<MakePropertyAlg_ValueConstant>(),
                               [](MakePropertyStyle& s) { s.constantValue.set(2.5f); }},
                      CalcCase{"constant 70000 widening an integer property", make<MakePropertyAlg_ValueConstant>(),
                               [](MakePropertyStyle& s) { s.constantValue.set(70000.0f); }},
                      CalcCase{"uniform float", make<MakePropertyAlg_ValueRandom>(),
                               [](MakePropertyStyle& s) {
                                   // A float range with a negative lower end.
                                   s.minValue.set(-3.0f);
                                   s.maxValue.set(8.0f);
                               }},
                      CalcCase{"uniform integer widening", make<MakePropertyAlg_ValueRandom>(),
                               [](MakePropertyStyle& s) {
                                   // 70000 exceeds 65535, the largest 16-bit unsigned value, so
                                   // integer results here force the property to widen while the
                                   // workers write.
                                   s.minValue.set(0.0f);
                                   s.maxValue.set(70000.0f);
                               }},
                      CalcCase{"normal float", make<MakePropertyAlg_ValueNormal>(),
                               [](MakePropertyStyle& s) {
                                   // Mean 10, standard deviation 2 into the float property.
                                   s.meanValue.set(10.0f);
                                   s.stdDevValue.set(2.0f);
                               }},
                      CalcCase{"normal integer", make<MakePropertyAlg_ValueNormal>(),
                               [](MakePropertyStyle& s) {
                                   // A larger mean and spread, so rounded integer draws vary
                                   // across cells.
                                   s.meanValue.set(300.0f);
                                   s.stdDevValue.set(50.0f);
                               }},
                      CalcCase{"zones",
                               [](const PillarGrid2& g) {
                                   // The boolean is false here and true in the zones-with-segments
                                   // case; both take the per-layer zone list.
                                   return std::make_unique<MakePropertyAlg_ValueZones>(g, false, zoneOfLayer());
                               },
                               noSettings},
                      CalcCase{"zones with segments",
                               [](const PillarGrid2& g) {
                                   return std::make_unique<MakePropertyAlg_ValueZones>(g, true, zoneOfLayer());
                               },
                               noSettings},
                      CalcCase{"segments",
                               [](const PillarGrid2& g) {
                                   return std::make_unique<MakePropertyAlg_ValueSegments>(g, segmentList());
                               },
                               noSettings},
                      CalcCase{"above contact",
                               [](const PillarGrid2& g) {
                                   // The shared grid is passed twice, with a default ParentQuery.
                                   return std::make_unique<MakePropertyAlg_ValueContact>(
                                       g, zoneTags(), g, MakePropertyAlg_ValueContact::ParentQuery());
                               },
                               [](MakePropertyStyle& s) {
                                   s.useWholeCell(false);
                                   // A flat contact 10 below the origin's z of -1500.
                                   s.contactValue.set(-1510.0);
                               }},
                      CalcCase{"above contact horizons",
                               [](const PillarGrid2& g) {
                                   return std::make_unique<MakePropertyAlg_ValueContact>(
                                       g, zoneTags(), g, MakePropertyAlg_ValueContact::ParentQuery());
                               },
                               [](MakePropertyStyle& s) {
                                   // Switches from the flat value to the contact grid; tag 2
                                   // selects the horizons stored under that tag in contacts().
                                   s.useContact(true);
                                   s.useWholeCell(false);
                                   s.setContact(&contacts());
                                   s.setContactKidTag(KidTag(2));
                               }},
                      CalcCase{"cell angle type 0", make<MakePropertyAlg_ValueCellAngle>(), angleType(0)},
                      CalcCase{"cell angle type 1", make<MakePropertyAlg_ValueCellAngle>(), angleType(1)},
                      CalcCase{"cell angle type 2", make<MakePropertyAlg_ValueCellAngle>(), angleType(2)},
                      CalcCase{"cell angle type 3", make<MakePropertyAlg_ValueCellAngle>(), angleType(3)},
                      CalcCase{"inside out", make<MakePropertyAlg_ValueInsideOut>(),
                               [](MakePropertyStyle& s) { s.insideOutSteps.set(2); }},
                      CalcCase{"cell height", make<MakePropertyAlg_ValueCellHeight>(),
                               [](MakePropertyStyle& s) { s.setCellHeightAlong(geoEnums::HEIGHT_ALONG_NORMAL); }},
                      CalcCase{"volume", make<MakePropertyAlg_ValueVolume>(), noSettings}),
    [](const auto& info) { return fixtures::caseName(info.param.name); });

}  // namespace
