#pragma once
// The host's file-system functions, as far as the library uses them. Paths are 8-bit CString texts in the
// system's own form. Thread-safe.
#include "platform/mfc/CString.h"

namespace sys {

// Whether something (a file or a folder) exists at the path; a symbolic link counts by what it points to.
// False for an empty path, one with an embedded NUL, or when the path cannot be examined.
bool exists(const CString& path);

}  // namespace sys
