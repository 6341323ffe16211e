/*
 * These tests pin down the archive byte layout of four record types (DsUser, DsAssign, DsObject,
 * DsMPFacies) by comparing stored bytes with sequences built by ByteWriter. Each test stores a
 * record, loads the bytes into a fresh instance and expects storing again to reproduce the same
 * bytes. Older version layouts are built by hand to check how they load and which fields keep
 * their defaults. A version number above the current one must raise NewerVersionException. The
 * tests also cover truncated or corrupt input, tag remapping through UniqueTagMap, expression
 * handling with active Variables, and how resetRedundant clears run-time links.
 */
#include "celloria/modelling/DsAssign.h"
#include "celloria/modelling/DsMPFacies.h"
#include "celloria/modelling/DsObject.h"
#include "celloria/modelling/DsUser.h"

#include "celloria/properties/FloatProperty.h"
#include "host/base/Variables.h"
#include "host/math/Undef.h"
#include "host/util/NewerVersionException.h"
#include "host/util/UniqueTagMap.h"
#include "tests/fixtures/ByteWriter.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

namespace {

using fixtures::ByteWriter;

// Two distinct tags: UniqueTagMap tests map kTagA to kTagB, and the layout tests embed their
// serialised form.
const UniqueTag kTagA(1, 11);
const UniqueTag kTagB(2, 22);

// Writes the tag through its own operator<<, so expected layouts follow whatever bytes the archive
// uses for a tag (16 per tag, judging by the offset arithmetic below).
Bytes methodTagBytes(const UniqueTag& tag) {
    return storeToBytes([&](CArchive& ar) { ar << tag; });
}

// Only a thrown NewerVersionException pointer counts as true; the caught object is freed with
// Delete. Any other exception propagates out of the helper.
bool methodThrowsNewer(const Bytes& bytes, const std::function<void(CArchive&)>& load) {
    try {
        loadFromBytes(bytes, load);
    } catch (sys::NewerVersionException* e) {
        e->Delete();
        return true;
    }
    return false;
}

// Runs the record's single serialize method in storing mode, so store and load exercise the same
// code path.
template <class Record>
Bytes store(Record& record) {
    return storeToBytes([&](CArchive& ar) { record.serialize(ar); });
}

template <class Record>
void load(const Bytes& bytes, Record& record) {
    loadFromBytes(bytes, [&](CArchive& ar) { record.serialize(ar); });
}

// Every short prefix of `bytes` throws and leaves `record` storing as it did.
template <class Record>
void expectPrefixesRefused(const Bytes& bytes, Record& record) {
    // The baseline is taken once, so every failed partial load is compared against the state
    // before the first attempt.
    const Bytes before = store(record);
    for (size_t n = 0; n < bytes.size(); ++n) {
        // n stops at size() - 1, so the complete record is never loaded here. archiveCause must
        // return something other than -1, meaning the load raised an archive error rather than
        // finishing.
        EXPECT_NE(archiveCause([&] { load(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)), record); }), -1)
            << "prefix of " << n << " bytes";
        EXPECT_EQ(store(record), before);
    }
}

