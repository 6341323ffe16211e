/*
 * CArchive is a buffered binary archive over a CFile. When storing it fills buffer_ and flushes it
 * to the file. When loading it refills buffer_ from the file, and large blocks bypass the buffer
 * both ways. Classes and objects share one index counter, mapCount_: the store side maps pointers
 * to indices in storeMap_, and the load side appends to loadArray_ in the same order, with slot 0
 * meaning null. Objects created while loading are tracked in created_ and released by Close, Abort
 * or the destructor. reading_ and failure_ name the record being read for error messages. Counts
 * and strings use escalating-width length prefixes.
 */
#include "platform/mfc/CArchive.h"

#include "platform/mfc/CException.h"

#include <algorithm>
#include <new>
#include <string>

namespace {
constexpr size_t kMinBuffer = 512;
constexpr size_t kMaxClassName = 255;

// Makes sure the next push_back does not allocate (geometric growth).
template <class T>
void growForOneMore(std::vector<T>& v) {
    // Capacity doubles when full, for example 16 to 32, so the next push_back cannot throw once
    // this has succeeded.
    if (v.size() == v.capacity()) v.reserve(v.empty() ? 16 : 2 * v.size());
}
}  // namespace

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void*) : file_(file), mode_(mode) {
    if (file_) m_strFileName = file_->GetFilePath();
    try {
        // The buffer is at least kMinBuffer bytes, which a zero or negative bufferSize also gets.
        buffer_.resize(std::max<size_t>(kMinBuffer, bufferSize > 0 ? static_cast<size_t>(bufferSize) : 0));
        // Slot 0 is reserved, so a stored reference index 0 reads back as a null object.
        if (IsLoading()) loadArray_.push_back(LoadEntry{});  // index 0: the null object
    } catch (const std::bad_alloc&) { AfxThrowMemoryException(); }
}

CArchive::~CArchive() {
    if (closed_) return;
    // Flush exceptions are swallowed because an exception leaving a destructor would terminate the
    // program.
    if (IsStoring() && !(mode_ & bNoFlushOnDelete)) {
        try {
            flushBuffer();
        } catch (CException* e) { e->Delete(); }
    }
    // Objects created while loading are released here even when the archive was never closed.
    releaseObjects();
    closed_ = true;
}

CString CArchive::fileName() const { return m_strFileName; }

void CArchive::requireStoring() const {
    if (!IsStoring()) AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName);
}
void CArchive::requireLoading() const {
    if (!IsLoading()) AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
}

CArchive& CArchive::putRaw(const void* data, size_t n) {
    requireStoring();
    // Returning early here means memcpy is never called with a null source.
    if (n == 0) return *this;  // an empty block may come with a null pointer: nothing to copy
    // A block that does not fit in the remaining space forces a flush first.
    if (bufferPos_ + n > buffer_.size()) flushBuffer();
    // A block still larger than the whole buffer after the flush is written straight to the file.
    if (n > buffer_.size()) {
        const BYTE* p = static_cast<const BYTE*>(data);
        while (n > 0) {  // large blocks go straight to the file
            // The write is split into chunks of at most 1 << 30 bytes so each count fits the UINT
            // that Write takes.
            UINT chunk = static_cast<UINT>(std::min<size_t>(n, 1u << 30));
            file_->Write(p, chunk);
            p += chunk;
            n -= chunk;
            consumed_ += chunk;
        }
        return *this;
    }
    std::memcpy(buffer_.data() + bufferPos_, data, n);
    bufferPos_ += n;
    consumed_ += n;
    return *this;
}

void CArchive::Write(const void* buffer, UINT count) { putRaw(buffer, count); }

void CArchive::flushBuffer() {
    if (IsStoring() && bufferPos_ > 0 && file_) {
        size_t n = bufferPos_;
        // The position is reset before writing. If Write throws, the buffered bytes count as gone
        // and are not written again.
        bufferPos_ = 0;
        file_->Write(buffer_.data(), static_cast<UINT>(n));
    }
}

