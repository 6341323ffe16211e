/*
 * Tests the kriging, expert and estimation setting records. It checks their defaults, the queries
 * derived from their fields, and the exact bytes each archive version holds. ByteWriter builds the
 * expected layouts, and they are compared with what `storeToBytes` writes. `loadFromBytes` feeds
 * old, truncated and newer-version bytes back in, to check how each kind of input is read, refused
 * or left alone. Other tests check reference counts through the shared setters, `resetRedundant`
 * on a copy, and the remapping of unique tags.
 */
#include "celloria/modelling/DsEstimation3.h"
#include "celloria/modelling/DsExpert.h"
#include "celloria/modelling/DsKriging.h"

#include "celloria/properties/FloatProperty.h"
#include "host/shapes/Function2.h"
#include "host/shapes/Surface.h"
#include "host/util/NewerVersionException.h"
#include "host/util/UniqueTagMap.h"
#include "tests/fixtures/ByteWriter.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using fixtures::ByteWriter;

// Three distinct tags, so that each one's position in a layout and its remapped value can be told
// apart.
const UniqueTag kSurfaceTag(1, 11);
const UniqueTag kFunctionTag(2, 22);
const UniqueTag kLvccTag(3, 33);

// Builds the archived form of a tag, so that expected layouts embed exactly what `operator<<`
// writes for it. The size checks below imply 16 bytes per tag.
Bytes tagBytes(const UniqueTag& tag) {
    return storeToBytes([&](CArchive& ar) { ar << tag; });
}

// Loads `bytes` into `load`; true when it threw the newer-version exception.
bool throwsNewer(const Bytes& bytes, const std::function<void(CArchive&)>& load) {
    // Any other exception escapes `loadFromBytes` unchanged, and a load that throws nothing
    // returns false.
    bool newer = false;
    loadFromBytes(bytes, [&](CArchive& ar) {
        try {
            load(ar);
        } catch (sys::NewerVersionException* e) {
            // The exception arrives as a heap object caught by pointer, so it is released with
            // `Delete` once it has been noted.
            e->Delete();
            newer = true;
            EXPECT_EQ(ar.bytesLeft(), bytes.size() - 4);  // nothing after the version is read
        }
    });
    return newer;
}

// Every short prefix of `bytes` throws end-of-file.
void expectEveryPrefixThrows(const Bytes& bytes, const std::function<void(CArchive&)>& load) {
    // Runs n from 0 to size - 1, so the empty stream and every stream one byte short are all
    // tried. Each must fail with the end-of-file cause.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_EQ(
            archiveCause([&] { loadFromBytes(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)), load); }),
            CArchiveException::endOfFile)
            << "prefix of " << n << " bytes";
}

TEST(DsKriging, Defaults) {
    const DsKriging k;
    EXPECT_EQ(k.getKrigingType(), 0);
    EXPECT_EQ(k.getCokrigingType(), 2);
    EXPECT_EQ(k.getCorrCoeffMode(), 1);
    // The coefficient and the reduction are value records. `get` reads their number, and they may
    // also carry an expression text.
    EXPECT_EQ(k.getCorrCoeff().get(), 0.8);
    EXPECT_EQ(k.getVarianceReduction().get(), 1.0);
    EXPECT_TRUE(k.useLVM());
    EXPECT_FALSE(k.useCOLC());
    EXPECT_FALSE(k.useCokriging());
    EXPECT_FALSE(k.useLVCC());
    EXPECT_FALSE(k.useSecProperty() || k.useSecSurface() || k.useSecFunction() || k.transformAccToWells() ||
                 k.useBCV() || k.doCokrigingOnly());
    EXPECT_FALSE(k.getSecPropertyTag().isDef() || k.getSecSurfaceTag().isDef() || k.getSecFunctionTag().isDef() ||
                 k.getLVCCPropertyTag().isDef() || k.getLVCCSurfaceTag().isDef() || k.getBCVPropertyTag().isDef());
    EXPECT_EQ(k.getVerticalType(), 0);
    EXPECT_EQ(k.getSecProperty(), nullptr);
    EXPECT_EQ(k.getSecSurface(), nullptr);
    EXPECT_EQ(k.getSecFunction(), nullptr);
    EXPECT_EQ(k.getBCVProperty(), nullptr);
    EXPECT_FALSE(k.getSecVirtualProperty());
    EXPECT_FALSE(k.getLVCCVirtualProperty());
    EXPECT_FALSE(k.getCurrentAlgorithm());
    EXPECT_EQ(k.getNoDefs(), 0);
}

