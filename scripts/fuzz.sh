#!/usr/bin/env bash
# Fuzzes one target with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer:
#     bash scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
# e.g. bash scripts/fuzz.sh corner_point 600, or bash scripts/fuzz.sh archive_object 0 -runs=10000000.
# SECONDS 0 runs without a time limit (until -runs, or a finding).
#
# Builds the targets with clang into build-fuzz (installing clang, its sanitizer and fuzzer runtime and
# OpenMP when missing). Starts from the committed seeds (fuzz/corpus/TARGET) and from what earlier runs
# found (build-fuzz/corpus/TARGET, where new inputs go); every crash, leak, timeout or out-of-memory input
# is kept in fuzz/crashes/TARGET/, which the replay test of the target feeds too. Uses one core. Ends with a
# summary line of executions and coverage; exits non-zero when the run found something.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
targets=$(sed -n '/^set(CELLORIA_FUZZ_TARGETS/,/^)/p' "$here/fuzz/CMakeLists.txt" | sed '1d;$d' | tr -d ' ')

if [ $# -lt 2 ] || ! grep -qx "$1" <<<"$targets"; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options...]" >&2
  echo "targets: $(echo $targets)" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2

bash "$here/scripts/setup.sh"
missing=()
for p in clang libclang-rt-14-dev libomp-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

build="$here/build-fuzz"
CC=clang CXX=clang++ BUILD_TARGET="fuzz_$target" bash "$here/scripts/build.sh" "$build" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCELLORIA_SANITIZE="address;undefined" -DCELLORIA_LIBFUZZER=ON \
  -DCELLORIA_WERROR=OFF -DCELLORIA_BUILD_TESTS=OFF -DCELLORIA_BUILD_BENCH=OFF >/dev/null

corpus="$build/corpus/$target"
crashes="$here/fuzz/crashes/$target"
mkdir -p "$corpus" "$crashes"
log="$build/fuzz-$target.log"
before=$(find "$crashes" -type f | wc -l)

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
"$build/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 -timeout=20 \
  -artifact_prefix="$crashes/" "$@" "$corpus" "$here/fuzz/corpus/$target" 2>&1 | tee "$log" || status=$?

# The last status line of libFuzzer holds the coverage (edges), features and corpus size; the final
# statistics hold the executions.
last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
corp=$(sed -n 's/.* corp: \([0-9]*\/[0-9]*[a-zA-Z]*\).*/\1/p' <<<"$last")
found=$(($(find "$crashes" -type f | wc -l) - before))
echo
echo "fuzz.sh summary: target $target: ${runs:-?} executions${time:+ in $time s}; coverage ${cov:-?} edges," \
  "${ft:-?} features; corpus ${corp:-?}; new findings $found in fuzz/crashes/$target/ (exit $status)"
exit "$status"
