/*
 * Tests how bodies are stamped and written into facies grids. The tests cover bodyKit's stamp
 * building, the integer box helpers, and FaciesObjectAlg's insertBody, outside-wells, in-wells and
 * flow-line routines, reached through FaciesObjectAlgTestAccess. InsertFixture wires a
 * FaciesHelper to fresh facies, body, azimuth and intra properties, two well masks and a hand-made
 * 2 x 2 x 2 stamp block. OlderFixture, OutsideFixture and WellIntervalFixture each build on it by
 * replacing the stamp, adding cell centres and constant body sizes, or adding a well interval.
 * Tests that draw random positions fix the seed first so that their outcome repeats.
 */
#include "celloria/facies/BodyKit.h"
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/facies/FaciesHelper.h"
#include "celloria/facies/FaciesObjectAlg.h"
#include "celloria/facies/FaciesStatus.h"
#include "celloria/facies/IndexBoxes.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/geometry/FaciesObject.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Random.h"
#include "host/shapes/Polygon3.h"
#include "host/shapes/Polygons3.h"
#include "host/util/Messages.h"
#include "host/util/RecordingSink.h"
#include "tests/facies/FaciesObjectAlgTestAccess.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using BodyAccess = FaciesObjectAlgTestAccess;

// Passes the same value as all three parameters of a constant distribution, so the style attribute
// gives that value on every draw.
void setBodyConstant(DistValue& dist, double value) { dist.set(mathEnums::DIST_CONSTANT, value, value, value); }

// ---- the stamp ----

struct StampFixture {
    // The stamp is 21 x 21 columns, so its middle column is (10, 10), and the tests read the body
    // limits against it.
    shared::Ptr<DefGrid3> stamp = DefGrid3::create(Index3(21, 21, 10));
    std::unique_ptr<FaciesObject> box = FaciesObject::make(geoEnums::BODY_BOX, geoEnums::PROFILE_FLAT);
    Windex3 limit;
    bool make(double degrees, double thickness) {
        // The Vertex2 holds the box's half sizes, and the Vertex3 holds the cell size of 50 x 50 x
        // 2 m.
        return bodyKit::makeBody(stamp.get(), &limit, box.get(), Angle::fromDegrees(degrees), Vertex2(100, 50),
                                 thickness, Vertex3(50, 50, 2));
    }
};

// A 6 m body fills the stamp first, so the second check shows that a body thinner than one 2 m
// layer clears the stamp rather than leaving the old cells.
TEST(BodyStampTest, ThinBodyGivesAnEmptyStampAndNoLimit) {
    StampFixture f;
    ASSERT_TRUE(f.make(0, 6));
    EXPECT_FALSE(f.make(0, 0.8));
    EXPECT_FALSE(f.limit.isDefined());
    EXPECT_EQ(f.stamp->getNoDefCells(), 0);
}

// The half sizes 100 and 50 give 200 / 50 = 4 columns in i and 100 / 50 = 2 in j, and 6 m / 2 m
// gives 3 layers: 4 * 2 * 3 = 24 cells, at i 9..12 and j 10..11. At 90 degrees the i and j extents
// swap.
TEST(BodyStampTest, BoxHalfSizeGivesItsLimitAndTurnsWithTheAngle) {
    StampFixture f;
    ASSERT_TRUE(f.make(0, 6));
    EXPECT_EQ(f.limit.lo, Index3(9, 10, 0));
    EXPECT_EQ(f.limit.hi, Index3(12, 11, 2));
    EXPECT_EQ(f.stamp->getNoDefCells(), 24);
    ASSERT_TRUE(f.make(90, 6));
    EXPECT_EQ(f.limit.lo, Index3(10, 9, 0));
    EXPECT_EQ(f.limit.hi, Index3(11, 12, 2));
    EXPECT_EQ(f.stamp->getNoDefCells(), 24);
}

// A half size of 5000 m spans far more than 21 columns, so i is cut to the stamp's 0..20 while j
// stays at 10..11.
TEST(BodyStampTest, BodyWiderThanTheStampKeepsItsPlace) {
    // Only the columns inside the stamp are drawn, but at their true offset from the middle column.
    StampFixture f;
    ASSERT_TRUE(
        bodyKit::makeBody(f.stamp.get(), &f.limit, f.box.get(), Angle(), Vertex2(5000, 50), 6, Vertex3(50, 50, 2)));
    EXPECT_EQ(f.limit.lo, Index3(0, 10, 0));
    EXPECT_EQ(f.limit.hi, Index3(20, 11, 2));
}

