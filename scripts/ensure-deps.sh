#!/usr/bin/env bash
# Installs, with apt, the Debian packages that building, running and testing
# Kelvara need, and nothing when they are all there already.
# Usage: scripts/ensure-deps.sh run|test
set -euo pipefail

mode=${1:-test}

# Building the program.
build_pkgs=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-svg-dev libgl-dev fonts-urw-base35 fonts-dejavu-core libfast-float-dev
            libx11-dev libxdamage-dev libboost-math-dev libeigen3-dev)
# Running the tests and benchmarks.
test_pkgs=(googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-utils xclip
           poppler-utils nlohmann-json3-dev dpkg-dev desktop-file-utils appstream xauth
           clang libclang-rt-14-dev cups cups-client printer-driver-cups-pdf
           clang-19 lld-19 libc++-19-dev-wasm32 libc++abi-19-dev-wasm32 libclang-rt-19-dev-wasm32
           wasi-libc binaryen chromium firefox-esr groff man-db lintian
           r-base-core r-cran-metafor r-cran-metadat r-cran-lme4 r-cran-proc python3-sklearn)

pkgs=("${build_pkgs[@]}")
if [ "$mode" = test ]; then
  pkgs+=("${test_pkgs[@]}")
  # node and npm may come from elsewhere (a nodejs that bundles npm, which
  # Debian's npm conflicts with): only a missing command is installed.
  command -v node >/dev/null 2>&1 || pkgs+=(nodejs)
  command -v npm >/dev/null 2>&1 || pkgs+=(npm)
fi

# The browser test's npm packages, exactly as locked, without any browser
# download (it drives the system's chromium); again only when they changed.
install_npm_packages() {
  local dir
  dir="$(dirname "$0")/../tests/web"
  [ "$mode" = test ] || return 0
  if [ ! -f "$dir/node_modules/.package-lock.json" ] ||
     [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    echo "Installing the npm packages of $dir"
    PUPPETEER_SKIP_DOWNLOAD=1 PUPPETEER_SKIP_CHROME_DOWNLOAD=1 PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 \
      npm ci --prefix "$dir" --no-audit --no-fund
  fi
}

install_debian_packages() {
  missing=()
  for p in "${pkgs[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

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
}

install_debian_packages
install_npm_packages
