/*
 * Exercises CompositeDefinitionStyle, a named set of component property tags with use flags,
 * coordinate systems and a sub-folder, and CompositeDefinitionStyles, the list that holds
 * references to such definitions. Helpers set every field away from its reset value and check the
 * fields in three groups that match the archive versions, so one record builder serves versions 0
 * to 3. The tests cover reset values, setter change masks and copying. They also cover archive
 * round trips and loads of older, newer and truncated records. The list tests cover reference
 * counts, deep copies and the list's count-then-objects archive form.
 */
#include "celloria/properties/CompositeDefinitionStyle.h"
#include "celloria/properties/CompositeDefinitionStyles.h"

#include "celloria/properties/UserPropertyStyle.h"
#include "tests/properties/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace settingstest;
using Def = CompositeDefinitionStyle;
// The bit a setter returns when it actually altered a value; a setter that finds the same value
// returns 0.
constexpr Def::ChangeMask kChanged = 0x80000000ul;

// Builds distinct defined tags from a fixed first part and n, so each component's tag is
// recognisable.
UniqueTag tagOf(int n) { return UniqueTag(0xABCD, uint64_t(n)); }

// Every field away from its reset value; component tags numbered 1 to 13 in the archive's order.
void setAllTags(Def& d) {
    // Clears the changed flag first; setters leave that flag alone, so it stays false afterwards.
    d.setChanged(false);
    d.setName("Stress");
    d.setType(Def::CompositeType(2));
    d.setSubType(Def::CompositeSubT(5));
    d.setTemplateTag(tagOf(100));
    d.useRProperty(false), d.useGProperty(false), d.useBProperty(false);
    d.setRPropertyTag(tagOf(1)), d.setGPropertyTag(tagOf(2)), d.setBPropertyTag(tagOf(3));
    d.useRGBNormalize(true), d.useRGBApplyFolder(true);
    d.useIProperty(false), d.useJProperty(false), d.useKProperty(false);
    d.setIPropertyTag(tagOf(4)), d.setJPropertyTag(tagOf(5)), d.setKPropertyTag(tagOf(6));
    d.useIJKNormalize(true), d.useIJKApplyFolder(true);
    // Vector and tensor coordinate systems are set away from their reset values 0 and 1, so a load
    // that skips them is caught.
    d.setVectorCoordSystem(Def::CoordsSystem(3));
    d.useXXProperty(false), d.useYYProperty(false), d.useZZProperty(false);
    // The three diagonal tensor components reset to on and the off-diagonal ones to off, so each
    // is flipped.
    d.useXYProperty(true), d.useXZProperty(true), d.useYZProperty(true);
    d.setXXPropertyTag(tagOf(7)), d.setYYPropertyTag(tagOf(8)), d.setZZPropertyTag(tagOf(9));
    d.setXYPropertyTag(tagOf(10)), d.setXZPropertyTag(tagOf(11)), d.setYZPropertyTag(tagOf(12));
    d.setTensorCoordSystem(Def::CoordsSystem(4));
    d.useXYZApplyFolder(true);
    d.useNProperty(true);
    d.setNPropertyTag(tagOf(13));
    d.setSubFolder("Composites/Stress");
}

// Checks the fields of the three groups: up to version 1 (items 1 to 13), version 2 (item 14) and
// version 3 (item 15), each either as setAll made them or at their reset values.
void expectBase(const Def& d, bool set) {
    // After create or reset the name is Ternary, tags are undefined or zero, RGB and IJK use flags
    // are on and normalize/apply-folder flags off; set=false checks exactly that.
    EXPECT_EQ(d.getName(), set ? "Stress" : "Ternary");
    EXPECT_EQ(d.getType(), set ? 2u : 0u);
    EXPECT_EQ(d.getTemplateTag(), set ? tagOf(100) : UniqueTag(0));
    EXPECT_EQ(d.useRProperty(), !set);
    EXPECT_EQ(d.useGProperty(), !set);
    EXPECT_EQ(d.useBProperty(), !set);
    EXPECT_EQ(d.getRPropertyTag(), set ? tagOf(1) : UniqueTag::undef());
    EXPECT_EQ(d.getBPropertyTag(), set ? tagOf(3) : UniqueTag::undef());
    EXPECT_EQ(d.useRGBNormalize(), set);
    EXPECT_EQ(d.useRGBApplyFolder(), set);
    EXPECT_EQ(d.useIProperty(), !set);
    EXPECT_EQ(d.useKProperty(), !set);
    EXPECT_EQ(d.getIPropertyTag(), set ? tagOf(4) : UniqueTag::undef());
    EXPECT_EQ(d.getKPropertyTag(), set ? tagOf(6) : UniqueTag::undef());
    EXPECT_EQ(d.useIJKNormalize(), set);
    EXPECT_EQ(d.useIJKApplyFolder(), set);
}

