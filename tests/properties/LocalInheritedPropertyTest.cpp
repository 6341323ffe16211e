/*
 * Tests a property that holds no values of its own and reads each local cell through a parent
 * link. A query maps the local cell index to a parent cell index, and the parent property supplies
 * the value found there. The Link fixture sets this up with a query table, a counting holder, a
 * three-cell float parent and a four-cell local property, and its handles each take one holder
 * reference. The tests cover reads with and without a link, writes that change nothing, copies,
 * archives and rebuilds that drop the link, balanced holder references, and filtering and
 * statistics that follow the parent's values and discreteness.
 */
#include "celloria/properties/LocalInheritedProperty.h"

#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "celloria/properties/PropertyFilter.h"
#include "host/base/NumberFilterStyle.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/HistogramDesc.h"
#include "host/math/StatDesc.h"
#include "host/math/Undef.h"
#include "host/util/Str.h"
#include "tests/fixtures/CountingSimHolder.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"
#include "tests/properties/PropertyTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Qmk::Trov::SimGrid::ISimParentQuery;
using ParentQuery = LocalInheritedProperty::ParentQuery;

// Parent index of each local index by a table; -1 beyond it.
struct TableQuery : ISimParentQuery {
    // Indexed by local cell index, each entry is the parent cell index for that cell.
    std::vector<int> parents;
    // Any index outside the table maps to -1, so such cells have no parent.
    int getParentCellIndex(int n) const override { return n >= 0 && n < int(parents.size()) ? parents[size_t(n)] : -1; }
    int getNoSourceCells(int) const override { return 0; }
    int getSourceCellIndex(int, int) const override { return -1; }
};

// A local grid of 2 x 1 x 2 cells; a parent of 3 x 1 x 1 cells with values 1, 2, 3.
struct Link {
    TableQuery query;
    fixtures::CountingSimHolder holder;
    shared::Ptr<FloatProperty> parent =
        proptest::makeFloat(Index3(3, 1, 1), nullptr, [](const Index3& c) { return float(c.i + 1); });
    shared::Ptr<LocalInheritedProperty> local = LocalInheritedProperty::create(Index3(2, 1, 2));

    // Local cell 0 maps to parent cell 0 (value 1) and cell 1 to parent cell 2 (value 3); cell 2
    // maps to -1 and cell 3 to 7, which is past the parent's three cells.
    Link() { query.parents = {0, 2, -1, 7}; }
    // A handle holding one reference of its own on the holder.
    ParentQuery handle() {
        // The reference is taken before the handle exists. The property gives it back when its
        // link is replaced, cleared or destroyed, and the checks that refs returns to 1 depend on
        // that.
        holder.addRef();
        return ParentQuery(&query, &holder);
    }
};

