/*
 * Moves a raw byte block through an archive with no length prefix, so the loading side must pass
 * the same byte count the storing side used.
 */
#include "host/util/SerializeBuffer.h"

#include "platform/mfc/CException.h"

namespace sys {

void serializeBuffer(CArchive& ar, void* buffer, int bytes) {
    if (bytes < 0 || (bytes > 0 && !buffer))
        AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
    if (bytes == 0) return;
    if (ar.IsStoring()) {
        ar.Write(buffer, static_cast<UINT>(bytes));
        return;
    }
    ar.checkCount(static_cast<ULONGLONG>(bytes), 1);
    ar.readExact(buffer, static_cast<size_t>(bytes));
}

}  // namespace sys
