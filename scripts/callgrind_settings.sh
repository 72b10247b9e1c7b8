#!/bin/sh
# Counts the instructions of one settings load under callgrind, collected
# only inside loadSettingsFile: the default Skyvette.ini, and the crafted
# legal file of 49,151 bytes whose keys all hash to one slot of the earlier
# reader's unkeyed table (bench/settings_load_bench.cpp). Prints each and
# their ratio. Needs valgrind, python3 and the host build.
#
#   scripts/callgrind_settings.sh [build dir, default build/host]
set -eu
. "$(dirname "$0")/callgrind_prelude.sh"
for name in DefaultFile OneSlot; do
    valgrind --tool=callgrind --callgrind-out-file="$out/settings-$name.out" --collect-atstart=no \
        --toggle-collect='loadSettingsFile(*' \
        "$bench" --benchmark_filter="BM_SettingsLoad$name/" --benchmark_format=csv \
        >"$out/settings-$name.csv" 2>"$out/settings-$name.txt"
done
python3 - "$out" <<'PY'
import csv, sys
out = sys.argv[1]
per = {}
for name in ("DefaultFile", "OneSlot"):
    rows = [r for r in csv.DictReader(l for l in open(f"{out}/settings-{name}.csv") if "," in l)]
    # One load before the timed ones, then the iterations.
    loads = int(float(rows[0]["iterations"])) + 1
    total = 0
    for line in open(f"{out}/settings-{name}.out"):
        if line.startswith(("totals:", "summary:")):
            total = int(line.split()[1])
    per[name] = total / loads
    print(f"{name:12} {loads:3d} loads, {per[name]:12,.0f} instructions per load")
print(f"one slot / default: {per['OneSlot'] / per['DefaultFile']:.2f}")
PY