TEST(LocalInheritedProperty, ReadsThroughTheLinkOnly) {
    Link link;
    LocalInheritedProperty& p = *link.local;
    EXPECT_EQ(p.getCell3Size(), Index3(2, 1, 2));
    int i = 5;
    double d = 5.0;
    const auto expectUndefined = [&](int n) {
        // An undefined read returns the largest finite float and the undefined integer marker.
        EXPECT_EQ(p.getVirtualAt(n), 3.4028235e38f) << n;
        EXPECT_EQ(p.getVirtualIntAt(n), UNDEF_INT) << n;
        EXPECT_FALSE(p.isDefAt(n)) << n;
        EXPECT_EQ(p.getStringAt(n), str::undef()) << n;
        // A failed sim read returns false and sets its out value to 0, which resets i and d from
        // their starting 5.
        EXPECT_FALSE(p.simGetIntPropValue(n, i));
        EXPECT_EQ(i, 0);
        EXPECT_FALSE(p.simGetFloatPropValue(n, d));
        EXPECT_EQ(d, 0.0);
    };
    expectUndefined(0);
    EXPECT_FALSE(p.isParentPropertySet());
    EXPECT_FALSE(p.isDiscrete());

    p.setParentProperty(link.handle(), link.parent.get());
    EXPECT_TRUE(p.isParentPropertySet());
    EXPECT_EQ(p.getAtCell(Index3(0, 0, 0)), 1.0f);
    // Local cell 1 maps to parent cell 2, whose value is 3, and the integer read gives the same 3.
    EXPECT_EQ(p.getFloatAt(1), 3.0f);
    EXPECT_EQ(p.getIntAt(1), 3);
    EXPECT_TRUE(p.isCellDefAt(Index3(1, 0, 0)));
    EXPECT_EQ(p.getStringAt(1), link.parent->getStringAt(2));
    EXPECT_TRUE(p.simGetIntPropValue(1, i));
    EXPECT_EQ(i, 3);
    EXPECT_TRUE(p.simGetFloatPropValue(0, d));
    EXPECT_EQ(d, 1.0);
    expectUndefined(2);  // negative parent index
    expectUndefined(3);  // parent index beyond the parent
    expectUndefined(4);  // outside the local lattice
    // Index i = 2 lies past the local lattice's two cells in i, so the read is undefined.
    EXPECT_EQ(p.getAtCell(Index3(2, 0, 0)), 3.4028235e38f);
    EXPECT_EQ(p.getResolution(), Property::PER_CELL);
    EXPECT_FALSE(p.isGridDivided());
    EXPECT_EQ(p.getCompressedPercent(), 0.0f);

    // An empty handle or a null parent clears the link.
    p.setParentProperty(ParentQuery(), link.parent.get());
    EXPECT_FALSE(p.isParentPropertySet());
    expectUndefined(0);
    p.setParentProperty(link.handle(), link.parent.get());
    // A null parent clears the link even though a live handle is passed, and that handle's
    // reference is still given back.
    p.setParentProperty(link.handle(), nullptr);
    EXPECT_FALSE(p.isParentPropertySet());
    expectUndefined(0);
    // Three handles were taken and all three were given back, which leaves only the holder's own
    // reference.
    EXPECT_EQ(link.holder.refs, 1);
}

TEST(LocalInheritedProperty, WritesChangeNothing) {
    Link link;
    LocalInheritedProperty& p = *link.local;
    p.setParentProperty(link.handle(), link.parent.get());
    const std::vector<float> parentBefore = proptest::valuesOf(*link.parent);
    const std::vector<float> before = proptest::valuesOf(p);
    // Both changed flags are reset so that the final check shows no write below marked the parent
    // as changed.
    link.parent->setChanged(false);
    p.setChanged(false);
    p.setVirtualAt(0, 9.0f);
    p.setVirtualIntAt(0, 9);
    p.setAtCell(Index3(0, 0, 0), 9.0f);
    p.simSetFloatPropValue(0, 9.0);
    p.simSetIntPropValue(0, 9);
    p.clear();
    EXPECT_FALSE(p.convertToLogarithm(PropertyFilter::null()));
    EXPECT_FALSE(p.convertFromLogarithm(PropertyFilter::null()));
    EXPECT_FALSE(p.assign(9.0f, PropertyFilter::null(), true));
    EXPECT_FALSE(p.assign(link.parent.get(), PropertyFilter::null(), true));
    p.forceUndefFor(1.0f);
    p.flip(TinyIndices<3>::I);
    // No write, clear, conversion, assignment, forced undefined value or flip altered any local
    // value.
    EXPECT_EQ(proptest::valuesOf(p), before);
    EXPECT_EQ(proptest::valuesOf(*link.parent), parentBefore);
    EXPECT_FALSE(link.parent->isChanged());
}