TEST(DsUser, DefaultsArchiveAndOlderVersion) {
    DsUser u;
    // The default undef value is written as the float right after the eight texts in the layout
    // below.
    EXPECT_EQ(u.getUndef(), -999.0f);
    EXPECT_TRUE(u.useUpscaled() && u.useInputXYZ());
    EXPECT_FALSE(u.useInput() || u.useInputA() || u.useInputE() || u.useKeyout() || u.useExe() || u.useOutput());
    EXPECT_TRUE(u.getExe().IsEmpty());
    // Default layout: 4-byte version, eight empty texts of 1 byte each, the float, eight flags,
    // two int32s, three empty texts, three flags and three int32s. That gives 4+8+4+8+8+3+3+12 =
    // 50.
    EXPECT_EQ(store(u).size(), 50u);
    // setArgs reports whether the arguments changed. The default is empty, so "" returns false,
    // and the same text built by concatenation also returns false.
    EXPECT_FALSE(u.setArgs(""));
    EXPECT_TRUE(u.setArgs("-n 3"));
    EXPECT_FALSE(u.setArgs(CString("-n ") + "3"));

    // Texts in the order dir, input, inputA, inputB, keyout, exe, args, output; C to E after the tags.
    u.setDir("d");
    u.setInput("i");
    u.setInputA("a");
    u.setInputB("b");
    u.setKeyout("k");
    u.setExe("e");
    u.setOutput("o");
    u.setInputC("c");
    u.setInputE("x");
    u.useInputD(true);
    // KidTags are written as plain int32 values, so KidTag(4) appears as i32(4) after the flags
    // and KidTag(6) as the last int32.
    u.setInputATag(KidTag(4));
    u.setInputETag(KidTag(6));
    const Bytes bytes = store(u);
    EXPECT_EQ(bytes, ByteWriter()
                         .i32(1)
                         .text("d")
                         .text("i")
                         .text("a")
                         .text("b")
                         .text("k")
                         .text("e")
                         .text("-n 3")
                         .text("o")
                         .f32(-999.0f)
                         .u8(0)
                         .u8(1)
                         .u8(1)
                         .u8(0)
                         .u8(0)
                         .u8(0)
                         .u8(0)
                         .u8(0)
                         .i32(4)
                         .i32(UNDEF_INT)
                         .text("c")
                         .text("")
                         .text("x")
                         .u8(0)
                         .u8(1)
                         .u8(0)
                         .i32(UNDEF_INT)
                         .i32(UNDEF_INT)
                         .i32(6)
                         .bytes());
    DsUser loaded;
    load(bytes, loaded);
    EXPECT_EQ(store(loaded), bytes);
    // Prefixes are loaded into the already filled record, so a failed load must not leave it
    // partly overwritten.
    expectPrefixesRefused(bytes, loaded);

    // Version 0 (32 bytes for a default): C, D and E stay empty and off.
    DsUser v0;
    // Version 0 is built from the version 1 body by taking the 42 bytes after the 4-byte version
    // field and prefixing version 0.
    load(ByteWriter().i32(0).append(Bytes(bytes.begin() + 4, bytes.begin() + 4 + 42)).bytes(), v0);
    EXPECT_EQ(v0.getArgs(), "-n 3");
    EXPECT_EQ(v0.getInputATag(), KidTag(4));
    EXPECT_TRUE(v0.getInputC().IsEmpty());
    EXPECT_FALSE(v0.useInputD());
    EXPECT_EQ(v0.getInputETag(), KidTag::undef());
    DsUser fresh;
    // The int32 version field takes 4 bytes, so a default version-0 body is 28 bytes: eight empty
    // texts, the float, eight flags and two int32s.
    EXPECT_EQ(storeToBytes([&](CArchive& ar) { ar << int32_t(0); }).size() + 28, 32u);
    // Version 2 is beyond the version 1 that store writes, so loading must throw.
    EXPECT_TRUE(methodThrowsNewer(ByteWriter().i32(2).bytes(), [&](CArchive& ar) { fresh.serialize(ar); }));

    // The record's own address serves only as a non-null pointer value, so the test can see
    // resetRedundant clear it.
    fresh.setPropC(reinterpret_cast<const Property*>(&fresh));
    fresh.resetRedundant();
    EXPECT_EQ(fresh.getPropC(), nullptr);
}