TEST(DsKriging, DerivedQueries) {
    DsKriging k;
    // The setter reports whether the mode changed, so setting the same mode a second time returns
    // false.
    EXPECT_TRUE(k.setCorrCoeffMode(mathEnums::INPUT_SURFACE));
    EXPECT_FALSE(k.setCorrCoeffMode(mathEnums::INPUT_SURFACE));
    // LVCC is not a flag of its own. It follows from the correlation-coefficient mode, and the
    // mode also decides whether the surface or the property variant applies.
    EXPECT_TRUE(k.useLVCC());
    EXPECT_TRUE(k.useLVCCSurface());
    EXPECT_FALSE(k.useLVCCProperty());
    k.setCorrCoeffMode(mathEnums::INPUT_PROPERTY);
    EXPECT_TRUE(k.useLVCC());
    EXPECT_TRUE(k.useLVCCProperty());
    EXPECT_FALSE(k.useLVCCSurface());

    k.setCokrigingType(DsKriging::COLC);
    // COLC and LVM exclude each other, so choosing COLC turns `useLVM` off.
    EXPECT_TRUE(k.useCOLC());
    EXPECT_FALSE(k.useLVM());
    // A fresh record for each source, so that any single secondary source is shown to be enough to
    // turn cokriging on.
    for (int which = 0; which < 3; ++which) {
        DsKriging one;
        if (which == 0) one.useSecProperty(true);
        if (which == 1) one.useSecSurface(true);
        if (which == 2) one.useSecFunction(true);
        EXPECT_TRUE(one.useCokriging()) << which;
    }
}

// A record with every stored field away from its default.
DsKriging filledKriging() {
    // Each setter here moves a field away from the value the Defaults test shows. A layout
    // position holding its default would therefore go unnoticed.
    DsKriging k;
    k.setKrigingType(DsKriging::ORDINARY);
    k.setCokrigingType(DsKriging::COLC);
    k.useSecProperty(true);
    k.setSecPropertyTag(KidTag(5));
    k.useSecSurface(true);
    k.setSecSurfaceTag(kSurfaceTag);
    k.useSecFunction(true);
    k.setSecFunctionTag(kFunctionTag);
    k.setVerticalType(propEnums::TREND_BELOW_TOP);
    k.setCorrCoeffMode(mathEnums::INPUT_PROPERTY);
    k.getCorrCoeff().set(0.5);
    k.getCorrCoeff().setExpr("c");
    k.setLVCCPropertyTag(KidTag(6));
    k.setLVCCSurfaceTag(kLvccTag);
    k.getVarianceReduction().set(0.25);
    k.transformAccToWells(true);
    k.useBCV(true);
    k.setBCVPropertyTag(KidTag(7));
    return k;
}

TEST(DsKriging, Version2Layout) {
    DsKriging k = filledKriging();
    k.setNoDefs(9);  // run-time: never stored
    // Like the count of defs, this flag is not written: the reloaded record reads it as false.
    k.doCokrigingOnly(true);
    const Bytes bytes = storeToBytes([&](CArchive& ar) { k.serialize(ar); });
    // The fields come in setter order. The version comes first. Each secondary source is a flag
    // byte followed by its tag. The coefficient and the reduction are each an i32 header, a double
    // and their expression text.
    const Bytes expected = ByteWriter()
                               .i32(2)
                               .u32(1)
                               .u32(4)
                               .u8(1)
                               .i32(5)
                               .u8(1)
                               .append(tagBytes(kSurfaceTag))
                               .u8(1)
                               .append(tagBytes(kFunctionTag))
                               .u32(2)
                               .u32(4)
                               .i32(0)
                               .f64(0.5)
                               .text("c")
                               .i32(6)
                               .append(tagBytes(kLvccTag))
                               .i32(0)
                               .f64(0.25)
                               .text("")
                               .u8(1)
                               .u8(1)
                               .i32(7)
                               .bytes();
    EXPECT_EQ(bytes, expected);
    // A default record has 63 bytes of fields plus its three unique tags at 16 bytes each.
    EXPECT_EQ(storeToBytes([](CArchive& ar) { DsKriging().serialize(ar); }).size(), 63u + 3 * 16);

    DsKriging back;
    loadFromBytes(bytes, [&](CArchive& ar) { back.serialize(ar); });
    // Storing the reloaded record gives the same bytes, so every stored field survives a round
    // trip.
    EXPECT_EQ(storeToBytes([&](CArchive& ar) { back.serialize(ar); }), bytes);
    EXPECT_EQ(back.getNoDefs(), 0);
    EXPECT_FALSE(back.doCokrigingOnly());

    DsKriging kept = filledKriging();
    // Each truncated load runs on the same record. Storing it afterwards must still give the
    // original bytes, so a failed load assigns nothing.
    expectEveryPrefixThrows(bytes, [&](CArchive& ar) { kept.serialize(ar); });
    EXPECT_EQ(storeToBytes([&](CArchive& ar) { kept.serialize(ar); }), bytes);  // left as it was
}

