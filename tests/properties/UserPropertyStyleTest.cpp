/*
 * Tests a store of case-sensitive names, kept in sorted order, each mapped to a counted Storable
 * value or to null, next to an external tag. Helpers make PropertyFilterStyle values told apart by
 * their max, and storeStyle and loadStyle run Serialize through the settingstest byte helpers, so
 * archive tests can compare exact bytes. The record is a version 1, the style part, the tag, a
 * values record version 0, the count, then for each name either u16(0) for null or a class record
 * followed by the value's own record. Loading is checked for version 0, newer versions, bad
 * counts, truncation and records that refer back to themselves.
 */
#include "celloria/properties/UserPropertyStyle.h"

#include "celloria/properties/PropertyFilterStyle.h"
#include "tests/properties/SettingsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace settingstest;

// A storable value that can be told apart from another: a filter setting with its max moved.
shared::Ptr<PropertyFilterStyle> makeValue(int marker) {
    shared::Ptr<PropertyFilterStyle> value = PropertyFilterStyle::create();
    // The marker goes into all three parts of the max; markerOf reads back only i.
    value->setMax(Index3(marker, marker, marker));
    return value;
}

int markerOf(const Storable* value) {
    const PropertyFilterStyle* filter = PropertyFilterStyle::narrow(value);
    // Anything that is not a PropertyFilterStyle reads -100, which no marker here uses.
    return filter ? filter->getMax().i : -100;
}

Bytes storeStyle(UserPropertyStyle& s) {
    return storeToBytes([&](CArchive& ar) { s.Serialize(ar); });
}

shared::Ptr<UserPropertyStyle> loadStyle(const Bytes& bytes) {
    shared::Ptr<UserPropertyStyle> s = UserPropertyStyle::create();
    loadFromBytes(bytes, [&](CArchive& ar) { s->Serialize(ar); });
    return s;
}

TEST(UserPropertyStyle, GetValueOfAMissingNameAddsANullEntry) {
    shared::Ptr<UserPropertyStyle> s = UserPropertyStyle::create();
    // Reading an absent name inserts it with a null value, so the map grows to one entry.
    EXPECT_EQ(s->getValue("x"), nullptr);
    ASSERT_EQ(s->getValues().size(), 1u);
    EXPECT_EQ(s->getValues().begin()->first, "x");

    shared::Ptr<UserPropertyStyle> back = loadStyle(storeStyle(*s));
    ASSERT_EQ(back->getValues().size(), 1u);
    EXPECT_EQ(back->getValues().begin()->first, "x");
    // The null entry survives a store and load as a name without a value.
    EXPECT_FALSE(back->getValues().begin()->second);
}

TEST(UserPropertyStyle, SetValueHoldsOneReferencePerEntry) {
    shared::Ptr<UserPropertyStyle> s = UserPropertyStyle::create();
    shared::Ptr<PropertyFilterStyle> first = makeValue(1);
    shared::Ptr<PropertyFilterStyle> second = makeValue(2);
    s->setValue("k", first.get());
    // The test's pointer and the map each hold a reference, hence 2; replacing the value drops the
    // map's reference to first.
    EXPECT_EQ(first->getRefCount(), 2);
    s->setValue("k", second.get());
    EXPECT_EQ(s->getValues().size(), 1u);
    EXPECT_EQ(markerOf(s->getValue("k")), 2);
    EXPECT_EQ(first->getRefCount(), 1);
    EXPECT_EQ(second->getRefCount(), 2);

    // Setting the value already held keeps it alive, also when the map holds its only reference.
    { s->setValue("only", makeValue(3).get()); }
    s->setValue("only", s->getValue("only"));
    ASSERT_NE(s->getValue("only"), nullptr);
    EXPECT_EQ(s->getValue("only")->getRefCount(), 1);
    EXPECT_EQ(markerOf(s->getValue("only")), 3);

    // Setting null under "k" releases the map's reference to second, leaving only the test's.
    s->setValue("k", nullptr);
    EXPECT_EQ(second->getRefCount(), 1);
    s.reset();
}

TEST(UserPropertyStyle, NamesAreCaseSensitiveAndStoredInOrder) {
    shared::Ptr<UserPropertyStyle> s = UserPropertyStyle::create();
    s->setValue("a", makeValue(1).get());
    s->setValue("A", nullptr);
    ASSERT_EQ(s->getValues().size(), 2u);
    // Names sort by byte, so "A" comes before "a".
    EXPECT_EQ(s->getValues().begin()->first, "A");
    const Bytes bytes = storeStyle(*s);
    // Only the part up to the name "a" is compared, since the class and value records of "a"
    // follow; "A" carries u16(0) for its null value.
    const Bytes head = concat({i32(1), kStylePart, text(""), i32(0), i32(2), text("A"), u16(0), text("a")});
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(head.size())), head);
}

