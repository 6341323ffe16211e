// The 2-D stand-ins the uncertainty runs call: a regular grid's value at a point, the cross-type node
// operations, the ties to well points and the helper registry.
#include "host/base/SharedHelper.h"
#include "host/grid2d/PosGrid2.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/grid2d/WellAdjust.h"
#include "host/math/Undef.h"
#include "host/shapes/Points3.h"

#include <gtest/gtest.h>

namespace {

// The window spans 40 x 30 m over 5 x 4 nodes, so nodes are 10 m apart each way; the linear ramp
// lets results be checked by hand, e.g. node (1, 1) holds 2 + 3 = 5.
shared::Ptr<RegValGrid2> makeRampGrid(const Angle& rotation) {
    // 5 x 4 nodes of 10 m from (1e6, 2e6); value = 2 i + 3 j.
    shared::Ptr<RegValGrid2> grid =
        RegValGrid2::create(Index2(5, 4), Window2(Vertex2(1e6, 2e6), Vertex2(1e6 + 40.0, 2e6 + 30.0)), rotation);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 5; ++i) grid->setValueAt(Index2(i, j), 2.0 * i + 3.0 * j);
    return grid;
}

// Runs unrotated and rotated by 30 degrees; points come from getNodePosition, so the expected
// values hold in lattice terms either way. The midpoint of nodes (1, 1) and (2, 2) is that cell's
// centre, whose bilinear value is the mean of 5, 7, 8 and 10, i.e. 7.5.
TEST(RegValGrid2Interpolate, IsBilinearAlongTheLatticeAndUndefinedOutsideOrNextToAnUndefinedNode) {
    for (double degrees : {0.0, 30.0}) {
        shared::Ptr<RegValGrid2> grid = makeRampGrid(Angle::fromDegrees(degrees, Angle::MATH));
        const Vertex2 a = grid->getNodePosition(Index2(1, 1)), b = grid->getNodePosition(Index2(2, 2));
        EXPECT_NEAR(grid->interpolate(a), 5.0, 1e-9) << degrees;
        EXPECT_NEAR(grid->interpolate(Vertex2(0.5 * (a.x + b.x), 0.5 * (a.y + b.y))), 7.5, 1e-9) << degrees;
        // This point lies 5 m before the first node on both axes, off the lattice.
        EXPECT_FALSE(isDef(grid->interpolate(Vertex2(1e6 - 5.0, 2e6 - 5.0))));
        // Clearing one corner of the cell makes the value there undefined instead of a blend of
        // the other three corners.
        grid->setNodeDefAt(Index2(2, 2), false);
        EXPECT_FALSE(isDef(grid->interpolate(Vertex2(0.5 * (a.x + b.x), 0.5 * (a.y + b.y)))));
    }
}

TEST(CrossTypeNodeOperations, ApplyOnDefinedNodesAndKeepNodesWhereTheOtherIsUndefined) {
    shared::Ptr<RegValGrid2> field = makeRampGrid(Angle::null());
    field->setNodeDefAt(Index2(4, 3), false);
    shared::Ptr<PosGrid2> surface = PosGrid2::create(Index2(5, 4), Vertex2(1e6, 2e6), 10.0, 10.0);
    surface->calculateByConstant(oper::SET, 100.0);
    surface->setNodeDefAt(Index2(0, 0), false);
    // Node (1, 2) becomes 100 + (2 + 6) = 108; node (0, 0), undefined in the surface, gains no
    // value from the field.
    EXPECT_TRUE(surface->calculateBySurface(oper::ADD, static_cast<const ValGrid2*>(field.get()), true));
    EXPECT_EQ(surface->getDefValueAt(Index2(1, 2)), 108.0);
    EXPECT_EQ(surface->getDefValueAt(Index2(4, 3)), 100.0);  // the field is undefined there
    EXPECT_FALSE(surface->isNodeDefAt(Index2(0, 0)));
    shared::Ptr<RegValGrid2> other = RegValGrid2::create(Index2(3, 3), Window2(Vertex2(0, 0), Vertex2(2, 2)), Angle());
    // A 3 x 3 grid does not match the 5 x 4 surface, and the call returns false.
    EXPECT_FALSE(surface->calculateBySurface(oper::ADD, static_cast<const ValGrid2*>(other.get()), true));

    // A grid by a surface at its nodes: multiply where the surface has a value.
    EXPECT_TRUE(field->calculateBySurface(oper::MULTIPLY, static_cast<const Surface*>(surface.get()), true));
    // The field's ramp value at node (1, 2) is 2 * 1 + 3 * 2 = 8, multiplied by the surface's 108.
    EXPECT_EQ(field->getDefValueAt(Index2(1, 2)), 8.0 * 108.0);
    EXPECT_EQ(field->getDefValueAt(Index2(0, 0)), 0.0);  // the surface is undefined around node (0, 0)
    EXPECT_FALSE(field->calculateBySurface(oper::MULTIPLY, static_cast<const Surface*>(nullptr), true));
}