TEST(DsAssign, DefaultsAndArchiveVersions) {
    DsAssign a;
    EXPECT_EQ(a.getInputType(), mathEnums::INPUT_CONSTANT);
    EXPECT_EQ(a.getConstant().getStoredValue(), 0.0f);
    EXPECT_TRUE(a.isUpscaledUnchanged());
    EXPECT_EQ(a.getPropertyTag(), KidTag::undef());
    EXPECT_FALSE(a.getSurfaceTag().isDef() || a.getFunctionTag().isDef() || a.getSeismicTag().isDef());
    EXPECT_EQ(a.getSeismicStyle(), ResamplingStyle());

    a.setSurfaceTag(kTagA);
    a.setFunctionTag(kTagB);
    a.setPropertyTag(KidTag(7));
    a.getConstant().set(2.5f);
    a.setVerticalType(propEnums::TREND_DEPTH);
    ResamplingStyle style;
    style.setMethod(1);
    style.setWindow(3);
    // setSeismicStyle returns true here because the style differs from the default.
    EXPECT_TRUE(a.setSeismicStyle(style));
    const Bytes bytes = store(a);
    const Bytes undefTag = methodTagBytes(UniqueTag());
    EXPECT_EQ(bytes, ByteWriter()
                         .i32(3)
                         .u32(1)
                         .i32(0)
                         .f32(2.5f)
                         .text("")
                         .append(methodTagBytes(kTagA))
                         .append(undefTag)
                         .i32(7)
                         .u8(1)
                         .i32(1)
                         .i32(3)
                         .append(methodTagBytes(kTagB))
                         .u32(1)
                         .bytes());
    // The sum is three 16-byte tags plus 34 other bytes, one of them the length byte of the empty
    // expression.
    EXPECT_EQ(bytes.size(), 26u + 3 * 16 + 8);
    DsAssign loaded;
    load(bytes, loaded);
    EXPECT_EQ(store(loaded), bytes);
    // Each truncated copy of the version-3 bytes must fail and leave the loaded record storing
    // unchanged.
    expectPrefixesRefused(bytes, loaded);

    // Version 2: the bare float, which stores again as version 3 with an empty expression.
    const Bytes v2Bytes = ByteWriter()
                              .i32(2)
                              .u32(1)
                              .f32(2.5f)
                              .append(methodTagBytes(kTagA))
                              .append(undefTag)
                              .i32(7)
                              .u8(1)
                              .i32(1)
                              .i32(3)
                              .append(methodTagBytes(kTagB))
                              .u32(1)
                              .bytes();
    DsAssign v2;
    load(v2Bytes, v2);
    // Version 2 has no int32 and no expression text before the float. Storing again writes version
    // 3 with 0 and an empty text there, so the result equals the version-3 bytes.
    EXPECT_EQ(store(v2), bytes);

    // Version 0: one int32 into the resampling method; no function tag, no vertical type.
    DsAssign v0;
    // In this version-0 layout the second tag loads into the seismic tag, and the trailing int32
    // becomes the resampling method, while the window keeps its default.
    load(
        ByteWriter().i32(0).u32(4).f32(1.0f).append(undefTag).append(methodTagBytes(kTagB)).i32(2).u8(0).i32(1).bytes(),
        v0);
    EXPECT_EQ(v0.getInputType(), mathEnums::INPUT_PROPERTY);
    EXPECT_EQ(v0.getSeismicTag(), kTagB);
    EXPECT_EQ(v0.getSeismicStyle().getMethod(), 1);
    EXPECT_EQ(v0.getSeismicStyle().getWindow(), ResamplingStyle().getWindow());
    EXPECT_FALSE(v0.getFunctionTag().isDef());
    EXPECT_EQ(v0.getVerticalType(), propEnums::TREND_LAYER);
    EXPECT_FALSE(v0.isUpscaledUnchanged());
    // Version 4 is newer than the version 3 that store writes.
    EXPECT_TRUE(methodThrowsNewer(ByteWriter().i32(4).bytes(), [&](CArchive& ar) { v0.serialize(ar); }));
}