// The vector coordinate system and sub-type belong to the version 2 block with the tensor fields.
// The tensor coordinate system resets to 1, unlike the vector one.
void expectTensor(const Def& d, bool set) {
    EXPECT_EQ(d.getVectorCoordSystem(), set ? 3u : 0u);
    EXPECT_EQ(d.getSubType(), set ? 5u : 0u);
    EXPECT_EQ(d.useXXProperty(), !set);
    EXPECT_EQ(d.useYYProperty(), !set);
    EXPECT_EQ(d.useZZProperty(), !set);
    EXPECT_EQ(d.useXYProperty(), set);
    EXPECT_EQ(d.useXZProperty(), set);
    EXPECT_EQ(d.useYZProperty(), set);
    EXPECT_EQ(d.getXXPropertyTag(), set ? tagOf(7) : UniqueTag::undef());
    EXPECT_EQ(d.getYZPropertyTag(), set ? tagOf(12) : UniqueTag::undef());
    EXPECT_EQ(d.getTensorCoordSystem(), set ? 4u : 1u);
    EXPECT_EQ(d.useXYZApplyFolder(), set);
}

// The N use flag and tag arrive only with version 3.
void expectN(const Def& d, bool set) {
    EXPECT_EQ(d.useNProperty(), set);
    EXPECT_EQ(d.getNPropertyTag(), set ? tagOf(13) : UniqueTag::undef());
}

// Both create and reset give the reset values and leave the changed flag set, although setAllTags
// had cleared it.
TEST(CompositeDefinitionStyle, NewDefinitionHasTheResetValues) {
    shared::Ptr<Def> d = Def::create();
    expectBase(*d, false);
    expectTensor(*d, false);
    expectN(*d, false);
    EXPECT_TRUE(d->hasChanged());
    EXPECT_EQ(d->getSubFolder(), "");
    EXPECT_EQ(d->getGPropertyTag(), UniqueTag::undef());
    EXPECT_FALSE(UniqueTag(0).isDef());
    EXPECT_EQ(UniqueTag(0), UniqueTag::undef());

    // reset after setAllTags restores every field, including the empty sub-folder and the set
    // changed flag.
    setAllTags(*d);
    d->reset();
    expectBase(*d, false);
    expectTensor(*d, false);
    expectN(*d, false);
    EXPECT_TRUE(d->hasChanged());
    EXPECT_EQ(d->getSubFolder(), "");
}

// Each setter compares with the current value: the same value returns 0 and a different one
// returns kChanged. UniqueTag(0) equals undef, so setting it on a reset tag is no change. None of
// these setters sets the changed flag.
TEST(CompositeDefinitionStyle, SettersReturnTheChangeMaskAndLeaveTheChangedFlag) {
    shared::Ptr<Def> d = Def::create();
    d->setChanged(false);
    EXPECT_EQ(d->setName("Ternary"), 0u);
    EXPECT_EQ(d->setName("ternary"), kChanged);
    EXPECT_EQ(d->getName(), "ternary");
    EXPECT_EQ(d->setType(Def::CompositeType(0)), 0u);
    EXPECT_EQ(d->setType(Def::CompositeType(1)), kChanged);
    EXPECT_EQ(d->setTemplateTag(UniqueTag(0)), 0u);
    EXPECT_EQ(d->setTemplateTag(tagOf(1)), kChanged);
    EXPECT_EQ(d->useRProperty(true), 0u);
    EXPECT_EQ(d->useRProperty(false), kChanged);
    EXPECT_EQ(d->useNProperty(false), 0u);
    EXPECT_EQ(d->setNPropertyTag(UniqueTag::undef()), 0u);
    EXPECT_EQ(d->setNPropertyTag(tagOf(2)), kChanged);
    EXPECT_EQ(d->setNPropertyTag(tagOf(2)), 0u);
    // The tensor coordinate system already resets to 1, so only the vector one reports a change
    // here.
    EXPECT_EQ(d->setTensorCoordSystem(Def::CoordsSystem(1)), 0u);
    EXPECT_EQ(d->setVectorCoordSystem(Def::CoordsSystem(1)), kChanged);
    EXPECT_EQ(d->useXYZApplyFolder(true), kChanged);
    EXPECT_EQ(d->setSubFolder(""), 0u);
    EXPECT_EQ(d->setSubFolder("F"), kChanged);
    EXPECT_FALSE(d->hasChanged());
}

