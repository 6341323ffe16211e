/*
 * Tests the base Property operations on float properties built by the proptest helpers: linear and
 * cell indexing, flips, filtered assignment and unary operations, undefining one value, limits,
 * info text, counts and cell-definition grids, swaps, resolution names and the factory functions.
 * Filters and sources whose lattice differs from the property are refused and leave the values and
 * the changed flag untouched. The last test replaces the process-wide discrete kind and puts the
 * saved one back.
 */
#include "celloria/properties/Property.h"

#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/PropertyFilter.h"
#include "host/util/Bools.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/properties/PropertyTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>

namespace {

using proptest::makeFloat;
using proptest::makeMask;
using proptest::valuesOf;

TEST(Property, LinearIndexAndCellAgree) {
    shared::Ptr<FloatProperty> p = makeFloat(Index3(4, 3, 2));
    // The linear index is n = i + 4 j + 12 k on a 4 x 3 x 2 lattice: 12 is (0, 0, 1), 5 is (1, 1,
    // 0), and 23 is the last cell, (3, 2, 1).
    EXPECT_EQ(p->getVirtualAt(12), proptest::patternAt(Index3(0, 0, 1)));
    EXPECT_EQ(p->getVirtualAt(5), proptest::patternAt(Index3(1, 1, 0)));
    EXPECT_EQ(p->getAtCell(Index3(3, 2, 1)), p->getVirtualAt(23));
    // i = 4 lies past the lattice and reads FLT_MAX.
    EXPECT_EQ(p->getAtCell(Index3(4, 0, 0)), FLT_MAX);
}

TEST(Property, FlipMirrorsAlongEachAxis) {
    shared::Ptr<FloatProperty> p = makeFloat(Index3(3, 2, 2));
    const std::vector<float> original = valuesOf(*p);
    ASSERT_TRUE(p->flip(TinyIndices<3>::I));
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j) {
            EXPECT_EQ(p->getAtCell(Index3(0, j, k)), proptest::patternAt(Index3(2, j, k)));
            EXPECT_EQ(p->getAtCell(Index3(1, j, k)), proptest::patternAt(Index3(1, j, k)));  // middle stays
            EXPECT_EQ(p->getAtCell(Index3(2, j, k)), proptest::patternAt(Index3(0, j, k)));
        }
    ASSERT_TRUE(p->flip(TinyIndices<3>::I));
    EXPECT_EQ(valuesOf(*p), original);
    ASSERT_TRUE(p->flip(TinyIndices<3>::K));
    EXPECT_EQ(p->getAtCell(Index3(2, 1, 0)), proptest::patternAt(Index3(2, 1, 1)));
    ASSERT_TRUE(p->flip(TinyIndices<3>::J));
    // After K then J, cell (2, 1, 0) holds what K moved to (2, 0, 0), which is the pattern of (2,
    // 0, 1).
    EXPECT_EQ(p->getAtCell(Index3(2, 1, 0)), proptest::patternAt(Index3(2, 0, 1)));
    // The changed flag is cleared first, so the test can show that a refused flip on the non-axis
    // value 3 sets nothing.
    p->setChanged(false);
    EXPECT_FALSE(p->flip(static_cast<TinyIndices<3>::Index>(3)));
    EXPECT_FALSE(p->isChanged());
}

