// Object records: class tags, back-references, loading of untrusted records and who frees what.
#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Plain serialisable classes with one int32 and a count of live instances.
class X : public CObject {
    DECLARE_SERIAL(X)
public:
    X() { ++live; }
    explicit X(int32_t v) : value(v) { ++live; }
    ~X() override { --live; }
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar << value;
        else
            ar >> value;
    }
    int32_t value = 0;
    static inline int live = 0;
};
IMPLEMENT_SERIAL(X, CObject, 1)

class Y : public CObject {
    DECLARE_SERIAL(Y)
public:
    Y() { ++live; }
    explicit Y(int32_t v) : value(v) { ++live; }
    ~Y() override { --live; }
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar << value;
        else
            ar >> value;
    }
    int32_t value = 0;
    static inline int live = 0;
};
IMPLEMENT_SERIAL(Y, CObject, 1)

// Loading fails inside Serialize after the object exists.
class Faulty : public CObject {
    DECLARE_SERIAL(Faulty)
public:
    Faulty() { ++live; }
    ~Faulty() override { --live; }
    void Serialize(CArchive& ar) override {
        int32_t v = 7;
        if (ar.IsStoring()) {
            ar << v;
            return;
        }
        ar >> v;
        AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
    }
    static inline int live = 0;
};
IMPLEMENT_SERIAL(Faulty, CObject, 1)

// Reference-counted: the archive holds a reference to what it creates until it closes.
class Counted : public CObject {
    DECLARE_SERIAL(Counted)
public:
    Counted() { ++live; }
    explicit Counted(int32_t v) : value(v) { ++live; }
    ~Counted() override { --live; }
    bool archiveRetain() override {
        ++refs;
        return true;
    }
    void archiveRelease() override {
        if (--refs == 0) delete this;
    }
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << value;
            return;
        }
        ar >> value;
        if (value < 0) AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
    }
    int32_t value = 0;
    int refs = 0;
    static inline int live = 0;
};
IMPLEMENT_SERIAL(Counted, CObject, 1)

// An int32, an object record and another int32.
class Holder : public CObject {
    DECLARE_SERIAL(Holder)
public:
    Holder() = default;
    ~Holder() override { delete child; }
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << first;
            ar.WriteObject(child);
            ar << last;
        } else {
            ar >> first;
            child = ar.ReadObject(nullptr);
            ar >> last;
        }
    }
    int32_t first = 1, last = 2;
    CObject* child = nullptr;
};
IMPLEMENT_SERIAL(Holder, CObject, 1)

// Known to the run-time class system but not serialisable.
class Plain : public CObject {
    DECLARE_DYNAMIC(Plain)
};
IMPLEMENT_DYNAMIC(Plain, CObject)

const Bytes kNewX = {0xFF, 0xFF, 0x01, 0x00, 0x01, 0x00, 'X'};
const Bytes kNewY = {0xFF, 0xFF, 0x01, 0x00, 0x01, 0x00, 'Y'};
Bytes int32Bytes(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    return {static_cast<BYTE>(u), static_cast<BYTE>(u >> 8), static_cast<BYTE>(u >> 16), static_cast<BYTE>(u >> 24)};
}

// Reads objects until the archive is empty; what it received is freed when it goes out of scope.
struct Received {
    std::vector<CObject*> objects;
    ~Received() {
        for (CObject* o : std::set<CObject*>(objects.begin(), objects.end())) delete o;
    }
    void readAll(CArchive& ar, const CRuntimeClass* requested = nullptr) {
        while (ar.bytesLeft() > 0) objects.push_back(ar.ReadObject(requested));
    }
};

class CArchiveObject : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(X::live, 0);
        EXPECT_EQ(Y::live, 0);
        EXPECT_EQ(Faulty::live, 0);
        EXPECT_EQ(Counted::live, 0);
    }
};

