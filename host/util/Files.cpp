#include "host/util/Files.h"

#include <filesystem>

namespace sys {

bool exists(const CString& path) {
    const std::string& text = path.str();
    if (text.empty() || text.find('\0') != std::string::npos) return false;
    std::error_code error;
    const bool found = std::filesystem::exists(std::filesystem::path(text), error);
    return !error && found;
}

}  // namespace sys
