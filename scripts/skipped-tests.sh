#!/usr/bin/env bash
# Lists the tests of the last ctest run in build folder $1 that skipped themselves, each with the reason it gave
# (GTEST_SKIP() << "..."): ctest shows a skipped test's output nowhere else, and a test program registered as one
# test (CELLORIA_TEST_PER_PROGRAM) reports its skipped tests as passed.
set -euo pipefail
log="${1:?build folder}/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
awk '
  /:[0-9]+: Skipped$/ { reason = ""; skipping = 1; next }
  skipping && /^\[  SKIPPED \]/ {
    name = $4
    printf "skipped: %s: %s\n", name, (reason == "" ? "(no reason given)" : reason)
    skipping = 0
    next
  }
  skipping && NF > 0 { reason = reason (reason == "" ? "" : " ") $0 }
' "$log"