TEST(Property, AssignWritesTheSelectedOrTheRejectedCells) {
    const Index3 size(3, 1, 1);
    shared::Ptr<DefGrid3> mask = makeMask(size, {0, 2});
    const PropertyFilter filter(mask.get());
    shared::Ptr<FloatProperty> p = makeFloat(size, nullptr, [](const Index3&) { return 1.0f; });
    // The mask selects cells 0 and 2. With the last argument false, only the rejected cell 1 is
    // written.
    EXPECT_TRUE(p->assign(7.0f, filter, false));
    EXPECT_EQ(valuesOf(*p), (std::vector<float>{1, 7, 1}));
    EXPECT_TRUE(p->assign(5.0f, filter, true));
    EXPECT_EQ(valuesOf(*p), (std::vector<float>{5, 7, 5}));

    shared::Ptr<FloatProperty> source = makeFloat(size);
    // The pattern source holds 0, 1, 2, and only cell 1 copies its value of 1.
    EXPECT_TRUE(p->assign(source.get(), filter, false));
    EXPECT_EQ(valuesOf(*p), (std::vector<float>{5, 1, 5}));
    EXPECT_FALSE(p->assign(static_cast<const VirtualProperty*>(nullptr), filter, true));

    // Selected cells 0 and 2 are negated, while cell 1 keeps its 1.
    EXPECT_TRUE(p->unaryOperation([](float v) { return isDef(v) ? -v : 0.0f; }, filter, true));
    EXPECT_EQ(valuesOf(*p), (std::vector<float>{-5, 1, -5}));
    EXPECT_FALSE(p->unaryOperation(nullptr, filter, true));

    // Nothing chosen: false.
    shared::Ptr<DefGrid3> none = makeMask(size, {});
    EXPECT_FALSE(p->assign(3.0f, PropertyFilter(none.get()), true));
}

// Regression: a source of another size was read past its cells; mended in 47eaedc.
TEST(Property, FilterOrSourceOfAnotherSizeChangesNothing) {
    const Index3 size(3, 2, 1);
    shared::Ptr<FloatProperty> p = makeFloat(size);
    const std::vector<float> before = valuesOf(*p);
    shared::Ptr<DefGrid3> otherMask = DefGrid3::create(Index3(3, 3, 1));
    const PropertyFilter other(otherMask.get());
    shared::Ptr<FloatProperty> smaller = makeFloat(Index3(3, 1, 1));
    // A 3 x 3 x 1 mask and a 3 x 1 x 1 source both mismatch the 3 x 2 x 1 property. Every call
    // below returns false, zero or null.
    EXPECT_FALSE(p->assign(1.0f, other, true));
    EXPECT_FALSE(p->assign(smaller.get(), PropertyFilter::null(), true));
    EXPECT_FALSE(p->unaryOperation([](float) { return 0.0f; }, other, true));
    EXPECT_EQ(p->findNumDefCellsForFilter(other), 0);
    Window1 limit;
    EXPECT_FALSE(p->findLimit(limit, other, false));
    EXPECT_FALSE(p->createCellDefsGrid(other, nullptr));
    EXPECT_EQ(valuesOf(*p), before);
    EXPECT_FALSE(p->isChanged());
}

TEST(Property, ForceUndefForTurnsOneValueUndefined) {
    shared::Ptr<FloatProperty> p = makeFloat(Index3(4, 1, 1), nullptr, [](const Index3& c) { return float(c.i % 2); });
    // The values alternate 0 and 1, and each 1 becomes FLT_MAX.
    EXPECT_TRUE(p->forceUndefFor(1.0f));
    EXPECT_EQ(valuesOf(*p), (std::vector<float>{0, FLT_MAX, 0, FLT_MAX}));
    // No 1 is left, so nothing changes and the call returns false.
    EXPECT_FALSE(p->forceUndefFor(1.0f));
    p->setChanged(false);
    // Asking to undefine the undefined marker itself changes nothing.
    EXPECT_FALSE(p->forceUndefFor(FLT_MAX));
    EXPECT_FALSE(p->isChanged());
}

