#!/usr/bin/env bash
# Names the test cases behind ctest's last run in a build tree: every failed case (or the one running
# when its process died) with the command that repeats its shard in the same order, and every
# skipped case. ctest itself only names the shards.
#   scripts/test_summary.sh [BUILD_DIR]      (default build/test)
set -euo pipefail
log="${1:-build/test}/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0

awk '
  function flush(   i, n) {
    if (name == "") return
    for (i = 1; i <= nskipped; i++) skipped[++allskipped] = skip[i]
    if (failed) {
      n = 0
      for (i = 1; i <= nfail; i++) { print "  FAILED  " fail[i] "   (" name ")"; n++ }
      if (running != "") { print "  DIED IN " running "   (" name ")"; n++ }
      if (n == 0) print "  FAILED  " name " (see its output above)"
      if (seed != "") print "    repeat: " command " --gtest_random_seed=" seed
    }
    name = ""
  }
  /^[0-9]+\/[0-9]+ Test: / { flush(); name = $3; failed = 0; nfail = 0; nskipped = 0; running = ""; seed = ""; command = ""; next }
  name == "" { next }
  /^Command: / { command = substr($0, 10); gsub(/"/, "", command); next }
  /^Note: Randomizing tests. orders with a seed of / { seed = $9; next }
  /^\[ RUN      \] / { running = $4; next }
  /^\[       OK \] / { running = ""; next }
  /^\[  FAILED  \] [^ ]+ \([0-9]+ ms\)$/ || /^\[  FAILED  \] [^ ]+, where / { running = ""; fail[++nfail] = $4; sub(/,$/, "", fail[nfail]); next }
  /^\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)$/ { running = ""; next }
  /^\[  SKIPPED \] [^ ]+$/ { skip[++nskipped] = $4; next }
  /^Test Failed\.$/ || /^Test time out\.$/ || /^Exception: / { failed = 1; next }
  END {
    flush()
    for (i = 1; i <= allskipped; i++) print "  skipped " skipped[i]
  }
' "$log" | {
  out=$(cat)
  if [ -n "$out" ]; then
    echo "Test cases:"
    echo "$out"
  fi
}