TEST(DsKriging, Version1BareCoefficientsStoreAgainWithHeaders) {
    // In version 1 the coefficient and the reduction are bare doubles, with no header and no
    // expression text. That is why this layout is 10 bytes shorter than version 2.
    const auto version1 = [](double coefficient, double reduction) {
        return ByteWriter()
            .i32(1)
            .u32(0)
            .u32(2)
            .u8(0)
            .i32(KidTag::undef().value())
            .u8(0)
            .append(tagBytes(UniqueTag()))
            .u8(0)
            .append(tagBytes(UniqueTag()))
            .u32(0)
            .u32(1)
            .f64(coefficient)
            .i32(KidTag::undef().value())
            .append(tagBytes(UniqueTag()))
            .f64(reduction)
            .u8(0)
            .u8(0)
            .i32(KidTag::undef().value())
            .bytes();
    };
    const Bytes old = version1(0.6, 0.7);
    EXPECT_EQ(old.size(), 53u + 3 * 16);
    DsKriging k;
    loadFromBytes(old, [&](CArchive& ar) { k.serialize(ar); });
    EXPECT_EQ(k.getCorrCoeff().get(), 0.6);
    EXPECT_EQ(k.getVarianceReduction().get(), 0.7);

    DsKriging expected;
    expected.getCorrCoeff().set(0.6);
    expected.getVarianceReduction().set(0.7);
    // A version-1 record is stored again as version 2, with headers and empty expressions. Its
    // bytes match a fresh record given the same two values.
    EXPECT_EQ(storeToBytes([&](CArchive& ar) { k.serialize(ar); }),
              storeToBytes([&](CArchive& ar) { expected.serialize(ar); }));
    EXPECT_TRUE(k.getCorrCoeff().getExpr().IsEmpty());
    EXPECT_TRUE(k.getVarianceReduction().getExpr().IsEmpty());
}

// Version 0 has a single byte where the later versions have source flags. Any non-zero byte means
// a secondary property with COLC, and zero means LVM without one.
TEST(DsKriging, Version0SecondaryByteChoosesTheCokrigingType) {
    struct Case {
        uint8_t byte;
        DsKriging::KrigingType type;
        bool secondary;
    };
    for (const Case& c :
         {Case{1, DsKriging::COLC, true}, Case{0, DsKriging::LVM, false}, Case{2, DsKriging::COLC, true}}) {
        // The layout is the version, the kriging type, the secondary byte, the coefficient and
        // reduction as bare doubles, then the secondary property tag: 4 + 4 + 1 + 8 + 8 + 4 = 29
        // bytes.
        const Bytes bytes = ByteWriter().i32(0).i32(1).u8(c.byte).f64(0.3).f64(0.4).i32(8).bytes();
        ASSERT_EQ(bytes.size(), 29u);
        DsKriging k;
        // The record starts with the opposite cokriging type, so the expected type can only come
        // from the load.
        k.setCokrigingType(c.secondary ? DsKriging::LVM : DsKriging::COLC);
        loadFromBytes(bytes, [&](CArchive& ar) {
            k.serialize(ar);
            // Reaching the end shows that version 0 reads exactly these 29 bytes and nothing more.
            EXPECT_EQ(ar.bytesLeft(), 0u);
        });
        EXPECT_EQ(k.getCokrigingType(), c.type) << int(c.byte);
        EXPECT_EQ(k.useSecProperty(), c.secondary);
        EXPECT_EQ(k.getKrigingType(), DsKriging::ORDINARY);
        EXPECT_EQ(k.getCorrCoeff().get(), 0.3);
        EXPECT_EQ(k.getVarianceReduction().get(), 0.4);
        EXPECT_EQ(k.getSecPropertyTag(), KidTag(8));
    }
}

