#!/usr/bin/env bash
# Fails when a C++ file differs from what .clang-format makes of it.
# scripts/check_format.sh --fix rewrites those files in place.
set -euo pipefail
cd "$(dirname "$0")/.."

# The style is pinned to one clang-format release: others format a few constructs differently.
CLANG_FORMAT="${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format || true)}"
if [ -z "$CLANG_FORMAT" ]; then
  echo "check_format: clang-format-14 is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi

dirs=()
for d in src tests bench fuzz runner; do
  [ -d "$d" ] && dirs+=("$d")
done
mapfile -t files < <(find "${dirs[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)

if [ "${1:-}" = "--fix" ]; then
  "$CLANG_FORMAT" -i "${files[@]}"
  exit 0
fi

mapfile -t bad < <(printf '%s\0' "${files[@]}" |
  xargs -0 -P"${CV_JOBS:-4}" -n 16 "$CLANG_FORMAT" --dry-run --Werror 2>&1 |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ ${#bad[@]} -gt 0 ]; then
  echo "check_format: these files differ from .clang-format:" >&2
  printf '  %s\n' "${bad[@]}" >&2
  echo "Fix them with:  scripts/check_format.sh --fix" >&2
  echo "           (or: $(basename "$CLANG_FORMAT") -i ${bad[*]})" >&2
  exit 1
fi
