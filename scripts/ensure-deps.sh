#!/usr/bin/env bash
# Installs, with apt, the Debian packages that building, running and testing
# Kelvara need, and nothing when they are all there already.
# Usage: scripts/ensure-deps.sh run|test
set -euo pipefail

mode=${1:-test}

# Building the program.
build_pkgs=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev fonts-urw-base35 fonts-dejavu-core libfast-float-dev
            libx11-dev libxdamage-dev)
# Running the tests and benchmarks.
test_pkgs=(googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-utils xclip
           poppler-utils nlohmann-json3-dev dpkg-dev desktop-file-utils appstream xauth
           clang libclang-rt-14-dev cups cups-client printer-driver-cups-pdf)

pkgs=("${build_pkgs[@]}")
if [ "$mode" = test ]; then
  pkgs+=("${test_pkgs[@]}")
fi

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
