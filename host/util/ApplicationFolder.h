#pragma once
// The application folder: where marker files and external programs are looked for. A host setting;
// until it is set it is the folder of the running program (from /proc/self/exe, else the current
// folder). Thread-safe.
#include "platform/mfc/CString.h"

namespace sys {

// An empty path restores the default.
void setApplicationFolder(const CString& path);
CString getApplicationFolder();
inline CString getAppFolder() { return getApplicationFolder(); }

}  // namespace sys