TEST_F(CArchiveObject, ListWithNullAndBackReferencesHasGoldenBytesAndReadsBack) {
    X a(1), b(2);
    Y c(3);
    Bytes bytes = storeToBytes([&](CArchive& ar) {
        for (const CObject* o : {static_cast<CObject*>(&a), static_cast<CObject*>(nullptr), static_cast<CObject*>(&a),
                                 static_cast<CObject*>(&b), static_cast<CObject*>(&c)})
            ar << o;
    });
    // Classes and objects share one index sequence from 1: class X = 1, a = 2, b = 3, class Y = 4, c = 5.
    const Bytes expected =
        concat({kNewX, int32Bytes(1), {0x00, 0x00}, {0x02, 0x00}, {0x01, 0x80}, int32Bytes(2), kNewY, int32Bytes(3)});
    EXPECT_EQ(bytes, expected);

    loadFromBytes(bytes, [](CArchive& ar) {
        Received r;
        r.readAll(ar);
        ASSERT_EQ(r.objects.size(), 5u);
        auto* ra = dynamic_cast<X*>(r.objects[0]);
        auto* rb = dynamic_cast<X*>(r.objects[3]);
        auto* rc = dynamic_cast<Y*>(r.objects[4]);
        ASSERT_TRUE(ra && rb && rc);
        EXPECT_EQ(r.objects[1], nullptr);
        EXPECT_EQ(r.objects[2], ra);
        EXPECT_NE(rb, ra);
        EXPECT_EQ(ra->value, 1);
        EXPECT_EQ(rb->value, 2);
        EXPECT_EQ(rc->value, 3);
        EXPECT_EQ(X::live, 2 + 2);  // two stored, two read
    });
}

// From index 0x7FFF on, tags take the escape WORD 0x7FFF and a DWORD (class bit 0x80000000).
TEST_F(CArchiveObject, BigIndicesUseTheEscapedForm) {
    std::vector<X> many(0x7FFD);  // class X = 1, objects 2 .. 0x7FFE
    Y c(5), d(6);
    Bytes bytes = storeToBytes([&](CArchive& ar) {
        for (const X& x : many) ar << static_cast<const CObject*>(&x);
        ar << static_cast<const CObject*>(&c) << static_cast<const CObject*>(&d) << static_cast<const CObject*>(&c)
           << static_cast<const CObject*>(&many.back());
    });
    // class Y = 0x7FFF, c = 0x8000, d = 0x8001.
    const Bytes tail = concat({kNewY,
                               int32Bytes(5),
                               {0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x80},
                               int32Bytes(6),
                               {0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00},
                               {0xFE, 0x7F}});
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_EQ(Bytes(bytes.end() - static_cast<long>(tail.size()), bytes.end()), tail);

    loadFromBytes(bytes, [&](CArchive& ar) {
        Received r;
        r.readAll(ar);
        ASSERT_EQ(r.objects.size(), many.size() + 4);
        size_t n = many.size();
        auto* rc = dynamic_cast<Y*>(r.objects[n]);
        auto* rd = dynamic_cast<Y*>(r.objects[n + 1]);
        ASSERT_TRUE(rc && rd);
        EXPECT_EQ(rc->value, 5);
        EXPECT_EQ(rd->value, 6);
        EXPECT_EQ(r.objects[n + 2], rc);
        EXPECT_EQ(r.objects[n + 3], r.objects[n - 1]);
    });
}

