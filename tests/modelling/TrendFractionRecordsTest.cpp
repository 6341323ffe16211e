/*
 * Tests the stored records behind trend, fraction, statistics and facies settings. Each record is
 * written and read through one serialize call, whose byte layout depends on a leading version
 * number. DsTrend and DsFraction records read older layouts and then hand their retired fields to
 * a DsKriging or DsFraction record through moveOldVersionTo. A cut-short record ends in an
 * endOfFile archive error and leaves the target record as it was. A version above the current one
 * ends in a NewerVersionException.
 */
#include "celloria/modelling/DsFacies.h"
#include "celloria/modelling/DsFraction.h"
#include "celloria/modelling/DsKriging.h"
#include "celloria/modelling/DsStatistics.h"
#include "celloria/modelling/DsTrend.h"

#include "celloria/properties/IntProperty.h"
#include "host/shapes/Function2.h"
#include "host/util/NewerVersionException.h"
#include "host/util/UniqueTagMap.h"
#include "tests/fixtures/ByteWriter.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using fixtures::ByteWriter;

// Two distinct tags, so a test can tell which field a tag ended up in after loading or moving.
const UniqueTag kSurface(4, 44);
const UniqueTag kFunction(5, 55);

// Writes the tag with the archive's << operator; the length checks below expect 16 bytes per tag.
Bytes fractionTagBytes(const UniqueTag& tag) {
    return storeToBytes([&](CArchive& ar) { ar << tag; });
}

// True only when loading ends in a NewerVersionException, which is thrown as a pointer and must be
// freed with Delete. A load that completes gives false, and any other exception passes through.
bool fractionThrowsNewer(const Bytes& bytes, const std::function<void(CArchive&)>& load) {
    try {
        loadFromBytes(bytes, load);
    } catch (sys::NewerVersionException* e) {
        e->Delete();
        return true;
    }
    return false;
}

// The bytes of a trend record of `version` with useDan, useSurface and useFunction on, property tag P (7),
// tags S and F, vertical type 2, scaling off and old trend scale 1.5.
Bytes oldTrend(int version) {
    ByteWriter w;
    w.i32(version);
    // The useDan byte exists only from version 1 on.
    if (version >= 1) w.u8(1);
    w.u8(1)
        .i32(7)
        .u8(0)
        .u8(1)
        .append(fractionTagBytes(kSurface))
        .u8(1)
        .append(fractionTagBytes(kFunction))
        .u8(0)
        .u32(2)
        .u8(0);
    // Versions 0 and 1 end with the old trend scale; version 2 no longer stores it.
    if (version <= 1) w.f64(1.5);
    return w.bytes();
}

// A new record is at version 2, and storing it gives 19 + 32 bytes, the same length as the version
// 2 layout.
TEST(DsTrend, DefaultsAndVersionLengths) {
    const DsTrend t;
    EXPECT_EQ(t.getVersion(), 2);
    EXPECT_EQ(t.getOldTrendScale(), 1.0);
    EXPECT_TRUE(t.scaleTrends());
    EXPECT_FALSE(t.useDan() || t.useProperty() || t.usePropLog() || t.useSurface() || t.useFunction() || t.useDepth());
    EXPECT_FALSE(t.getPropertyTag().isDef() || t.getSurfaceTag().isDef() || t.getFunctionTag().isDef());

    DsTrend stored;
    stored.useSurface(true);
    stored.setSurfaceTag(kSurface);
    const Bytes bytes = storeToBytes([&](CArchive& ar) { stored.serialize(ar); });
    EXPECT_EQ(bytes.size(), 19u + 2 * 16);
    for (int version : {0, 1, 2}) {
        const Bytes old = oldTrend(version);
        // Version 2 takes 19 bytes besides the tags; version 1 adds the 8-byte scale (27); version
        // 0 also drops the useDan byte (26).
        EXPECT_EQ(old.size(), (version == 2 ? 19u : version == 1 ? 27u : 26u) + 2 * 16) << version;
        DsTrend loaded;
        loadFromBytes(old, [&](CArchive& ar) {
            loaded.serialize(ar);
            // Nothing may be left over, so each layout is read exactly to its end.
            EXPECT_EQ(ar.bytesLeft(), 0u);
        });
        EXPECT_EQ(loaded.getVersion(), version);
        EXPECT_EQ(loaded.useDan(), version >= 1);
        // Only layouts that store the scale change it from its default of 1.0.
        EXPECT_EQ(loaded.getOldTrendScale(), version <= 1 ? 1.5 : 1.0);
        EXPECT_EQ(loaded.getSurfaceTag(), kSurface);
        EXPECT_EQ(loaded.getVerticalType(), propEnums::TREND_BELOW_TOP);
        EXPECT_FALSE(loaded.scaleTrends());
        if (version == 2) {
            // Storing always writes the current version, so only a version 2 record can reproduce
            // its input bytes.
            EXPECT_EQ(storeToBytes([&](CArchive& ar) { loaded.serialize(ar); }), old);
        }
    }
}

