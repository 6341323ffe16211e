#!/usr/bin/env bash
# Installs what is missing, builds, and runs the command-line host on the example project.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
"$here/build/programs/celloria-host/celloria-host" "$here/examples/project"
