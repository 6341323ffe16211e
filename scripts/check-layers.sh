#!/usr/bin/env bash
# Checks every #include "..." of the tracked C++ files against the table of allowed edges between folders and
# fails on any other edge. A folder is celloria/<subsystem>, host/<library>, platform/mfc, tests/host,
# tests/platform, tests/fixtures, tests, bench, programs or fuzz; an include inside one folder is always allowed,
# and a name without a folder is a header beside the file.
#
# The table is data: one line per folder, "<folder>: <folders it may include>". A new subsystem or library adds
# its line here.
#
# Links go one way, down the list of subsystems. celloria/CMakeLists.txt reads the celloria/ lines of the table:
# the object target celloria_<name> of a subsystem links (PUBLIC) the object target of each subsystem on its line
# that stands BEFORE it in CELLORIA_SUBSYSTEMS (the list in celloria/CMakeLists.txt, from the bottom up), and of
# no other. An include of a subsystem listed after it (an upward include, e.g. celloria/properties including
# celloria/welldata) is allowed by this table but is not linked: the including target gets none of that
# target's usage requirements, the two objects only meet in libcelloria.so, and the links can never form a
# cycle. So a new subsystem folder goes into CELLORIA_SUBSYSTEMS after every subsystem it needs linked, and gets
# its line here; a celloria/ line naming a folder missing from CELLORIA_SUBSYSTEMS stops the configure.
#
# Second check: the undefined int's literal. host/math/Undef.h alone spells out 2147483647 (in any form:
# 2147483647.0, 2147483647u, -2147483647 - 1, 0x7FFFFFFF); every other tracked C++ file names it, UNDEF_INT where
# it means undefined and INT32_MAX, INT32_MIN or std::numeric_limits where it means a limit or a range test, in
# comments too. The only exception is the number as text in the tests of the number formatters, where the
# quoted "2147483647" is the very output asserted: the files in LITERAL_TEXT_OK may hold it between double
# quotes, and nowhere else in them. The test of Undef.h itself names the constants like everyone else.
#
# Third check: the unity build compiles the .cpp files of one target in batches, so no two of them may define the
# same file-local name (anonymous namespace, static, or a const variable at namespace scope).
# scripts/file-local-names.py reads each target's source list from the CMakeLists.txt files and lists both
# places of every such name.
#   scripts/check-layers.sh [repository root]
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$root"

