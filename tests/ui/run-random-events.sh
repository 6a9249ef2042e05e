#!/usr/bin/env bash
# Runs the random-event test of the windows with one seed after
# another, for as long as asked: each run gives the test the next seed through
# KELVARA_RANDOM_SEED. The first failure stops the script and names its seed,
# so that it can be replayed with --first-seed.
#
# Usage: tests/ui/run-random-events.sh [--build-dir DIR] [--first-seed N]
#                                      [--events N] SECONDS
#   SECONDS   how long to keep starting new seeds
#   DIR       a configured build folder (default: build/release); the test is
#             built there first. A sanitizer build folder runs it under
#             AddressSanitizer and LeakSanitizer.
#   N         the first seed (default: the current time in seconds);
#             --events sets the events per seed (default 10000)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build_dir="$root/build/release"
first_seed=$(date +%s)
events=10000
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build_dir=$2; shift 2 ;;
    --first-seed) first_seed=$2; shift 2 ;;
    --events) events=$2; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) break ;;
  esac
done
seconds=${1:-}
if [ $# -ne 1 ] || ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]] || ! [[ "$first_seed" =~ ^[0-9]+$ ]] ||
   ! [[ "$events" =~ ^[1-9][0-9]*$ ]]; then
  sed -n '7,8p' "$0" | sed 's/^# //' >&2
  exit 2
fi
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  echo "no configured build in $build_dir (cmake --preset release first)" >&2
  exit 2
fi

cmake --build "$build_dir" --target tst_random_events
test_program="$build_dir/tests/ui/tst_random_events"

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" KELVARA_RANDOM_EVENTS="$events"
: "${ASAN_OPTIONS:=halt_on_error=1:abort_on_error=1:detect_leaks=1}"
: "${UBSAN_OPTIONS:=halt_on_error=1:print_stacktrace=1}"
: "${LSAN_OPTIONS:=suppressions=$here/lsan.supp:print_suppressions=0}"
export ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

seed=$first_seed
runs=0
start=$SECONDS
while [ $((SECONDS - start)) -lt "$seconds" ]; do
  log="$runtime/seed-$seed.log"
  if ! KELVARA_RANDOM_SEED=$seed "$test_program" \
       "randomEvents:seed from KELVARA_RANDOM_SEED" >"$log" 2>&1; then
    cat "$log"
    echo "FAIL: seed $seed (after $runs good seeds); replay with --first-seed $seed" >&2
    exit 1
  fi
  grep -h '^QINFO.*) seed ' "$log" | sed 's/^.*) seed /seed /' || true
  runs=$((runs + 1))
  seed=$((seed + 1))
done
echo "$runs seeds from $first_seed, $events events each, no fault, in $((SECONDS - start)) s"