TEST(Property, FindLimit) {
    const Index3 size(4, 1, 1);
    shared::Ptr<FloatProperty> p = makeFloat(size, nullptr, [](const Index3& c) { return -float(c.i); });
    shared::Ptr<DefGrid3> mask = makeMask(size, {0, 1, 2});
    Window1 limit;
    // Values at or below 0 only, positive values asked for.
    EXPECT_FALSE(p->findLimit(limit, PropertyFilter(mask.get()), true));
    // On failure both ends are left at FLT_MAX; the 0 in cell 0 is not counted as positive.
    EXPECT_EQ(limit.lo, double(FLT_MAX));
    EXPECT_EQ(limit.hi, double(FLT_MAX));
    ASSERT_TRUE(p->findLimit(limit, PropertyFilter(mask.get()), false));
    // Mask cells 0 to 2 hold 0, -1 and -2.
    EXPECT_EQ(limit.lo, -2.0);
    EXPECT_EQ(limit.hi, 0.0);
    // A filter of every cell takes the limits of the whole value set.
    ASSERT_TRUE(p->findLimit(limit, PropertyFilter::null(), false));
    EXPECT_EQ(limit.lo, -3.0);
    EXPECT_EQ(limit.hi, 0.0);
}

TEST(Property, InfoLines) {
    shared::Ptr<FloatProperty> p = makeFloat(Index3(4, 3, 2));
    StringVector names;
    p->findInfo(names, true);
    ASSERT_GE(names.size(), 5u);
    // The first label is empty, and the names and values form parallel lists.
    EXPECT_EQ(names[0], CString(""));
    EXPECT_EQ(names[1], CString("Cells (nI x nJ x nK)"));
    EXPECT_EQ(names[2], CString("Total number of cells"));
    EXPECT_EQ(names[3], CString("Property resolution"));
    EXPECT_EQ(names[4], CString("Compressed by"));
    StringVector values;
    p->findInfo(values, false);
    ASSERT_EQ(values.size(), names.size());
    EXPECT_EQ(values[1], CString("4 x 3 x 2"));
    EXPECT_EQ(values[2], CString("24"));
    EXPECT_EQ(values[3], CString("Per cell (uncompressed)"));
    // An uncompressed property stores one value per cell, 100% of the cell count.
    EXPECT_EQ(values[4], CString("100.00% of cell size"));
}

TEST(Property, CountsAndCellDefinitionGridsOverAFilter) {
    const Index3 size(3, 1, 2);
    shared::Ptr<FloatProperty> p = makeFloat(size);
    // Linear cell 4 is (1, 0, 1) in the 3 x 1 x 2 lattice.
    p->setFloatAt(4, UNDEF_FLOAT);
    PropertyFilter layer;
    layer.setInsideZone(1, 1);
    // Zone 1 to 1 selects layer k = 1, cells 3 to 5, of which cell 4 is undefined, leaving 2.
    // Without a filter, 5 of the 6 cells are defined.
    EXPECT_EQ(p->findNumDefCellsForFilter(layer), 2);
    EXPECT_EQ(p->findNumDefCellsForFilter(PropertyFilter::null()), 5);

    shared::Ptr<DefGrid3> mask = makeMask(size, {0, 3, 5});
    // Cell 0 is in the mask but lies in layer 0, and cell 4 is neither masked nor defined, so only
    // cells 3 and 5 come out set.
    shared::Ptr<DefGrid3> cells = p->createCellDefsGrid(layer, mask.get());
    ASSERT_TRUE(cells);
    for (int n = 0; n < 6; ++n) EXPECT_EQ(cells->isCellDefAt(n), n == 3 || n == 5) << n;
    shared::Ptr<DefGrid3> otherMask = DefGrid3::create(Index3(6, 1, 1));
    // A 6 x 1 x 1 mask has the same cell count but another shape, and it is refused.
    EXPECT_FALSE(p->createCellDefsGrid(layer, otherMask.get()));

    Bools six(6), five(5);
    EXPECT_TRUE(p->hasSameSize(&six));
    EXPECT_FALSE(p->hasSameSize(&five));
    // A null set counts as matching any size.
    EXPECT_TRUE(p->hasSameSize(nullptr));
    six.set(2);
    EXPECT_TRUE(Property::isTrue(&six, 2));
    EXPECT_FALSE(Property::isTrue(&six, 3));
    // A null set reports every index as true.
    EXPECT_TRUE(Property::isTrue(nullptr, 3));
}