TEST(DsAssign, RunTimeLinksTagMapAndExpressions) {
    DsAssign a;
    a.setSurfaceTag(kTagA);
    a.setFunctionTag(kTagA);
    a.setSeismicTag(kTagA);
    a.setPropertyTag(KidTag(1));
    UniqueTagMap map;
    map.set(kTagA, kTagB);
    // Returns true because at least one tag was remapped. The KidTag property tag is not a
    // UniqueTag and keeps its value.
    EXPECT_TRUE(a.applyUniqueTagMap(map));
    EXPECT_EQ(a.getSurfaceTag(), kTagB);
    EXPECT_EQ(a.getFunctionTag(), kTagB);
    EXPECT_EQ(a.getSeismicTag(), kTagB);
    EXPECT_EQ(a.getPropertyTag(), KidTag(1));

    const shared::Ptr<FloatProperty> virtualProperty = FloatProperty::createByCellSize(Index3(1, 1, 1));
    // The first setVirtualProperty returns true and takes a reference. The repeat with the same
    // pointer returns false and must not add another.
    EXPECT_TRUE(a.setVirtualProperty(virtualProperty));
    const int refs = virtualProperty->getRefCount();
    EXPECT_FALSE(a.setVirtualProperty(virtualProperty));
    EXPECT_EQ(virtualProperty->getRefCount(), refs);
    a.setSeismic(reinterpret_cast<const SeismicGrid*>(&a));
    // resetRedundant drops both run-time links. Releasing the virtual property lowers its
    // reference count by exactly one.
    a.resetRedundant();
    EXPECT_FALSE(a.getVirtualProperty());
    EXPECT_EQ(virtualProperty->getRefCount(), refs - 1);
    EXPECT_EQ(a.getSeismic(), nullptr);

    Variables vars;
    vars.set("x", 4.0);
    ScopedActiveVariables active(&vars);
    a.getConstant().setExpr("x");
    StringVector out;
    // getVariableExpr appends rather than clearing out. The two calls, before and after
    // clearVariableExpr, therefore give two entries, and only the first ("x") is checked.
    a.getVariableExpr(out);
    a.clearVariableExpr();
    a.getVariableExpr(out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], "x");
    // clearVariableExpr evaluated "x" against the active Variables (4.0), kept that as the stored
    // value and then dropped the expression.
    EXPECT_EQ(a.getConstant().getStoredValue(), 4.0f);
    EXPECT_TRUE(a.getConstant().getExpr().IsEmpty());
}