TEST(BodyStampTest, ThicknessAtPositionCountsTheUpperRunOnly) {
    shared::Ptr<DefGrid3> grid = DefGrid3::create(Index3(3, 3, 10));
    grid->setAllCellDefs(false);
    for (int k : {1, 2, 3, 6, 7}) grid->setCellDefAt(Index3(1, 1, k), true);
    const Windex3 box{Index3(0, 0, 0), Index3(2, 2, 9)};
    Index3 c(1, 1, 5);
    EXPECT_EQ(bodyKit::getThicknessAtPosition(grid.get(), box, &c), 3);
    EXPECT_EQ(c.k, 1);
    Index3 empty(0, 0, 5);
    EXPECT_EQ(bodyKit::getThicknessAtPosition(grid.get(), box, &empty), 0);
    EXPECT_EQ(empty, Index3(0, 0, 5));
}

// The box spans cells of either code, so (1,2,3) and (4,0,1) give lo (1,0,1) and hi (4,2,3).
// UNDEF_INT as the second code limits the search to the first code, and a code with no cells gives
// an undefined box.
TEST(BodyStampTest, LimitOfFindsEitherCode) {
    shared::Ptr<IntProperty> p = IntProperty::createByCellSize(Index3(5, 4, 6));
    p->setIntAt(Index3(1, 2, 3), 2);
    p->setIntAt(Index3(4, 0, 1), 5);
    const Windex3 one = bodyKit::getLimitOf(p.get(), 2, UNDEF_INT);
    EXPECT_EQ(one.lo, Index3(1, 2, 3));
    EXPECT_EQ(one.hi, Index3(1, 2, 3));
    const Windex3 both = bodyKit::getLimitOf(p.get(), 2, 5);
    EXPECT_EQ(both.lo, Index3(1, 0, 1));
    EXPECT_EQ(both.hi, Index3(4, 2, 3));
    EXPECT_FALSE(bodyKit::getLimitOf(p.get(), 9, UNDEF_INT).isDefined());
}

// The boxes are inclusive. b touches a only at i 3..4, j 5, k 6 and still overlaps, while c starts
// at i 5, past a's hi of 4. The centre halves with truncation: (0+5)/2 gives 2.
TEST(BodyStampTest, IntegerBoxHelpers) {
    const Windex3 a{Index3(0, 0, 0), Index3(4, 5, 6)};
    const Windex3 b{Index3(3, 5, 6), Index3(9, 9, 9)};
    const Windex3 c{Index3(5, 0, 0), Index3(9, 9, 9)};
    EXPECT_EQ(getBoxCenter(a), Index3(2, 2, 3));
    EXPECT_TRUE(boxesOverlap(a, b));
    EXPECT_FALSE(boxesOverlap(a, c));
    EXPECT_FALSE(boxesOverlap(a, Windex3::undef()));
    Index3 p(-3, 7, 20);
    // Each coordinate is clamped on its own: -3 rises to 0, 7 falls to 5 and 20 falls to 6.
    clampToBox(p, a);
    EXPECT_EQ(p, Index3(0, 5, 6));
    EXPECT_TRUE(isBoxInside(Windex3{Index3(1, 1, 1), Index3(2, 2, 2)}, a));
    EXPECT_FALSE(isBoxInside(b, a));
    // An undefined box has the default Index2 as its 2D centre.
    EXPECT_EQ(Windex3::undef().getCenter2(), Index2());
}

// ---- insertBody ----

constexpr int kBodyCode = 1;
// A facies code other than the body's, used for foreign well cells and for cells the body may not
// replace.
constexpr int kOtherCode = 7;

