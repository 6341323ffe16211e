#!/usr/bin/env bash
# Installs what is missing, builds the command-line host and what it links (not the tests or benchmarks),
# and runs it on the example project: scripts/run-example.sh [project folder]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
BUILD_TARGET=celloria-host bash "$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
"$here/build/programs/celloria-host/celloria-host" "${1:-$here/examples/demo}"
