#!/usr/bin/env bash
# Installs what is missing, builds the library, its stand-ins, tests and benchmarks, and runs every test.
# CELLORIA_WERROR=ON (or OFF) in the environment sets the build's CELLORIA_WERROR option.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  ${CELLORIA_WERROR:+-DCELLORIA_WERROR="$CELLORIA_WERROR"}
ctest --test-dir "$here/build" --output-on-failure -j "$(nproc)"
bash "$here/scripts/skipped-tests.sh" "$here/build"
