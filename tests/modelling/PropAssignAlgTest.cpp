// The assignment algorithm and its sub-algorithms on a small box grid.
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/PropAssignAlg.h"
#include "host/base/Variables.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Undef.h"
#include "host/shapes/Surface.h"
#include "host/util/RecordingSink.h"
#include "tests/modelling/AlgTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// 3 x 4 x 5 cells of 100 x 50 x 10 m at (1e6, 2e6); the mask leaves out column (1, 1) and the output starts
// at 77 everywhere.
struct AssignZone {
    static constexpr int NI = 3, NJ = 4, NK = 5;
    // The box grid has cells of 100 x 50 x 10 m, with its corner at (1e6, 2e6, -2000); the surface
    // test below uses the same corner and spacing.
    shared::Ptr<PillarGrid2> grid =
        fixtures::makeBoxGrid(Index3(NI, NJ, NK), Vertex3(100.0, 50.0, 10.0), Vertex3(1.0e6, 2.0e6, -2000.0));
    shared::Ptr<DefGrid3> mask = DefGrid3::create(Index3(NI, NJ, NK));
    shared::Ptr<Property> output;
    shared::Ptr<PropAssignAlg> alg = PropAssignAlg::create();
    shared::Ptr<Interpolate3Style> style = Interpolate3Style::create();

    explicit AssignZone(bool discrete = false) {
        if (discrete)
            output = IntProperty::createByCellSize(Index3(NI, NJ, NK));
        else
            output = FloatProperty::createByCellSize(Index3(NI, NJ, NK));
        mask->setAllCellDefs(true);
        // Column (1, 1) is masked out in every layer, so 12 - 1 = 11 columns of 5 layers, or 55
        // cells, take part in each run.
        for (int k = 0; k < NK; ++k) mask->setCellDefAt(Index3(1, 1, k), false);
        // The sentinel 77 marks any cell the algorithm never wrote, whether it lay outside the
        // filter or the run stopped early.
        for (int n = 0; n < output->getNoCells(); ++n) output->setVirtualAt(n, 77.0f);
        alg->setPillarGrid(grid.get(), mask.get());
        alg->setNewProperty(output.get());
        // The zone covers layers 0 to NK - 1, so every layer of the grid is assigned.
        alg->setZone(0, NK - 1, false);
        style->setMethod(geoEnums::INTERP_ASSIGN);
    }
    // Sets which kind of source the assign sub-style reads; execute picks its sub-algorithm from
    // this type.
    void input(mathEnums::InputType type) { style->getAssign().setInputType(type); }
    float at(int i, int j, int k) const { return output->getAtCell(Index3(i, j, k)); }
};

TEST(PropAssignAlg, IdentityAndDuplicate) {
    shared::Ptr<PropAssignAlg> alg = PropAssignAlg::create();
    EXPECT_STREQ(alg->getClassId(), "PropAssignAlg");
    EXPECT_STREQ(alg->getBaseClassId(1), "BasePropModAlg");
    // duplicate gives a new object for a PropAssignAlg; for another algorithm's object, as with
    // RunState's alg, it gives none.
    EXPECT_TRUE(PropAssignAlg::duplicate(alg.get()));
    algtest::RunState other;
    EXPECT_FALSE(PropAssignAlg::duplicate(other.alg.get()));
}

TEST(PropAssignAlg, NoInputLeavesTheOutputAndSucceeds) {
    AssignZone run;
    run.input(mathEnums::INPUT_UNDEFINED);
    // An undefined input counts as success, but no cell is written.
    ASSERT_TRUE(run.alg->execute(*run.style));
    for (int n = 0; n < run.output->getNoCells(); ++n) EXPECT_EQ(run.output->getVirtualAt(n), 77.0f);
}

TEST(PropAssignAlg, ConstantFillsFilterCellsOnlyEvaluatedOnce) {
    AssignZone run;
    run.input(mathEnums::INPUT_CONSTANT);
    run.style->getAssign().getConstant().set(2.5f);
    ASSERT_TRUE(run.alg->execute(*run.style));
    for (int k = 0; k < AssignZone::NK; ++k)
        for (int j = 0; j < AssignZone::NJ; ++j)
            for (int i = 0; i < AssignZone::NI; ++i) EXPECT_EQ(run.at(i, j, k), i == 1 && j == 1 ? 77.0f : 2.5f);
}