// localCopyFrom copies every field, the sub-folder and the cleared changed flag. duplicate does
// the same into a new object, and it returns null for a style of another class.
TEST(CompositeDefinitionStyle, LocalCopyFromCopiesEveryField) {
    shared::Ptr<Def> source = Def::create();
    setAllTags(*source);
    shared::Ptr<Def> target = Def::create();
    target->localCopyFrom(*source);
    expectBase(*target, true);
    expectTensor(*target, true);
    expectN(*target, true);
    EXPECT_FALSE(target->hasChanged());
    EXPECT_EQ(target->getSubFolder(), "Composites/Stress");

    shared::Ptr<Def> copy = Def::duplicate(source.get());
    ASSERT_TRUE(copy);
    expectTensor(*copy, true);
    EXPECT_EQ(copy->getSubFolder(), "Composites/Stress");
    EXPECT_FALSE(Def::duplicate(UserPropertyStyle::create().get()));
}

// Version 3 with setAll's values, item by item, with a tag list of one tag.
Bytes record(int version) {
    // The block every version reads holds a flag and the one-entry tag list. Name, type 2 and
    // template tag follow, then the R, G, B and I, J, K use flags and tags, each group with two
    // trailing flags.
    Bytes r = concat({i32(version),  kStylePart,      flag(false),   i32(1),        tag(tagOf(50)), text("Stress"),
                      i32(2),        tag(tagOf(100)), flag(false),   flag(false),   flag(false),    tag(tagOf(1)),
                      tag(tagOf(2)), tag(tagOf(3)),   flag(true),    flag(true),    flag(false),    flag(false),
                      flag(false),   tag(tagOf(4)),   tag(tagOf(5)), tag(tagOf(6)), flag(true),     flag(true)});
    // Version 2 appends vector coordinate system 3 and sub-type 5, then six tensor use flags and
    // six tags, tensor coordinate system 4 and the apply-folder flag.
    if (version >= 2)
        r = concat({r, i32(3), i32(5), flag(false), flag(false), flag(false), flag(true), flag(true), flag(true),
                    tag(tagOf(7)), tag(tagOf(8)), tag(tagOf(9)), tag(tagOf(10)), tag(tagOf(11)), tag(tagOf(12)), i32(4),
                    flag(true)});
    // Version 3 appends the N use flag and its tag.
    if (version >= 3) r = concat({r, flag(true), tag(tagOf(13))});
    return r;
}

TEST(CompositeDefinitionStyleArchive, VersionThreeItemByItem) {
    shared::Ptr<Def> d = Def::create();
    setAllTags(*d);
    // The tag list travels only through the archive: load it from a record first.
    loadFromBytes(record(3), [&](CArchive& ar) { d->Serialize(ar); });
    d->setSubFolder("Composites/Stress");
    // Storing writes version 3, so the bytes must equal the version 3 record exactly.
    EXPECT_EQ(storeToBytes([&](CArchive& ar) { d->Serialize(ar); }), record(3));

    // The tag list goes with a copy, so a duplicate stores the same bytes.
    shared::Ptr<Def> copy = Def::duplicate(d.get());
    EXPECT_EQ(storeToBytes([&](CArchive& ar) { copy->Serialize(ar); }), record(3));
    // Reset keeps the tag list.
    copy->reset();
    const Bytes reset = storeToBytes([&](CArchive& ar) { copy->Serialize(ar); });
    // The slice from byte 9 holds the tag list's count and tag, which reset must leave as 1 and
    // tagOf(50).
    EXPECT_EQ(Bytes(reset.begin() + 9, reset.begin() + 29), concat({i32(1), tag(tagOf(50))}));
}

class CompositeDefinitionVersions : public ::testing::TestWithParam<int> {};

// Each record version from 0 to 3 loads into a fresh definition, and fields that the version lacks
// keep their reset values. The sub-folder set beforehand survives, and loading clears the changed
// flag.
TEST_P(CompositeDefinitionVersions, OlderRecordsLeaveLaterFieldsAsTheyWere) {
    const int v = GetParam();
    shared::Ptr<Def> d = Def::create();
    d->setSubFolder("kept");
    loadFromBytes(record(v), [&](CArchive& ar) { d->Serialize(ar); });
    expectBase(*d, true);
    expectTensor(*d, v >= 2);
    expectN(*d, v >= 3);
    EXPECT_FALSE(d->hasChanged());
    EXPECT_EQ(d->getSubFolder(), "kept");  // never archived
}

