#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (build/fuzz) and runs each for a while.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     SECONDS per target (default 5); targets: song_file page musicxml mxl
# A long run, an hour per target:  scripts/fuzz.sh 3600
# ./test runs each target for a few seconds with a driver of our own (fuzz/smoke_main.cpp); this script runs
# libFuzzer. Corpora grow in build/fuzz/corpus/<target>, seeded by fuzz/seeds.cmake with every test file of the
# target's kind under tests/data and assets; a failing input is saved as
# build/fuzz/crashes/<target>-crash-<hash> and replays with: build/fuzz/fuzz/fuzz_<target> <file>
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-5}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(song_file page musicxml mxl)

clangxx="$(command -v clang++ || true)"
probe='extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }'
if [ -z "$clangxx" ] || ! echo "$probe" | "$clangxx" -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
  echo "Fuzzing skipped: clang with libFuzzer is not installed (apt-get install clang)."
  exit 0
fi

source scripts/setup.sh
cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER="$clangxx" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCV_SANITIZE=ON -DCV_FUZZ=ON -DCV_BUILD_TESTS=OFF -DCV_BUILD_BENCH=OFF \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build/fuzz -j"${CV_JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"

mkdir -p build/fuzz/crashes
# intercept_tls_get_addr=0: see ./test (GCC 12's runtime can crash LeakSanitizer's tracer at exit).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:intercept_tls_get_addr=0}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

for target in "${targets[@]}"; do
  case "$target" in
    song_file | page) dict=fuzz/json.dict ;;
    musicxml) dict=fuzz/xml.dict ;;
    mxl) dict=build/fuzz/fuzz/mxl.dict ;;
    *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
  esac
  corpus=build/fuzz/corpus/$target
  seed_dir=build/fuzz/seeds/$target
  mkdir -p "$corpus"
  cmake -DFUZZ_TARGET="$target" -DSOURCE_DIR="$PWD" -DOUT="$seed_dir" -P fuzz/seeds.cmake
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
