/*
 * Checks the fracture upscaling style's defaults, its version 1 archive bytes, round trips through
 * load, duplicate and reset, how older and newer archive versions are handled, and the bounds
 * rules of its per-position kid tags. Expected archives are built field by field with ByteWriter
 * and compared as raw bytes with what Serialize stores.
 */
#include "celloria/upscaling/ScaleUpFracPropStyle.h"
#include "host/math/Undef.h"
#include "host/util/NewerVersionException.h"
#include "tests/fixtures/ByteWriter.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

using fixtures::ByteWriter;
using PT = ScaleUpFracPropStyle::PropertyType;

namespace {

// Captures everything Serialize writes in storing mode as one byte buffer, so two states can be
// compared with ==.
Bytes storeFracStyle(Storable& s) {
    return storeToBytes([&](CArchive& ar) { s.Serialize(ar); });
}

// Appends n undefined 32-bit tags, which is how each unset kid tag appears in the default record.
ByteWriter& undefKids(ByteWriter& w, int n) {
    for (int i = 0; i < n; ++i) w.u32(UNDEF_INT);
    return w;
}
ByteWriter& zeros(ByteWriter& w, int n) {
    for (int i = 0; i < n; ++i) w.u8(0);
    return w;
}

TEST(ScaleUpFracPropStyle, DefaultsAndVersion1Bytes) {
    auto s = ScaleUpFracPropStyle::create();
    EXPECT_EQ(s->boundaryType_, 2u);
    EXPECT_EQ(s->solutionType_, 1u);
    EXPECT_TRUE(s->useFilter_);
    EXPECT_FALSE(s->overwriteExisting_);
    EXPECT_EQ(s->propPrefix_, CString("frac"));
    EXPECT_FALSE(s->fullTensor_);
    EXPECT_TRUE(s->upscalePoro_ && s->upscaleSigma_ && s->upscalePerm_ && s->computeDirectionalSigma_);
    ASSERT_EQ(s->propertyTags_.size(), 11u);
    for (KidTag t : s->propertyTags_) EXPECT_FALSE(t.isDef());
    EXPECT_FALSE(s->upscaledProperty_.isDef());
    EXPECT_EQ(ScaleUpFracPropStyle::getAttrManagerStatic()->getAttributes().size(), 14u);
    // getAttrManagerStatic has already built the manager by this point, and initAttrManager then
    // returns false.
    EXPECT_FALSE(ScaleUpFracPropStyle::initAttrManager());

    ByteWriter w;
    // Version 1 leads; the boundary type 2, solution type 1 and entry count 11 that follow match
    // the defaults checked above.
    w.i32(1).i32(0).i32(0).u32(2).u32(1).u32(UNDEF_INT).u16(11);
    // After the eleven tags come the filter flag 1, the overwrite flag 0, and the prefix as a
    // length byte 4 followed by its characters.
    undefKids(w, 11).u8(1).u8(0).u8(4).u8('f').u8('r').u8('a').u8('c');
    // Full tensor off, then the four upscale flags on; 32 zero bytes close the record.
    w.u8(0).u8(1).u8(1).u8(1).u8(1);
    zeros(w, 32);
    EXPECT_EQ(storeFracStyle(*s), w.bytes());

    s->propPrefix_ = "p";
    s->setKidTagProperty(PT{3}, KidTag(8));
    s->gridUniqueTag_ = UniqueTag(1, 2);
    auto loaded = ScaleUpFracPropStyle::create();
    loadFromBytes(storeFracStyle(*s), [&](CArchive& ar) { loaded->Serialize(ar); });
    // Comparing the re-stored bytes checks every field survives the load, not only the tag read
    // back below.
    EXPECT_EQ(storeFracStyle(*loaded), storeFracStyle(*s));
    EXPECT_EQ(loaded->getKidTagProperty(PT{3}), KidTag(8));

    auto copy = ScaleUpFracPropStyle::duplicate(s.get());
    EXPECT_EQ(storeFracStyle(*copy), storeFracStyle(*s));
    s->reset();
    EXPECT_EQ(storeFracStyle(*s), w.bytes());
}

Bytes version0(int32_t count) {
    ByteWriter w;
    // A version 0 record with the given tag count; at most two tags follow, so a count of 5000
    // runs the reader out of data.
    w.i32(0).i32(0).i32(5).i32(6);
    w.u16(static_cast<uint16_t>(count));
    undefKids(w, count > 2 ? 2 : count);
    w.u8(1).u8(0).u8(2).u8('a').u8('b');
    w.u8(0).u8(0).u8(0).u8(0).u8(0).u8(1).u8('x').u8(1).u8(0);
    w.u32(0xCAFEBABE);  // sentinel
    return w.bytes();
}

TEST(ScaleUpFracPropStyle, Version0IsConsumedAndDropped) {
    auto s = ScaleUpFracPropStyle::create();
    s->propPrefix_ = "keep";
    const Bytes before = storeFracStyle(*s);
    uint32_t sentinel = 0;
    loadFromBytes(version0(2), [&](CArchive& ar) {
        s->Serialize(ar);
        ar >> sentinel;
    });
    // The sentinel read right after shows Serialize consumed the whole version 0 record, and the
    // unchanged bytes show it applied none of it.
    EXPECT_EQ(sentinel, 0xCAFEBABEu);
    EXPECT_EQ(storeFracStyle(*s), before);

    // An unreadable version 0 record raises an archive error and still leaves the state as it was.
    const int cause = archiveCause([&] { loadFromBytes(version0(5000), [&](CArchive& ar) { s->Serialize(ar); }); });
    EXPECT_GE(cause, 0);
    EXPECT_EQ(storeFracStyle(*s), before);

    bool newer = false;
    try {
        // Version 2 raises NewerVersionException, which the catch must Delete.
        loadFromBytes(ByteWriter().i32(2).i32(0).bytes(), [&](CArchive& ar) { s->Serialize(ar); });
    } catch (sys::NewerVersionException* e) {
        e->Delete();
        newer = true;
    }
    EXPECT_TRUE(newer);
}

TEST(ScaleUpFracPropStyle, TagAccessNeedsElevenEntriesAndAValidPosition) {
    auto s = ScaleUpFracPropStyle::create();
    s->setKidTagProperty(PT{10}, KidTag(4));
    EXPECT_EQ(s->getKidTagProperty(PT{10}), KidTag(4));
    // Positions outside 0 to 10 are ignored by set and read back as undefined by get.
    for (int bad : {-1, 11, 1000}) {
        s->setKidTagProperty(PT{bad}, KidTag(9));
        EXPECT_FALSE(s->getKidTagProperty(PT{bad}).isDef());
    }
    s->resetKidTagProperty();
    EXPECT_EQ(s->propertyTags_.size(), 11u);
    EXPECT_FALSE(s->getKidTagProperty(PT{10}).isDef());

    // With a vector that is not 11 long, set does nothing and get reads undefined, while reset
    // keeps the size and only undefines the entries.
    s->propertyTags_ = BaseVector<KidTag>(3, KidTag(1));
    s->setKidTagProperty(PT{0}, KidTag(5));
    EXPECT_EQ(s->propertyTags_[0], KidTag(1));
    EXPECT_FALSE(s->getKidTagProperty(PT{0}).isDef());
    s->resetKidTagProperty();
    EXPECT_EQ(s->propertyTags_.size(), 3u);
    EXPECT_FALSE(s->propertyTags_[2].isDef());
}

}  // namespace