TEST_F(CArchiveObject, UntrustedRecordsThrowTheMatchingCause) {
    struct Case {
        const char* name;
        Bytes bytes;
        const CRuntimeClass* requested;
        int cause;
    };
    const Case cases[] = {
        {"unregistered class",
         {0xFF, 0xFF, 0x01, 0x00, 0x03, 0x00, 'Q', 'q', 'q', 1, 0, 0, 0},
         nullptr,
         CArchiveException::badClass},
        {"zero byte inside the class name",
         {0xFF, 0xFF, 0x01, 0x00, 0x02, 0x00, 'X', 0x00, 1, 0, 0, 0},
         nullptr,
         CArchiveException::badClass},
        {"empty class name", {0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 1, 0, 0, 0}, nullptr, CArchiveException::badClass},
        {"schema mismatch", concat({{0xFF, 0xFF, 0x02, 0x00, 0x01, 0x00, 'X'}, int32Bytes(1)}), nullptr,
         CArchiveException::badSchema},
        {"object back-reference never seen", {0x05, 0x00}, nullptr, CArchiveException::badIndex},
        {"escaped back-reference never seen",
         {0xFF, 0x7F, 0x09, 0x00, 0x00, 0x00},
         nullptr,
         CArchiveException::badIndex},
        {"class back-reference to an object slot", concat({kNewX, int32Bytes(1), {0x02, 0x80}, int32Bytes(2)}), nullptr,
         CArchiveException::badIndex},
        {"class back-reference to slot 0", {0x00, 0x80, 1, 0, 0, 0}, nullptr, CArchiveException::badIndex},
        {"object back-reference to a class slot", concat({kNewX, int32Bytes(1), {0x01, 0x00}}), nullptr,
         CArchiveException::badIndex},
        {"class other than requested", concat({kNewX, int32Bytes(1)}), Y::GetThisClass(), CArchiveException::badClass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            archiveCause([&] { loadFromBytes(c.bytes, [&](CArchive& ar) { Received().readAll(ar, c.requested); }); }),
            c.cause);
        EXPECT_EQ(X::live, 0);
    }
}

// Every prefix of a valid archive ends early somewhere: each must throw end-of-file and leak nothing.
TEST_F(CArchiveObject, EveryTruncationThrowsEndOfFileAndLeaksNothing) {
    X a(1), b(2);
    Y c(3);
    Bytes bytes = storeToBytes([&](CArchive& ar) {
        ar << int32_t{42} << true << 2.5;
        ar.WriteCount(70000);
        ar << CString("short") << CString(std::string(300, 'w'));
        ar.Write("\xFF\xFE\xFF\x02h\0i\0", 8);  // a UTF-16 marked string
        for (const CObject* o : {static_cast<CObject*>(&a), static_cast<CObject*>(nullptr), static_cast<CObject*>(&a),
                                 static_cast<CObject*>(&b), static_cast<CObject*>(&c)})
            ar << o;
        ar << CString("end");
    });
    auto readAll = [](CArchive& ar) {
        Received r;
        int32_t i = 0;
        bool flag = false;
        double d = 0;
        CString s1, s2, s3, s4;
        ar >> i >> flag >> d;
        EXPECT_EQ(ar.ReadCount(), 70000u);
        ar >> s1 >> s2 >> s3;
        for (int k = 0; k < 5; ++k) r.objects.push_back(ar.ReadObject(nullptr));
        ar >> s4;
        EXPECT_EQ(s3, "hi");
        EXPECT_EQ(s4, "end");
    };
    loadFromBytes(bytes, readAll);

    for (size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        Bytes prefix(bytes.begin(), bytes.begin() + static_cast<long>(n));
        EXPECT_EQ(archiveCause([&] { loadFromBytes(prefix, readAll); }), CArchiveException::endOfFile);
        EXPECT_EQ(X::live, 2);
        EXPECT_EQ(Y::live, 1);
    }
}

TEST_F(CArchiveObject, SerializeThatThrowsFreesTheHalfReadObject) {
    Faulty stored;
    Bytes bytes = storeToBytes([&](CArchive& ar) { ar << static_cast<const CObject*>(&stored); });
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    EXPECT_EQ(archiveCause([&] { ar.ReadObject(nullptr); }), CArchiveException::genericException);
    EXPECT_EQ(Faulty::live, 1);  // only the stored one
    ar.Close();
}

TEST_F(CArchiveObject, RetainedObjectsAreReleasedWhenTheArchiveCloses) {
    Bytes bytes;
    {
        Counted one(1), two(2), bad(-1);
        bytes = storeToBytes([&](CArchive& ar) {
            for (const CObject* o : {static_cast<CObject*>(&one), static_cast<CObject*>(&two),
                                     static_cast<CObject*>(&one), static_cast<CObject*>(&bad)})
                ar << o;
        });
    }
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    Counted* kept = nullptr;
    {
        CArchive ar(&file, CArchive::load);
        kept = dynamic_cast<Counted*>(ar.ReadObject(nullptr));
        ASSERT_NE(kept, nullptr);
        ++kept->refs;  // the reader takes its own reference
        EXPECT_NE(ar.ReadObject(nullptr), nullptr);
        EXPECT_EQ(ar.ReadObject(nullptr), kept);
        EXPECT_EQ(archiveCause([&] { ar.ReadObject(nullptr); }), CArchiveException::genericException);
        EXPECT_EQ(Counted::live, 3);  // the archive still holds all three
        ar.Close();
        EXPECT_EQ(Counted::live, 1);
    }
    EXPECT_EQ(kept->value, 1);
    kept->archiveRelease();
}

