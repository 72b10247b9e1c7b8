#!/bin/sh
# The plug-in's time per tick under Wine for two modules, run in turn
# (new, old, new, old, ...) so that both see the same load:
#   bench/wine_tick_times_compare.sh BUILD_DIR OLD_MODULE [RUNS] [SECONDS]
# BUILD_DIR is a Windows build tree (its gamehost, world double and module);
# OLD_MODULE another Skyvette.asi, e.g. one built from main.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=${1:?build dir}
OLD=${2:?old module}
RUNS=${3:-3}
SECONDS_=${4:-60}
NEW="$BUILD/src/platform/win32/Skyvette.asi"
i=1
while [ "$i" -le "$RUNS" ]; do
    for module in "$NEW" "$OLD"; do
        echo "== run $i: $module (load: $(cut -d' ' -f1-3 /proc/loadavg))"
        "$HERE/wine_tick_times.py" --build-dir "$BUILD" --module "$module" --seconds "$SECONDS_"
    done
    i=$((i + 1))
done