// A 10 x 10 x 20 zone (cells 50 x 50 x 2) with facies, body, azimuth and intra outputs and well masks. The
// stamp holds a 2 x 2 x 2 block at stamp cells (4..5, 4..5, 0..1).
struct InsertFixture {
    // Fixture fields are initialised in declaration order, so size comes before every grid that is
    // built from it.
    Index3 size{10, 10, 20};
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(size, Vertex3(50, 50, 2));
    shared::Ptr<IntProperty> facies = IntProperty::createByCellSize(size);
    shared::Ptr<IntProperty> body = IntProperty::createByCellSize(size);
    shared::Ptr<IntProperty> background = IntProperty::createByCellSize(size);
    shared::Ptr<FloatProperty> azimuth = FloatProperty::createByCellSize(size);
    shared::Ptr<FloatProperty> intra = FloatProperty::createByCellSize(size);
    shared::Ptr<DefGrid3> wells = DefGrid3::create(size);
    shared::Ptr<DefGrid3> unmatched = DefGrid3::create(size);
    shared::Ptr<DefGrid3> stamp = DefGrid3::create(size);
    shared::Ptr<FaciesBodyStyle> style = FaciesBodyStyle::create(geoEnums::BODY_BOX);
    shared::Ptr<FaciesObjectAlg> alg = FaciesObjectAlg::create();
    std::unique_ptr<FaciesObject> object = FaciesObject::make(geoEnums::BODY_BOX, geoEnums::PROFILE_FLAT);
    FaciesStatus status;
    // The status keeps a pointer to this value, and written cells take it as their body number. A
    // counted insertion advances it, for example from 4 to 5.
    int bodyIndex = 4;
    BoolVector table;
    // The stamp limit covers exactly the stamp block set up in the constructor.
    Windex3 stampLimit{Index3(4, 4, 0), Index3(5, 5, 1)};
    FaciesHelper helper{grid.get(), PropertyFilter()};

    // The masks and the stamp are cleared before the block is drawn, so only the eight block cells
    // are defined.
    InsertFixture() {
        wells->setAllCellDefs(false);
        unmatched->setAllCellDefs(false);
        stamp->setAllCellDefs(false);
        for (int i = 4; i <= 5; ++i)
            for (int j = 4; j <= 5; ++j)
                for (int k = 0; k <= 1; ++k) stamp->setCellDefAt(Index3(i, j, k), true);
        style->setFaciesCode(kBodyCode);
        style->setBodyProfile(geoEnums::PROFILE_FLAT);
        status.setIndexInBodyProperty(&bodyIndex);
        helper.status = &status;
        helper.faciesProperty = facies.get();
        helper.bodyIntProperty = body.get();
        helper.azimuthProperty = azimuth.get();
        helper.intraProperty = intra.get();
        helper.faciesCode = kBodyCode;
        helper.cellLimit = Windex3{Index3(0, 0, 0), Index3(9, 9, 19)};
        helper.cellSize = Vertex3(50, 50, 2);
        helper.stampGrid = stamp.get();
        // The wells grid and the unmatched grid are registered with different flags. Fixture well
        // cells are marked in both.
        helper.setUpscaleGrid(wells.get(), true);
        helper.setUpscaleGrid(unmatched.get(), false);
        // The replacement table is built from the style's current settings. Cases that change the
        // style must call makeTable again, or the old table stays in use.
        makeTable();
    }
    void makeTable() {
        style->findReplacementArray(table, false);
        helper.replaceable = &table;
    }
    // Gives a cell a facies code and marks it both as a well cell and as unmatched.
    void well(const Index3& cell, int code) {
        facies->setIntAt(cell, code);
        wells->setCellDefAt(cell, true);
        unmatched->setCellDefAt(cell, true);
    }
    // The stamp block's cell (4, 4, 0) onto the anchor.
    bool insert(const Index3& anchor, bool inWells = false, double az = 30.0) {
        // Stamp cell (4, 4, 0) is the block's first corner, so the block covers anchor to anchor +
        // 1 on each axis.
        return BodyAccess::insertBody(*alg, style.get(), helper, status, anchor, Index3(4, 4, 0), stampLimit, inWells,
                                      az);
    }
    // Counts over every cell of the facies property, not only the block.
    int countCode(int code) const {
        int n = 0;
        for (int c = 0; c < facies->getNoCells(); ++c) n += facies->getIntAt(c) == code;
        return n;
    }
};

// One row of the insertBody table. setUp adjusts a fresh fixture before the call at anchor (2, 3,
// 5).
struct InsertCase {
    std::string name;
    std::function<void(InsertFixture&)> setUp;
    bool inWells;
    bool inserted;
    int changed;    // changedCells after the call
    int bodyCells;  // cells of the body code after the call
};

