#!/usr/bin/env bash
# Installs whatever the build needs and is missing; quick when everything is there.
# Sourced by ./run and ./test.
set -euo pipefail

CV_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-svg-dev libgl-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  libfluidsynth-dev libpugixml-dev libzip-dev libxml2-utils libsdl2-dev libstk-dev librtmidi-dev
  fluid-soundfont-gm timgm6mb-soundfont
  fonts-noto-color-emoji
  xvfb libx11-dev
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
