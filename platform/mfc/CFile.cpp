/*
 * Puts MFC-style files on top of C stdio streams. Open turns the CFile flags into an fopen mode
 * and may open through open(2) with O_NOFOLLOW. Each later operation works on the one stream_, and
 * its failures throw CFileException pointers through fail or failWithErrno. CStdioFile adds
 * reading and writing of text lines. CMemFile keeps its bytes in memory with its own position, so
 * Seek may move past the end and a later Write fills the gap.
 */
#include "platform/mfc/CFile.h"

#include "platform/mfc/CException.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <unistd.h>

namespace {
// Values not listed, ENOSPC aside, map to genericException. For example, EROFS becomes
// accessDenied.
int causeOfErrno(int err) {
    switch (err) {
    case ENOENT: return CFileException::fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return CFileException::badPath;
    case EMFILE:
    case ENFILE: return CFileException::tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP:
    case EROFS: return CFileException::accessDenied;
    case ENOSPC: return CFileException::diskFull;
    case EIO: return CFileException::hardIO;
    default: return CFileException::genericException;
    }
}
// Create + no-truncate opens an existing file in place (position 0, writes where the position is) and
// creates a missing one; the C library's append modes would move every write to the end.
const char* modeOf(UINT flags) {
    bool create = flags & CFile::modeCreate;
    bool keep = flags & CFile::modeNoTruncate;
    // Without a write flag the mode is "rb", whatever create says. modeCreate|modeWrite gives
    // "wb", and modeWrite alone gives "r+b", which needs the file to exist already.
    if (!(flags & (CFile::modeReadWrite | CFile::modeWrite))) return "rb";
    if (create && !keep) return (flags & CFile::modeReadWrite) ? "w+b" : "wb";
    return "r+b";
}

// The stream of fopen(name, mode) opened with O_NOFOLLOW: the open(2) flags that fopen uses for each mode.
FILE* openNoFollow(const char* name, const char* mode) {
    // The final else covers "w+b". O_CLOEXEC keeps the descriptor out of child processes.
    int flags = O_NOFOLLOW | O_CLOEXEC;
    if (std::strcmp(mode, "rb") == 0)
        flags |= O_RDONLY;
    else if (std::strcmp(mode, "r+b") == 0)
        flags |= O_RDWR;
    else if (std::strcmp(mode, "wb") == 0)
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
    else
        flags |= O_RDWR | O_CREAT | O_TRUNC;
    const int fd = ::open(name, flags, 0666);
    if (fd < 0) return nullptr;
    FILE* stream = ::fdopen(fd, mode);
    if (!stream) {
        // errno is restored after close so that the caller still sees why fdopen failed.
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return stream;
}

FILE* openStream(const char* name, const char* mode, UINT flags) {
    return (flags & CFile::modeNoFollow) ? openNoFollow(name, mode) : std::fopen(name, mode);
}
}  // namespace

CFile::CFile(const char* fileName, UINT openFlags) {
    // A failed Open is thrown again as a new heap exception with the same cause, system error and
    // name.
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        throw new CFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile() {
    if (stream_) std::fclose(stream_);
}

BOOL CFile::Open(const char* fileName, UINT openFlags, CFileException* error) {
    // Reopening closes the previous stream first, and that Close throws if fclose fails.
    if (stream_) Close();
    filePath_ = fileName;
    const char* name = fileName ? fileName : "";
    stream_ = openStream(name, modeOf(openFlags), openFlags);
    // "r+b" on a missing file fails with ENOENT. With create and no-truncate it is tried again as
    // "w+b", which creates the file.
    if (!stream_ && errno == ENOENT && (openFlags & modeCreate) && (openFlags & modeNoTruncate) &&
        (openFlags & (modeWrite | modeReadWrite)))
        stream_ = openStream(name, "w+b", openFlags);
    if (!stream_) {
        if (error) {
            // The cause and the system error both come from errno as left by the failed open.
            error->m_cause = causeOfErrno(errno);
            error->m_lOsError = errno;
            error->m_strFileName = fileName;
        }
        return FALSE;
    }
    return TRUE;
}

void CFile::Close() {
    if (!stream_) return;
    int rc = std::fclose(stream_);
    // stream_ is cleared before any throw, so the destructor never closes the same stream a second
    // time.
    stream_ = nullptr;
    if (rc != 0) failWithErrno();
}

void CFile::Abort() {
    // fclose's result is ignored, so Abort never throws.
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
}

UINT CFile::Read(void* buffer, UINT count) {
    if (!stream_) fail(CFileException::invalidFile);
    size_t n = std::fread(buffer, 1, count, stream_);
    // A short read throws only when the stream reports an error. At the end of the file it just
    // returns fewer bytes, for example 3 of 8.
    if (n < count && std::ferror(stream_)) fail(CFileException::hardIO);
    return static_cast<UINT>(n);
}

void CFile::Write(const void* buffer, UINT count) {
    if (!stream_) fail(CFileException::invalidFile);
    // A count of 0 skips fwrite, so a null buffer is accepted.
    if (count && std::fwrite(buffer, 1, count, stream_) != count) failWithErrno();
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    if (!stream_) fail(CFileException::invalidFile);
    // Any value other than current or end counts from the start.
    int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
    if (fseeko(stream_, static_cast<off_t>(offset), whence) != 0) fail(CFileException::badSeek);
    return GetPosition();
}

ULONGLONG CFile::GetPosition() const {
    if (!stream_) fail(CFileException::invalidFile);
    off_t pos = ftello(stream_);
    if (pos < 0) fail(CFileException::badSeek);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const {
    if (!stream_) fail(CFileException::invalidFile);
    off_t pos = ftello(stream_);
    // The length is found by seeking to the end and then back to the saved position. At position
    // 10 of a 100-byte file it returns 100 and leaves the position at 10.
    if (pos < 0 || fseeko(stream_, 0, SEEK_END) != 0) fail(CFileException::badSeek);
    off_t length = ftello(stream_);
    if (fseeko(stream_, pos, SEEK_SET) != 0 || length < 0) fail(CFileException::badSeek);
    return static_cast<ULONGLONG>(length);
}

void CFile::Flush() {
    if (stream_ && std::fflush(stream_) != 0) failWithErrno();
}

CString CFile::GetFileName() const {
    int slash = filePath_.ReverseFind('/');
    int backslash = filePath_.ReverseFind('\\');
    // Cuts after whichever separator comes last. "dir\\sub/a.bin" gives "a.bin"; a path with no
    // separator is returned whole.
    int cut = slash > backslash ? slash : backslash;
    return cut < 0 ? filePath_ : filePath_.Mid(cut + 1);
}

// Only a failed system call leaves its reason: the other faults carry none (errno may be stale there).
void CFile::fail(int cause) const { AfxThrowFileException(cause, -1, filePath_); }

void CFile::failWithErrno() const {
    // errno is saved first, because building and throwing the exception may change it.
    const int error = errno;
    AfxThrowFileException(causeOfErrno(error), error, filePath_);
}

CStdioFile::CStdioFile(const char* fileName, UINT openFlags) : CFile() {
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        throw new CFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

// Reads up to '\n', drops the newline and one trailing '\r' ("ab\r\n" gives "ab"). It returns
// FALSE only when no byte was read, so an empty line returns TRUE.
BOOL CStdioFile::ReadString(CString& line) {
    if (!stream_) fail(CFileException::invalidFile);
    std::string text;
    int c = 0;
    bool any = false;
    while ((c = std::fgetc(stream_)) != EOF) {
        any = true;
        if (c == '\n') break;
        text.push_back(static_cast<char>(c));
    }
    if (std::ferror(stream_)) fail(CFileException::hardIO);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    line = CString(std::move(text));
    return any ? TRUE : FALSE;
}

void CStdioFile::WriteString(const char* text) {
    // A null text writes nothing.
    if (!text) return;
    Write(text, static_cast<UINT>(std::strlen(text)));
}

UINT CMemFile::Read(void* buffer, UINT count) {
    // A position at or past the end reads 0 bytes. With 10 bytes, position 8 and a count of 5, it
    // reads 2.
    size_t n = position_ < bytes_.size() ? std::min<size_t>(count, bytes_.size() - position_) : 0;
    if (n) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count) {
    if (!count) return;
    try {
        // When position_ is past the end, resize also fills the gap in front of the new bytes.
        if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
    } catch (const std::bad_alloc&) { AfxThrowMemoryException(); }
    std::memcpy(bytes_.data() + position_, buffer, count);
    position_ += count;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
    LONGLONG base = from == current ? static_cast<LONGLONG>(position_)
                    : from == end   ? static_cast<LONGLONG>(bytes_.size())
                                    : 0;
    // Only a negative result is refused. With 4 bytes, Seek(-6, end) gives -2 and throws badSeek,
    // while positions past the end are allowed.
    if (base + offset < 0) fail(CFileException::badSeek);
    position_ = static_cast<size_t>(base + offset);
    return position_;
}
