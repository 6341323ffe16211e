/*
 * Turns exceptions into readable text and throws the three kinds as heap pointers. Each message()
 * looks its cause up in a fixed table and adds the file name; file errors also add the system's
 * reason. GetErrorMessage copies that text into a buffer the caller supplies. The AfxThrow
 * functions create the exception with new and throw the pointer, so whoever catches it must Delete
 * it.
 */
#include "platform/mfc/CException.h"

#include <cstring>

bool CException::GetErrorMessage(char* buffer, UINT maxLength, UINT* helpContext) const {
    // helpContext is set to 0 even when the buffer is unusable and false is returned.
    if (helpContext) *helpContext = 0;
    if (!buffer || maxLength == 0) return false;
    CString text = message();
    // At most maxLength-1 bytes are copied and a terminator is always written, so a longer text is
    // cut short. With maxLength 4, "Out of memory" becomes "Out"; with maxLength 1 the buffer
    // holds only the terminator.
    std::strncpy(buffer, text.GetString(), maxLength - 1);
    buffer[maxLength - 1] = '\0';
    return true;
}

CString CFileException::message() const {
    static const char* const texts[] = {"No error",
                                        "Unknown file error",
                                        "File not found",
                                        "Bad path",
                                        "Too many open files",
                                        "Access denied",
                                        "Invalid file",
                                        "Cannot remove the current directory",
                                        "Directory full",
                                        "Bad seek",
                                        "Hardware I/O error",
                                        "Sharing violation",
                                        "Lock violation",
                                        "Disk full",
                                        "Unexpected end of file"};
    // A cause outside none..endOfFile takes the generic text rather than indexing past the
    // fifteen-entry table.
    CString text = (m_cause >= 0 && m_cause <= endOfFile) ? texts[m_cause] : "Unknown file error";
    if (!m_strFileName.IsEmpty()) text += CString(": ") + m_strFileName;
    // The system's own reason ("No space left on device"), when a system call gave one.
    if (m_lOsError > 0) text += CString(" (") + std::strerror(int(m_lOsError)) + ")";
    return text;
}

const char* archiveCauseText(int cause) {
    static const char* const texts[] = {"No error",
                                        "Unknown archive error",
                                        "Archive is read-only",
                                        "Unexpected end of archive",
                                        "Archive is write-only",
                                        "Bad object index in archive",
                                        "Unexpected class in archive",
                                        "Unsupported class schema in archive",
                                        "Archive buffer full"};
    // bufferFull is the table's last index (nine entries), so a negative or larger cause gets the
    // generic text.
    return cause >= 0 && cause <= CArchiveException::bufferFull ? texts[cause] : "Unknown archive error";
}

CString CArchiveException::message() const {
    CString text = archiveCauseText(m_cause);
    if (!m_strFileName.IsEmpty()) text += CString(": ") + m_strFileName;
    return text;
}

void AfxThrowMemoryException() { throw new CMemoryException(); }
void AfxThrowArchiveException(int cause, const char* fileName) { throw new CArchiveException(cause, fileName); }
void AfxThrowFileException(int cause, LONG osError, const char* fileName) {
    throw new CFileException(cause, osError, fileName);
}
