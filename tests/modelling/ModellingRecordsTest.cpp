/*
 * Checks DsStatistics as a cache for Interpolate3Style::getUseCodeStatic, which flags the facies
 * codes found in an inclusive layer range of a grid's cells. The returned list is indexed by code
 * and stored in the cache, and is reused while the property and range stay the same. It also
 * checks the DsFacies archive record: version integer, use byte and tag, with the facies pointer
 * left out of the archive.
 */
#include "celloria/modelling/DsFacies.h"
#include "celloria/modelling/DsStatistics.h"
#include "celloria/modelling/Interpolate3Style.h"

#include "celloria/properties/IntProperty.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/NewerVersionException.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

std::vector<bool> asBools(const BoolVector& used) { return std::vector<bool>(used.begin(), used.end()); }

// A 2 x 1 x 3 box grid with codes per layer 1, 4, 6 in column 0 and 0, 4, 9 in column 1.
struct Zone {
    // Two columns and three layers; cell n lies at column n % 2 and layer n / 2.
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(Index3(2, 1, 3), Vertex3(10.0, 10.0, 2.0));
    shared::Ptr<IntProperty> facies = IntProperty::createByCellSize(Index3(2, 1, 3));
    Zone() {
        const int codes[] = {1, 0, 4, 4, 6, 9};
        for (int n = 0; n < 6; ++n) facies->setIntAt(n, codes[n]);
    }
};

TEST(DsStatistics, NewCacheIsEmptyAndInvalid) {
    const DsStatistics cache;
    EXPECT_FALSE(cache.isValid());
    EXPECT_TRUE(cache.getUseCodes().empty());
    EXPECT_EQ(cache.getProperty(), nullptr);
    // A new cache holds INT_MAX for both layer bounds, matching no real range.
    EXPECT_EQ(cache.getK1(), INT_MAX);
    EXPECT_EQ(cache.getK2(), INT_MAX);
}

TEST(GetUseCodeStatic, CachesPerPropertyAndLayerRange) {
    Zone zone;
    DsStatistics cache;
    // Layers 0 and 1 hold codes 1, 0, 4, 4. That flags codes 0, 1 and 4, and the list has 5
    // entries, one past the largest code.
    const BoolVector& used = Interpolate3Style::getUseCodeStatic(zone.facies.get(), zone.grid.get(), &cache, 0, 1);
    EXPECT_EQ(&used, &cache.getUseCodes());
    EXPECT_EQ(asBools(used), (std::vector<bool>{true, true, false, false, true}));
    EXPECT_TRUE(cache.isValid());
    EXPECT_EQ(cache.getProperty(), zone.facies.get());

    // The same property and range reuse the list, even though the codes changed meanwhile.
    zone.facies->setIntAt(0, 2);
    // The same property and layers 0 to 1 reuse the list, so code 2, now in cell 0, stays
    // unflagged.
    Interpolate3Style::getUseCodeStatic(zone.facies.get(), zone.grid.get(), &cache, 0, 1);
    EXPECT_FALSE(cache.getUseCodes()[2]);
    // Another range rebuilds it; so does a cleared cache.
    Interpolate3Style::getUseCodeStatic(zone.facies.get(), zone.grid.get(), &cache, 1, 2);
    EXPECT_EQ(asBools(cache.getUseCodes()),
              (std::vector<bool>{false, false, false, false, true, false, true, false, false, true}));
    cache.clear();
    EXPECT_EQ(cache.getUseCodes().size(), 10u);  // clear keeps the list until the next query
    // After clear, the query rebuilds the list and now sees the 2 in cell 0.
    Interpolate3Style::getUseCodeStatic(zone.facies.get(), zone.grid.get(), &cache, 0, 1);
    EXPECT_TRUE(cache.getUseCodes()[2]);

    DsStatistics copy(cache);
    EXPECT_TRUE(copy.isValid());
    EXPECT_EQ(asBools(copy.getUseCodes()), asBools(cache.getUseCodes()));
}