// Regression: a class that cannot be created by name was stored as a record no reader accepts; mended in cec70ed.
TEST_F(CArchiveObject, StoringANonSerialisableClassThrowsBadClass) {
    Plain plain;
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    EXPECT_EQ(archiveCause([&] { ar << static_cast<const CObject*>(&plain); }), CArchiveException::badClass);
    ar.Abort();
}

// The message for the user names the file, the bytes read and the record being read when it failed.
TEST_F(CArchiveObject, ErrorMessageSaysFileByteAndClass) {
    Holder holder;
    holder.child = new X(5);
    // Holder record 12 bytes, first 4, X record 7, X's value 4, last 4: 31 bytes.
    const Bytes bytes = storeToBytes([&](CArchive& ar) { ar.WriteObject(&holder); });
    ASSERT_EQ(bytes.size(), 31u);

    auto messageOfLoading = [](const Bytes& data, const char* record) {
        CMemFile file(data.data(), static_cast<UINT>(data.size()));
        CArchive ar(&file, CArchive::load);
        ar.m_strFileName = "project.arc";
        CString text;
        try {
            Received r;
            r.objects.push_back(ar.ReadObject(nullptr));
            int32_t more = 0;
            ar >> more;
        } catch (CArchiveException* e) {
            text = archiveErrorMessage(*e, ar, record);
            e->Delete();
        }
        ar.Abort();
        return std::string(text.GetString());
    };
    // Cut inside X's value: X is the innermost record; the bytes read include the two of the cut value.
    EXPECT_EQ(messageOfLoading(Bytes(bytes.begin(), bytes.begin() + 25), "Project"),
              "project.arc, byte 25 (X): Unexpected end of archive");
    // Cut inside the holder's last field, after X was read whole.
    EXPECT_EQ(messageOfLoading(Bytes(bytes.begin(), bytes.begin() + 29), "Project"),
              "project.arc, byte 29 (Holder): Unexpected end of archive");
    // After the object record: the caller's record name.
    EXPECT_EQ(messageOfLoading(bytes, "Project"), "project.arc, byte 31 (Project): Unexpected end of archive");
    // A failure thrown by a class's own Serialize.
    Faulty faulty;
    EXPECT_EQ(messageOfLoading(storeToBytes([&](CArchive& ar) { ar.WriteObject(&faulty); }), nullptr),
              "project.arc, byte 16 (Faulty): Unknown archive error");
}

TEST_F(CArchiveObject, BytesConsumedCountsWhatWasReadAndWritten) {
    CMemFile file;
    CArchive out(&file, CArchive::store, 512);
    EXPECT_EQ(out.bytesConsumed(), 0u);
    out << int32_t{1} << 2.0;
    const std::vector<BYTE> big(2000, 7);  // larger than the buffer: written straight to the file
    out.Write(big.data(), static_cast<UINT>(big.size()));
    EXPECT_EQ(out.bytesConsumed(), 2012u);
    out.Close();

    const Bytes bytes = file.bytes();
    loadFromBytes(
        bytes,
        [](CArchive& ar) {
            int32_t i = 0;
            ar >> i;
            EXPECT_EQ(ar.bytesConsumed(), 4u);
            std::vector<BYTE> rest(2008);
            EXPECT_EQ(ar.Read(rest.data(), static_cast<UINT>(rest.size())), 2008u);
            EXPECT_EQ(ar.bytesConsumed(), 2012u);
            EXPECT_EQ(ar.readingClassName(), nullptr);
        },
        512);
}

}  // namespace