// The counts follow the 8-cell block. A skipped cell gives 7, and a cell that already has the body
// code is written but not counted, so the own-code block gives 0 changed and 8 body cells.
std::vector<InsertCase> insertCases() {
    const Index3 a(2, 3, 5);  // the anchor; the block covers (2..3, 3..4, 5..6)
    return {
        {"free block", [](InsertFixture&) {}, false, true, 8, 8},
        {"well cell of another code rejects the body", [a](InsertFixture& f) { f.well(a, kOtherCode); }, false, false,
         0, 0},
        {"well cell of another code rejects it in wells too", [a](InsertFixture& f) { f.well(a, kOtherCode); }, true,
         false, 0, 0},
        {"own code outside wells without replaceItself fails",
         [a](InsertFixture& f) {
             f.style->replaceItself(false);
             f.makeTable();
             f.facies->setIntAt(a, kBodyCode);
         },
         false, false, 0, 1},
        {"own code in wells is a candidate",
         [a](InsertFixture& f) {
             f.style->replaceItself(false);
             f.makeTable();
             f.well(a, kBodyCode);
         },
         true, true, 7, 8},
        {"irreplaceable cell is skipped",
         [a](InsertFixture& f) {
             f.style->setReplaceType(FaciesBodyStyle::REPLACE_LISTED);
             f.makeTable();
             f.facies->setIntAt(a, kOtherCode);
         },
         false, true, 7, 7},
        {"irreplaceable cell fails an entire body",
         [a](InsertFixture& f) {
             f.style->setReplaceType(FaciesBodyStyle::REPLACE_LISTED);
             f.style->insertEntire(true);
             f.makeTable();
             f.facies->setIntAt(a, kOtherCode);
         },
         false, false, 0, 0},
        {"replace type 0 ignores insertEntire",
         [a](InsertFixture& f) {
             f.style->replaceItself(false);
             f.style->insertEntire(true);
             f.makeTable();
             f.background->setIntAt(a, kBodyCode);
             f.helper.backgroundProperty = f.background.get();
         },
         false, true, 7, 7},
        {"block of own-code cells is inserted uncounted",
         [a](InsertFixture& f) {
             for (int i = 0; i < 2; ++i)
                 for (int j = 0; j < 2; ++j)
                     for (int k = 0; k < 2; ++k) f.facies->setIntAt(Index3(a.i + i, a.j + j, a.k + k), kBodyCode);
         },
         false, true, 0, 8},
        {"without a table replace type 1 skips every cell",
         [](InsertFixture& f) {
             f.style->setReplaceType(FaciesBodyStyle::REPLACE_LISTED);
             f.helper.replaceable = nullptr;
         },
         false, false, 0, 0},
    };
}

class BodyInsertTable : public ::testing::TestWithParam<InsertCase> {};

