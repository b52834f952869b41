#!/usr/bin/env bash
# The music and text fonts and the standard icons, fetched from the npm registry into build/fonts and
# build/icons of the checkout; never committed; quick when they are there. Sourced by scripts/setup.sh,
# which installs npm when it is missing; run on its own (CMake's configure step does when they are
# missing) it fetches both into the checkout it lies in, and needs npm.

# Music and text fonts (SIL Open Font License); the application and the tests find them in build/fonts.
CV_FONT_PACKAGES=(
  @vexflow-fonts/bravura@1.0.2 @vexflow-fonts/bravuratext@1.0.0 @vexflow-fonts/petaluma@1.0.1
  @vexflow-fonts/petalumascript@1.0.0 @vexflow-fonts/sebastian@1.0.1
  @expo-google-fonts/ibm-plex-sans@0.4.1 @expo-google-fonts/ibm-plex-serif@0.4.1
  @expo-google-fonts/ibm-plex-sans-condensed@0.4.1 @expo-google-fonts/ibm-plex-mono@0.4.1
)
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

# The standard icons (Material Design icons, Apache License 2.0): the filled and outlined SVGs.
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

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  cd "$(dirname "$0")/.."
  cv_need_npm() {
    command -v npm >/dev/null 2>&1 && return 0
    echo "npm is missing: install it (apt-get install npm), or run scripts/setup.sh, which does" >&2
    return 1
  }
  cv_fetch_fonts
  cv_fetch_icons
fi