TEST(Property, SwapCellExchangesValues) {
    shared::Ptr<FloatProperty> p = makeFloat(Index3(2, 2, 1));
    // Pattern values 0 at (0, 0, 0) and 11 at (1, 1, 0) change places.
    p->swapCell(Index3(0, 0, 0), Index3(1, 1, 0));
    EXPECT_EQ(p->getFloatAt(0), 11.0f);
    EXPECT_EQ(p->getFloatAt(3), 0.0f);
    p->swapCell(Index3(0, 0, 0), Index3(5, 5, 5));  // outside: nothing
    EXPECT_EQ(p->getFloatAt(0), 11.0f);
}

struct ResolutionCase {
    const char* name;
    int code;
    friend void PrintTo(const ResolutionCase& c, std::ostream* os) { *os << c.name; }
};

class PropertyResolutionTexts : public testing::TestWithParam<ResolutionCase> {};

TEST_P(PropertyResolutionTexts, NameTheResolution) {
    class Fixed : public FloatProperty {
    public:
        explicit Fixed(int code) : code_(code) {}
        // Fixed reports the chosen code and sends the text request to the base Property version,
        // so the base's naming of each code is what gets tested.
        Resolution getResolution() const override { return Resolution(code_); }
        CString getResolutionText() const override { return Property::getResolutionText(); }

    private:
        int code_;
    };
    shared::Ptr<Fixed> p(new Fixed(GetParam().code));
    EXPECT_EQ(p->getResolutionText(), CString(GetParam().name));
}

// Codes 0 to 4 have names; 9 is outside them.
INSTANTIATE_TEST_SUITE_P(Property, PropertyResolutionTexts,
                         testing::Values(ResolutionCase{"Per cell", 0}, ResolutionCase{"Per segment and zone", 1},
                                         ResolutionCase{"Per segment", 2}, ResolutionCase{"Per zone", 3},
                                         ResolutionCase{"One single value", 4},
                                         ResolutionCase{"Undefined resolution", 9}),
                         fixtures::CaseName());

TEST(Property, FactoriesChooseTheKind) {
    shared::Ptr<Property> p = Property::createByCellSize(Index3(2, 2, 1), false, nullptr);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isA(FloatProperty::ID));
    EXPECT_EQ(p->getSize(), 4);
    EXPECT_TRUE(Property::create(false));
    EXPECT_EQ(Property::createBySameSize(p.get(), false)->getSize(), 4);
    shared::Ptr<proptest::FunctionProperty> source =
        proptest::makeFunction(Index3(2, 1, 1), [](const Index3& c) { return float(c.i) + 0.5f; });
    // createByVirtual copies each virtual value, so cell 1 of the source computes 1 + 0.5.
    shared::Ptr<Property> copy = Property::createByVirtual(source.get(), nullptr);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getVirtualAt(1), 1.5f);
    EXPECT_FALSE(Property::createByVirtual(nullptr, nullptr));

    // The discrete branches answer through the registered integer kind.
    const Property::DiscreteKind saved = Property::getDiscreteKind();
    // With an empty kind, every discrete factory returns null.
    Property::setDiscreteKind(Property::DiscreteKind{});
    EXPECT_FALSE(Property::create(true));
    EXPECT_FALSE(Property::createByCellSize(Index3(2, 2, 1), true, nullptr));
    EXPECT_FALSE(Property::createBySameSize(p.get(), true));
    Property::DiscreteKind stand;
    stand.createByCellSize = [](const Index3& cells, const Grid3IndexMap* map) -> shared::Ptr<Property> {
        // The registered function adds a layer, so a size of 8 instead of 4 shows that it built
        // the property.
        return FloatProperty::createByCellSize(Index3(cells.i, cells.j, cells.k + 1), map);
    };
    Property::setDiscreteKind(stand);
    shared::Ptr<Property> byKind = Property::createByCellSize(Index3(2, 2, 1), true, nullptr);
    ASSERT_TRUE(byKind);
    EXPECT_EQ(byKind->getSize(), 8);
    Property::setDiscreteKind(saved);
}

}  // namespace