TEST(UserPropertyStyle, ComparesAndSetsTheExternalTag) {
    shared::Ptr<UserPropertyStyle> a = UserPropertyStyle::create();
    shared::Ptr<UserPropertyStyle> b = UserPropertyStyle::create();
    // setExternalTag reports true only when the tag changes.
    EXPECT_TRUE(a->setExternalTag("Porosity model"));
    EXPECT_FALSE(a->setExternalTag("Porosity model"));
    EXPECT_TRUE(b->setExternalTag("porosity model"));
    // Tags compare case-sensitively.
    EXPECT_FALSE(*a == *b);
    b->setExternalTag("Porosity model");
    a->setValue("v", makeValue(1).get());
    b->setValue("w", nullptr);
    EXPECT_TRUE(*a == *b);  // values are not compared
    EXPECT_EQ(a->getExternalTag(), "Porosity model");
}

TEST(UserPropertyStyle, CopiesAreDeepAndResetEmpties) {
    shared::Ptr<UserPropertyStyle> s = UserPropertyStyle::create();
    s->setExternalTag("def");
    s->setValue("n", nullptr);
    s->setValue("v", makeValue(4).get());

    shared::Ptr<UserPropertyStyle> copy = UserPropertyStyle::duplicate(s.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getExternalTag(), "def");
    ASSERT_EQ(copy->getValues().size(), 2u);
    EXPECT_EQ(copy->getValue("n"), nullptr);
    ASSERT_NE(copy->getValue("v"), nullptr);
    // The copy holds its own value object, not the original's, with the same marker and a single
    // reference.
    EXPECT_NE(copy->getValue("v"), s->getValue("v"));
    EXPECT_EQ(markerOf(copy->getValue("v")), 4);
    EXPECT_EQ(copy->getValue("v")->getRefCount(), 1);
    // The copy stores to the same bytes as the original.
    EXPECT_EQ(storeStyle(*copy), storeStyle(*s));
    // duplicate of anything that is not a UserPropertyStyle gives null.
    EXPECT_FALSE(UserPropertyStyle::duplicate(makeValue(1).get()));

    // reset clears the tag and every entry of s only; the copy keeps its two.
    s->reset();
    EXPECT_EQ(s->getExternalTag(), "");
    EXPECT_TRUE(s->getValues().empty());
    EXPECT_EQ(copy->getValues().size(), 2u);
}

TEST(UserPropertyStyleArchive, VersionOneLayout) {
    shared::Ptr<UserPropertyStyle> s = UserPropertyStyle::create();
    s->setExternalTag("ext");
    shared::Ptr<PropertyFilterStyle> value = makeValue(7);
    s->setValue("b", value.get());
    s->setValue("A", nullptr);
    const Bytes valueRecord = storeToBytes([&](CArchive& ar) { value->Serialize(ar); });
    const Bytes bytes = storeStyle(*s);
    // The null entry "A" writes u16(0), while "b" writes a new class record for
    // PropertyFilterStyle and then the same bytes the value writes on its own.
    EXPECT_EQ(bytes, concat({i32(1), kStylePart, text("ext"), i32(0), i32(2), text("A"), u16(0), text("b"),
                             newClassRecord("PropertyFilterStyle"), valueRecord}));

    shared::Ptr<UserPropertyStyle> back = loadStyle(bytes);
    EXPECT_EQ(back->getExternalTag(), "ext");
    ASSERT_EQ(back->getValues().size(), 2u);
    EXPECT_EQ(back->getValue("A"), nullptr);
    ASSERT_NE(back->getValue("b"), nullptr);
    EXPECT_EQ(markerOf(back->getValue("b")), 7);
    EXPECT_EQ(back->getValue("b")->getRefCount(), 1);  // the archive gave its reference back
}