// When insertion is refused, the anchor keeps its old code and the far corner (3, 4, 6) has no
// body number. Together these show that nothing of the block was written.
TEST_P(BodyInsertTable, TestsAndWritesTheBlock) {
    const InsertCase& c = GetParam();
    InsertFixture f;
    c.setUp(f);
    const int codeBefore = f.facies->getIntAt(Index3(2, 3, 5));
    EXPECT_EQ(f.insert(Index3(2, 3, 5), c.inWells), c.inserted);
    EXPECT_EQ(f.helper.changedCells, c.changed);
    EXPECT_EQ(f.countCode(kBodyCode), c.bodyCells);
    if (!c.inserted) {
        EXPECT_EQ(f.facies->getIntAt(Index3(2, 3, 5)), codeBefore);
        EXPECT_EQ(f.body->getIntAt(Index3(3, 4, 6)), UNDEF_INT);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BodyInsertTable, ::testing::ValuesIn(insertCases()), fixtures::CaseName());

// The helper version writes into the shared helper.stampGrid, which is reused for each body.
// Comparing it cell by cell with a fresh grid shows that the previous body's cells are cleared.
// The fresh call is given the azimuth plus the grid rotation, and the size (width, width *
// widthRelation, thickness).
TEST(BodyStampTest, HelperStampClearsOnlyTheLastBodyAndMatchesAFreshStamp) {
    InsertFixture f;
    shared::Ptr<DefGrid3> fresh = DefGrid3::create(f.size);
    const std::vector<BodyAttr> bodies = {{30, 400, 1.5, 12}, {70, 120, 1, 4}, {0, 60, 1, 0.5}, {110, 200, 2, 6}};
    for (const BodyAttr& attr : bodies) {
        Windex3 limit, freshLimit;
        const bool made = bodyKit::makeBody(f.helper, f.style.get(), f.object.get(), attr, &limit);
        Angle angle = Angle::fromDegrees(attr.azimuth);
        angle += f.helper.gridRotation;
        EXPECT_EQ(made, bodyKit::makeBody(fresh.get(), &freshLimit, f.object.get(), angle,
                                          Vertex3(attr.width, attr.width * attr.widthRelation, attr.thickness),
                                          f.helper.cellSize));
        EXPECT_EQ(limit.lo, freshLimit.lo);
        EXPECT_EQ(limit.hi, freshLimit.hi);
        for (int n = 0; n < fresh->getNoCells(); ++n)
            ASSERT_EQ(f.stamp->isCellDefAt(n), fresh->isCellDefAt(n)) << attr.azimuth << " cell " << n;
    }
}

// Each written cell carries the body number 4, the azimuth passed in, and an age equal to the
// anchor layer, 5.
TEST(BodyInsertTest, WrittenCellsCarryBodyAzimuthIntraAndAge) {
    InsertFixture f;
    ASSERT_TRUE(f.insert(Index3(2, 3, 5), false, 30.0));
    for (const Index3& c : {Index3(2, 3, 5), Index3(3, 4, 6)}) {
        EXPECT_EQ(f.facies->getIntAt(c), kBodyCode);
        EXPECT_EQ(f.body->getIntAt(c), 4);
        EXPECT_FLOAT_EQ(f.azimuth->getFloatAt(c), 30.0f);
        EXPECT_EQ(f.helper.getAgeAt(c), 5);
    }
    // Relative simbox position: 0 at the top layer's top, 1 at the base layer's base.
    EXPECT_FLOAT_EQ(f.intra->getFloatAt(Index3(2, 3, 5)), 0.25f);
    EXPECT_FLOAT_EQ(f.intra->getFloatAt(Index3(2, 3, 6)), 0.75f);
    // A cell outside the body has no age.
    EXPECT_EQ(f.helper.getAgeAt(Index3(0, 0, 0)), UNDEF_INT);
}

// A column stamp of 7 layers; with applyOlder a body keeps the cells of bodies anchored higher up.
struct OlderFixture : InsertFixture {
    // The block stamp is replaced by a single column seven layers deep, so a body anchored at k
    // fills k..k+6 in column (2, 3).
    OlderFixture() {
        style->applyOlder(true);
        stamp->setAllCellDefs(false);
        for (int k = 0; k <= 6; ++k) stamp->setCellDefAt(Index3(4, 4, k), true);
        stampLimit = Windex3{Index3(4, 4, 0), Index3(4, 4, 6)};
    }
    // Switches the written code before each insertion so the two bodies can be told apart.
    bool insertAt(int code, int k) {
        helper.faciesCode = code;
        return BodyAccess::insertBody(*alg, style.get(), helper, status, Index3(2, 3, k), Index3(4, 4, 0), stampLimit,
                                      false, 0);
    }
};

// Age is the anchor layer. Cells 10 and 11 already hold age 5, which is older than 10, so the
// second body skips them.
TEST(BodyInsertTest, ApplyOlderKeepsTheCellsOfTheUpperBody) {
    OlderFixture f;
    ASSERT_TRUE(f.insertAt(kBodyCode, 5));    // layers 5..11
    ASSERT_TRUE(f.insertAt(kOtherCode, 10));  // layers 10..16, but 10 and 11 are older
    EXPECT_EQ(f.facies->getIntAt(Index3(2, 3, 11)), kBodyCode);
    EXPECT_EQ(f.facies->getIntAt(Index3(2, 3, 12)), kOtherCode);

    // In the reverse order the shallower body, with age 5, writes over the deeper body's cells and
    // sets their age to 5.
    OlderFixture g;
    ASSERT_TRUE(g.insertAt(kOtherCode, 10));
    ASSERT_TRUE(g.insertAt(kBodyCode, 5));  // overwrites 10 and 11 of the deeper body
    EXPECT_EQ(g.facies->getIntAt(Index3(2, 3, 10)), kBodyCode);
    EXPECT_EQ(g.facies->getIntAt(Index3(2, 3, 11)), kBodyCode);
    EXPECT_EQ(g.facies->getIntAt(Index3(2, 3, 12)), kOtherCode);
    EXPECT_EQ(g.helper.getAgeAt(Index3(2, 3, 10)), 5);
}

// All eight block cells already hold the body code, so the call still succeeds and clears the
// anchor's unmatched bit. changedCells stays 0, so adding it keeps the body count at 0 and the
// body number at 4.
TEST(BodyInsertTest, OwnCodeCellsClearTheirUnmatchedBitAndCountNothing) {
    InsertFixture f;
    const Index3 a(2, 3, 5);
    f.well(a, kBodyCode);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) f.facies->setIntAt(Index3(a.i + i, a.j + j, a.k + k), kBodyCode);
    ASSERT_TRUE(f.insert(a, true));
    EXPECT_FALSE(f.unmatched->isCellDefAt(a));
    f.status.incNoBodies(f.helper.changedCells);
    EXPECT_EQ(f.status.getNoBodies(), 0);
    EXPECT_EQ(f.bodyIndex, 4);
}