size_t CArchive::fillBuffer(size_t wanted) {
    // Moves the unread bytes to the front and reads more, up to the buffer size.
    size_t left = bufferEnd_ - bufferPos_;
    // memmove is used because the unread tail and the front of the buffer may overlap.
    if (left > 0 && bufferPos_ > 0) std::memmove(buffer_.data(), buffer_.data() + bufferPos_, left);
    bufferPos_ = 0;
    bufferEnd_ = left;
    // Reading continues until wanted bytes, capped at the buffer size, are available. A Read
    // returning 0 means end of file.
    while (bufferEnd_ < std::min(wanted, buffer_.size())) {
        UINT got = file_ ? file_->Read(buffer_.data() + bufferEnd_, static_cast<UINT>(buffer_.size() - bufferEnd_)) : 0;
        if (got == 0) break;
        bufferEnd_ += got;
    }
    return bufferEnd_;
}

UINT CArchive::Read(void* buffer, UINT count) {
    requireLoading();
    BYTE* out = static_cast<BYTE*>(buffer);
    size_t done = 0;
    // Bytes already buffered are served first.
    size_t inBuffer = std::min<size_t>(count, bufferEnd_ - bufferPos_);
    if (inBuffer) {
        std::memcpy(out, buffer_.data() + bufferPos_, inBuffer);
        bufferPos_ += inBuffer;
        done = inBuffer;
    }
    // When at least a buffer's worth is still missing, it is read directly into the caller's
    // memory.
    if (done < count && count - done >= buffer_.size()) {  // large reads bypass the buffer
        while (done < count) {
            UINT got = file_ ? file_->Read(out + done, static_cast<UINT>(count - done)) : 0;
            if (got == 0) break;
            done += got;
        }
        consumed_ += done;
        return static_cast<UINT>(done);
    }
    while (done < count) {
        // A refill that finds nothing ends the loop, so the caller gets a short count rather than
        // an exception.
        if (fillBuffer(count - done) == 0) break;
        size_t n = std::min<size_t>(count - done, bufferEnd_ - bufferPos_);
        std::memcpy(out + done, buffer_.data() + bufferPos_, n);
        bufferPos_ += n;
        done += n;
    }
    consumed_ += done;
    return static_cast<UINT>(done);
}

void CArchive::readExact(void* buffer, size_t count) {
    requireLoading();
    BYTE* out = static_cast<BYTE*>(buffer);
    while (count > 0) {
        UINT chunk = static_cast<UINT>(std::min<size_t>(count, 1u << 30));
        // A short read becomes an endOfFile exception, so every caller of readExact either gets
        // all its bytes or throws.
        if (Read(out, chunk) != chunk) AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
        out += chunk;
        count -= chunk;
    }
}

ULONGLONG CArchive::bytesLeft() const {
    requireLoading();
    ULONGLONG inBuffer = bufferEnd_ - bufferPos_;
    if (!file_) return inBuffer;
    // ~0ULL marks the length as not yet known, and the value is fetched once and cached.
    if (fileLength_ == ~0ULL) fileLength_ = file_->GetLength();  // a disk file's length costs seeks
    ULONGLONG position = file_->GetPosition();
    // The bytes left are the buffered bytes plus what lies between the file position and the
    // file's end.
    return inBuffer + (fileLength_ > position ? fileLength_ - position : 0);
}

void CArchive::checkCount(ULONGLONG count, ULONGLONG width) const {
    // Dividing instead of multiplying avoids overflow. For example, 1000 two-byte units need 2000
    // bytes left.
    if (width != 0 && count > bytesLeft() / width)
        AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
}

void CArchive::Flush() {
    if (IsStoring()) {
        flushBuffer();
        if (file_) file_->Flush();
    }
}

void CArchive::Close() {
    if (closed_) return;
    if (IsStoring()) Flush();
    closed_ = true;
    releaseObjects();
}

void CArchive::Abort() {
    closed_ = true;
    bufferPos_ = bufferEnd_ = 0;
    releaseObjects();
}

void CArchive::releaseObjects() {
    std::vector<Created> created;
    created.swap(created_);
    loadArray_.clear();
    for (const Created& c : created) {
        if (c.retained)
            c.object->archiveRelease();
        else if (c.adopted)
            delete c.object;
    }
}

