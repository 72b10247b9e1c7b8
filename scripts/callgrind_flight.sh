#!/bin/sh
# Counts the instructions of the plug-in's flying ticks in the simulated
# game under callgrind: the benchmark's fixed run of 600 ticks of a boosted
# climbing turn (BM_PluginTickFlying_600, after its take-off), collected only
# inside the hook's tick of the plug-in. The world's answers to the natives
# (everything the plug-in's runNativeCall calls) are counted apart, so the
# plug-in's own instructions per tick come out alone. Needs valgrind,
# python3 and the host build.
#
#   scripts/callgrind_flight.sh [build dir, default build/host]
set -eu
build="${1:-build/host}"
bench="$build/bench/skyvette_bench"
out="$build/callgrind"
[ -x "$bench" ] || { echo "no $bench: build the host build first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
mkdir -p "$out"
valgrind --tool=callgrind --callgrind-out-file="$out/flight.out" --toggle-collect='sim::runPluginTick()' \
    "$bench" --benchmark_filter='BM_PluginTickFlying_600' --benchmark_format=csv \
    >"$out/bench.csv" 2>"$out/valgrind.txt"
python3 - "$out/flight.out" "$out/bench.csv" <<'PY'
import csv, re, sys

# Every tick of the run is collected, the take-off's included: the
# benchmark's plugin_ticks counter.
rows = list(csv.DictReader(open(sys.argv[2])))
ticks = int(float([r for r in rows if r["name"].startswith("BM_PluginTickFlying_600")][0]["plugin_ticks"]))

names = {}          # compressed id -> function name
total = 0
world = 0           # inclusive cost of the calls runNativeCall makes: the world's answers
current = ""
in_call = False
def name_of(entry):
    m = re.match(r"\((\d+)\)(?: (.*))?", entry)
    if not m:
        return entry
    if m.group(2):
        names[m.group(1)] = m.group(2)
    return names.get(m.group(1), "")
for line in open(sys.argv[1]):
    line = line.rstrip("\n")
    if line.startswith("fn="):
        current = name_of(line[3:])
        continue
    if line.startswith(("cfn=", "cfi=", "cob=")):
        if line.startswith("cfn="):
            name_of(line[4:])
        continue
    if line.startswith("calls="):
        in_call = True
        continue
    if line.startswith("totals:") or line.startswith("summary:"):
        total = int(line.split()[1])
        continue
    if line and (line[0].isdigit() or line[0] in "+-*"):
        parts = line.split()
        cost = int(parts[1]) if len(parts) > 1 else 0
        if in_call and current.startswith("runNativeCall("):
            world += cost
        in_call = False
own = total - world
print("instructions in the plug-in's ticks:   %d" % total)
print("  of which the world's native answers: %d" % world)
print("  the plug-in's own:                   %d" % own)
print("ticks:                                 %d" % ticks)
print("the plug-in's own instructions per tick: %d" % (own // ticks))
PY
echo "the most costly functions: callgrind_annotate $out/flight.out"
