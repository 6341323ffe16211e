#pragma once
// Binary archive of the MFC stand-in, writing MFC's own byte forms (little-endian, no padding):
// scalars raw; bool as one byte (written 0/1, any non-zero reads true); the compact count (WORD below
// 0xFFFF, else 0xFFFF + DWORD); CString with its length prefix; object records with class tags and
// back-references.
//
// Loading never trusts the file: a short read throws CArchiveException* (endOfFile), a bad tag or index
// throws (badIndex / badClass / badSchema), and a stored length larger than the bytes left throws before
// anything is allocated. A loading operator on a storing archive throws writeOnly, a storing operator on a
// loading archive readOnly. The archive keeps every object it creates until it closes (a later
// back-reference may name it). One archive, one thread.
//
// Where a failure happened is kept as data: bytesConsumed() and readingClassName(); archiveErrorMessage
// turns an archive exception into the user's message "<file>, byte N (<class>): <cause>".
#include "platform/mfc/CFile.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <vector>

class CArchiveException;

class MFC_API CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return (mode_ & load) != 0; }
    bool IsStoring() const { return (mode_ & load) == 0; }
    CFile* GetFile() const { return file_; }

    // Raw bytes. Read returns how many bytes it could read (fewer at the end of the file). A count of 0 reads
    // or writes nothing, and the pointer may then be null.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    // Reads exactly `count` bytes or throws endOfFile.
    void readExact(void* buffer, size_t count);
    // Bytes that remain to be read (loading only). The file is taken not to change while it is loaded.
    ULONGLONG bytesLeft() const;
    // Throws endOfFile when `count` elements of `width` bytes cannot be in the rest of the archive.
    void checkCount(ULONGLONG count, ULONGLONG width) const;

    void Flush();
    void Close();  // flushes, then releases the objects read that nobody took
    void Abort();  // closes without flushing; never throws

    // Compact element count.
    void WriteCount(DWORD_PTR count);
    DWORD_PTR ReadCount();

    // Object records.
    void WriteObject(const CObject* object);
    CObject* ReadObject(const CRuntimeClass* requested);
    void WriteClass(const CRuntimeClass* runtimeClass);
    CRuntimeClass* ReadClass(const CRuntimeClass* requested = nullptr, UINT* schema = nullptr,
                             DWORD* objectTag = nullptr);
    // Hands an object that ReadObject created back to the archive, which frees it when it closes (for a
    // reader that does not keep what it read). Objects the archive did not create are left alone.
    void adoptObject(CObject* object);
    // True while ReadObject is inside the record of this object (its Serialize has not returned): a
    // back-reference to it is a reference to an enclosing, unfinished record.
    bool isBeingRead(const CObject* object) const;
    // Schema of the object being loaded (as stored).
    UINT GetObjectSchema() const { return objectSchema_; }

    // Bytes read so far when loading (including those of a read cut short by the end of the file), bytes
    // written so far when storing.
    ULONGLONG bytesConsumed() const { return consumed_; }
    // The class whose record ReadObject is reading. After an exception has left ReadObject: the innermost
    // class that was being read when it was thrown, until the next object is read. Null when neither.
    const char* readingClassName() const;

    // Scalars.
    CArchive& operator<<(bool v) {
        BYTE b = v ? 1 : 0;
        return putRaw(&b, 1);
    }
    CArchive& operator<<(char v) { return putRaw(&v, 1); }
    CArchive& operator<<(signed char v) { return putRaw(&v, 1); }
    CArchive& operator<<(BYTE v) { return putRaw(&v, 1); }
    CArchive& operator<<(int16_t v) { return putRaw(&v, 2); }
    CArchive& operator<<(WORD v) { return putRaw(&v, 2); }
    CArchive& operator<<(int32_t v) { return putRaw(&v, 4); }
    CArchive& operator<<(uint32_t v) { return putRaw(&v, 4); }
    CArchive& operator<<(int64_t v) { return putRaw(&v, 8); }
    CArchive& operator<<(uint64_t v) { return putRaw(&v, 8); }
    CArchive& operator<<(float v) { return putRaw(&v, 4); }
    CArchive& operator<<(double v) { return putRaw(&v, 8); }

    CArchive& operator>>(bool& v) {
        BYTE b = 0;
        getRaw(&b, 1);
        v = b != 0;
        return *this;
    }
    CArchive& operator>>(char& v) { return getRaw(&v, 1); }
    CArchive& operator>>(signed char& v) { return getRaw(&v, 1); }
    CArchive& operator>>(BYTE& v) { return getRaw(&v, 1); }
    CArchive& operator>>(int16_t& v) { return getRaw(&v, 2); }
    CArchive& operator>>(WORD& v) { return getRaw(&v, 2); }
    CArchive& operator>>(int32_t& v) { return getRaw(&v, 4); }
    CArchive& operator>>(uint32_t& v) { return getRaw(&v, 4); }
    CArchive& operator>>(int64_t& v) { return getRaw(&v, 8); }
    CArchive& operator>>(uint64_t& v) { return getRaw(&v, 8); }
    CArchive& operator>>(float& v) { return getRaw(&v, 4); }
    CArchive& operator>>(double& v) { return getRaw(&v, 8); }

    // Name of the archive's file, for messages.
    CString fileName() const;

    CString m_strFileName;

    // Tags of the object records.
    static constexpr WORD wNullTag = 0;
    static constexpr WORD wNewClassTag = 0xFFFF;
    static constexpr WORD wClassTag = 0x8000;
    static constexpr DWORD dwBigClassTag = 0x80000000;
    static constexpr WORD wBigObjectTag = 0x7FFF;
    static constexpr DWORD nMaxMapCount = 0x3FFFFFFE;

