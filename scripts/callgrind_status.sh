#!/bin/sh
# Counts the instructions of one status-object render under callgrind: the
# benchmark BM_StatusRender, collected only inside renderStatusObject.
# Needs valgrind and the host build.
#
#   scripts/callgrind_status.sh [build dir, default build/host]
set -eu
. "$(dirname "$0")/callgrind_prelude.sh"
valgrind --tool=callgrind --callgrind-out-file="$out/status.out" \
    --toggle-collect='renderStatusObject(*' \
    "$bench" --benchmark_filter='BM_StatusRender' --benchmark_format=csv \
    >"$out/status_bench.csv" 2>"$out/status_valgrind.txt"
python3 - "$out/status.out" "$out/status_bench.csv" <<'PY'
import csv, sys
rows = list(csv.DictReader(open(sys.argv[2])))
renders = int(float([r for r in rows if r["name"] == "BM_StatusRender/iterations:1000"][0]["iterations"]))
total = 0
for line in open(sys.argv[1]):
    if line.startswith(("totals:", "summary:")):
        total = int(line.split()[1])
print("renders:                   %d" % renders)
print("instructions per render:   %d" % (total // max(renders, 1)))
PY
