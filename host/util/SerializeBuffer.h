#pragma once
// Raw byte block of an archive record, with no count of its own: written as it is when the archive
// stores, read back exactly when it loads. Loading checks the bytes left first, so a short archive throws
// CArchiveException* (endOfFile) before the buffer is touched; a negative byte count, or a null buffer
// with a positive count, throws CArchiveException* (genericException). Zero bytes do nothing.
#include "platform/mfc/CArchive.h"

namespace sys {

void serializeBuffer(CArchive& ar, void* buffer, int bytes);

}  // namespace sys
