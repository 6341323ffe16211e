#pragma once
// File names as texts (namespace `path`): joining a folder and a name, and trimming a folder's trailing
// separator. Only '/' separates folders here. Pure and thread-safe; nothing touches the file system.
#include "platform/mfc/CString.h"

namespace path {

// `folder` and `name` joined by one "/", then the extension (null or empty: none) after a "." unless it
// starts with one. An absolute `name` (starting with "/") or an empty folder gives the name alone; an empty
// name gives the folder as it stands.
CString makePath(const CString& folder, const CString& name, const char* extension = nullptr);

// The path without its trailing "/" characters; the root "/" stays.
CString removeTrailingDirectorySeparator(const CString& path);

}  // namespace path