// With a version 1 record, the useDan flag, scaling flag and old scale move into the fraction
// record, and the property, surface, function and vertical settings move into the kriging record.
// The trend scale expression "s" is set first to show that the move clears it and keeps only the
// value 1.5.
TEST(DsTrend, OldVersionMovesIntoFractionAndKriging) {
    DsTrend t;
    loadFromBytes(oldTrend(1), [&](CArchive& ar) { t.serialize(ar); });
    DsKriging kriging;
    DsFraction fraction;
    fraction.getTrendScale().setExpr("s");
    t.moveOldVersionTo(kriging, fraction);
    EXPECT_TRUE(fraction.useDanVertProb());
    EXPECT_FALSE(fraction.scaleTrends());
    EXPECT_EQ(fraction.getTrendScale().get(), 1.5);
    EXPECT_TRUE(fraction.getTrendScale().getExpr().IsEmpty());
    EXPECT_EQ(kriging.getSecPropertyTag(), KidTag(7));
    EXPECT_TRUE(kriging.useSecSurface());
    EXPECT_EQ(kriging.getSecSurfaceTag(), kSurface);
    EXPECT_TRUE(kriging.useSecFunction());
    EXPECT_EQ(kriging.getSecFunctionTag(), kFunction);
    EXPECT_EQ(kriging.getVerticalType(), propEnums::TREND_BELOW_TOP);

    // A current record moves nothing.
    DsTrend current;
    // A version 2 record moves nothing.
    loadFromBytes(oldTrend(2), [&](CArchive& ar) { current.serialize(ar); });
    DsKriging untouched;
    DsFraction untouchedFraction;
    current.moveOldVersionTo(untouched, untouchedFraction);
    EXPECT_FALSE(untouched.useSecSurface());
    EXPECT_FALSE(untouchedFraction.useDanVertProb());
}

// Regression: a record that was never loaded held an indeterminate version, so copying it read an
// indeterminate value and a garbage version below 2 moved stale tags into the kriging record.
TEST(DsTrend, RegressionNewRecordsHoldTheirCurrentVersionAndMoveNothing) {
    // A record that was never loaded still reports version 2 when copied, so moving from the copy
    // changes nothing.
    DsTrend t;
    t.useSurface(true);
    t.setSurfaceTag(kSurface);
    const DsTrend copy(t);
    EXPECT_EQ(copy.getVersion(), 2);
    DsKriging kriging;
    DsFraction fraction;
    copy.moveOldVersionTo(kriging, fraction);
    EXPECT_FALSE(kriging.useSecSurface());
    EXPECT_FALSE(kriging.getSecSurfaceTag().isDef());

    // A new fraction is at version 5 with old input type 0, so moving it leaves useSecProperty as
    // it was.
    const DsFraction newFraction;
    EXPECT_EQ(newFraction.getVersion(), 5);
    EXPECT_EQ(newFraction.getOldInputType(), 0);
    DsKriging k;
    k.useSecProperty(true);
    DsFraction(newFraction).moveOldVersionTo(k);
    EXPECT_TRUE(k.useSecProperty());
}

// setFunction returns false when given the pointer it already holds. resetRedundant drops the
// pointer but keeps the tags. The map changes only the function tag; the surface tag is not in the
// map and stays.
TEST(DsTrend, RuntimeLinksAndTags) {
    shared::Ptr<Function2> function = Function2::create();
    DsTrend t;
    EXPECT_TRUE(t.setFunction(function.get()));
    EXPECT_FALSE(t.setFunction(function.get()));
    t.setFunctionTag(kFunction);
    t.setSurfaceTag(kSurface);
    t.resetRedundant();
    EXPECT_EQ(t.getFunction(), nullptr);
    UniqueTagMap map;
    map.set(kFunction, UniqueTag(8, 8));
    EXPECT_TRUE(t.applyUniqueTagMap(map));
    EXPECT_EQ(t.getFunctionTag(), UniqueTag(8, 8));
    EXPECT_EQ(t.getSurfaceTag(), kSurface);
}

