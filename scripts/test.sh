#!/usr/bin/env bash
# Installs what is missing, builds the library, its stand-ins, tests and benchmarks, and runs every test.
# CELLORIA_WERROR=ON in the environment makes every warning an error.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCELLORIA_WERROR="${CELLORIA_WERROR:-OFF}"
ctest --test-dir "$here/build" --output-on-failure -j "$(nproc)"
