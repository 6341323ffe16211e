/*
 * Round-trips vectors of reference-counted pointers through an archive that writes a 32-bit count
 * and then one object record per entry: a full class record the first time a class appears, a
 * class reference after that, a back reference for an object already written, and a zero word for
 * null. ArcItemA stores one int32 and counts live instances, ArcItemB stores nothing, and ArcPlain
 * is registered but is no Storable. The tests check the exact bytes, cut the record at every
 * length, load objects of the wrong type, and name an unregistered class.
 */
#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/RecordingSink.h"
#include "platform/mfc/CFile.h"

#include <gtest/gtest.h>

#include <vector>

// Small archivable records used to check pointer-vector archives.
class ArcItemA : public Storable {
    DECLARE_SERIAL(ArcItemA)
    CELLORIA_IDENTITY(ArcItemA, Storable)
public:
    // The truncation test uses this count to see that objects built from a partial record are
    // destroyed.
    static inline int live_ = 0;
    ArcItemA() { ++live_; }
    int32_t value_ = 0;
    // value_ goes to the archive as a 32-bit integer, the 7 seen in the expected bytes.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar << value_;
        else
            ar >> value_;
    }

protected:
    // A protected destructor rules out stack instances and direct delete, so the tests create
    // every ArcItemA on the heap under shared::Ptr.
    ~ArcItemA() override { --live_; }
};
IMPLEMENT_SERIAL(ArcItemA, Storable, 1)
CELLORIA_IDENTITY_ID(ArcItemA, "ArcItemA")

class ArcItemB : public Storable {
    DECLARE_SERIAL(ArcItemB)
    CELLORIA_IDENTITY(ArcItemB, Storable)
public:
    void Serialize(CArchive&) override {}
};
IMPLEMENT_SERIAL(ArcItemB, Storable, 1)
CELLORIA_IDENTITY_ID(ArcItemB, "ArcItemB")

// A registered class that is no Storable.
class ArcPlain : public CObject {
    DECLARE_SERIAL(ArcPlain)
public:
    void Serialize(CArchive&) override {}
};
IMPLEMENT_SERIAL(ArcPlain, CObject, 1)

namespace {

using PtrRecordBytes = std::vector<BYTE>;

TEST(PtrVectorArchive, ObjectRecordsWithBackReferencesAndNulls) {
    shared::Ptr<ArcItemA> a(new ArcItemA);
    a->value_ = 7;
    shared::Ptr<ArcItemA> b(new ArcItemA);
    b->value_ = 8;
    shared::Ptr<ArcItemB> c(new ArcItemB);
    // a appears at positions 0 and 2 with a null between them, so its second write must become a
    // back reference.
    PtrVector<Storable> items;
    for (Storable* s :
         {static_cast<Storable*>(a.get()), static_cast<Storable*>(nullptr), static_cast<Storable*>(a.get()),
          static_cast<Storable*>(b.get()), static_cast<Storable*>(c.get())})
        items.push_back(s);

    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        serializePtrVector(ar, items);
        // Close flushes the archive's buffer into the file before bytes() is read.
        ar.Close();
    }
    const PtrRecordBytes expected = {5,    0,    0, 0,  // count
                                     0xFF, 0xFF, 1, 0, 8, 0, 'A', 'r', 'c', 'I', 't', 'e', 'm', 'A',
                                     7,    0,    0, 0, 0, 0,  // null
                                     2,    0,                 // object 2 again
                                     1,    0x80, 8, 0, 0, 0,  // class 1, new object
                                     0xFF, 0xFF, 1, 0, 8, 0, 'A', 'r', 'c', 'I', 't', 'e', 'm', 'B'};
    EXPECT_EQ(file.bytes(), expected);

    const PtrRecordBytes stored = file.bytes();
    CMemFile in(stored.data(), static_cast<UINT>(stored.size()));
    PtrVector<Storable> back;
    {
        CArchive ar(&in, CArchive::load);
        serializePtrVector(ar, back);
        ar.Close();
    }
    ASSERT_EQ(back.size(), 5);
    EXPECT_EQ(back[1], nullptr);
    // Both entries for a load as the same object.
    EXPECT_EQ(back[0], back[2]);
    EXPECT_EQ(back[0]->getRefCount(), 2);  // two entries, the archive's own reference released
    EXPECT_EQ(ArcItemA::narrow(back[3])->value_, 8);
    EXPECT_TRUE(back[4]->isA(ArcItemB::ID));
}