// The zone ends at layer 4. A block at layers 8..9 lies wholly outside and fails, while one at
// layers 4..5 is cut to layer 4, leaving 2 x 2 = 4 cells.
TEST(BodyInsertTest, BoxOutsideTheZoneOrWithoutLimitFails) {
    InsertFixture f;
    f.helper.cellLimit = Windex3{Index3(0, 0, 0), Index3(9, 9, 4)};
    EXPECT_FALSE(f.insert(Index3(2, 3, 8)));
    EXPECT_TRUE(f.insert(Index3(2, 3, 4)));  // clamped: only k 4 is written
    EXPECT_EQ(f.countCode(kBodyCode), 4);
    // With the stamp limit's upper corner set to a default Index3, insertion fails even at an
    // anchor inside the zone.
    f.stampLimit.hi = Index3();
    EXPECT_FALSE(f.insert(Index3(2, 3, 2)));
}

// ---- outside wells ----

TEST(BodyOutsideTest, EdgeMarginsFollowTheAngleToTheGrid) {
    // Width 200 with relation 3 gives a second extent of 600 m. The margins depend on the angle
    // between the body direction and the grid.
    InsertFixture f;
    setBodyConstant(f.style->getWidth(), 200);
    setBodyConstant(f.style->getWidthRelation(), 3);
    const auto margins = [&](double direction, double rotation) {
        setBodyConstant(f.style->getDirection(), direction);
        f.helper.gridRotation = Angle::fromDegrees(rotation);
        double a = 0, b = 0;
        getBodyEdgeMargins(f.style.get(), f.helper, &a, &b);
        return std::make_pair(a, b);
    };
    // Directions 40 and 160 on a grid rotated by 10 give 30 and 150 degrees to the grid, and both
    // are expected to give the same margins.
    const auto m30 = margins(40, 10), m150 = margins(160, 10);
    EXPECT_NEAR(m30.first, m150.first, 1e-9);
    EXPECT_NEAR(m30.second, m150.second, 1e-9);
    const auto m45 = margins(45, 0);
    // At 45 degrees, (200 + 600) * 0.7071 / 50 gives about 11.31 cells on both margins.
    EXPECT_NEAR(m45.first, 200 * 4 * 0.70710678 / 50, 1e-6);
    EXPECT_NEAR(m45.second, 200 * 4 * 0.70710678 / 50, 1e-6);
}

// A zone fixture with cell centres for the outside and in-wells routes: box bodies 100 x 100 x 8 m.
struct OutsideFixture : InsertFixture {
    // A 10 x 10 grid of centres from 25 to 475 m, one for each 50 m cell of the zone.
    shared::Ptr<RegValGrid2> centres =
        RegValGrid2::create(Index2(10, 10), Window2(Vertex2(25, 25), Vertex2(475, 475)), Angle());
    OutsideFixture() {
        helper.cellCenters = centres.get();
        setBodyConstant(style->getWidth(), 100);
        setBodyConstant(style->getWidthRelation(), 1);
        // 8 m of thickness gives four 2 m layers, which the test-mode and in-wells tests rely on.
        setBodyConstant(style->getThickness(), 8);
        setBodyConstant(style->getDirection(), 0);
    }
};

