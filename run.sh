#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kelvara.
set -euo pipefail
cd "$(dirname "$0")"

scripts/ensure-deps.sh run
if [ ! -f build/release/build.ninja ]; then
  cmake --preset release >/dev/null
fi
cmake --build --preset release >/dev/null
exec build/release/cli/kelvara-report 45 15 20 30