TEST(LocalInheritedProperty, CopiesArchivesAndRebuildsDropTheLink) {
    Link link;
    LocalInheritedProperty& p = *link.local;
    p.setParentProperty(link.handle(), link.parent.get());
    {
        shared::Ptr<LocalInheritedProperty> copy = LocalInheritedProperty::duplicate(link.local.get());
        ASSERT_TRUE(copy);
        // The copy keeps the lattice size but not the link, while the original stays linked.
        EXPECT_FALSE(copy->isParentPropertySet());
        EXPECT_FALSE(copy->isDefAt(0));
        EXPECT_EQ(copy->getCell3Size(), Index3(2, 1, 2));
        EXPECT_TRUE(p.isDefAt(0));
        // Only a local inherited property can be duplicated; passing a float property gives null.
        EXPECT_FALSE(LocalInheritedProperty::duplicate(link.parent.get()));
    }

    const Bytes bytes = storeToBytes([&](CArchive& ar) { p.Serialize(ar); });
    // The serialized form is a zero version word followed by six 32-bit integers, copied in host
    // byte order.
    std::vector<BYTE> expected(4, 0);             // version 0
    const int32_t record[] = {1, 0, 0, 2, 1, 2};  // Property version, Numbers and MemorySaver, cells
    const BYTE* raw = reinterpret_cast<const BYTE*>(record);
    expected.insert(expected.end(), raw, raw + sizeof(record));
    EXPECT_EQ(bytes, expected);
    // Loading into the linked property leaves it unlinked with the same lattice size, because the
    // archive holds no link.
    loadFromBytes(bytes, [&](CArchive& ar) { p.Serialize(ar); });
    EXPECT_FALSE(p.isParentPropertySet());
    EXPECT_EQ(p.getCell3Size(), Index3(2, 1, 2));

    // Rebuild drops the link only when both flags are set.
    const struct {
        bool changed, rebuildFlag, cleared;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    for (const auto& c : cases) {
        // Each case relinks first, so a link cleared by one case does not carry into the next.
        p.setParentProperty(link.handle(), link.parent.get());
        p.setChanged(c.changed);
        p.setRebuildFlag(c.rebuildFlag);
        // Rebuild reports success in every case, but only the case that is both changed and
        // flagged drops the link.
        EXPECT_TRUE(p.rebuild());
        EXPECT_EQ(p.isParentPropertySet(), !c.cleared) << c.changed << c.rebuildFlag;
    }
    p.clearParentProperty();
    EXPECT_EQ(link.holder.refs, 1);
}

TEST(LocalInheritedProperty, HolderReferencesAreBalanced) {
    fixtures::CountingSimHolder holder;
    TableQuery query;
    // Every local cell reads parent cell 0, the only cell of the one-cell parent.
    query.parents = {0, 0, 0, 0};
    shared::Ptr<FloatProperty> parent = proptest::makeFloat(Index3(1, 1, 1));
    {
        shared::Ptr<LocalInheritedProperty> p = LocalInheritedProperty::create(Index3(2, 1, 2));
        const auto handle = [&] {
            holder.addRef();
            return ParentQuery(&query, &holder);
        };
        p->setParentProperty(handle(), parent.get());
        p->setParentProperty(handle(), parent.get());
        // The second set replaced the first link and gave its reference back, so apart from the
        // holder's own, only the live link's reference remains.
        EXPECT_EQ(holder.refs, 2);
        p->clearParentProperty();
        EXPECT_EQ(holder.refs, 1);
        p->setParentProperty(handle(), parent.get());
        // The copy takes no reference, since duplicates carry no link.
        shared::Ptr<LocalInheritedProperty> copy = LocalInheritedProperty::duplicate(p.get());
        EXPECT_EQ(holder.refs, 2);
    }
    // Leaving the scope destroys the linked property, which gives back its last reference.
    EXPECT_EQ(holder.refs, 1);
}

TEST(LocalInheritedProperty, FilteringAndStatisticsFollowTheParent) {
    Link link;
    LocalInheritedProperty& p = *link.local;
    shared::Ptr<DefGrid3> mask = DefGrid3::create(Index3(2, 1, 2));
    shared::Ptr<NumberFilterStyle> style = NumberFilterStyle::create();
    style->setActive(true);
    style->setMin(2.0f);
    style->setMax(5.0f);
    StatDesc stats;
    HistogramDesc histogram;
    ASSERT_TRUE(histogram.initContinuous(0.0, 4.0, 4, false, 2));
    // With no link, filtering, statistics and histograms all report false.
    EXPECT_FALSE(p.filterCells(mask.get(), style.get()));
    EXPECT_FALSE(p.findStatDescForFilter(stats, PropertyFilter::null(), static_cast<const PillarGrid2*>(nullptr), 1));
    EXPECT_FALSE(p.findHistogramForFilter(histogram, PropertyFilter::null(), PropertyFilter::null(),
                                          static_cast<const PillarGrid2*>(nullptr), 1.0));

    // Values 1 and 3 on cells 0 and 1 with volumes 1 and 3; cells 2 and 3 are undefined.
    p.setParentProperty(link.handle(), link.parent.get());
    const proptest::VolumeQuery volumes({1.0, 3.0, 5.0, 7.0});
    StatDesc weighted(false, true, true);
    // Weighting the two defined cells by volume gives a sum of 1*1 + 3*3 = 10 and a defined weight
    // of 1 + 3 = 4.
    ASSERT_TRUE(p.findStatDescForFilter(weighted, PropertyFilter::null(), volumes));
    EXPECT_FALSE(weighted.isDiscrete());
    EXPECT_DOUBLE_EQ(weighted.getSum(), 10.0);
    EXPECT_DOUBLE_EQ(weighted.getDefWeight(), 4.0);
    StatDesc plain;
    ASSERT_TRUE(p.findStatDescForFilter(plain, PropertyFilter::null(), volumes));
    // The default record takes the unweighted mean of the defined values, (1 + 3) / 2 = 2.
    EXPECT_DOUBLE_EQ(plain.getMean(), 2.0);
    shared::Ptr<DefGrid3> otherSize = DefGrid3::create(Index3(1, 1, 1));
    // A mask sized for another lattice makes the call fail.
    EXPECT_FALSE(p.findStatDescForFilter(plain, PropertyFilter(otherSize.get()), volumes));

    shared::Ptr<DefGrid3> second = proptest::makeMask(Index3(2, 1, 2), {1});
    ASSERT_TRUE(p.findHistogramForFilter(histogram, PropertyFilter::null(), PropertyFilter(second.get()), volumes));
    // The histogram spans 0 to 4 in four bins of width 1. Value 3 falls in bin 3 of one series and
    // value 1 in bin 1 of the other.
    EXPECT_EQ(histogram.getBins(0), (std::vector<double>{0, 0, 0, 1}));
    EXPECT_EQ(histogram.getBins(1), (std::vector<double>{0, 1, 0, 0}));
    EXPECT_FALSE(p.findHistogramForFilter(histogram, PropertyFilter::null(), PropertyFilter(otherSize.get()), volumes));

    // With the style's range of 2..5, cell 0 (value 1) is cleared and cell 1 (value 3) is kept.
    EXPECT_TRUE(p.filterCells(mask.get(), style.get()));
    EXPECT_FALSE(mask->isCellDefAt(0));
    EXPECT_TRUE(mask->isCellDefAt(1));

    // A discrete parent: codes, the integer filter and a discrete statistics record.
    shared::Ptr<IntProperty> codes = IntProperty::createByCellSize(Index3(3, 1, 1));
    // The codes are 1, 2 and 3, so local cells 0 and 1 again read 1 and 3.
    for (int n = 0; n < 3; ++n) codes->setVirtualIntAt(n, n + 1);
    p.setParentProperty(link.handle(), codes.get());
    EXPECT_TRUE(p.isDiscrete());
    StatDesc discrete(false, false, true);
    ASSERT_TRUE(p.findStatDescForFilter(discrete, PropertyFilter::null(), volumes));
    EXPECT_TRUE(discrete.isDiscrete());
    // The discrete record gives the same volume-weighted sum, 1*1 + 3*3 = 10.
    EXPECT_DOUBLE_EQ(discrete.getSum(), 10.0);
    shared::Ptr<DefGrid3> intMask = DefGrid3::create(Index3(2, 1, 2));
    shared::Ptr<DefGrid3> expectedMask = DefGrid3::create(Index3(2, 1, 2));
    const bool intResult = p.filterCells(intMask.get(), style.get());
    proptest::FunctionProperty same(Index3(2, 1, 2), [&](const Index3& c) { return p.getAtCell(c); });
    // With a discrete parent, filterCells must match the integer filter run on a property holding
    // the same per-cell values, in its result and in every mask cell.
    EXPECT_EQ(intResult, same.filterCellsInt(expectedMask.get(), style.get()));
    for (int n = 0; n < 4; ++n) EXPECT_EQ(intMask->isCellDefAt(n), expectedMask->isCellDefAt(n)) << n;
    p.clearParentProperty();
}

}  // namespace