TEST(DsObject, DefaultsArchiveAndOlderVersion) {
    DsObject o;
    EXPECT_EQ(o.getInsertionType(), 0);
    EXPECT_EQ(o.getBgType(), mathEnums::INPUT_CONSTANT);
    EXPECT_EQ(o.getBgConstant(), 0);
    EXPECT_TRUE(o.useIntraSimbox() && o.useIntraRelative());
    EXPECT_FALSE(o.useBody() || o.useBodyCode() || o.useAzimuth() || o.useIntra());
    const Bytes bytes = store(o);
    // 47 bytes: five 4-byte fields, four pairs of a flag and an int32, three flags, a 4-byte intra
    // type and a final flag.
    ASSERT_EQ(bytes.size(), 47u);
    // The final byte is 0 for a default record and stays 0 after the changes below.
    EXPECT_EQ(bytes.back(), 0);

    o.setBgType(mathEnums::INPUT_PROPERTY);
    o.setBgKidTag(KidTag(3));
    o.useAzimuth(true);
    o.setBodyCode(9);
    o.setIntraType(DsObject::IntraType(2));
    const Bytes changed = store(o);
    EXPECT_EQ(changed, ByteWriter()
                           .i32(1)
                           .u32(0)
                           .u32(4)
                           .i32(0)
                           .i32(3)
                           .u8(0)
                           .i32(UNDEF_INT)
                           .u8(0)
                           .i32(9)
                           .u8(1)
                           .i32(UNDEF_INT)
                           .u8(0)
                           .i32(UNDEF_INT)
                           .u8(1)
                           .u8(1)
                           .u32(2)
                           .u8(0)
                           .bytes());
    // The last byte is ignored on loading.
    Bytes spare = changed;
    spare.back() = 7;
    DsObject loaded;
    load(spare, loaded);
    // The spare byte 7 is not kept; storing writes 0 there again, so the result equals the
    // unmodified bytes.
    EXPECT_EQ(store(loaded), changed);
    expectPrefixesRefused(changed, loaded);

    DsObject v0;
    // The 20-byte version-0 record holds only the version, two 4-byte fields, the background
    // constant and the background KidTag. Everything after them keeps its default and is stored
    // again as a full 47-byte record.
    load(ByteWriter().i32(0).u32(1).u32(4).i32(5).i32(8).bytes(), v0);
    EXPECT_EQ(v0.getBgConstant(), 5);
    EXPECT_EQ(v0.getBgKidTag(), KidTag(8));
    EXPECT_FALSE(v0.useBody() || v0.useAzimuth() || v0.useIntra());
    EXPECT_TRUE(v0.useIntraSimbox() && v0.useIntraRelative());
    EXPECT_EQ(store(v0).size(), 47u);
    EXPECT_TRUE(methodThrowsNewer(ByteWriter().i32(2).bytes(), [&](CArchive& ar) { v0.serialize(ar); }));

    // The address of o is reused as a non-null pointer for every run-time link, only to check that
    // resetRedundant clears all four.
    auto* marker = reinterpret_cast<FloatProperty*>(&o);
    o.setAzimuthProperty(marker);
    o.setIntraProperty(marker);
    o.setBodyProperty(reinterpret_cast<Property*>(&o));
    o.setBgProperty(reinterpret_cast<const IntProperty*>(&o));
    o.resetRedundant();
    EXPECT_TRUE(!o.getAzimuthProperty() && !o.getIntraProperty() && !o.getBodyProperty() && !o.getBgProperty());
}

// The bytes of a default DsMPFacies at version 0 with float variables, given the float variables in order
// (first value, dropped, four scaling factors, fourth and fifth values).
Bytes mpFaciesV0(float first, const std::string& firstExpr) {
    // An undefined tag is written for every subject, matching a default record.
    const Bytes undefTag = methodTagBytes(UniqueTag());
    ByteWriter w;
    // Region count 1, then one region whose flag is 1, with an undefined tag, code 0 and a value
    // count of 0.
    w.i32(0).i32(1).u8(1).append(undefTag).i32(0).i32(0);  // one region, no values
    w.u8(0).append(undefTag);                              // first subject
    w.i32(0).f32(first).text(firstExpr);                   // first value
    w.u8(1);                                               // first switch
    w.u8(0).append(undefTag);                              // second subject
    // Version 0 still carries this value; the version-1 layout stores it as f64 after the second
    // subject.
    w.i32(0).f32(0.5f).text("");                           // the dropped value
    w.i32(0);                                              // no subjects
    w.i32(4);
    // Each of the four scalings is a flag, a tag and a float variable (int32 0, float factor,
    // empty text). The last factor is 0.
    for (const float factor : {1.0f, 1.0f, 1.0f, 0.0f}) w.u8(0).append(undefTag).i32(0).f32(factor).text("");
    w.u8(1).u8(1);
    w.i32(0).f32(10.0f).text("").i32(0).f32(0.5f).text("");
    return w.bytes();
}