// Every proper prefix, from 0 bytes to one short of the full length, must fail with endOfFile. The
// record must keep its defaults afterwards, so no field is changed by a partial read.
TEST(DsTrend, BadRecordsThrowAndLeaveTheRecord) {
    const Bytes bytes = oldTrend(2);
    for (size_t n = 0; n < bytes.size(); ++n) {
        DsTrend kept;
        EXPECT_EQ(archiveCause([&] {
                      loadFromBytes(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)),
                                    [&](CArchive& ar) { kept.serialize(ar); });
                  }),
                  CArchiveException::endOfFile)
            << n;
        EXPECT_FALSE(kept.useProperty());
        EXPECT_EQ(kept.getVersion(), 2);
    }
    Bytes newer = bytes;
    // Version 3 is one above the current trend version.
    newer[0] = 3;
    DsTrend t;
    EXPECT_TRUE(fractionThrowsNewer(newer, [&](CArchive& ar) { t.serialize(ar); }));
}

TEST(DsFraction, Defaults) {
    const DsFraction f;
    EXPECT_TRUE(f.useGlobalFraction());
    EXPECT_EQ(f.getGlobalFraction().get(), 0.0);
    EXPECT_EQ(f.getTrendScale().get(), 1.0);
    EXPECT_TRUE(f.scaleTrends());
    EXPECT_EQ(f.getFractionType(), DsFraction::FROM_CELLS);
    EXPECT_TRUE(f.useManual());
    EXPECT_FALSE(f.useDanAttrProb() || f.useDanVertProb() || f.trustFraction());
    EXPECT_EQ(f.getCellFraction(), 0.0);
    EXPECT_EQ(f.getNoCells(), 0);
    EXPECT_EQ(f.getLogFraction(), 0.0);
    EXPECT_EQ(f.getNoLogSamples(), 0);
    EXPECT_EQ(f.getPropertyFraction(), 0.0);
}

// A layout version and the byte length that fractionBytes must give for it.
struct FractionCase {
    int version;
    size_t length;
};

// Gives each parameterized case a readable label in test output.
void PrintTo(const FractionCase& c, std::ostream* os) { *os << "version " << c.version; }

class DsFractionVersions : public testing::TestWithParam<FractionCase> {};

// The bytes of a fraction record of `version`: attribute probabilities on, vertical proportions (v2+) on,
// old input type `inputType` (v0, v1), global fraction off (v3+), global fraction 12.5, trust on, scaling
// off (v2+), trend scale 0.5, type 1 and manual off (v5).
Bytes fractionBytes(int version, int inputType = 1) {
    ByteWriter w;
    w.i32(version);
    // The attribute probability byte exists only from version 1 on.
    if (version >= 1) w.u8(1);
    // From version 2 on, the vertical proportion byte replaces the old 4-byte input type.
    if (version >= 2)
        w.u8(1);
    else
        w.i32(inputType);
    // From version 3 on, an explicit byte says whether the global fraction is used.
    if (version >= 3) w.u8(0);
    // From version 4 on, a value is written as an int, a double and a text. The trend scale below
    // is written the same way, which is why version 4 is 10 bytes longer than version 3.
    if (version >= 4)
        w.i32(0).f64(12.5).text("");
    else
        w.f64(12.5);
    w.u8(1);
    // The scaling flag exists only from version 2 on; older layouts keep the default, on.
    if (version >= 2) w.u8(0);
    if (version >= 4)
        w.i32(0).f64(0.5).text("");
    else
        w.f64(0.5);
    // Only version 5 stores the fraction type and the manual flag, adding 5 bytes.
    if (version == 5) w.u32(1).u8(0);
    return w.bytes();
}

