#include "host/util/Path.h"

#include <string>

namespace path {

CString makePath(const CString& folder, const CString& name, const char* extension) {
    if (name.IsEmpty()) return folder;
    std::string joined;
    if (!folder.IsEmpty() && name.str().front() != '/') {
        joined = folder.str();
        if (joined.back() != '/') joined += '/';
    }
    joined += name.str();
    if (extension && *extension) {
        if (*extension != '.') joined += '.';
        joined += extension;
    }
    return CString(std::move(joined));
}

CString removeTrailingDirectorySeparator(const CString& path) {
    std::string text = path.str();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return CString(std::move(text));
}

}  // namespace path