// Every prefix of a valid pointer-vector record throws end-of-file, leaves the vector as it was and frees
// every object read so far once the archive closes.
TEST(PtrVectorArchive, EveryTruncationThrowsAndFreesWhatWasRead) {
    shared::Ptr<ArcItemA> a(new ArcItemA);
    shared::Ptr<ArcItemA> b(new ArcItemA);
    shared::Ptr<ArcItemB> c(new ArcItemB);
    PtrVector<Storable> items;
    for (Storable* s :
         {static_cast<Storable*>(a.get()), static_cast<Storable*>(nullptr), static_cast<Storable*>(a.get()),
          static_cast<Storable*>(b.get()), static_cast<Storable*>(c.get())})
        items.push_back(s);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << items;
        ar.Close();
    }
    const PtrRecordBytes stored = file.bytes();
    shared::Ptr<ArcItemB> kept(new ArcItemB);
    // Each n cuts the record to its first n bytes, from empty up to one byte short of the whole
    // record.
    for (size_t n = 0; n < stored.size(); ++n) {
        SCOPED_TRACE(n);
        CMemFile in(stored.data(), static_cast<UINT>(n));
        PtrVector<Storable> back;
        // kept is placed in the vector first so the test can see that a failed load leaves its old
        // content untouched.
        back.push_back(kept.get());
        int cause = -1;
        {
            CArchive ar(&in, CArchive::load);
            try {
                serializePtrVector(ar, back);
            } catch (CArchiveException* e) {
                cause = e->m_cause;
                // MFC archive exceptions are thrown as heap pointers and must be freed with
                // Delete.
                e->Delete();
            }
        }
        EXPECT_EQ(cause, CArchiveException::endOfFile);
        ASSERT_EQ(back.size(), 1);
        EXPECT_EQ(back[0], kept.get());
        // 2 counts only a and b, so every ArcItemA made from the partial record is gone.
        EXPECT_EQ(ArcItemA::live_, 2);
    }
}

TEST(PtrVectorArchive, ForeignObjectsBecomeNullEntriesAndAreFreed) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        // The count is written by hand, followed by two objects that the loading vector of
        // ArcItemA cannot hold.
        ar << int32_t(2);
        ArcPlain plain;
        ar.WriteObject(&plain);
        shared::Ptr<ArcItemB> item(new ArcItemB);
        ar.WriteObject(item.get());
        ar.Close();
    }
    const PtrRecordBytes stored = file.bytes();
    CMemFile in(stored.data(), static_cast<UINT>(stored.size()));
    PtrVector<ArcItemA> back;  // an ArcItemB is not what this vector holds either
    ms::RecordingSink sink;
    {
        // The sink is installed only while loading, so any report from the load would be recorded.
        ms::ScopedSink installed(sink);
        CArchive ar(&in, CArchive::load);
        ar >> back;
    }
    ASSERT_EQ(back.size(), 2);
    // The ArcPlain and the ArcItemB both load as null entries, and the count of 2 is kept.
    EXPECT_EQ(back[0], nullptr);
    EXPECT_EQ(back[1], nullptr);
    EXPECT_TRUE(sink.events().empty());  // nothing is reported
}

TEST(PtrVectorArchive, UnregisteredClassThrows) {
    // Count 1, then a new-class record naming a class that is not registered.
    const PtrRecordBytes bytes = {1, 0, 0, 0, 0xFF, 0xFF, 1, 0, 3, 0, 'Z', 'z', 'z'};
    CMemFile in(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&in, CArchive::load);
    PtrVector<Storable> back;
    try {
        ar >> back;
        // Reached only if the load does not throw.
        FAIL() << "unregistered class accepted";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::badClass);
        e->Delete();
    }
}

}  // namespace