// Before version 5, the fraction type and manual flag keep their defaults, FROM_CELLS and on.
// Version 5 reads type 1 as FROM_LOG_SAMPLES and manual off, and is the only version that writes
// back its own bytes.
TEST_P(DsFractionVersions, LoadsItsLayout) {
    const FractionCase c = GetParam();
    const Bytes bytes = fractionBytes(c.version);
    EXPECT_EQ(bytes.size(), c.length);
    DsFraction f;
    loadFromBytes(bytes, [&](CArchive& ar) {
        f.serialize(ar);
        EXPECT_EQ(ar.bytesLeft(), 0u);
    });
    EXPECT_EQ(f.getVersion(), c.version);
    EXPECT_EQ(f.useDanAttrProb(), c.version >= 1);
    EXPECT_EQ(f.useDanVertProb(), c.version >= 2);
    // Old input type 1 means the global fraction; from v3 on the byte (0 here) says so.
    EXPECT_EQ(f.useGlobalFraction(), c.version < 3);
    EXPECT_EQ(f.getGlobalFraction().get(), 12.5);
    EXPECT_TRUE(f.trustFraction());
    EXPECT_EQ(f.scaleTrends(), c.version < 2);
    EXPECT_EQ(f.getTrendScale().get(), 0.5);
    EXPECT_EQ(f.getFractionType(), c.version == 5 ? DsFraction::FROM_LOG_SAMPLES : DsFraction::FROM_CELLS);
    EXPECT_EQ(f.useManual(), c.version < 5);
    if (c.version == 5) {
        EXPECT_EQ(storeToBytes([&](CArchive& ar) { f.serialize(ar); }), bytes);
    }

    // A cut-short load leaves the fraction at its defaults: trust off and version 5.
    for (size_t n = 0; n < bytes.size(); ++n) {
        DsFraction kept;
        EXPECT_EQ(archiveCause([&] {
                      loadFromBytes(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)),
                                    [&](CArchive& ar) { kept.serialize(ar); });
                  }),
                  CArchiveException::endOfFile)
            << n;
        EXPECT_FALSE(kept.trustFraction());
        EXPECT_EQ(kept.getVersion(), 5);
    }
}

INSTANTIATE_TEST_SUITE_P(AllVersions, DsFractionVersions,
                         testing::Values(FractionCase{0, 25}, FractionCase{1, 26}, FractionCase{2, 24},
                                         FractionCase{3, 25}, FractionCase{4, 35}, FractionCase{5, 40}),
                         fixtures::PrintedName());

// An old input type of 1 selects the global fraction, and 4 does not. moveOldVersionTo turns the
// kriging secondary property on for 4 and off for 1. The flag starts opposite to the expected
// result, so the move has to write it both ways.
TEST(DsFraction, OldInputTypeMovesIntoTheKrigingRecord) {
    for (int inputType : {1, 4}) {
        DsFraction f;
        loadFromBytes(fractionBytes(1, inputType), [&](CArchive& ar) { f.serialize(ar); });
        EXPECT_EQ(f.useGlobalFraction(), inputType == 1);
        EXPECT_EQ(f.getOldInputType(), inputType);
        DsKriging k;
        k.useSecProperty(inputType == 1);
        f.moveOldVersionTo(k);
        EXPECT_EQ(k.useSecProperty(), inputType == 4) << inputType;
    }
}

// The cell, log and property statistics take part in copying but not in storing: the bytes equal
// those of a default record. setCellFraction returns false when the value is unchanged. Version 6
// is above the current fraction version 5.
TEST(DsFraction, StatisticsAreNeverStored) {
    DsFraction f;
    EXPECT_TRUE(f.setCellFraction(12.0));
    EXPECT_FALSE(f.setCellFraction(12.0));
    f.setNoCells(3);
    f.setLogFraction(4.0);
    f.setNoLogSamples(5);
    f.setPropertyFraction(6.0);
    EXPECT_EQ(storeToBytes([&](CArchive& ar) { f.serialize(ar); }),
              storeToBytes([](CArchive& ar) { DsFraction().serialize(ar); }));
    DsFraction copy(f);
    EXPECT_EQ(copy.getNoLogSamples(), 5);
    Bytes newer = storeToBytes([&](CArchive& ar) { f.serialize(ar); });
    newer[0] = 6;
    EXPECT_TRUE(fractionThrowsNewer(newer, [&](CArchive& ar) { copy.serialize(ar); }));
}

// isInUse looks at the stored value, so an expression giving 50 still counts as unused while 0 is
// stored.
TEST(DsFraction, InUseReadsTheStoredValueAndListsItsValues) {
    Variables vars;
    vars.set("g", 50.0);
    ScopedActiveVariables active(&vars);
    DsFraction f;
    f.getGlobalFraction().setExpr("g");
    EXPECT_FALSE(f.isInUse());  // stored 0, whatever the expression gives
    EXPECT_EQ(f.getGlobalFraction().getStoredValue(), 0.0);
    f.getGlobalFraction().set(0.01);
    f.getGlobalFraction().setExpr("0 - g");
    EXPECT_TRUE(f.isInUse());

    StringVector texts;
    // The list holds the global fraction's expression, then the value 1.0 as text.
    f.getVariableExpr(texts);
    EXPECT_EQ(texts, (StringVector{CString("0 - g"), str::get(1.0, str::GOOD_NO_ZEROS, 0)}));
    // Clearing evaluates "0 - g" with g = 50 and keeps the result, -50.
    f.clearVariableExpr();
    EXPECT_TRUE(f.getGlobalFraction().getExpr().IsEmpty());
    EXPECT_EQ(f.getGlobalFraction().get(), -50.0);
}