TEST(DsKriging, NewerVersionReadsNothingMore) {
    DsKriging k;
    Bytes bytes = storeToBytes([&](CArchive& ar) { k.serialize(ar); });
    // Overwrites the low byte of the stored version, so the record claims version 3, one past what
    // it writes.
    bytes[0] = 3;
    EXPECT_TRUE(throwsNewer(bytes, [&](CArchive& ar) { k.serialize(ar); }));
}

TEST(DsKriging, SharedSettersMoveOneReference) {
    shared::Ptr<FloatProperty> a = FloatProperty::createByCellSize(Index3(1, 1, 1));
    shared::Ptr<FloatProperty> b = FloatProperty::createByCellSize(Index3(1, 1, 1));
    DsKriging k;
    // The record keeps one reference of its own: a count of 2 is the test's pointer plus the
    // record's.
    EXPECT_TRUE(k.setSecVirtualProperty(a));
    EXPECT_EQ(a->getRefCount(), 2);
    // Setting the same object again is reported as no change and takes no further reference.
    EXPECT_FALSE(k.setSecVirtualProperty(a));
    EXPECT_EQ(a->getRefCount(), 2);
    // Replacing the object releases the reference to `a` and takes one to `b`.
    EXPECT_TRUE(k.setSecVirtualProperty(b));
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_EQ(b->getRefCount(), 2);
    {
        shared::Ptr<const VirtualProperty> got = k.getSecVirtualProperty();
        EXPECT_EQ(got.get(), b.get());
        EXPECT_EQ(b->getRefCount(), 3);  // the getter hands out a reference of its own
    }
    // Clearing with null releases the record's reference and reports a change.
    EXPECT_TRUE(k.setSecVirtualProperty(nullptr));
    EXPECT_EQ(b->getRefCount(), 1);
}

TEST(DsKriging, ResetRedundantOnACopyReleasesOnlyTheCopysReferences) {
    shared::Ptr<FloatProperty> sec = FloatProperty::createByCellSize(Index3(1, 1, 1));
    shared::Ptr<FloatProperty> lvcc = FloatProperty::createByCellSize(Index3(1, 1, 1));
    shared::Ptr<FloatProperty> algorithm = FloatProperty::createByCellSize(Index3(1, 1, 1));
    shared::Ptr<Surface> surface = Surface::create(Vertex2(0.0, 0.0), 1.0, 1.0, 2, 2);
    shared::Ptr<Function2> function = Function2::create();
    DsKriging k = filledKriging();
    k.setSecVirtualProperty(sec);
    k.setLVCCVirtualProperty(lvcc);
    k.setCurrentAlgorithm(algorithm);
    k.setSecProperty(sec.get());
    k.setSecSurface(surface.get());
    k.setSecFunction(function.get());
    // The plain pointer setters take no reference. The counts below therefore come from the three
    // shared setters only.
    k.setBCVProperty(lvcc.get());
    k.setNoDefs(4);
    k.doCokrigingOnly(true);

    const DsKriging copy(k);
    // Three references: the test's pointer, the original record and its copy.
    EXPECT_EQ(sec->getRefCount(), 3);
    // This is called on a const copy. The copy's references go, so each count falls back to 2, the
    // test plus the original.
    copy.resetRedundant();
    for (const auto* held : {sec.get(), lvcc.get(), algorithm.get()}) EXPECT_EQ(held->getRefCount(), 2);
    EXPECT_FALSE(copy.getSecVirtualProperty() || copy.getLVCCVirtualProperty() || copy.getCurrentAlgorithm());
    EXPECT_EQ(copy.getSecProperty(), nullptr);
    EXPECT_EQ(copy.getSecSurface(), nullptr);
    EXPECT_EQ(copy.getSecFunction(), nullptr);
    EXPECT_EQ(copy.getBCVProperty(), nullptr);
    EXPECT_EQ(copy.getNoDefs(), 0);
    EXPECT_FALSE(copy.doCokrigingOnly());
    // The stored settings stay, and the original keeps its run-time state.
    EXPECT_EQ(copy.getSecSurfaceTag(), kSurfaceTag);
    EXPECT_TRUE(copy.useSecProperty());
    EXPECT_EQ(k.getSecSurface(), surface.get());
    EXPECT_EQ(k.getNoDefs(), 4);
    EXPECT_EQ(k.getCurrentAlgorithm().get(), algorithm.get());
}

