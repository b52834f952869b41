#!/usr/bin/env bash
# The MusicXML-to-PDF path beside another notation program's, in one run: Debian's musescore3 as a
# process (`mscore3 -o out.pdf in.xml`) and bench_musicxml_to_pdf, in turns. Each side's figure is its
# time for the 34-bar lead sheet less its time for the one-bar score, so that start-up and the fixed
# cost of an export fall out.
#
# Needs a Release build of the benches (./run makes one) and `apt-get install hyperfine musescore3`;
# neither package is needed for anything else.
#   bench/musicxml_to_pdf_beside.sh [ROUNDS]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
ours="$root/build/release/bench/bench_musicxml_to_pdf"
data="$root/bench/data"
rounds=${1:-3}

for tool in hyperfine mscore3 python3; do
    command -v "$tool" > /dev/null || { echo "$tool is not installed" >&2; exit 2; }
done
[[ -x $ours ]] || { echo "$ours is not built: run ./run or build build/release" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$work/runtime"

for ((round = 1; round <= rounds; ++round)); do
    (cd "$work" && hyperfine -N --style none --warmup 3 --runs 30 \
        "mscore3 -o long.pdf $data/lead_sheet_34_bars.musicxml" \
        "mscore3 -o short.pdf $data/lead_sheet_1_bar.musicxml" \
        --export-json "$work/other_$round.json" > /dev/null)
    "$ours" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
        --benchmark_format=json > "$work/ours_$round.json" 2> /dev/null
done

python3 - "$work" "$rounds" << 'EOF'
import json, statistics, sys

work, rounds = sys.argv[1], int(sys.argv[2])
print("round | other: 34 bars / 1 bar / beyond, wall ms | CPU ms "
      "| ours: 34 bars / 1 bar / beyond, wall ms | CPU ms | ours / other beyond, wall | CPU")
for r in range(1, rounds + 1):
    other = json.load(open(f"{work}/other_{r}.json"))["results"]
    o_wall = [statistics.median(x["times"]) * 1e3 for x in other]
    o_cpu = [(x["user"] + x["system"]) * 1e3 for x in other]
    ours = [b for b in json.load(open(f"{work}/ours_{r}.json"))["benchmarks"]
            if b.get("aggregate_name") == "median"]
    long_, short = (next(b for b in ours if name in b["name"]) for name in ("34Bars", "oneBar"))
    u_wall = [long_["real_time"], short["real_time"]]
    u_cpu = [long_["cpu_ms"], short["cpu_ms"]]
    ow, oc = o_wall[0] - o_wall[1], o_cpu[0] - o_cpu[1]
    uw, uc = u_wall[0] - u_wall[1], u_cpu[0] - u_cpu[1]
    print(f"{r} | {o_wall[0]:.1f} / {o_wall[1]:.1f} / {ow:.1f} | {o_cpu[0]:.1f} / {o_cpu[1]:.1f} / {oc:.1f}"
          f" | {u_wall[0]:.1f} / {u_wall[1]:.1f} / {uw:.1f} | {u_cpu[0]:.1f} / {u_cpu[1]:.1f} / {uc:.1f}"
          f" | {uw / ow:.2f} | {uc / oc:.2f}")
EOF