struct FractionsCase {
    std::string name;
    std::vector<int> counts;
    std::vector<double> fractions;
};

using fixtures::PrintTo;

class RebuildFractions : public testing::TestWithParam<FractionsCase> {};

// Each code gets its share of the total count as a percent rounded to 0.01. For example, counts 1
// and 6 give 100/7 = 14.2857 → 14.29 and 85.71. A total of zero gives all zeros, and no counts
// give an empty list. The seven old entries are discarded, so the result's size always equals the
// number of counts.
TEST_P(RebuildFractions, PercentPerCodeInHundredths) {
    constexpr double kHundredths = 1e-9;  // representation error of a value rounded to 0.01
    const FractionsCase& c = GetParam();
    DsStatistics s;
    s.getNoCellsArray().assign(c.counts.begin(), c.counts.end());
    s.getCellFractions().assign(7, 99.0);  // replaced whole
    s.rebuildFractions();
    ASSERT_EQ(s.getCellFractions().size(), c.fractions.size());
    for (size_t i = 0; i < c.fractions.size(); ++i) EXPECT_NEAR(s.getCellFractions()[i], c.fractions[i], kHundredths);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, RebuildFractions,
    testing::Values(FractionsCase{"thirds", {1, 1, 1}, {33.33, 33.33, 33.33}},
                    FractionsCase{"one code", {0, 5}, {0.0, 100.0}}, FractionsCase{"no samples", {0, 0}, {0.0, 0.0}},
                    FractionsCase{"empty", {}, {}}, FractionsCase{"sevenths", {1, 6}, {14.29, 85.71}}),
    [](const testing::TestParamInfo<FractionsCase>& info) { return fixtures::caseName(info.param.name); });

// Cell and log fractions each come from their own count list, so their lengths differ: counts 1
// and 3 give 25 and 75, and counts 2, 0 and 2 give 50, 0 and 50.
TEST(DsStatistics, CellsAndLogSamplesEachFromTheirOwnCounts) {
    DsStatistics s;
    s.getNoCellsArray() = {1, 3};
    s.getNoLogSamplesArray() = {2, 0, 2};
    s.rebuildFractions();
    EXPECT_EQ(s.getCellFractions(), (DoubleVector{25.0, 75.0}));
    EXPECT_EQ(s.getLogFractions(), (DoubleVector{50.0, 0.0, 50.0}));

    // clear keeps every list; only the cache is marked invalid.
    s.getUseCodes() = {ByteBool(true)};
    s.clear();
    EXPECT_FALSE(s.isValid());
    EXPECT_EQ(s.getUseCodes().size(), 1u);
    EXPECT_EQ(s.getNoCellsArray().size(), 2u);
    EXPECT_EQ(s.getLogFractions().size(), 3u);
    const DsStatistics copy(s);
    EXPECT_EQ(copy.getNoLogSamplesArray(), s.getNoLogSamplesArray());
}

// The copy carries the use flag, kid tag and property pointer. resetRedundant, called here on a
// const copy, clears only that copy's pointer. A default record is stored in 9 bytes.
TEST(DsFacies, ResetRedundantDropsThePropertyAndCopiesCarryAll) {
    shared::Ptr<IntProperty> property = IntProperty::create();
    DsFacies f;
    f.use(true);
    f.setKidTag(KidTag(3));
    f.setFacies(property.get());
    const DsFacies copy(f);
    EXPECT_TRUE(copy.use());
    EXPECT_EQ(copy.getKidTag(), KidTag(3));
    EXPECT_EQ(copy.getFacies(), property.get());
    copy.resetRedundant();
    EXPECT_EQ(copy.getFacies(), nullptr);
    EXPECT_EQ(f.getFacies(), property.get());
    EXPECT_EQ(storeToBytes([&](CArchive& ar) { DsFacies().serialize(ar); }).size(), 9u);
}

}  // namespace
