#pragma once
// Files of the MFC stand-in: CFile (binary, on a C stream), CStdioFile (text lines) and CMemFile (bytes in
// memory, for archives built in memory). Failures throw CFileException* naming the file; Open returns
// false instead and fills the optional exception object. Not thread-safe: one file, one thread.
#include "platform/mfc/CString.h"

#include <cstdio>
#include <vector>

class CFileException;

class MFC_API CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
        // Not of MFC: refuse to open through a symbolic link in the last component of the name (O_NOFOLLOW),
        // so that a link planted under a file's name cannot redirect a write. Fails with accessDenied.
        modeNoFollow = 0x100000
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    CFile(const char* fileName, UINT openFlags);  // throws CFileException* when the file cannot be opened
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    virtual BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr);
    virtual void Close();
    virtual void Abort();  // closes and ignores failures
    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void Flush();
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    void SeekToBegin() { Seek(0, begin); }

    CString GetFileName() const;  // the name without its folder
    CString GetFilePath() const { return filePath_; }
    void SetFilePath(const char* path) { filePath_ = path; }
    bool isOpen() const { return stream_ != nullptr; }

protected:
    [[noreturn]] void fail(int cause) const;
    // The failure of the system call just made, with its reason (errno).
    [[noreturn]] void failWithErrno() const;
    FILE* stream_ = nullptr;
    CString filePath_;
};

class MFC_API CStdioFile : public CFile {
public:
    CStdioFile() = default;
    CStdioFile(const char* fileName, UINT openFlags);
    // Next line without its "\n" or "\r\n"; false at the end of the file with nothing read.
    BOOL ReadString(CString& line);
    void WriteString(const char* text);
};

class MFC_API CMemFile : public CFile {
public:
    CMemFile() = default;
    CMemFile(const BYTE* data, UINT size) : bytes_(data, data + size) {}
    ~CMemFile() override = default;

    BOOL Open(const char*, UINT, CFileException* = nullptr) override { return TRUE; }
    void Close() override {}
    void Abort() override {}
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return position_; }
    ULONGLONG GetLength() const override { return bytes_.size(); }
    void Flush() override {}

    const std::vector<BYTE>& bytes() const { return bytes_; }

private:
    std::vector<BYTE> bytes_;
    size_t position_ = 0;
};