void CArchive::adoptObject(CObject* object) {
    for (Created& c : created_)
        if (c.object == object && !c.retained) c.adopted = true;
}

bool CArchive::isBeingRead(const CObject* object) const {
    return object &&
           std::any_of(reading_.begin(), reading_.end(), [object](const Reading& r) { return r.object == object; });
}

void CArchive::WriteCount(DWORD_PTR count) {
    // The stored form holds 32 bits; a larger count would be cut short without a word.
    if (count > 0xFFFFFFFFu) AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
    // 0xFFFF is the escape value. A count of 65534 takes one WORD, while 65535 takes the marker
    // plus a DWORD, six bytes in all.
    if (count < 0xFFFF) {
        *this << static_cast<WORD>(count);
    } else {
        *this << static_cast<WORD>(0xFFFF);
        *this << static_cast<DWORD>(count);
    }
}

DWORD_PTR CArchive::ReadCount() {
    WORD small = 0;
    *this >> small;
    // This mirrors WriteCount: any WORD other than the marker is the count itself.
    if (small != 0xFFFF) return small;
    DWORD big = 0;
    *this >> big;
    return big;
}

void CArchive::writeTagAndIndex(DWORD index, bool isClass) {
    // Small indices fit in one WORD, with wClassTag marking a class. Larger ones use the
    // wBigObjectTag escape followed by a DWORD carrying dwBigClassTag.
    if (index < wBigObjectTag) {
        *this << static_cast<WORD>(isClass ? (wClassTag | index) : index);
    } else {
        *this << wBigObjectTag;
        *this << static_cast<DWORD>(isClass ? (dwBigClassTag | index) : index);
    }
}

void CArchive::WriteClass(const CRuntimeClass* runtimeClass) {
    requireStoring();
    // A class that cannot be created by name would make an archive that cannot be read back.
    if (!runtimeClass || runtimeClass->m_wSchema == 0xFFFF || !runtimeClass->m_pfnCreateObject)
        AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    // A class already written is stored as a reference to its index instead of its name.
    auto it = storeMap_.find(runtimeClass);
    if (it != storeMap_.end()) {
        writeTagAndIndex(it->second, true);
        return;
    }
    size_t length = std::strlen(runtimeClass->m_lpszClassName);
    *this << wNewClassTag;
    *this << static_cast<WORD>(runtimeClass->m_wSchema);
    *this << static_cast<WORD>(length);
    Write(runtimeClass->m_lpszClassName, static_cast<UINT>(length));
    // The class takes the next shared index, matching the load side, which also increments
    // mapCount_ for each new class.
    storeMap_[runtimeClass] = mapCount_++;
}