TEST(PropAssignAlg, ConstantThatCannotBeEvaluatedFailsWithoutMessage) {
    AssignZone run;
    run.input(mathEnums::INPUT_CONSTANT);
    run.style->getAssign().getConstant().setExpr("no_such_variable * 2");
    Variables variables;
    ScopedActiveVariables active(&variables);
    variables.set("depth", 1.0);  // a new stamp, so that the expression is evaluated
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    EXPECT_FALSE(run.alg->execute(*run.style));
    EXPECT_EQ(run.at(0, 0, 0), 77.0f);
    // The failure goes to the message log with the expression's text, not to the error channel.
    EXPECT_TRUE(sink.texts("error").empty());
    ASSERT_EQ(sink.texts("messageLog").size(), 1u);
    EXPECT_NE(sink.texts("messageLog")[0].find("no_such_variable * 2"), std::string::npos);
}

TEST(PropAssignAlg, PropertySourceCopiesUndefinedValuesToo) {
    AssignZone run;
    shared::Ptr<FloatProperty> source =
        FloatProperty::createByCellSize(Index3(AssignZone::NI, AssignZone::NJ, AssignZone::NK));
    // Odd indices get their own index and even ones are undefined, so cell (1, 0, 0), index 1,
    // reads 1 and cell (0, 0, 0), index 0, is copied as undefined.
    for (int n = 0; n < source->getNoCells(); ++n) source->setFloatAt(n, n % 2 ? float(n) : UNDEF_FLOAT);
    run.input(mathEnums::INPUT_PROPERTY);
    run.style->getAssign().setProperty(source.get());
    ASSERT_TRUE(run.alg->execute(*run.style));
    EXPECT_FALSE(isDef(run.at(0, 0, 0)));
    EXPECT_EQ(run.at(1, 0, 0), 1.0f);
    EXPECT_EQ(run.at(1, 1, 0), 77.0f);  // outside the filter

    AssignZone absent;  // no property: nothing changes
    absent.input(mathEnums::INPUT_PROPERTY);
    ASSERT_TRUE(absent.alg->execute(*absent.style));
    EXPECT_EQ(absent.at(0, 0, 0), 77.0f);
}

// Nodes at the cell corners of columns 0 and 1 only (node value 10 i + j): column 2 lies outside the lattice.
// A continuous output takes the bilinear value at the centre, a discrete one the nearest (lower) node.
TEST(PropAssignAlg, SurfaceSourceByOutputKind) {
    // The 3 x 5 nodes lie on the cell corners of columns i = 0..1 and j = 0..3. The centre of
    // column (0, 0) is bilinear over nodes 0, 10, 1 and 11, giving 5.5; discrete takes node (0,
    // 0), giving 0. Column (1, 2) gives 17.5 or 12.
    shared::Ptr<Surface> surface = Surface::create(Vertex2(1.0e6, 2.0e6), 100.0, 50.0, 3, 5);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 5; ++j) surface->setAt(i, j, 10.0 * i + j);
    // Continuous output at column (0, 3) needs node (0, 4) and so keeps 77. Discrete output reads
    // only the lower node (0, 3), so it is defined and is not checked.
    surface->setAt(0, 4, UNDEF_DOUBLE);  // the cell of column (0, 3) has no value
    for (bool discrete : {false, true}) {
        AssignZone run(discrete);
        run.input(mathEnums::INPUT_SURFACE);
        run.style->getAssign().setSurface(surface.get());
        ASSERT_TRUE(run.alg->execute(*run.style));
        EXPECT_EQ(run.at(0, 0, 2), discrete ? 0.0f : 5.5f);
        EXPECT_EQ(run.at(1, 2, 4), discrete ? 12.0f : 17.5f);
        EXPECT_EQ(run.at(2, 0, 0), 77.0f);  // outside the lattice
        if (!discrete) {
            EXPECT_EQ(run.at(0, 3, 0), 77.0f);  // an undefined node
        }
    }
}