HOST="host/base host/util host/math host/geometry host/shapes host/grid2d host/grid3d host/pillargrid host/wells host/simgrid host/geostat"
TABLE=$(cat <<'EOF'
# The platform stand-in includes nothing of ours.
platform/mfc:
# The host libraries, from the bottom up; each may include the platform stand-in.
host/math: platform/mfc
host/util: host/math platform/mfc
host/base: host/util host/math host/geometry platform/mfc
host/geometry: host/util host/math platform/mfc
host/shapes: host/base host/util host/math host/geometry platform/mfc
host/grid2d: host/base host/util host/math host/geometry host/shapes platform/mfc
host/grid3d: host/base host/util host/math host/geometry platform/mfc
host/pillargrid: host/base host/util host/math host/geometry host/shapes host/grid2d host/grid3d host/simgrid platform/mfc
host/wells: host/base host/util host/math host/geometry host/shapes platform/mfc
host/simgrid: host/base host/util host/math host/geometry host/grid3d platform/mfc
host/geostat: host/base host/util host/math host/geometry host/shapes host/grid3d platform/mfc
host: $HOST platform/mfc
# The subsystems: what calls what. Every subsystem may include the host libraries, the platform stand-in and
# celloria/Export.h.
celloria/properties: celloria/welldata celloria/dataanalysis celloria/modelling celloria/calculators
celloria/welldata: celloria/properties celloria/dataanalysis
celloria/dataanalysis: celloria/properties celloria/welldata celloria/modelling
celloria/modelling: celloria/properties celloria/welldata celloria/dataanalysis celloria/geostat celloria/facies
celloria/geostat: celloria/properties celloria/welldata celloria/dataanalysis celloria/modelling
celloria/facies: celloria/properties celloria/welldata celloria/dataanalysis celloria/modelling celloria/geostat
celloria/upscaling: celloria/properties celloria/dataanalysis celloria/modelling
celloria/calculators: celloria/properties celloria/dataanalysis celloria/geostat celloria/upscaling
celloria/patches: celloria/properties celloria/dataanalysis celloria/modelling celloria/upscaling
celloria/volumetrics: celloria/properties celloria/dataanalysis celloria/modelling
celloria/tensorupscaling: celloria/properties celloria/upscaling celloria/calculators
celloria: celloria/*
# Tests of the stand-ins build without libcelloria.
tests/platform: platform/mfc tests/fixtures
tests/fixtures: $HOST platform/mfc tests/platform
tests/host: $HOST platform/mfc tests/platform tests/fixtures
# The tests also read files with the stand-alone engine programs' own parser.
tests: celloria/* celloria $HOST platform/mfc tests/platform tests/fixtures tests/host programs
# The benchmark of the stand-alone engine programs runs them in-process beside their engine.
bench: celloria/* celloria $HOST platform/mfc tests/fixtures tests/platform programs
programs: celloria/* celloria $HOST platform/mfc
# The fuzz targets also read the stand-alone programs' files with the programs' own readers, and the seeds take
# the run set-ups of the golden parameter files from the tests.
fuzz: celloria/* celloria $HOST platform/mfc tests/fixtures tests/platform tests programs
EOF
)
TABLE=${TABLE//\$HOST/$HOST}
failed=0

git ls-files -- '*.h' '*.hpp' '*.cpp' '*.cc' |
  xargs -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' |
  awk -v table="$TABLE" '
    function folderOf(path,   n, p) {
      n = split(path, p, "/")
      if (p[1] == "celloria" || p[1] == "host") return n > 2 ? p[1] "/" p[2] : p[1]
      if (p[1] == "platform") return "platform/mfc"
      if (p[1] == "tests") {
        if (n > 2 && (p[2] == "host" || p[2] == "platform" || p[2] == "fixtures")) return "tests/" p[2]
        return "tests"
      }
      return p[1]
    }
    # Joins a relative include to the folder of the including file, folding "." and "..".
    function resolve(dir, inc,   parts, n, i, out, m, s) {
      n = split(dir "/" inc, parts, "/"); m = 0
      for (i = 1; i <= n; i++) {
        if (parts[i] == "" || parts[i] == ".") continue
        if (parts[i] == "..") { if (m > 0) m--; continue }
        out[++m] = parts[i]
      }
      s = out[1]; for (i = 2; i <= m; i++) s = s "/" out[i]
      return s
    }
    function allowed(from, to,   list, n, i) {
      if (from == to) return 1
      if (from ~ /^celloria\// && (to == "celloria" || to ~ /^host(\/|$)/ || to == "platform/mfc")) return 1
      if (!(from in rules)) return 0
      n = split(rules[from], list, " ")
      for (i = 1; i <= n; i++) {
        if (list[i] == to) return 1
        if (list[i] == "celloria/*" && to ~ /^celloria\//) return 1
      }
      return 0
    }
    BEGIN {
      n = split(table, lines, "\n")
      for (i = 1; i <= n; i++) {
        if (lines[i] ~ /^#/ || lines[i] !~ /:/) continue
        k = index(lines[i], ":")
        rules[substr(lines[i], 1, k - 1)] = substr(lines[i], k + 1)
      }
      bad = 0
    }
    {
      k = index($0, ":"); file = substr($0, 1, k - 1); rest = substr($0, k + 1)
      k = index(rest, ":"); line = substr(rest, 1, k - 1)
      match(rest, /"[^"]+"/); inc = substr(rest, RSTART + 1, RLENGTH - 2)
      dir = file; sub(/\/[^\/]*$/, "", dir); if (dir == file) dir = "."
      if (inc ~ /^(celloria|host|platform|tests|programs|bench|fuzz)\//) target = inc
      else if (inc ~ /\.\./ ) target = resolve(dir, inc)
      else next                                   # a header beside the file
      from = folderOf(file); to = folderOf(target)
      why = ""
      if (from ~ /^(host|platform)/ && to ~ /^celloria/) why = "the host and platform stand-ins never include celloria/"
      else if (from ~ /^platform/ && to ~ /^host/) why = "the platform stand-in never includes host/"
      else if (!allowed(from, to)) why = from " may not include " to
      if (why != "") { printf "%s:%s: includes \"%s\": %s\n", file, line, inc, why; bad = 1 }
    }
    END { exit bad }
  ' || { echo "check-layers: include edges outside the table (scripts/check-layers.sh)" >&2; failed=1; }
[ "$failed" = 0 ] && echo "check-layers: every include edge is in the table"

# The undefined int's literal (see the header).
LITERAL_HOME=host/math/Undef.h
LITERAL_TEXT_OK="tests/host/util/NumberTextTest.cpp tests/host/util/StrTest.cpp"
LITERAL='(^|[^0-9A-Za-z_.])(2147483647|0[xX]7[fF]{7})[uUlL]*([^0-9A-Za-z_]|$)'
git ls-files -- '*.h' '*.hpp' '*.cpp' '*.cc' | grep -vxF "$LITERAL_HOME" |
  xargs -r grep -HnE "$LITERAL" |
  awk -v textOk="$LITERAL_TEXT_OK" -v literal="$LITERAL" '
    BEGIN { n = split(textOk, list, " "); for (i = 1; i <= n; i++) ok[list[i]] = 1; bad = 0 }
    {
      k = index($0, ":"); file = substr($0, 1, k - 1); rest = substr($0, k + 1)
      k = index(rest, ":"); line = substr(rest, 1, k - 1); text = substr(rest, k + 1)
      if (file in ok) { gsub(/"2147483647"/, "\"\"", text); if (text !~ literal) next }
      printf "%s:%s: the undefined int written as a number; use UNDEF_INT, or INT32_MAX/INT32_MIN for a limit\n",
             file, line
      bad = 1
    }
    END { exit bad }
  ' || { echo "check-layers: 2147483647 outside $LITERAL_HOME (scripts/check-layers.sh)" >&2; failed=1; }
[ "$failed" = 0 ] || exit 1
echo "check-layers: the undefined int is spelled out only in $LITERAL_HOME"

# File-local names of the unity batches (see the header).
command -v python3 >/dev/null 2>&1 ||
  { echo "check-layers: python3 is not installed; it runs scripts/file-local-names.py (bash scripts/setup.sh installs it)" >&2
    exit 1; }
python3 "$root/scripts/file-local-names.py" "$root" ||
  { echo "check-layers: a file-local name defined in two files of one target; rename one (scripts/file-local-names.py)" >&2
    exit 1; }
echo "check-layers: no file-local name is defined in two files of one target"
