#!/bin/sh
# Counts the plug-in's own instructions per tick in the situations a player
# meets, under callgrind: bench/tick_situations_bench.cpp's fixed runs of 600
# ticks each (on foot, driving, flying with the TEXT style, flying with the
# PANEL style drawn by the plug-in and handed to an overlay module, paused),
# collected only inside those ticks (measuredTicks). Per situation it prints
# the script tick's instructions (runScriptTick) with the world's answers to
# the natives counted apart (everything runNativeCall calls) and the
# natives per tick; the offline mixer (the sound engine's work, on its own
# thread in the game) and the world's own frame are left out. It also prints
# what a status tick adds (writeStatus), and how much of it is the render and
# how much the file (which the Windows module hands to its file thread).
# Needs valgrind, python3 and the host build.
#
#   scripts/callgrind_flight.sh [build dir, default build/host]
set -eu
. "$(dirname "$0")/callgrind_prelude.sh"
names="on-foot driving flying flying-panel-self-drawn flying-panel-overlay paused"
index=0
for name in $names; do
    valgrind --tool=callgrind --callgrind-out-file="$out/situation-$index.out" --collect-atstart=no \
        --toggle-collect='measuredTicks' \
        "$bench" --benchmark_filter="BM_PluginTickSituation/$index/" --benchmark_format=json \
        >"$out/situation-$index.json" 2>"$out/situation-$index.txt"
    callgrind_annotate --inclusive=yes --threshold=100 "$out/situation-$index.out" >"$out/situation-$index.annotate" 2>/dev/null
    index=$((index + 1))
done
python3 - "$out" $names <<'PY'
import json, re, sys
out, names = sys.argv[1], sys.argv[2:]

def inclusive(annotate, function):
    """The inclusive cost of the function (its first listing) in callgrind_annotate's output."""
    for line in open(annotate):
        m = re.match(r"\s*([\d,]+) \(\s*[\d.]+%\)\s+(\S.*)$", line)
        if m and m.group(2).split(" [")[0].endswith(":" + function):
            return int(m.group(1).replace(",", ""))
    return 0

def world_answers(path):
    """The inclusive cost of the calls runNativeCall makes: the world's answers."""
    names, current, in_call, world = {}, "", False, 0
    def name_of(entry):
        m = re.match(r"\((\d+)\)(?: (.*))?", entry)
        if not m:
            return entry
        if m.group(2):
            names[m.group(1)] = m.group(2)
        return names.get(m.group(1), "")
    for line in open(path):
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
        if line and (line[0].isdigit() or line[0] in "+-*"):
            parts = line.split()
            if in_call and current.startswith("runNativeCall("):
                world += int(parts[1]) if len(parts) > 1 else 0
            in_call = False
    return world

print("%-24s %9s %9s %9s %8s %8s %8s" % ("situation", "tick", "world", "own/tick", "natives", "min", "max"))
status_rows = []
for index, name in enumerate(names):
    run = json.load(open("%s/situation-%d.json" % (out, index)))["benchmarks"][0]
    ticks = int(run["measured_ticks"])
    annotate = "%s/situation-%d.annotate" % (out, index)
    tick = inclusive(annotate, "runScriptTick()")
    world = world_answers("%s/situation-%d.out" % (out, index))
    own = tick - world
    print("%-24s %9d %9d %9d %8.1f %8d %8d" % (name, tick // ticks, world // ticks, own // ticks,
                                              run["nativeCalls_mean"], run["nativeCalls_min"], run["nativeCalls_max"]))
    writes = int(run["status_writes"])
    status = inclusive(annotate, "writeStatus(MainContext&, unsigned int)")
    render = inclusive(annotate, "renderStatusObject(StatusSnapshot const&, char*, unsigned int, StatusFit*)")
    snapshot = inclusive(annotate, "takeStatusSnapshot(MainContext const&, unsigned int, StatusSnapshot&)")
    files = inclusive(annotate, "sim::(anonymous namespace)::writeStatusFile(char const*, unsigned int)")
    if status and writes:
        status_rows.append((name, status, snapshot, render, files, writes, own // ticks))
print("instructions per tick: tick = runScriptTick, world = the world's answers to the natives in it,")
print("own = the plug-in's own (tick - world); natives per tick: mean, least, most")
if status_rows:
    print("\nwhat a status tick adds (per status file, the in-process host's writes):")
    print("%-24s %9s %9s %9s %9s %9s" % ("situation", "status", "snapshot", "render", "file", "own tick"))
    for name, status, snapshot, render, files, writes, own in status_rows:
        print("%-24s %9d %9d %9d %9d %9d" % (name, status // writes, snapshot // writes, render // writes,
                                             files // writes, own))
print("\nnatives per tick, by name (the world's count):")
for index, name in enumerate(names):
    run = json.load(open("%s/situation-%d.json" % (out, index)))["benchmarks"][0]
    calls = sorted(((value, key[7:]) for key, value in run.items() if key.startswith("native:")), reverse=True)
    print("  %s: %s" % (name, ", ".join("%s %.2f" % (n, v) for v, n in calls)))
print("\nthe most costly functions: callgrind_annotate %s/situation-N.out" % out)
PY
