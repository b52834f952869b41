#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (build/fuzz) and runs each for a while.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     SECONDS per target (default 5); targets: song_file musicxml mxl
# A long run, an hour per target:  scripts/fuzz.sh 3600
# Corpora grow in build/fuzz/corpus/<target>, seeded from tests/data; a failing input is saved as
# build/fuzz/crashes/<target>-crash-<hash> and replays with: build/fuzz/fuzz/fuzz_<target> <file>
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-5}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(song_file musicxml mxl)

clangxx="$(command -v clang++ || true)"
probe='extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }'
if [ -z "$clangxx" ] || ! echo "$probe" | "$clangxx" -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
  echo "Fuzzing skipped: clang with libFuzzer is not installed (apt-get install clang)."
  exit 0
fi

source scripts/setup.sh
cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER="$clangxx" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCV_SANITIZE=ON -DCV_FUZZ=ON -DCV_BUILD_TESTS=OFF -DCV_BUILD_BENCH=OFF \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build/fuzz -j"${CV_JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"

mkdir -p build/fuzz/crashes
cat fuzz/zip.dict fuzz/xml.dict >build/fuzz/mxl.dict
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
for target in "${targets[@]}"; do
  case "$target" in
    song_file) seeds=(tests/data/*.qxt tests/data/*.cvt) dict=fuzz/json.dict ;;
    musicxml) seeds=(tests/data/musicxml/*.musicxml tests/data/musicxml/*.xml) dict=fuzz/xml.dict ;;
    mxl) seeds=(tests/data/musicxml/*.mxl) dict=build/fuzz/mxl.dict ;;
    *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
  esac
  corpus=build/fuzz/corpus/$target
  seed_dir=build/fuzz/seeds/$target
  rm -rf "$seed_dir"
  mkdir -p "$corpus" "$seed_dir"
  for f in "${seeds[@]}"; do
    if [ -e "$f" ]; then cp "$f" "$seed_dir/"; fi
  done
  echo "Fuzzing $target for ${seconds}s"
  # The fixed seed keeps short runs alike from one run to the next.
  log=build/fuzz/$target.log
  if ! build/fuzz/fuzz/fuzz_"$target" -seed=1 -max_total_time="$seconds" -timeout=30 -dict="$dict" \
    -artifact_prefix="build/fuzz/crashes/$target-" "$corpus" "$seed_dir" >"$log" 2>&1; then
    tail -n 80 "$log" >&2
    echo "fuzz_$target found a failing input, saved in build/fuzz/crashes/ (full log: $log)" >&2
    exit 1
  fi
  grep '^Done ' "$log" || true
done