TEST(GetUseCodeStatic, NoPropertyOrGridLeavesTheCacheInvalid) {
    Zone zone;
    DsStatistics cache;
    // A missing grid, or below a missing property, gives an empty list and leaves the cache
    // invalid, even right after a valid query. A missing cache also gives an empty list.
    EXPECT_TRUE(Interpolate3Style::getUseCodeStatic(zone.facies.get(), nullptr, &cache, 0, 2).empty());
    EXPECT_FALSE(cache.isValid());
    EXPECT_FALSE(Interpolate3Style::getUseCodeStatic(zone.facies.get(), zone.grid.get(), &cache, 0, 2).empty());
    EXPECT_TRUE(cache.isValid());
    EXPECT_TRUE(Interpolate3Style::getUseCodeStatic(nullptr, zone.grid.get(), &cache, 0, 2).empty());
    EXPECT_FALSE(cache.isValid());
    EXPECT_TRUE(Interpolate3Style::getUseCodeStatic(zone.facies.get(), zone.grid.get(), nullptr, 0, 2).empty());
}

TEST(GetUseCodeStatic, OnlyCellsWithVolumeCount) {
    // Layer 1 is pinched, so its cell has no volume.
    shared::Ptr<PillarGrid2> grid = fixtures::makePinchedGrid(Index3(1, 1, 3), Vertex3(10.0, 10.0, 2.0), {1});
    shared::Ptr<IntProperty> facies = IntProperty::createByCellSize(Index3(1, 1, 3));
    facies->setIntAt(0, 1);
    facies->setIntAt(1, 8);  // pinched: no volume
    facies->setIntAt(2, 3);
    DsStatistics cache;
    // Codes 1 and 3 are flagged and 8 is skipped. The list has 4 entries because the uncounted 8
    // does not size it.
    EXPECT_EQ(asBools(Interpolate3Style::getUseCodeStatic(facies.get(), grid.get(), &cache, 0, 2)),
              (std::vector<bool>{false, true, false, true}));
}

TEST(DsFacies, ArchiveHoldsVersionUseByteAndTag) {
    DsFacies facies;
    EXPECT_FALSE(facies.use());
    EXPECT_EQ(facies.getKidTag(), KidTag::undef());
    EXPECT_EQ(facies.getFacies(), nullptr);
    // The setter returns true on a change and false when the value is already set.
    EXPECT_TRUE(facies.use(true));
    EXPECT_FALSE(facies.use(true));
    EXPECT_TRUE(facies.setKidTag(KidTag(0x01020304)));
    shared::Ptr<IntProperty> property = IntProperty::create();
    EXPECT_TRUE(facies.setFacies(property.get()));

    const Bytes bytes = storeToBytes([&](CArchive& ar) { facies.serialize(ar); });
    // Four zero bytes for version 0, the use byte 1, then the tag in little-endian byte order:
    // 0x01020304 becomes 4, 3, 2, 1.
    EXPECT_EQ(bytes, (Bytes{0, 0, 0, 0, 1, 4, 3, 2, 1}));
    DsFacies loaded;
    loadFromBytes(bytes, [&](CArchive& ar) { loaded.serialize(ar); });
    EXPECT_TRUE(loaded.use());
    EXPECT_EQ(loaded.getKidTag(), KidTag(0x01020304));
    EXPECT_EQ(loaded.getFacies(), nullptr);  // never stored

    // The copy constructor carries over the facies pointer, which the archive does not.
    DsFacies copy(facies);
    EXPECT_EQ(copy.getFacies(), property.get());
    EXPECT_EQ(copy.getKidTag(), facies.getKidTag());
}

TEST(DsFacies, BadArchivesThrowAndLeaveTheRecord) {
    DsFacies facies;
    facies.setKidTag(KidTag(5));
    EXPECT_NE(archiveCause([&] {
                  // The tag is cut to one byte. The load throws, and the use flag and tag 5 stay
                  // as they were.
                  loadFromBytes(Bytes{0, 0, 0, 0, 1, 9}, [&](CArchive& ar) { facies.serialize(ar); });
              }),
              -1);
    EXPECT_FALSE(facies.use());
    EXPECT_EQ(facies.getKidTag(), KidTag(5));
    bool newer = false;
    try {
        // Version 1 is newer than the record reads, so loading throws NewerVersionException.
        loadFromBytes(Bytes{1, 0, 0, 0, 1, 0, 0, 0, 0}, [&](CArchive& ar) { facies.serialize(ar); });
    } catch (sys::NewerVersionException* e) {
        e->Delete();
        newer = true;
    }
    EXPECT_TRUE(newer);
}

}  // namespace