// With the background list set to "3", anchors on background 5 are refused on all 20 seeded tries.
// After the background becomes 3, some try succeeds and counts one body.
TEST(BodyOutsideTest, BackgroundTableRejectsAnUnlistedAnchor) {
    OutsideFixture f;
    f.style->replaceBg(true);
    f.style->setReplaceBgList("3");
    BoolVector bg;
    f.style->findReplacementBgArray(bg, false);
    f.helper.replaceableBackground = &bg;
    f.helper.backgroundProperty = f.background.get();
    for (int n = 0; n < f.background->getNoCells(); ++n) f.background->setIntAt(n, 5);
    const RandomSeedSetter seed(7);
    for (int t = 0; t < 20; ++t)
        EXPECT_FALSE(BodyAccess::insertOutside(*f.alg, f.style.get(), f.helper, f.status, f.object.get()));
    for (int n = 0; n < f.background->getNoCells(); ++n) f.background->setIntAt(n, 3);
    bool any = false;
    for (int t = 0; t < 20 && !any; ++t)
        any = BodyAccess::insertOutside(*f.alg, f.style.get(), f.helper, f.status, f.object.get());
    EXPECT_TRUE(any);
    EXPECT_EQ(f.status.getNoBodies(), 1);
}

// In test mode the body starts at the zone's top layer, 3, and is four layers deep. Its centre is
// expected within columns 2..7 on both axes of the 10 x 10 zone.
TEST(BodyOutsideTest, TestModePutsTheStampCentreOnTheZoneTopNearTheMiddle) {
    OutsideFixture f;
    f.helper.testMode = true;
    f.helper.cellLimit = Windex3{Index3(0, 0, 3), Index3(9, 9, 12)};
    const RandomSeedSetter seed(11);
    ASSERT_TRUE(BodyAccess::insertOutside(*f.alg, f.style.get(), f.helper, f.status, f.object.get()));
    const Windex3 box = bodyKit::getLimitOf(f.facies.get(), kBodyCode, UNDEF_INT);
    ASSERT_TRUE(box.isDefined());
    EXPECT_EQ(box.lo.k, 3);
    EXPECT_EQ(box.hi.k - box.lo.k + 1, 4);
    const Index3 centre = getBoxCenter(box);
    EXPECT_GE(centre.i, 2);
    EXPECT_LE(centre.i, 7);
    EXPECT_GE(centre.j, 2);
    EXPECT_LE(centre.j, 7);
}

// ---- in wells ----

// A vertical well of the body code in column (5, 5), layers 3..6.
struct WellIntervalFixture : OutsideFixture {
    // Each record holds a well cell of the body code in column (5, 5), layers 3..6, and the same
    // cells are also marked in both masks.
    WellIntervalFixture() {
        Cell3InfoArray& records = BodyAccess::records(*alg);
        records.clear();
        for (int k = 3; k <= 6; ++k) {
            Cell3Info r;
            r.setCell(Index3(5, 5, k));
            r.setCenter(Vertex3(275, 275, -k));
            r.setValue(kBodyCode);
            r.setWellIndex(0);
            records.push_back(r);
            well(Index3(5, 5, k), kBodyCode);
        }
        status.initialize(style.get(), records, 2000, false, false);
        // The body number pointer is set again after initialize, so the number is advanced from 4.
        status.setIndexInBodyProperty(&bodyIndex);
    }
    bool run() { return BodyAccess::insertInWells(*alg, style.get(), helper, status, object.get()); }
    int unmatchedCount() const { return unmatched->getNoDefCells(); }
};

