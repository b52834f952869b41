#!/usr/bin/env bash
# Installs whatever the build needs and is missing; quick when everything is there.
# Sourced by ./run and ./test.
set -euo pipefail

CV_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-svg-dev libgl-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  libfluidsynth-dev libpugixml-dev libzip-dev libhpdf-dev libxml2-utils libsdl2-dev libstk-dev librtmidi-dev clang-format-14
  fluid-soundfont-gm timgm6mb-soundfont
  fonts-noto-color-emoji fonts-dejavu-core poppler-utils qpdf
  xvfb libx11-dev libxtst-dev desktop-file-utils shared-mime-info
)

cv_missing_packages() {
  local p
  for p in "${CV_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
      echo "$p"
    fi
  done
}

missing=$(cv_missing_packages)
if [ -n "$missing" ]; then
  echo "Installing missing packages: $(echo $missing)"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  # shellcheck disable=SC2086
  $SUDO apt-get install -y -qq --no-install-recommends $missing
fi

# The fonts and icons of scripts/fetch_assets.sh; npm, which fetches them, is installed when missing.
cv_need_npm() {
  if ! command -v npm >/dev/null 2>&1; then
    local sudo=""
    if [ "$(id -u)" != 0 ]; then sudo=sudo; fi
    DEBIAN_FRONTEND=noninteractive $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends npm
  fi
}
source "$(dirname "${BASH_SOURCE[0]}")/fetch_assets.sh"
cv_fetch_fonts
cv_fetch_icons

# The compiler cache is shared by worktrees and clean clones: paths are hashed relative to the
# checkout.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