// Range's end is exclusive, so versions 0 through 3 run, named Version0 to Version3.
INSTANTIATE_TEST_SUITE_P(Records, CompositeDefinitionVersions, ::testing::Range(0, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Version" + std::to_string(info.param);
                         });

// A version above 3 throws the newer-version error, and every truncated record ends in an
// end-of-file error. The definition must keep its reset values and changed flag afterwards, so a
// failed load leaves no field half-written.
TEST(CompositeDefinitionStyleArchive, NewerOrBrokenRecordsChangeNothing) {
    shared::Ptr<Def> d = Def::create();
    Bytes newer = record(3);
    // Setting the first byte to 4 makes the stored version 4.
    newer[0] = 4;
    EXPECT_TRUE(throwsNewerVersion([&] { loadFromBytes(newer, [&](CArchive& ar) { d->Serialize(ar); }); }));
    const Bytes full = record(3);
    for (size_t n = 0; n < full.size(); n += 3) {
        // Cut lengths run 0, 3, 6 and so on while below the full size, so every cut ends before
        // the record does.
        const Bytes cut(full.begin(), full.begin() + static_cast<long>(n));
        EXPECT_EQ(archiveCause([&] { loadFromBytes(cut, [&](CArchive& ar) { d->Serialize(ar); }); }),
                  CArchiveException::endOfFile)
            << n;
    }
    expectBase(*d, false);
    EXPECT_TRUE(d->hasChanged());
}

// The list holding three definitions named "0", "1" and "2".
shared::Ptr<CompositeDefinitionStyles> makeList(std::vector<shared::Ptr<Def>>& defs) {
    // Each definition is held both by defs and by its list entry.
    shared::Ptr<CompositeDefinitionStyles> list = CompositeDefinitionStyles::create();
    for (int n = 0; n < 3; ++n) {
        defs.push_back(Def::create());
        defs.back()->setName(std::to_string(n).c_str());
        list->push_back(defs.back().get());
    }
    return list;
}

// Each definition counts 2 references, one from defs and one from its list entry. Removing or
// clearing entries releases theirs, while the list's reset keeps all entries.
TEST(CompositeDefinitionStyles, EntriesHoldOneReferenceEach) {
    std::vector<shared::Ptr<Def>> defs;
    shared::Ptr<CompositeDefinitionStyles> list = makeList(defs);
    EXPECT_EQ(list->getSize(), 3);
    for (const auto& d : defs) EXPECT_EQ(d->getRefCount(), 2);

    list->reset();
    EXPECT_EQ(list->getSize(), 3);

    // Removes the first two entries, leaving "2" at index 0.
    list->removeCompositeDefinitionStyleAt(0, 2);
    ASSERT_EQ(list->getSize(), 1);
    EXPECT_EQ(list->getCompositeDefinitionStyleAt(0)->getName(), "2");
    EXPECT_EQ(defs[0]->getRefCount(), 1);
    EXPECT_EQ(defs[1]->getRefCount(), 1);
    EXPECT_EQ(defs[2]->getRefCount(), 2);

    // Out-of-range indexes, negative arguments and ranges past the end throw std::out_of_range and
    // leave the list unchanged.
    EXPECT_THROW(list->getCompositeDefinitionStyleAt(1), std::out_of_range);
    EXPECT_THROW(list->getCompositeDefinitionStyleAt(-1), std::out_of_range);
    EXPECT_THROW(list->removeCompositeDefinitionStyleAt(0, 2), std::out_of_range);
    EXPECT_THROW(list->removeCompositeDefinitionStyleAt(-1, 1), std::out_of_range);
    EXPECT_THROW(list->removeCompositeDefinitionStyleAt(0, -1), std::out_of_range);
    EXPECT_EQ(list->getSize(), 1);

    // clear drops every entry's reference, so defs[2] falls back to 1.
    list->clear();
    EXPECT_EQ(list->getSize(), 0);
    EXPECT_EQ(defs[2]->getRefCount(), 1);
}