TEST(DsMPFacies, DefaultArchiveReadsBackEqual) {
    DsMPFacies m;
    ASSERT_EQ(m.regions.size(), 1u);
    EXPECT_TRUE(m.regions[0].subject.on);
    EXPECT_TRUE(m.subjects.empty());
    ASSERT_EQ(m.scalings.size(), 4u);
    EXPECT_EQ(m.scalings[3].factor.getStoredValue(), 0.0);
    EXPECT_FALSE(m.scalings[0].subject.on);
    EXPECT_EQ(m.firstCount, 2);
    EXPECT_EQ(m.secondCount, 11);
    EXPECT_TRUE(m.fourthSwitch && m.fifthSwitch);
    const Bytes bytes = store(m);
    // Seven tags of 16 bytes: the region subject, the first and second subjects and the four
    // scalings. The other 182 bytes hold counts, flags and double-width variables.
    EXPECT_EQ(bytes.size(), 182u + 7 * 16);
    // The dropped value follows the second subject and its KidTag: 0.5 without expression.
    const size_t dropped = 4 + 4 + (1 + 16 + 4 + 4) + (1 + 16 + 4) + 13 + 2 + (1 + 16 + 4);
    // Offset 79 = version 4 + region count 4 + region 25 + first subject with KidTag 21 + first
    // value 13 + two flags + second subject 21. Each variable is int32, f64 and a 1-byte empty
    // text, which makes 13.
    EXPECT_EQ(Bytes(bytes.begin() + dropped, bytes.begin() + dropped + 13),
              ByteWriter().i32(0).f64(0.5).text("").bytes());
    DsMPFacies loaded;
    // Emptying regions and changing firstCount before the load shows that loading overwrites
    // existing state and resizes regions from the stored count.
    loaded.regions.clear();
    loaded.firstCount = 7;
    load(bytes, loaded);
    EXPECT_EQ(store(loaded), bytes);
    EXPECT_EQ(loaded.firstCount, 2);
    // Version 6 must be rejected as newer.
    EXPECT_TRUE(methodThrowsNewer(ByteWriter().i32(6).bytes(), [&](CArchive& ar) { loaded.serialize(ar); }));
}

TEST(DsMPFacies, VersionZeroWidensFloatVariables) {
    const Bytes v0 = mpFaciesV0(3.5f, "x");
    // Version-0 variables are 4-byte floats, so this layout is 106 + 112 bytes against 182 + 112
    // for the current one.
    EXPECT_EQ(mpFaciesV0(3.5f, "").size(), 106u + 7 * 16);
    DsMPFacies m;
    m.firstValue.get();
    m.secondSwitch = true;
    load(v0, m);
    // 3.5 is exact in both float and double, so widening keeps the equality exact.
    EXPECT_EQ(m.firstValue.getStoredValue(), 3.5);
    EXPECT_EQ(m.firstValue.getExpr(), "x");
    // Loading leaves the stamp at 0 even though get() was called on firstValue beforehand.
    EXPECT_EQ(m.firstValue.getStamp(), 0u);
    EXPECT_TRUE(m.firstSwitch);
    EXPECT_EQ(m.scalings[0].factor.getStoredValue(), 1.0);
    EXPECT_EQ(m.fourthValue.getStoredValue(), 10.0);
    // secondCount keeps its default 11 when reading version-0 bytes.
    EXPECT_EQ(m.secondCount, 11);
    expectPrefixesRefused(v0, m);
}

