#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kelvara.
set -euo pipefail
cd "$(dirname "$0")"

scripts/ensure-deps.sh run
if [ ! -f build/app/build.ninja ]; then
  cmake --preset app >/dev/null
fi
cmake --build --preset app
exec build/app/app/kelvara
