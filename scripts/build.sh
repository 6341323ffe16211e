#!/usr/bin/env bash
# Configures and builds into the given folder: scripts/build.sh <build-dir> [extra cmake arguments]
# BUILD_TARGET, when set, builds that target only.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
jobs=$(nproc)
# Clean clones at other paths reuse the compiler cache: paths under the checkout hash relative to it.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
# The optimised build with debug information keeps line tables only (-g1): backtraces still name file and
# line, and it builds in about two thirds of the time that full debug information takes. Arguments may override it.
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" "$@"
cmake --build "$dir" -j "$jobs" ${BUILD_TARGET:+--target "$BUILD_TARGET"}
