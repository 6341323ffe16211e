#!/usr/bin/env bash
# Installs a build into a temporary prefix and builds and runs a small project that uses the installed
# package (find_package(Celloria), Celloria::celloria): scripts/check-install.sh <build-dir>
# The project sets C++17 for itself (the package asks for C++20) and runs with no LD_LIBRARY_PATH from a prefix
# outside the loader's path: a program linked to the package, and one that loads libcelloria.so by its path as a
# host application does, so that only the library's own run path finds the stand-in libraries it links.
# CELLORIA_WERROR=ON in the environment builds that project with -Wall -Wextra -Werror.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" > /dev/null
mkdir -p "$work/app"
cat > "$work/app/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.20)
project(CelloriaConsumer LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 17)
find_package(Celloria REQUIRED)
add_executable(app main.cpp)
target_link_libraries(app PRIVATE Celloria::celloria)
add_executable(loader loader.cpp)
target_link_libraries(loader PRIVATE ${CMAKE_DL_LIBS})
EOF
cat > "$work/app/main.cpp" <<'EOF'
#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/properties/CellValues.h"
#include "host/math/StatDesc.h"
#include "platform/mfc/CFile.h"

int main() {
    StatDesc desc;
    addToStatDesc(desc, 2.0f);
    addToStatDesc(desc, 4.0f);
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    serializeVersionChecked(ar, 3);
    ar.Close();
    return desc.getMean() == 3.0 && file.bytes().size() == 4 ? 0 : 1;
}
EOF
cat > "$work/app/loader.cpp" <<'EOF'
#include <cstdio>
#include <dlfcn.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    using Version = const char* (*)();
    const auto version = reinterpret_cast<Version>(dlsym(library, "celloriaVersion"));
    return version && version()[0] != '\0' ? 0 : 1;
}
EOF
flags=""
[ "${CELLORIA_WERROR:-OFF}" = ON ] && flags="-Wall -Wextra -Werror"
cmake -S "$work/app" -B "$work/app/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_CXX_FLAGS="$flags" > /dev/null
cmake --build "$work/app/build" > "$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
library=$(find "$work/prefix" -name libcelloria.so | head -n 1)
env -u LD_LIBRARY_PATH "$work/app/build/app"
env -u LD_LIBRARY_PATH "$work/app/build/loader" "$library"
echo "installed package: find_package(Celloria) and Celloria::celloria work from a C++17 project, and the libraries"
echo "load from a prefix outside the loader's path with no LD_LIBRARY_PATH"
