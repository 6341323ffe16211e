#include "host/util/LockFileHelper.h"

#include "host/util/ApplicationFolder.h"

#include <filesystem>

namespace {

bool isBareName(const CString& name) {
    return !name.IsEmpty() && name.Find('/') < 0 && name.Find('\\') < 0 && name.Find("..") < 0 &&
           name.str().find('\0') == std::string::npos;
}

}  // namespace

bool LockFileHelper::LockFileExists() const {
    if (!isBareName(name_)) return false;
    std::error_code error;
    std::filesystem::path path = std::filesystem::path(sys::getApplicationFolder().str()) / name_.str();
    std::filesystem::file_status status = std::filesystem::status(path, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}
