#!/bin/sh
# Counts the instructions of the flight frame in the simulated game under
# callgrind: the benchmark's fixed run of 600 flying frames (plus the frames
# of its take-off), collected only inside the plug-in's part of the frame, so
# the world's own step is left out. Prints instructions per plug-in frame.
#
#   scripts/callgrind_flight.sh [build dir, default build/host]
set -eu
build="${1:-build/host}"
bench="$build/bench/skyvette_bench"
out="$build/callgrind"
[ -x "$bench" ] || { echo "no $bench: build the host build first" >&2; exit 1; }
mkdir -p "$out"
valgrind --tool=callgrind --callgrind-out-file="$out/flight.out" \
    --toggle-collect='*FlyingCar::pluginFrame*' \
    "$bench" --benchmark_filter='BM_FlightFrameInWorld_600' --benchmark_format=csv \
    >"$out/bench.csv" 2>"$out/valgrind.txt"
total=$(callgrind_annotate "$out/flight.out" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1; exit }')
# The plugin_frames counter, by its column in the csv header.
frames=$(awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i ~ /plugin_frames/) column = i; next }
                  /BM_FlightFrameInWorld_600/ { print int($column) }' "$out/bench.csv")
echo "instructions in the plug-in's flight frames: $total"
echo "plug-in frames: $frames"
echo "instructions per frame: $(( total / frames ))"