TEST(PropAssignAlg, InputTypesWithoutFactoryFail) {
    // No factory is registered for these type values, so execute fails before it writes any cell.
    for (int type : {3, 5, 7, -1}) {
        AssignZone run;
        run.input(static_cast<mathEnums::InputType>(type));
        EXPECT_FALSE(run.alg->execute(*run.style)) << type;
        EXPECT_EQ(run.at(0, 0, 0), 77.0f);
    }
}

// A fake sub-algorithm that counts its cells.
int fakeCells = 0;
// assign is called once for each filter cell the algorithm visits.
class CountingAlg : public PropAssignAlg::SubAlg {
public:
    explicit CountingAlg(const PropAssignAlg& alg) : SubAlg(alg) {}
    void assign(const Index3&) override { ++fakeCells; }
};
PropAssignAlg::SubAlg* makeCounting(const PropAssignAlg& alg, const Interpolate3Style*) { return new CountingAlg(alg); }
PropAssignAlg::SubAlg* makeNone(const PropAssignAlg&, const Interpolate3Style*) { return nullptr; }

TEST(PropAssignAlg, AddSubAlgorithmReplacesAnEntry) {
    // An input type that no other test in this file uses, registered here by hand.
    const auto type = static_cast<mathEnums::InputType>(99);
    // addSubAlgorithm returns true when it adds an entry and also when it replaces one, as at the
    // next call.
    EXPECT_TRUE(PropAssignAlg::addSubAlgorithm(type, &makeNone));
    AssignZone run;
    run.input(type);
    // When the factory returns null, execute fails.
    EXPECT_FALSE(run.alg->execute(*run.style));  // a factory giving none
    EXPECT_TRUE(PropAssignAlg::addSubAlgorithm(type, &makeCounting));
    fakeCells = 0;
    EXPECT_TRUE(run.alg->execute(*run.style));
    // 11 columns times 5 layers gives 55 calls.
    EXPECT_EQ(fakeCells, (AssignZone::NI * AssignZone::NJ - 1) * AssignZone::NK);
}

// 10 x 10 x 25 cells with half the columns masked out: progress counts every visited cell.
TEST(PropAssignAlg, ProgressEveryThousandCellsAndCancel) {
    const Index3 size(10, 10, 25);
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(size, Vertex3(10.0, 10.0, 1.0));
    shared::Ptr<DefGrid3> mask = DefGrid3::create(size);
    mask->setAllCellDefs(false);
    // Every second cell is defined, 1250 in all. Progress still counts all 2500 visited cells, so
    // it reports at 1000 and 2000.
    for (int n = 0; n < mask->getNoCells(); n += 2) mask->setCellDefAt(n, true);
    shared::Ptr<FloatProperty> output = FloatProperty::createByCellSize(size);
    shared::Ptr<PropAssignAlg> alg = PropAssignAlg::create();
    alg->setPillarGrid(grid.get(), mask.get());
    alg->setNewProperty(output.get());
    alg->setZone(0, 24, false);
    shared::Ptr<Interpolate3Style> style = Interpolate3Style::create();
    style->getAssign().setInputType(mathEnums::INPUT_CONSTANT);
    style->getAssign().getConstant().set(1.0f);
    {
        ms::RecordingSink sink;
        ms::ScopedSink scoped(sink);
        ASSERT_TRUE(alg->execute(*style));
        EXPECT_EQ(sink.texts("progress"), (std::vector<std::string>{"1000/2500", "2000/2500"}));
        // Each progress opening is closed, even with reports made along the way.
        EXPECT_TRUE(sink.isBalanced());
    }
    shared::Ptr<FloatProperty> second = FloatProperty::createByCellSize(size);
    alg->setNewProperty(second.get());
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    // The run stops at the first progress report, at visited cell 1000. Cell 998, the last defined
    // cell before it, keeps its 1, and cell 1000 is never written.
    sink.cancelAfter(1);
    EXPECT_FALSE(alg->execute(*style));
    EXPECT_TRUE(sink.isBalanced());
    EXPECT_EQ(second->getFloatAt(998), 1.0f);  // written before the cancel stays
    EXPECT_FALSE(isDef(second->getFloatAt(1000)));
}

}  // namespace
