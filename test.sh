#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest:
# first the normal build, then the sanitizer build (AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer) of the engine, the
# command-line program and the windows with their tests. The normal build
# also cross-builds the WebAssembly command and page (into build/release/wasm)
# for its web tests; the wasm preset, which makes the page to hand out, is
# built first on its own.
set -euo pipefail
cd "$(dirname "$0")"

scripts/ensure-deps.sh test

echo "== wasm"
cmake --preset wasm >/dev/null
cmake --build --preset wasm

for preset in release asan-ubsan; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$(nproc)"
done