void CArchive::WriteObject(const CObject* object) {
    requireStoring();
    if (!object) {
        *this << wNullTag;
        return;
    }
    // An object written before is stored once and later referenced by index, so shared pointers
    // read back shared.
    auto it = storeMap_.find(object);
    if (it != storeMap_.end()) {
        writeTagAndIndex(it->second, false);
        return;
    }
    WriteClass(object->GetRuntimeClass());
    // The index is recorded before Serialize, so references back to this object made during its
    // own serialization resolve.
    storeMap_[object] = mapCount_++;
    const_cast<CObject*>(object)->Serialize(*this);
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requested, UINT* schema, DWORD* objectTag) {
    requireLoading();
    WORD tag = 0;
    *this >> tag;
    DWORD fullTag = 0;
    if (tag == wBigObjectTag)
        *this >> fullTag;
    else
        fullTag = (static_cast<DWORD>(tag & wClassTag) << 16) | (tag & ~wClassTag);

    // A tag without the class bit is an object reference. Only callers that pass objectTag can
    // accept one.
    if (!(fullTag & dwBigClassTag)) {  // a reference to an object
        if (!objectTag) AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
        *objectTag = fullTag;
        return nullptr;
    }

    CRuntimeClass* runtimeClass = nullptr;
    UINT storedSchema = 0;
    if (tag == wNewClassTag) {
        WORD wSchema = 0, length = 0;
        *this >> wSchema >> length;
        // The length bound lets the name fit the fixed buffer of kMaxClassName + 1 bytes together
        // with its terminator.
        if (length == 0 || length > kMaxClassName) AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
        char name[kMaxClassName + 1];
        readExact(name, length);
        name[length] = '\0';
        // A name with a zero byte inside must not match the registered name before it.
        runtimeClass = std::strlen(name) == length ? CRuntimeClass::FromName(name) : nullptr;
        if (!runtimeClass || runtimeClass->m_wSchema == 0xFFFF)
            AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
        // The stored schema must equal the registered class's schema, and any other value is
        // refused.
        if (runtimeClass->m_wSchema != wSchema) AfxThrowArchiveException(CArchiveException::badSchema, m_strFileName);
        storedSchema = wSchema;
        // Capping the count bounds loadArray_'s growth from a long run of new-class records.
        if (mapCount_ >= nMaxMapCount) AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
        try {
            // Each class also takes a load slot, which keeps load indices in step with the store
            // side's numbering.
            loadArray_.push_back(LoadEntry{nullptr, runtimeClass, storedSchema});
        } catch (const std::bad_alloc&) { AfxThrowMemoryException(); }
        ++mapCount_;
    } else {
        DWORD index = fullTag & ~dwBigClassTag;
        // Slot 0 and slots holding objects cannot be used as class references.
        if (index == 0 || index >= loadArray_.size() || !loadArray_[index].runtimeClass)
            AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
        runtimeClass = loadArray_[index].runtimeClass;
        storedSchema = loadArray_[index].schema;
    }
    // The class must derive from the requested one, whether it was read new or referenced.
    if (requested && !runtimeClass->IsDerivedFrom(requested))
        AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    if (schema) *schema = storedSchema;
    return runtimeClass;
}

CObject* CArchive::ReadObject(const CRuntimeClass* requested) {
    requireLoading();
    UINT schema = 0;
    DWORD objectTag = 0;
    CRuntimeClass* runtimeClass = ReadClass(requested, &schema, &objectTag);
    if (!runtimeClass) {
        // Index 0 reads as null. Any other index must name a slot that still holds an object.
        if (objectTag >= loadArray_.size() || (objectTag != 0 && !loadArray_[objectTag].object))
            AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
        CObject* object = loadArray_[objectTag].object;
        if (object && requested && !object->IsKindOf(requested))
            AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
        return object;
    }

    // Room first, so that recording the new object cannot fail once it exists.
    try {
        // Reserving room in all three vectors before creating the object means the push_backs
        // below cannot throw.
        growForOneMore(created_);
        growForOneMore(loadArray_);
        growForOneMore(reading_);
    } catch (const std::bad_alloc&) { AfxThrowMemoryException(); }
    CObject* object = runtimeClass->CreateObject();
    if (!object) AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    bool retained = false;
    try {
        // If archiveRetain throws, the object is not yet tracked anywhere, so it is deleted here.
        retained = object->archiveRetain();
    } catch (...) {
        delete object;
        throw;
    }
    created_.push_back(Created{object, retained, false});
    // The slot is filled before Serialize, so back-references read during it resolve to this
    // object.
    loadArray_.push_back(LoadEntry{object, nullptr, schema});
    size_t slot = loadArray_.size() - 1;
    ++mapCount_;
    // The outer schema is saved so that nested ReadObject calls restore it on the way out.
    UINT outerSchema = objectSchema_;
    objectSchema_ = schema;
    reading_.push_back(Reading{runtimeClass->m_lpszClassName, object});
    try {
        object->Serialize(*this);
    } catch (...) {
        // Where it failed: kept from the innermost record the exception passes, unless the record that
        // failed was read (and caught) earlier.
        if (!failure_.className || failure_.at != consumed_ || failure_.depth <= reading_.size())
            failure_ = Failure{runtimeClass->m_lpszClassName, consumed_, reading_.size()};
        reading_.pop_back();
        // The half-read object is of no use; a plain object is freed here, a retained one when the
        // archive closes.
        objectSchema_ = outerSchema;
        // The slot is cleared, so later references to this half-read object fail with badIndex.
        loadArray_[slot].object = nullptr;
        if (!retained) {
            // A plain object is removed from created_ before deletion, so releaseObjects will not
            // touch it again.
            created_.erase(std::find_if(created_.begin(), created_.end(),
                                        [object](const Created& c) { return c.object == object; }));
            delete object;
        }
        throw;
    }
    reading_.pop_back();
    objectSchema_ = outerSchema;
    return object;
}