TEST(WellTies, MeetPointsOnNodesAndMoveOtherNodesByTheInverseDistanceMean) {
    shared::Ptr<PosGrid2> surface = PosGrid2::create(Index2(5, 4), Vertex2(1e6, 2e6), 10.0, 10.0);
    shared::Ptr<Points3> points = Points3::create();
    points->push_back(Vertex3(1e6 + 10.0, 2e6 + 10.0, 4.0));   // on node (1, 1)
    points->push_back(Vertex3(1e6 + 35.0, 2e6 + 20.0, -2.0));  // between nodes
    // With a radius this large, every node is reached by both points. Node (4, 0) at offset (40,
    // 0) is 30 m and 10 m from the first point and 5 m and 20 m from the second; the weights are
    // inverse squared distances.
    ASSERT_TRUE(surface->adjustInsideRadius(points.get(), 3.4028234663852886e38));
    EXPECT_DOUBLE_EQ(surface->getDefValueAt(Index2(1, 1)), 4.0);
    const double d1 = 1.0 / (30.0 * 30.0 + 10.0 * 10.0), d2 = 1.0 / (5.0 * 5.0 + 20.0 * 20.0);
    EXPECT_NEAR(surface->getDefValueAt(Index2(4, 0)), (4.0 * d1 - 2.0 * d2) / (d1 + d2), 1e-12);
    // A radius of 21 m leaves node (4, 0) to the second point alone and node (0, 3) to none.
    shared::Ptr<PosGrid2> near = PosGrid2::create(Index2(5, 4), Vertex2(1e6, 2e6), 10.0, 10.0);
    // Node (4, 0) lies sqrt(1000), about 31.6 m, from the first point and sqrt(425), about 20.6 m,
    // from the second; node (0, 3) lies about 22.4 m and 36.4 m away.
    ASSERT_TRUE(near->adjustInsideRadius(points.get(), 21.0));
    EXPECT_DOUBLE_EQ(near->getDefValueAt(Index2(4, 0)), -2.0);
    EXPECT_DOUBLE_EQ(near->getDefValueAt(Index2(0, 3)), 0.0);  // no point within the radius

    shared::Ptr<RegValGrid2> field = makeRampGrid(Angle::null());
    shared::Ptr<WellAdjustStyle> style = WellAdjustStyle::create();
    // The well adjustment also puts a point's value onto the node it falls on; a null point set
    // makes it fail.
    ASSERT_TRUE(PosGrid2WellAdjustAlg::adjustWells(field.get(), points.get(), style.get()));
    EXPECT_DOUBLE_EQ(field->getDefValueAt(Index2(1, 1)), 4.0);
    EXPECT_FALSE(PosGrid2WellAdjustAlg::adjustWells(field.get(), nullptr, style.get()));
}

// Inheriting IHelper is what lets the registry return this object from find; its findObject
// returns itself for any tag.
class RegisteredTestHelper : public Shared, public sharedHelper::IHelper {
public:
    Shared* findObject(const UniqueTag&, int) override { return this; }
};

TEST(HelperRegistry, FindsOnlyHelpersRegisteredUnderTheName) {
    sharedHelper::Registry* registry = sharedHelper::Registry::instance();
    ASSERT_TRUE(registry);
    shared::Ptr<RegisteredTestHelper> helper(new RegisteredTestHelper);
    registry->add("StandInTestHelper", helper);
    // Points3 can be registered like any Shared object, but find returns null for it because it is
    // not a helper.
    registry->add("StandInNoHelper", Points3::create());
    EXPECT_EQ(registry->find("StandInTestHelper"), helper.get());
    EXPECT_EQ(registry->find("StandInNoHelper"), nullptr);
    EXPECT_EQ(registry->find("StandInMissing"), nullptr);
    // Adding an empty pointer under a name succeeds and clears that entry, so later finds return
    // null and the process-wide registry no longer holds these test objects.
    EXPECT_TRUE(registry->add("StandInTestHelper", {}));
    EXPECT_TRUE(registry->add("StandInNoHelper", {}));
    EXPECT_EQ(registry->find("StandInTestHelper"), nullptr);
}

}  // namespace
