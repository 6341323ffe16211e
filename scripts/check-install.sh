#!/usr/bin/env bash
# Installs a build into a temporary prefix and builds and runs a small project that uses the installed
# package (find_package(Celloria), Celloria::celloria): scripts/check-install.sh <build-dir>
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
set(CMAKE_CXX_STANDARD 20)
find_package(Celloria REQUIRED)
add_executable(app main.cpp)
target_link_libraries(app PRIVATE Celloria::celloria)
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
flags=""
[ "${CELLORIA_WERROR:-OFF}" = ON ] && flags="-Wall -Wextra -Werror"
cmake -S "$work/app" -B "$work/app/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_CXX_FLAGS="$flags" > /dev/null
cmake --build "$work/app/build" > /dev/null
"$work/app/build/app"
echo "installed package: find_package(Celloria) and Celloria::celloria work"
