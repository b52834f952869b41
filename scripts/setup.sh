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
  xvfb libx11-dev libxtst-dev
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

# Music and text fonts (SIL Open Font License) from the npm registry, unpacked into the build tree;
# never committed. The application and the tests find them in build/fonts.
CV_FONT_PACKAGES=(
  @vexflow-fonts/bravura@1.0.2 @vexflow-fonts/bravuratext@1.0.0 @vexflow-fonts/petaluma@1.0.1
  @vexflow-fonts/petalumascript@1.0.0 @vexflow-fonts/sebastian@1.0.1
  @expo-google-fonts/ibm-plex-sans@0.4.1 @expo-google-fonts/ibm-plex-serif@0.4.1
  @expo-google-fonts/ibm-plex-sans-condensed@0.4.1 @expo-google-fonts/ibm-plex-mono@0.4.1
)
cv_need_npm() {
  if ! command -v npm >/dev/null 2>&1; then
    local sudo=""
    if [ "$(id -u)" != 0 ]; then sudo=sudo; fi
    DEBIAN_FRONTEND=noninteractive $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends npm
  fi
}
cv_fetch_fonts() {
  local dir stamp want tmp pkg tgz
  dir="$(pwd)/build/fonts"
  stamp="$dir/.packages"
  want="${CV_FONT_PACKAGES[*]}"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then return 0; fi
  cv_need_npm
  echo "Fetching fonts into build/fonts"
  tmp="$(mktemp -d)"
  mkdir -p "$dir"
  for pkg in "${CV_FONT_PACKAGES[@]}"; do
    tgz=$(cd "$tmp" && npm pack --silent "$pkg")
    mkdir -p "$tmp/x" && tar xzf "$tmp/$tgz" -C "$tmp/x"
    case "$pkg" in
      @vexflow-fonts/*)
        local name="${pkg#@vexflow-fonts/}"
        name="${name%@*}"
        cp "$tmp/x/package/$name.otf" "$dir/"
        if [ -f "$tmp/x/package/metadata.json" ]; then cp "$tmp/x/package/metadata.json" "$dir/$name.metadata.json"; fi
        ;;
      *)
        find "$tmp/x/package" -name '*.ttf' \
          \( -name '*_400Regular.ttf' -o -name '*_400Regular_Italic.ttf' -o -name '*_500Medium.ttf' \
             -o -name '*_600SemiBold.ttf' -o -name '*_700Bold.ttf' -o -name '*_700Bold_Italic.ttf' \) \
          -exec cp {} "$dir/" \;
        ;;
    esac
    cp "$tmp/x/package/LICENSE"* "$dir/LICENSE-$(basename "${pkg%@*}").txt" 2>/dev/null || true
    rm -rf "$tmp/x" "$tmp/$tgz"
  done
  rm -rf "$tmp"
  echo "$want" > "$stamp"
}
cv_fetch_fonts

# The standard icons (Material Design icons, Apache License 2.0) from the npm registry: the filled and
# outlined SVGs into build/icons, never committed.
CV_ICON_PACKAGE=@material-design-icons/svg@0.14.15
cv_fetch_icons() {
  local dir stamp tmp tgz
  dir="$(pwd)/build/icons"
  stamp="$dir/.package"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$CV_ICON_PACKAGE" ]; then return 0; fi
  cv_need_npm
  echo "Fetching icons into build/icons"
  tmp="$(mktemp -d)"
  tgz=$(cd "$tmp" && npm pack --silent "$CV_ICON_PACKAGE")
  tar xzf "$tmp/$tgz" -C "$tmp"
  rm -rf "$dir"
  mkdir -p "$dir"
  cp -r "$tmp/package/filled" "$tmp/package/outlined" "$dir/"
  cp "$tmp/package/LICENSE" "$dir/LICENSE-material-design-icons.txt"
  rm -rf "$tmp"
  echo "$CV_ICON_PACKAGE" > "$stamp"
}
cv_fetch_icons

# The compiler cache is shared by worktrees and clean clones: paths are hashed relative to the
# checkout.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
