#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest:
# first the normal build, then the sanitizer build (AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer) of the engine, the
# command-line program and the windows with their tests.
set -euo pipefail
cd "$(dirname "$0")"

scripts/ensure-deps.sh test

for preset in release asan-ubsan; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$(nproc)"
done