TEST(UserPropertyStyleArchive, OlderAndNewerRecords) {
    // A version 0 record holds only the style part, so the tag stays empty and no entries are
    // read.
    shared::Ptr<UserPropertyStyle> old = loadStyle(concat({i32(0), kStylePart}));
    EXPECT_EQ(old->getExternalTag(), "");
    EXPECT_TRUE(old->getValues().empty());

    EXPECT_TRUE(throwsNewerVersion([] { loadStyle(concat({i32(2), kStylePart})); }));

    // A count of 0 reads nothing more; a negative count is refused.
    shared::Ptr<UserPropertyStyle> none = loadStyle(concat({i32(1), kStylePart, text("t"), i32(0), i32(0)}));
    EXPECT_EQ(none->getExternalTag(), "t");
    EXPECT_TRUE(none->getValues().empty());
    EXPECT_EQ(archiveCause([] {
                  loadStyle(concat({i32(1), kStylePart, text("t"), i32(0), i32(-3)}));
              }),
              CArchiveException::badIndex);

    // A newer values record is refused as well.
    EXPECT_TRUE(throwsNewerVersion([] { loadStyle(concat({i32(1), kStylePart, text("t"), i32(1), i32(0)})); }));
}

TEST(UserPropertyStyleArchive, LoadingReplacesEntriesOfTheSameName) {
    shared::Ptr<UserPropertyStyle> source = UserPropertyStyle::create();
    source->setValue("x", makeValue(2).get());
    const Bytes bytes = storeStyle(*source);

    shared::Ptr<UserPropertyStyle> target = UserPropertyStyle::create();
    shared::Ptr<PropertyFilterStyle> old = makeValue(1);
    target->setValue("x", old.get());
    target->setValue("y", nullptr);
    // Loading over a style that already has entries: "x" is replaced by the loaded value and its
    // old value is released, while "y", absent from the archive, remains.
    loadFromBytes(bytes, [&](CArchive& ar) { target->Serialize(ar); });
    EXPECT_EQ(target->getValues().size(), 2u);
    EXPECT_EQ(markerOf(target->getValue("x")), 2);
    EXPECT_EQ(old->getRefCount(), 1);
}

TEST(UserPropertyStyleArchive, BrokenRecordsChangeNothing) {
    shared::Ptr<UserPropertyStyle> source = UserPropertyStyle::create();
    source->setExternalTag("ext");
    source->setValue("v", makeValue(5).get());
    source->setValue("w", nullptr);
    const Bytes full = storeStyle(*source);

    shared::Ptr<UserPropertyStyle> target = UserPropertyStyle::create();
    target->setExternalTag("kept");
    // Every prefix shorter than the full record, from no bytes up, must report a cause other than
    // -1, and none of them may change the target.
    for (size_t n = 0; n < full.size(); ++n) {
        const Bytes cut(full.begin(), full.begin() + static_cast<long>(n));
        EXPECT_NE(archiveCause([&] { loadFromBytes(cut, [&](CArchive& ar) { target->Serialize(ar); }); }), -1) << n;
    }
    EXPECT_EQ(target->getExternalTag(), "kept");
    EXPECT_TRUE(target->getValues().empty());

    // A count that cannot fit in the bytes left is refused before anything is read.
    EXPECT_EQ(archiveCause([] {
                  loadStyle(concat({i32(1), kStylePart, text(""), i32(0), i32(1000000)}));
              }),
              CArchiveException::endOfFile);
}

// Values are held by counted references, so a value that refers back to a record still being read would
// make a cycle that is never freed: such a record is refused. A value held twice still loads as one object.
TEST(UserPropertyStyleArchive, RefusesAValueReferringToAnEnclosingRecord) {
    const Bytes values = concat({i32(1), kStylePart, text(""), i32(0)});
    // The class takes map index 1 and the first object 2, the second 3.
    const Bytes itself = concat({newClassRecord("UserPropertyStyle"), values, i32(1), text("self"), u16(2)});
    // 0x8001 reuses the class at map index 1, so "inner" holds a second UserPropertyStyle whose
    // entry "outer" points back at object 2.
    const Bytes outer = concat({newClassRecord("UserPropertyStyle"), values, i32(1), text("inner"), u16(0x8001), values,
                                i32(1), text("outer"), u16(2)});
    for (const Bytes& bytes : {itself, outer})
        EXPECT_EQ(archiveCause([&] { loadFromBytes(bytes, [](CArchive& ar) { Storable::load(ar); }); }),
                  CArchiveException::badIndex);

    shared::Ptr<UserPropertyStyle> source = UserPropertyStyle::create();
    shared::Ptr<PropertyFilterStyle> value = makeValue(3);
    source->setValue("x", value.get());
    source->setValue("y", value.get());
    shared::Ptr<UserPropertyStyle> back = loadStyle(storeStyle(*source));
    // The value set under two names loads as one object shared by both.
    EXPECT_EQ(back->getValue("x"), back->getValue("y"));
    EXPECT_EQ(markerOf(back->getValue("y")), 3);
}

}  // namespace
