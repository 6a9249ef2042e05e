#!/usr/bin/env bash
# Builds the libFuzzer targets of the engine with clang++ and runs each for a
# given time. Any crash, sanitizer report, leak or broken invariant fails the
# run; the input that caused it is kept in the build folder's artifacts/.
#
# Usage: fuzz/run-fuzz.sh [--build-dir DIR] [--target NAME]... SECONDS [SEED]
#        fuzz/run-fuzz.sh [--build-dir DIR] [--target NAME]... --build-only
#   SECONDS   how long each target runs
#   SEED      libFuzzer's random seed (default: $KELVARA_FUZZ_SEED, else 0,
#             which lets libFuzzer pick one and print it)
#   NAME      a target, fuzz_NAME.cpp in targets/ (default: all, one after
#             the other)
#   DIR       build folder of the clang configure (default: build/fuzz)
#
# Environment: CXX_FUZZ names the compiler (default clang++); FUZZ_JOBS caps
# the build's parallel jobs.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build_dir="$root/build/fuzz"
build_only=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build_dir=$2; shift 2 ;;
    --target) targets+=("$2"); shift 2 ;;
    --build-only) build_only=1; shift ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) break ;;
  esac
done
known=()
for source in "$here"/targets/fuzz_*.cpp; do
  name=${source##*/fuzz_}
  known+=("${name%.cpp}")
done
[ ${#targets[@]} -eq 0 ] && targets=("${known[@]}")
for target in "${targets[@]}"; do
  if [[ " ${known[*]} " != *" $target "* ]]; then
    echo "unknown fuzz target '$target' (${known[*]})" >&2
    exit 2
  fi
done

seconds=${1:-}
seed=${2:-${KELVARA_FUZZ_SEED:-0}}
if [ "$build_only" -eq 0 ] && { [ $# -gt 2 ] || ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; }; then
  sed -n '6,7p' "$0" | sed 's/^# //' >&2
  exit 2
fi
if ! [[ "$seed" =~ ^[0-9]+$ ]]; then
  echo "the seed must be a whole number, not '$seed'" >&2
  exit 2
fi

cxx=${CXX_FUZZ:-clang++}
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "FAIL: fuzzing needs $cxx (libFuzzer comes with clang), and it is not installed." >&2
  echo "      Install clang and libclang-rt-14-dev (scripts/ensure-deps.sh test does)." >&2
  exit 1
fi

if [ ! -f "$build_dir/build.ninja" ]; then
  mkdir -p "$build_dir"
  if ! cmake -S "$here/targets" -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
       -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build_dir/configure.log" 2>&1; then
    cat "$build_dir/configure.log" >&2
    echo "FAIL: the fuzz targets could not be configured with $cxx (see above)." >&2
    rm -f "$build_dir/CMakeCache.txt"  # so that the checks run again next time
    exit 1
  fi
fi
jobs=()
[ -n "${FUZZ_JOBS:-}" ] && jobs=(--parallel "$FUZZ_JOBS")
cmake --build "$build_dir" "${jobs[@]}" --target "${targets[@]/#/fuzz_}"

[ "$build_only" -eq 1 ] && exit 0

export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}halt_on_error=1:print_stacktrace=1"

status=0
for target in "${targets[@]}"; do
  seeds="$here/corpus/$target"
  if [ ! -d "$seeds" ] || [ -z "$(ls -A "$seeds")" ]; then
    echo "FAIL: no seed corpus in $seeds" >&2
    exit 1
  fi
  # New inputs go to the build folder's corpus; the seeds stay as committed.
  work="$build_dir/corpus/$target"
  artifacts="$build_dir/artifacts/$target"
  mkdir -p "$work" "$artifacts"
  echo "== fuzz_$target for ${seconds}s"
  if ! "$build_dir/fuzz_$target" -max_total_time="$seconds" -seed="$seed" -timeout=10 \
       -max_len=4096 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$artifacts/" "$work" "$seeds"; then
    echo "FAIL: fuzz_$target found a fault; the input is in $artifacts/" >&2
    status=1
  fi
done
exit "$status"
