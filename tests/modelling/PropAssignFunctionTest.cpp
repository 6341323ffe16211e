// The assignment of a function of the host (input type 6): the record's computed property read cell by cell,
// alone and through the modelling run driver.
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/MainPropModAlg.h"
#include "celloria/modelling/PropAssignAlg.h"
#include "celloria/properties/VerticalTrendProperty.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Undef.h"
#include "host/shapes/Function2.h"
#include "host/util/RecordingSink.h"
#include "tests/modelling/AlgTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr int NI = 3, NJ = 4, NK = 5;

// 3 x 4 x 5 box cells of 100 x 50 x 10 m with the top at z = -2000 (centres at -2005, -2015, ...). The
// function of the centre elevation is 1, 2, 3 in layers 0, 1, 2 and has no value below: layers 3 and 4 lie
// outside its points. The mask leaves out column (1, 1); the output starts at 77.
struct FunctionZone {
    shared::Ptr<PillarGrid2> grid =
        fixtures::makeBoxGrid(Index3(NI, NJ, NK), Vertex3(100.0, 50.0, 10.0), Vertex3(1.0e6, 2.0e6, -2000.0));
    shared::Ptr<Function2> function = Function2::create();
    shared::Ptr<VerticalTrendProperty> trend;
    shared::Ptr<DefGrid3> mask = DefGrid3::create(Index3(NI, NJ, NK));
    shared::Ptr<Property> output;
    shared::Ptr<Interpolate3Style> style = Interpolate3Style::create();

    explicit FunctionZone(bool discrete = false) {
        function->addPoint(-2025.0, 3.0);
        function->addPoint(-2005.0, 1.0);
        trend = VerticalTrendProperty::create(function.get(), propEnums::TREND_DEPTH, 0, NK - 1, grid.get());
        output = discrete ? shared::Ptr<Property>(IntProperty::createByCellSize(Index3(NI, NJ, NK)))
                          : shared::Ptr<Property>(FloatProperty::createByCellSize(Index3(NI, NJ, NK)));
        for (int n = 0; n < output->getNoCells(); ++n) output->setVirtualAt(n, 77.0f);
        mask->setAllCellDefs(true);
        for (int k = 0; k < NK; ++k) mask->setCellDefAt(Index3(1, 1, k), false);
        style->setMethod(geoEnums::INTERP_ASSIGN);
        style->getAssign().setInputType(mathEnums::INPUT_FUNCTION);
        style->getAssign().setVirtualProperty(trend);
    }
    // The algorithm on layers kTop..kBase.
    shared::Ptr<PropAssignAlg> algorithm(int kTop, int kBase) const {
        shared::Ptr<PropAssignAlg> alg = PropAssignAlg::create();
        alg->setPillarGrid(grid.get(), mask.get());
        alg->setNewProperty(output.get());
        alg->setZone(kTop, kBase, false);
        return alg;
    }
    float at(int i, int j, int k) const { return output->getAtCell(Index3(i, j, k)); }
};

TEST(PropAssignFunction, FilterCellsOfTheZoneTakeTheFunctionWhateverItIs) {
    for (bool discrete : {false, true}) {
        SCOPED_TRACE(discrete ? "discrete output" : "float output");
        FunctionZone zone(discrete);
        const int references = zone.trend->getRefCount();
        ASSERT_TRUE(zone.algorithm(0, 3)->execute(*zone.style));
        for (int j = 0; j < NJ; ++j)
            for (int i = 0; i < NI; ++i) {
                if (i == 1 && j == 1) {
                    for (int k = 0; k < NK; ++k) EXPECT_EQ(zone.at(i, j, k), 77.0f) << "outside the mask";
                    continue;
                }
                EXPECT_EQ(zone.at(i, j, 0), 1.0f);
                EXPECT_EQ(zone.at(i, j, 1), 2.0f);
                EXPECT_EQ(zone.at(i, j, 2), 3.0f);
                EXPECT_EQ(zone.at(i, j, 3), UNDEF_FLOAT) << "no function value: the cell becomes undefined";
                EXPECT_EQ(zone.at(i, j, 4), 77.0f) << "below the zone's layers";
            }
        if (discrete) {
            const IntProperty* codes = IntProperty::narrow(zone.output.get());
            EXPECT_EQ(codes->getIntAt(Index3(0, 0, 2)), 3);
            EXPECT_EQ(codes->getIntAt(Index3(0, 0, 3)), UNDEF_INT);  // never a number made of the undefined value
        }
        EXPECT_EQ(zone.trend->getRefCount(), references) << "the sub-algorithm keeps no reference after the run";
    }
}

TEST(PropAssignFunction, WithoutAComputedPropertyNothingChanges) {
    FunctionZone zone;
    zone.style->getAssign().setVirtualProperty(nullptr);
    ASSERT_TRUE(zone.algorithm(0, NK - 1)->execute(*zone.style));
    for (int n = 0; n < zone.output->getNoCells(); ++n) EXPECT_EQ(zone.output->getVirtualAt(n), 77.0f);
}

// Through the driver: the conditioning value of a well cell stays when the record keeps upscaled cells
// unchanged and is overwritten otherwise; the cells the function leaves undefined are not filled as holes
// (the assignment fills holes only for a surface), and the masked column takes the copy property.
TEST(PropAssignFunction, InAModellingRun) {
    for (bool keepUpscaled : {true, false}) {
        SCOPED_TRACE(keepUpscaled ? "upscaled cells kept" : "upscaled cells assigned");
        FunctionZone zone;
        for (int n = 0; n < zone.output->getNoCells(); ++n) zone.output->setVirtualAt(n, UNDEF_FLOAT);
        const Index3 wellCell(2, 3, 1);
        shared::Ptr<FloatProperty> conditioning = FloatProperty::createByCellSize(Index3(NI, NJ, NK));
        conditioning->setFloatAt(wellCell, 9.5f);
        shared::Ptr<LogsInCells> wells = algtest::makeWells({{wellCell}});
        shared::Ptr<FloatProperty> copy = FloatProperty::createByCellSize(Index3(NI, NJ, NK));
        for (int n = 0; n < copy->getNoCells(); ++n) copy->setFloatAt(n, 0.5f);
        zone.style->getAssign().isUpscaledUnchanged(keepUpscaled);
        zone.style->doCalculate(true);

        shared::Ptr<MainPropModAlg> driver = MainPropModAlg::create();
        driver->setPillarGrid(zone.grid.get(), zone.mask.get());
        driver->setNewProperty(zone.output.get());
        driver->setOldProperty(conditioning.get());
        driver->setLogsInCells(wells.get());
        driver->setZone(0, NK - 1, false);
        driver->setExtZoneName("Z");
        driver->setCopyProperty(copy.get());
        ms::RecordingSink sink;
        ms::ScopedSink scoped(sink);
        ASSERT_TRUE(driver->mainExecute(zone.style.get(), true));

        EXPECT_EQ(zone.at(wellCell.i, wellCell.j, wellCell.k), keepUpscaled ? 9.5f : 2.0f);
        EXPECT_EQ(zone.at(0, 0, 0), 1.0f);
        EXPECT_EQ(zone.at(2, 0, 2), 3.0f);
        for (int k = 3; k < NK; ++k) EXPECT_EQ(zone.at(0, 2, k), UNDEF_FLOAT) << "layer " << k << " filled";
        for (int k = 0; k < NK; ++k) EXPECT_EQ(zone.at(1, 1, k), 0.5f);
        EXPECT_EQ(sink.count("error"), 0);
    }
}

}  // namespace