TEST(DsMPFacies, StoredCountsResizeAndBadCountsAreRefused) {
    DsMPFacies three;
    three.regions.resize(3);
    three.regions[2].code = 5;
    three.regions[2].values = {Variable<double>(1.5), Variable<double>(2.5)};
    three.subjects.resize(2);
    three.subjects[1].tag = kTagA;
    const Bytes bytes = store(three);
    DsMPFacies grown;
    // Loading into a default record grows regions to the stored count of 3, with each region's
    // values vector sized from its own count.
    load(bytes, grown);
    ASSERT_EQ(grown.regions.size(), 3u);
    EXPECT_EQ(grown.regions[2].code, 5);
    ASSERT_EQ(grown.regions[2].values.size(), 2u);
    EXPECT_EQ(grown.regions[2].values[1].getStoredValue(), 2.5);
    EXPECT_EQ(grown.subjects[1].tag, kTagA);

    DsMPFacies none;
    none.regions.clear();
    // A stored region count of 0 shrinks a non-empty vector to empty.
    load(store(none), grown);
    EXPECT_TRUE(grown.regions.empty());

    // A negative or oversized region count throws before anything is resized.
    for (const int32_t count : {-1, 1000000}) {
        Bytes bad = bytes;
        // Overwrites the 4-byte region count that follows the version field. The target's single
        // default region shows the bad count was refused before any resize.
        std::memcpy(bad.data() + 4, &count, 4);
        DsMPFacies target;
        EXPECT_NE(archiveCause([&] { load(bad, target); }), -1) << count;
        EXPECT_EQ(target.regions.size(), 1u);
    }
    // The same for a region's value count.
    Bytes badValues = bytes;
    // Offset 79: version 4 and region count 4, two value-less regions of 25 bytes each, then the
    // flag, tag and code of the third region, which lands on its value count.
    const size_t valueCount = 4 + 4 + 2 * (1 + 16 + 4 + 4) + (1 + 16 + 4);
    const int32_t huge = INT32_MAX;
    std::memcpy(badValues.data() + valueCount, &huge, 4);
    DsMPFacies target;
    EXPECT_NE(archiveCause([&] { load(badValues, target); }), -1);
    // The target went through a failed load above; its valid prefixes must still fail without
    // changing what it stores.
    expectPrefixesRefused(bytes, target);
}

TEST(DsMPFacies, TagMapAndExpressionsFollowTheirOrder) {
    DsMPFacies m;
    m.firstSubject.tag = kTagA;
    m.firstSubject.kidTag = KidTag(1);
    m.regions[0].subject.tag = kTagA;
    m.subjects.resize(1);
    m.subjects[0].tag = kTagA;
    m.scalings[2].subject.tag = kTagA;
    UniqueTagMap map;
    map.set(kTagA, kTagB);
    EXPECT_TRUE(m.applyUniqueTagMap(map));
    EXPECT_EQ(m.firstSubject.tag, kTagB);
    EXPECT_EQ(m.regions[0].subject.tag, kTagB);
    EXPECT_EQ(m.subjects[0].tag, kTagB);
    EXPECT_EQ(m.scalings[2].subject.tag, kTagB);
    // KidTags are not remapped, only UniqueTags.
    EXPECT_EQ(m.firstSubject.kidTag, KidTag(1));
    // A second pass finds no kTagA left, so nothing changes and it returns false.
    EXPECT_FALSE(m.applyUniqueTagMap(map));

    m.thirdValue.setExpr("t");
    m.regions[0].values = {Variable<double>(7.0)};
    m.regions[0].values[0].setExpr("r");
    m.scalings[3].factor.setExpr("s");
    StringVector out;
    m.getVariableExpr(out);
    // Order is five scalar variables, then every region's values (one here), then the four scaling
    // factors. "r" is therefore at index 5 and "s" at index 9. Variables without an expression
    // appear as their number in text, such as "10".
    ASSERT_EQ(out.size(), 5u + 1 + 4);
    EXPECT_EQ(out[0], "0.5");
    EXPECT_EQ(out[2], "t");
    EXPECT_EQ(out[3], "10");
    EXPECT_EQ(out[5], "r");
    EXPECT_EQ(out[9], "s");

    Variables vars;
    vars.set("t", 2.0);
    ScopedActiveVariables active(&vars);
    // "t" evaluates to 2.0 from the active Variables. "r" has no entry there, so region value 0
    // keeps 7.0, but its expression is still cleared.
    m.clearVariableExpr();
    EXPECT_EQ(m.thirdValue.getStoredValue(), 2.0);
    EXPECT_TRUE(m.thirdValue.getExpr().IsEmpty());
    EXPECT_TRUE(m.regions[0].values[0].getExpr().IsEmpty());
    EXPECT_EQ(m.regions[0].values[0].getStoredValue(), 7.0);
}

}  // namespace
