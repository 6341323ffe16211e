#pragma once
// MFC-family exceptions. They are thrown as heap pointers (`throw new CArchiveException(...)`) and the
// catcher owns them: it calls Delete() (or deletes through the virtual destructor).
#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"

class MFC_API CException : public CObject {
public:
    ~CException() override = default;
    void Delete() { delete this; }
    // Writes a readable text of the failure into `buffer` (at most maxLength bytes with the terminator).
    virtual bool GetErrorMessage(char* buffer, UINT maxLength, UINT* helpContext = nullptr) const;
    virtual CString message() const { return CString("Unknown error"); }
};

class MFC_API CMemoryException : public CException {
public:
    CString message() const override { return CString("Out of memory"); }
};

class MFC_API CFileException : public CException {
public:
    enum Cause {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };
    explicit CFileException(int cause = none, LONG osError = -1, const char* fileName = nullptr)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}
    CString message() const override;

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

class MFC_API CArchiveException : public CException {
public:
    enum Cause { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema, bufferFull };
    explicit CArchiveException(int cause = none, const char* fileName = nullptr)
        : m_cause(cause), m_strFileName(fileName) {}
    CString message() const override;

    int m_cause;
    CString m_strFileName;
};

// The text of an archive exception's cause, without the file name ("Unexpected end of archive").
MFC_API const char* archiveCauseText(int cause);

[[noreturn]] MFC_API void AfxThrowMemoryException();
[[noreturn]] MFC_API void AfxThrowArchiveException(int cause, const char* fileName = nullptr);
[[noreturn]] MFC_API void AfxThrowFileException(int cause, LONG osError = -1, const char* fileName = nullptr);
