/*
 * Keeps the application folder behind one mutex; an empty setting is filled on read from the
 * running program's folder, else the current directory, else ".".
 */
#include "host/util/ApplicationFolder.h"

#include <filesystem>
#include <mutex>

namespace sys {
namespace {

std::mutex folderMutex;
CString folder;

CString programFolder() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && program.has_parent_path()) return CString(program.parent_path().string());
    std::filesystem::path current = std::filesystem::current_path(error);
    return error ? CString(".") : CString(current.string());
}

}  // namespace

void setApplicationFolder(const CString& path) {
    std::lock_guard<std::mutex> lock(folderMutex);
    folder = path;
}

CString getApplicationFolder() {
    std::lock_guard<std::mutex> lock(folderMutex);
    // The default found here is stored; only an empty setApplicationFolder makes the next read
    // look again.
    if (folder.IsEmpty()) folder = programFolder();
    return folder;
}

}  // namespace sys