TEST(DsKriging, RemapsItsUniqueTagsOnlyAndListsItsValues) {
    DsKriging k = filledKriging();
    UniqueTagMap map;
    map.set(kSurfaceTag, UniqueTag(9, 1));
    map.set(kFunctionTag, UniqueTag(9, 2));
    map.set(kLvccTag, UniqueTag(9, 3));
    // Only the three UniqueTag fields are looked up in the map. The KidTag-typed secondary
    // property tag keeps its number.
    map.set(UniqueTag(5), UniqueTag(9, 4));  // the KidTag's number as a unique tag: left alone
    EXPECT_TRUE(k.applyUniqueTagMap(map));
    EXPECT_EQ(k.getSecSurfaceTag(), UniqueTag(9, 1));
    EXPECT_EQ(k.getSecFunctionTag(), UniqueTag(9, 2));
    EXPECT_EQ(k.getLVCCSurfaceTag(), UniqueTag(9, 3));
    EXPECT_EQ(k.getSecPropertyTag(), KidTag(5));
    // The tags are now (9, n), which are not keys of the map, so a second pass changes nothing and
    // returns false.
    EXPECT_FALSE(k.applyUniqueTagMap(map));

    StringVector texts;
    // An entry that has an expression lists its text. An entry without one lists its value,
    // formatted as `str::get` formats it.
    k.getVariableExpr(texts);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], CString("c"));
    EXPECT_EQ(texts[1], str::get(0.25, str::GOOD_NO_ZEROS, 0));
    // Only the expression is cleared, and the number underneath stays.
    k.clearVariableExpr();
    EXPECT_TRUE(k.getCorrCoeff().getExpr().IsEmpty());
    EXPECT_EQ(k.getCorrCoeff().get(), 0.5);
}

TEST(DsExpert, DefaultsAndValueList) {
    DsExpert e;
    EXPECT_TRUE(e.useSStrat());
    EXPECT_TRUE(e.useNMult());
    EXPECT_FALSE(e.useNOct() || e.useFastSearch() || e.useLayer() || e.useXYZ());
    EXPECT_EQ(e.getSearchRadiusFactor().get(), 2.0);
    EXPECT_EQ(e.getMinData().get(), 0);
    EXPECT_EQ(e.getMaxData().get(), 12);
    EXPECT_EQ(e.getMaxNodes().get(), 12);
    EXPECT_EQ(e.getMaxPerOctant().get(), 2);
    EXPECT_EQ(e.getMultipleGridCount().get(), 3);
    EXPECT_EQ(e.getGrfMultipleGridCount().get(), 1);

    e.getGrfMultipleGridCount().setExpr("g");
    e.getMaxNodes().setExpr("n");
    StringVector texts;
    e.getVariableExpr(texts);
    // The six entries are the radius factor, min data, max data, max nodes, max per octant and the
    // multiple-grid count. The GRF count is not one of them.
    EXPECT_EQ(texts, (StringVector{str::get(2.0, str::GOOD_NO_ZEROS, 0), str::get(0), str::get(12), CString("n"),
                                   str::get(2), str::get(3)}));
    e.clearVariableExpr();
    EXPECT_TRUE(e.getMaxNodes().getExpr().IsEmpty());
    EXPECT_EQ(e.getGrfMultipleGridCount().getExpr(), CString("g"));  // takes part in neither
}