// A four-layer body (8 m) fits the four-cell interval. All four unmatched bits clear, one body is
// counted and the body number goes from 4 to 5. A 12 m body is six layers deep, so it cannot
// honour the interval and all four cells stay unmatched.
TEST(BodyInWellsTest, IntervalIsHonouredOnlyByAStampColumnOfItsThickness) {
    WellIntervalFixture f;
    const RandomSeedSetter seed(3);
    EXPECT_TRUE(f.run());
    EXPECT_EQ(f.unmatchedCount(), 0);
    EXPECT_EQ(f.status.getNoBodies(), 1);
    EXPECT_EQ(f.bodyIndex, 5);
    EXPECT_EQ(f.status.getCellsInserted(), f.countCode(kBodyCode));  // the well's 4 cells counted at the start

    WellIntervalFixture thick;
    setBodyConstant(thick.style->getThickness(), 12);  // six layers
    EXPECT_FALSE(thick.run());
    EXPECT_EQ(thick.unmatchedCount(), 4);
    EXPECT_EQ(thick.status.getNoBodies(), 0);
}

// With no unmatched cells there is nothing to honour, so the call returns true. A status
// initialised with 0 also returns true but honours nothing, leaving all four cells unmatched.
TEST(BodyInWellsTest, NoIntervalOrStoppedStatusGivesTrue) {
    WellIntervalFixture f;
    f.unmatched->setAllCellDefs(false);
    EXPECT_TRUE(f.run());
    WellIntervalFixture g;
    FaciesStatus stopped;
    stopped.initialize(g.style.get(), BodyAccess::records(*g.alg), 0, false, false);
    EXPECT_TRUE(BodyAccess::insertInWells(*g.alg, g.style.get(), g.helper, stopped, g.object.get()));
    EXPECT_EQ(g.unmatchedCount(), 4);
}

// A surface distribution with zero parameters gives no usable width, so the call returns false.
TEST(BodyInWellsTest, UndefinedAttributeEndsTheCall) {
    WellIntervalFixture f;
    f.style->getWidth().set(mathEnums::DIST_SURFACE, 0, 0, 0);
    EXPECT_FALSE(f.run());
}

TEST(BodyInWellsTest, ProgressIsAskedEveryTwentyIterations) {
    WellIntervalFixture f;
    // At 12 m no try can honour the four-layer interval, so every stage runs all of its tries.
    setBodyConstant(f.style->getThickness(), 12);
    ms::RecordingSink sink;
    ms::ScopedSink scope(sink);
    EXPECT_FALSE(f.run());
    // Four stages of 200 tries: 800 iterations, asked at 0, 20, ...; and one status line per stage.
    EXPECT_EQ(sink.progressReports(), 40 + 4);
}

// ---- flow lines ----

TEST(BodyFlowLinesTest, LinesEndingInsideBothWaysAreTooShort) {
    OutsideFixture f;
    // Builds a Polygons3 with one polygon for each point list. An empty list gives an empty
    // polygon.
    const auto lines = [](std::vector<std::vector<Vertex3>> points) {
        shared::Ptr<Polygons3> all = Polygons3::create();
        for (const auto& line : points) {
            shared::Ptr<Polygon3> p = Polygon3::create();
            for (const Vertex3& v : line) p->push_back(v);
            all->add(p);
        }
        return all;
    };
    f.style->useFlowLines(true);
    // Some end lies inside along s (the second line's), some along t (the first's): too short.
    const auto inside =
        lines({{Vertex3(100, -50, 0), Vertex3(100, 600, 0)}, {Vertex3(-50, 200, 0), Vertex3(600, 200, 0)}});
    f.style->setFlowLines(inside.get());
    EXPECT_FALSE(BodyAccess::checkFlowLines(*f.alg, f.style.get(), f.helper));
    // Diagonals running from beyond one corner of the 0..500 m field to beyond the opposite corner
    // are long enough.
    const auto through =
        lines({{Vertex3(-50, -50, 0), Vertex3(600, 600, 0)}, {Vertex3(-50, 600, 0), Vertex3(600, -50, 0)}});
    f.style->setFlowLines(through.get());
    EXPECT_TRUE(BodyAccess::checkFlowLines(*f.alg, f.style.get(), f.helper));
    // One line and an empty one: only the line's ends count.
    const auto single = lines({{Vertex3(100, -50, 0), Vertex3(100, 600, 0)}, {}});
    f.style->setFlowLines(single.get());
    EXPECT_TRUE(BodyAccess::checkFlowLines(*f.alg, f.style.get(), f.helper));
    // Without cell centres the check fails, even for lines that passed before.
    f.helper.cellCenters = nullptr;
    EXPECT_FALSE(BodyAccess::checkFlowLines(*f.alg, f.style.get(), f.helper));
}

}  // namespace