const char* CArchive::readingClassName() const {
    // The innermost record being read takes priority. Otherwise the recorded failure names the
    // class, or null if none.
    if (!reading_.empty()) return reading_.back().className;
    return failure_.className;
}

CString archiveErrorMessage(const CArchiveException& e, const CArchive& ar, const char* record) {
    CString file = !e.m_strFileName.IsEmpty() ? e.m_strFileName : ar.fileName();
    // A missing file name becomes "archive", and a missing class name falls back to record or
    // "archive".
    if (file.IsEmpty()) file = "archive";
    const char* className = ar.readingClassName();
    if (!className) className = record ? record : "archive";
    return file + ", byte " + CString(std::to_string(ar.bytesConsumed())) + " (" + className +
           "): " + archiveCauseText(e.m_cause);
}

CArchive& operator<<(CArchive& ar, const CString& text) {
    size_t length = static_cast<size_t>(text.GetLength());
    // Lengths below 255 take one byte. Below 65534 they take 0xFF plus a WORD, for example 300 as
    // FF followed by WORD 300. Longer ones take 0xFF, 0xFFFF and a DWORD.
    if (length < 0xFF) {
        ar << static_cast<BYTE>(length);
    } else if (length < 0xFFFE) {
        ar << static_cast<BYTE>(0xFF) << static_cast<WORD>(length);
    } else {
        ar << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(length);
    }
    // The bytes are written as they are, with no terminator.
    ar.Write(text.GetString(), static_cast<UINT>(length));
    return ar;
}

namespace {
// Reads the length prefix; `wide` is set when the string was stored as UTF-16 (marker 0xFFFE).
ULONGLONG readStringLength(CArchive& ar, bool& wide) {
    BYTE b = 0;
    ar >> b;
    if (b < 0xFF) return b;
    WORD w = 0;
    ar >> w;
    if (w == 0xFFFE) {  // the UTF-16 marker comes once, before the length
        // A second UTF-16 marker is refused.
        if (wide) AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
        wide = true;
        return readStringLength(ar, wide);
    }
    if (w < 0xFFFF) return w;
    DWORD d = 0;
    ar >> d;
    // A DWORD of 0xFFFFFFFF escapes to a 64-bit length.
    if (d < 0xFFFFFFFF) return d;
    ULONGLONG q = 0;
    ar >> q;
    return q;
}
}  // namespace

CArchive& operator>>(CArchive& ar, CString& text) {
    bool wide = false;
    ULONGLONG length = readStringLength(ar, wide);
    ULONGLONG width = wide ? 2 : 1;
    // The length is checked against the bytes left before any allocation, so an impossible length
    // throws endOfFile instead of reserving memory.
    ar.checkCount(length, width);
    std::string bytes;
    try {
        bytes.resize(static_cast<size_t>(length * width));
    } catch (const std::bad_alloc&) { AfxThrowMemoryException(); }
    ar.readExact(bytes.data(), bytes.size());
    if (wide) {  // keep the low byte of each UTF-16 unit; others become '?'
        std::string narrow(static_cast<size_t>(length), '?');
        for (size_t i = 0; i < narrow.size(); ++i) {
            unsigned lo = static_cast<unsigned char>(bytes[2 * i]), hi = static_cast<unsigned char>(bytes[2 * i + 1]);
            // A unit with a nonzero high byte keeps the '?' it was filled with.
            if (hi == 0) narrow[i] = static_cast<char>(lo);
        }
        bytes.swap(narrow);
    }
    text = CString(std::move(bytes));
    return ar;
}

CArchive& operator<<(CArchive& ar, const CObject* object) {
    ar.WriteObject(object);
    return ar;
}

CArchive& operator>>(CArchive& ar, CObject*& object) {
    // With a null class requested, any registered class is accepted.
    object = ar.ReadObject(nullptr);
    return ar;
}