TEST(DsExpert, ArchiveVersions) {
    DsExpert e;
    e.useNOct(true);
    e.useSStrat(false);
    e.useFastSearch(true);
    e.useXYZ(true);
    e.getMinData().set(4);
    e.getGrfMultipleGridCount().set(5);
    const Bytes bytes = storeToBytes([&](CArchive& ar) { e.serialize(ar); });
    // Every integer field of version 2 is an i32 header, the value and an empty expression.
    const auto rec = [](ByteWriter& w, int value) { w.i32(0).i32(value).text(""); };
    ByteWriter expected;
    expected.i32(2).i32(0).f64(2.0).text("");
    rec(expected, 4);
    rec(expected, 12);
    rec(expected, 12);
    expected.u8(0).u8(1);
    rec(expected, 2);
    expected.u8(1);
    rec(expected, 3);
    expected.u8(1).u8(0).u8(1);
    rec(expected, 5);
    EXPECT_EQ(bytes, expected.bytes());
    EXPECT_EQ(bytes.size(), 77u);

    // Version 1: the same without the last four fields; a load keeps their values.
    Bytes v1(bytes.begin(), bytes.end() - 12);
    // Marks the cut stream as version 1, so the load stops before the dropped fields.
    v1[0] = 1;
    EXPECT_EQ(v1.size(), 65u);
    DsExpert fromV1;
    loadFromBytes(v1, [&](CArchive& ar) { fromV1.serialize(ar); });
    EXPECT_EQ(fromV1.getMinData().get(), 4);
    EXPECT_TRUE(fromV1.useNOct());
    EXPECT_FALSE(fromV1.useFastSearch() || fromV1.useLayer() || fromV1.useXYZ());
    // The fields missing from version 1 keep what the fresh object held, so the GRF count stays 1.
    EXPECT_EQ(fromV1.getGrfMultipleGridCount().get(), 1);

    // Version 0: bare values.
    const Bytes v0 = ByteWriter().i32(0).f64(1.5).i32(1).i32(20).i32(30).u8(1).u8(1).i32(4).u8(0).i32(6).bytes();
    EXPECT_EQ(v0.size(), 35u);
    DsExpert fromV0;
    loadFromBytes(v0, [&](CArchive& ar) {
        fromV0.serialize(ar);
        EXPECT_EQ(ar.bytesLeft(), 0u);
    });
    EXPECT_EQ(fromV0.getSearchRadiusFactor().get(), 1.5);
    EXPECT_EQ(fromV0.getMaxNodes().get(), 30);
    EXPECT_EQ(fromV0.getMaxPerOctant().get(), 4);
    EXPECT_FALSE(fromV0.useNMult());
    EXPECT_EQ(fromV0.getMultipleGridCount().get(), 6);

    DsExpert kept;
    expectEveryPrefixThrows(bytes, [&](CArchive& ar) { kept.serialize(ar); });
    // The truncated loads changed nothing, so min data keeps its default of 0.
    EXPECT_EQ(kept.getMinData().get(), 0);
    Bytes newer = bytes;
    newer[0] = 3;
    EXPECT_TRUE(throwsNewer(newer, [&](CArchive& ar) { kept.serialize(ar); }));
}

TEST(DsEstimation3, ListsAreRunTimeOnly) {
    shared::Ptr<FloatProperty> p = FloatProperty::createByCellSize(Index3(1, 1, 1));
    DsEstimation3 e;
    EXPECT_TRUE(e.getInputProperties().empty());
    EXPECT_TRUE(e.getPCProperties().empty());
    EXPECT_TRUE(e.getProbaProperties().empty());
    // Like the kriging setters, the list setter reports whether the list changed, so repeating the
    // same list returns false.
    EXPECT_TRUE(e.setInputProperties({p.get()}));
    EXPECT_FALSE(e.setInputProperties({p.get()}));
    // The null entry is kept: the copy below reports both entries.
    EXPECT_TRUE(e.setPCProperties({p.get(), nullptr}));
    EXPECT_TRUE(e.setProbaProperties({p.get()}));
    e.setInputTag(UniqueTag(1, 2));

    const DsEstimation3 copy(e);
    EXPECT_EQ(copy.getPCProperties().size(), 2u);

    // Only the host's part is stored and remapped.
    DsEstimation plain;
    plain.setInputTag(UniqueTag(1, 2));
    // The three lists add nothing to the archive. The bytes equal those of a base `DsEstimation`
    // with the same input tag.
    EXPECT_EQ(storeToBytes([&](CArchive& ar) { e.serialize(ar); }),
              storeToBytes([&](CArchive& ar) { plain.serialize(ar); }));
    UniqueTagMap map;
    map.set(UniqueTag(1, 2), UniqueTag(3, 4));
    EXPECT_TRUE(e.applyUniqueTagMap(map));
    EXPECT_EQ(e.getInputTag(), UniqueTag(3, 4));

    // Clears only the run-time lists. The stored input tag, already remapped, stays.
    e.resetRedundant();
    EXPECT_TRUE(e.getInputProperties().empty());
    EXPECT_TRUE(e.getPCProperties().empty());
    EXPECT_TRUE(e.getProbaProperties().empty());
    EXPECT_EQ(e.getInputTag(), UniqueTag(3, 4));
}

}  // namespace
