#!/bin/sh
# The mixer beside OpenAL Soft, and the Windows module's build of it beside
# the host build, on the same voices (bench/mixer_scene.h):
#
#   - host build: mixReferenceScene/12 and /32 (this mixer, 12 audible as in
#     the game, and all 32) and openAlReferenceScene/picked and /32 (OpenAL
#     Soft on the 12 voices this mixer picks, and on all 32);
#   - the 32-bit Windows build (the module's flags) under Wine:
#     mixer_bench_win32.exe, 12 and 32 voices;
#   - callgrind on the host build: the mixer's instructions per audible
#     voice-sample (FillBuffer's instructions for one second of audio over
#     audible voices x 48,000 frames).
#
# Wall-clock figures are medians of ROUNDS one-second renders, the host and
# the Wine runs taken alternately PASSES times (a loaded machine shifts
# both); the printed ratios come from the medians of all of them.
#
#   bench/mixer_compare.sh [host build, default build/host] [win32 build, default build/win32] [ROUNDS, default 21] [PASSES, default 3]
set -eu
host="${1:-build/host}"
win32="${2:-build/win32}"
rounds="${3:-21}"
passes="${4:-3}"
bench="$host/bench/skyvette_bench"
exe="$win32/bench/mixer_bench_win32.exe"
here=$(cd "$(dirname "$0")/.." && pwd)
[ -x "$bench" ] || { echo "no $bench: build the host build first" >&2; exit 1; }
[ -f "$exe" ] || { echo "no $exe: build the Windows build first" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
python3 "$here/tests/wine/winerun.py" --build-dir "$win32" init-prefix >/dev/null
pass=1
while [ "$pass" -le "$passes" ]; do
    "$bench" --benchmark_filter='^(mixReferenceScene/|openAlReferenceScene/)' --benchmark_repetitions="$rounds" \
        --benchmark_format=json >"$out/host-$pass.json" 2>/dev/null
    python3 "$here/tests/wine/winerun.py" --build-dir "$win32" run "$exe" "$rounds" >"$out/wine-$pass.txt"
    pass=$((pass + 1))
done
if command -v valgrind >/dev/null; then
    for voices in 12 32; do
        valgrind --tool=callgrind --callgrind-out-file="$out/mixer-$voices.out" --toggle-collect='FillBuffer(*' \
            "$bench" --benchmark_filter="^mixReferenceScene/$voices\$" --benchmark_min_time=0.01 \
            --benchmark_format=json >"$out/callgrind-$voices.json" 2>"$out/callgrind-$voices.txt"
    done
fi
uptime
python3 - "$out" "$passes" <<'PY'
import glob, json, os, re, statistics, sys
out, passes = sys.argv[1], int(sys.argv[2])
host = {}
for path in sorted(glob.glob(os.path.join(out, "host-*.json"))):
    for run in json.load(open(path))["benchmarks"]:
        if run.get("run_type") == "aggregate":
            continue
        # real time per iteration, in the benchmark's unit (ms)
        host.setdefault(run["run_name"], []).append(float(run["real_time"]))
wine = {}
for path in sorted(glob.glob(os.path.join(out, "wine-*.txt"))):
    for line in open(path):
        m = re.match(r"scene (\d+) voices: median [\d.]+ ms per second of audio \(audible \d+; rounds (.*)\)", line)
        if m:
            wine.setdefault(m.group(1), []).extend(float(x) for x in m.group(2).split())
def med(values):
    return statistics.median(values) if values else float("nan")
own12, own32 = med(host.get("mixReferenceScene/12", [])), med(host.get("mixReferenceScene/32", []))
al12, al32 = med(host.get("openAlReferenceScene/picked", [])), med(host.get("openAlReferenceScene/32", []))
w12, w32 = med(wine.get("12", [])), med(wine.get("32", []))
print("ms per second of audio (medians of %d renders each):" % len(host.get("mixReferenceScene/12", [])))
print("  this mixer, host build (x86-64):        12 voices %6.3f   32 voices %6.3f" % (own12, own32))
print("  this mixer, 32-bit module under Wine:   12 voices %6.3f   32 voices %6.3f" % (w12, w32))
print("  OpenAL Soft, host, the same voices:     12 voices %6.3f   32 voices %6.3f" % (al12, al32))
print("ratios on the same voices:")
print("  host mixer / OpenAL Soft:               12 voices %6.2f   32 voices %6.2f" % (own12 / al12, own32 / al32))
print("  Wine module / OpenAL Soft (host):       12 voices %6.2f   32 voices %6.2f" % (w12 / al12, w32 / al32))
print("  Wine module / host mixer:               12 voices %6.2f   32 voices %6.2f" % (w12 / own12, w32 / own32))
for voices in ("12", "32"):
    path = os.path.join(out, "callgrind-%s.txt" % voices)
    if not os.path.exists(path):
        continue
    text = open(path).read()
    m = re.search(r"Collected : (\d+)", text)
    runs = json.load(open(os.path.join(out, "callgrind-%s.json" % voices)))["benchmarks"]
    iterations = int(runs[0]["iterations"]) if runs else 0
    if m and iterations:
        per_second = int(m.group(1)) / iterations
        print("host build under callgrind, %s audible voices: %.0f instructions per second of audio, %.1f per voice-sample"
              % (voices, per_second, per_second / (int(voices) * 48000)))
PY