private:
    CArchive& putRaw(const void* data, size_t n);
    CArchive& getRaw(void* data, size_t n) {
        readExact(data, n);
        return *this;
    }
    void requireStoring() const;
    void requireLoading() const;
    void flushBuffer();
    size_t fillBuffer(size_t wanted);
    void releaseObjects();
    void writeTagAndIndex(DWORD index, bool isClass);

    struct LoadEntry {
        CObject* object = nullptr;
        CRuntimeClass* runtimeClass = nullptr;
        UINT schema = 0;
    };
    struct Created {
        CObject* object;
        bool retained;  // reference-counted: released when the archive closes
        bool adopted;   // plain object handed back: deleted when the archive closes
    };

    CFile* file_;
    UINT mode_;
    bool closed_ = false;
    std::vector<BYTE> buffer_;
    size_t bufferPos_ = 0;                  // next byte to read or write
    size_t bufferEnd_ = 0;                  // end of valid bytes when loading
    mutable ULONGLONG fileLength_ = ~0ULL;  // length of the file being loaded, asked once
    UINT objectSchema_ = 0;
    DWORD mapCount_ = 1;
    std::unordered_map<const void*, DWORD> storeMap_;
    std::vector<LoadEntry> loadArray_;
    std::vector<Created> created_;
    ULONGLONG consumed_ = 0;
    struct Reading {
        const char* className;
        const CObject* object;
    };
    std::vector<Reading> reading_;  // the records ReadObject is inside, outermost first
    struct Failure {
        const char* className = nullptr;
        ULONGLONG at = 0;
        size_t depth = 0;
    } failure_;  // where the last exception left ReadObject
};

// The message for the user of an archive exception thrown while `ar` was in use:
// "<file>, byte N (<class>): <cause>". The file is the exception's, else the archive's ("archive" when neither
// names one); N is ar.bytesConsumed(); the class is ar.readingClassName(), else `record` (what the caller was
// reading outside any object record), else "archive". Never throws for lack of memory beyond CString's own.
MFC_API CString archiveErrorMessage(const CArchiveException& e, const CArchive& ar, const char* record = nullptr);

MFC_API CArchive& operator<<(CArchive& ar, const CString& text);
MFC_API CArchive& operator>>(CArchive& ar, CString& text);
MFC_API CArchive& operator<<(CArchive& ar, const CObject* object);
MFC_API CArchive& operator>>(CArchive& ar, CObject*& object);