// copyFrom replaces the target's entries with new copies of the source's: the previous entry loses
// its reference and null entries stay null. Edits to a copy never reach the originals.
TEST(CompositeDefinitionStyles, CopiesAreDeep) {
    std::vector<shared::Ptr<Def>> defs;
    shared::Ptr<CompositeDefinitionStyles> source = makeList(defs);
    source->push_back(nullptr);

    shared::Ptr<CompositeDefinitionStyles> target = CompositeDefinitionStyles::create();
    shared::Ptr<Def> previous = Def::create();
    target->push_back(previous.get());
    target->copyFrom(*source);
    EXPECT_EQ(previous->getRefCount(), 1);
    ASSERT_EQ(target->getSize(), 4);
    EXPECT_EQ(target->getCompositeDefinitionStyleAt(3), nullptr);
    target->getCompositeDefinitionStyleAt(1)->setName("edited");
    EXPECT_EQ(defs[1]->getName(), "1");
    EXPECT_NE(target->getCompositeDefinitionStyleAt(0), defs[0].get());
    EXPECT_EQ(target->getCompositeDefinitionStyleAt(0)->getRefCount(), 1);

    // duplicate yields an equally deep copy, including the null entry.
    shared::Ptr<CompositeDefinitionStyles> copy = CompositeDefinitionStyles::duplicate(source.get());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->getSize(), 4);
    copy->getCompositeDefinitionStyleAt(2)->useXYProperty(true);
    EXPECT_FALSE(defs[2]->useXYProperty());

    // Copying a list into itself keeps its entries (as copies).
    source->copyFrom(*source);
    // Self-copy swapped the list's references to the originals for copies, so defs[1] is held only
    // by defs.
    ASSERT_EQ(source->getSize(), 4);
    EXPECT_EQ(source->getCompositeDefinitionStyleAt(1)->getName(), "1");
    EXPECT_EQ(defs[1]->getRefCount(), 1);
}

// A list stores version 0, the style part and the entry count, then each entry as an object
// record. The first entry is a new class record followed by the definition's own bytes; the null
// entry is a two-byte zero.
TEST(CompositeDefinitionStylesArchive, CountAndObjectRecords) {
    shared::Ptr<CompositeDefinitionStyles> list = CompositeDefinitionStyles::create();
    shared::Ptr<Def> d = Def::create();
    list->push_back(d.get());
    list->push_back(nullptr);
    const Bytes defRecord = storeToBytes([&](CArchive& ar) { d->Serialize(ar); });
    const Bytes bytes = storeToBytes([&](CArchive& ar) { list->Serialize(ar); });
    EXPECT_EQ(bytes,
              concat({i32(0), kStylePart, i32(2), newClassRecord("CompositeDefinitionStyle"), defRecord, u16(0)}));

    // Loading replaces the earlier contents. The pushed definition is dropped, and the loaded
    // definitions are new objects holding one reference each.
    shared::Ptr<CompositeDefinitionStyles> back = CompositeDefinitionStyles::create();
    back->push_back(Def::create().get());
    loadFromBytes(bytes, [&](CArchive& ar) { back->Serialize(ar); });
    ASSERT_EQ(back->getSize(), 2);
    ASSERT_NE(back->getCompositeDefinitionStyleAt(0), nullptr);
    EXPECT_EQ(back->getCompositeDefinitionStyleAt(0)->getName(), "Ternary");
    EXPECT_EQ(back->getCompositeDefinitionStyleAt(0)->getRefCount(), 1);
    EXPECT_EQ(back->getCompositeDefinitionStyleAt(1), nullptr);

    // An entry of another class loads as null.
    shared::Ptr<UserPropertyStyle> foreign = UserPropertyStyle::create();
    // Writes three integers, the last a count of 1, then a UserPropertyStyle as the one object.
    const Bytes foreignBytes = storeToBytes([&](CArchive& ar) {
        ar << int32_t(0) << int32_t(0) << int32_t(1);
        ar.WriteObject(foreign.get());
    });
    loadFromBytes(foreignBytes, [&](CArchive& ar) { back->Serialize(ar); });
    ASSERT_EQ(back->getSize(), 1);
    EXPECT_EQ(back->getCompositeDefinitionStyleAt(0), nullptr);

    // A list version of 1 is too new and a count of -1 gives badIndex; neither failure changes the
    // one null entry loaded before.
    Bytes newer = bytes;
    newer[0] = 1;
    EXPECT_TRUE(throwsNewerVersion([&] { loadFromBytes(newer, [&](CArchive& ar) { back->Serialize(ar); }); }));
    EXPECT_EQ(archiveCause([&] {
                  loadFromBytes(concat({i32(0), kStylePart, i32(-1)}), [&](CArchive& ar) { back->Serialize(ar); });
              }),
              CArchiveException::badIndex);
    EXPECT_EQ(back->getSize(), 1);
}

}  // namespace
