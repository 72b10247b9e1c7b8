#!/usr/bin/env python3
"""The plug-in's time per tick under Wine, as the game would see it: the real
Skyvette.asi in gamehost.exe with the simulated world (the "world"
ScriptHook.dll double), flying for 60 s of real time at 60 frames a second.
The double times each tick of the script threads and every native the
plug-in calls (SHD_TIME_NATIVES=1): the plug-in's own time of a tick is the
tick's minus its natives'. Prints the distribution of the ordinary ticks,
the ticks that made a status file (one a second: the double marks the tick
after which the file changed), the worst tick, and the ratios.

    bench/wine_tick_times.py [--build-dir build/win32] [--module Skyvette.asi] [--seconds 60] [--csv OUT]
                             [--cold-key-state]

--module plays another build of the module (e.g. one of main) with this
tree's gamehost and double.

Wine keeps a thread's async key state for 50 ms and then asks its server
again, so the first key read after that waits for a round trip (40-100 us,
milliseconds when the server is not running at that moment). The plug-in's
key sample on the script thread makes that read every third or fourth tick;
on Windows the call has no such period. The double therefore reads the key
state once before each tick, outside the timing (SHD_WARM_KEY_STATE=1).
--cold-key-state leaves that out, to see Wine's round trips in the ticks. The machine is shared: repeat the run, and read
the median and the distribution rather than one worst tick.
"""
import argparse
import csv
import os
import shutil
import statistics
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "wine"))
import winerun  # noqa: E402

LB = 0x0100  # [Pad] Button: the Skyvette button
SETTINGS = ("[Rules]\r\nRequireHostMenuState=0\r\nArmedOnEnter=1\r\n[Live]\r\nSerial=1\r\n"
            "[Debug]\r\nLogNatives=0\r\n[Gas]\r\nInfinite=1\r\n")


def press(buttons, frames, axes=""):
    return [f"pad:{buttons:04X}{axes}", f"frames:{frames}"]


def flight_steps(seconds):
    steps = ["hook", "world:ground", "plugin", "init", "drive", "pad:0000", "frames:60"]
    # Take off with a double tap, then a climbing, turning flight with the
    # stick over and the climb trigger half in.
    steps += press(LB, 4) + press(0, 6) + press(LB, 4) + press(0, 120)
    steps += ["tick-times:-"]
    steps += press(0, int(seconds * 60), ",0.6,0.3,0,0.4")
    steps += ["tick-times:ticks.csv", "status"]
    return steps


def percentile(sorted_values, fraction):
    if not sorted_values:
        return float("nan")
    index = min(len(sorted_values) - 1, int(fraction * (len(sorted_values) - 1) + 0.5))
    return sorted_values[index]


def histogram(values, edges):
    counts = [0] * (len(edges) + 1)
    for v in values:
        i = 0
        while i < len(edges) and v >= edges[i]:
            i += 1
        counts[i] += 1
    labels = [f"< {edges[0]:g}"] + [f"{edges[i]:g}-{edges[i + 1]:g}" for i in range(len(edges) - 1)] + [f">= {edges[-1]:g}"]
    return list(zip(labels, counts))


def analyse(rows):
    plugin = [float(r["plugin_us"]) for r in rows]
    whole = [float(r["tick_us"]) for r in rows]
    # The status ticks: the double marks the tick after which the status
    # file's write time changed.
    marked = [r.get("status") == "1" for r in rows]
    status = [plugin[i] for i in range(len(plugin)) if marked[i]]
    ordinary = [plugin[i] for i in range(len(plugin)) if not marked[i]]
    if not status:
        raise SystemExit("no tick made a status file")
    ordinary_sorted = sorted(ordinary)
    median = statistics.median(ordinary)
    out = []
    out.append(f"ticks: {len(plugin)} ({len(status)} of them made a status file)")
    out.append("the plug-in's own time per tick [us] (the tick minus its natives):")
    out.append(f"  ordinary ticks: median {median:.2f}, p90 {percentile(ordinary_sorted, 0.9):.2f}, "
               f"p99 {percentile(ordinary_sorted, 0.99):.2f}, max {ordinary_sorted[-1]:.2f}")
    status_sorted = sorted(status)
    out.append(f"  status ticks:   median {statistics.median(status):.2f}, mean {statistics.mean(status):.2f}, "
               f"max {status_sorted[-1]:.2f}")
    worst = max(plugin)
    out.append(f"  worst tick of the run: {worst:.2f} (tick {plugin.index(worst)})")
    out.append(f"  status tick / ordinary median: {statistics.median(status) / median:.2f} (median status tick), "
               f"{statistics.mean(status) / median:.2f} (mean)")
    out.append(f"  worst tick / ordinary median:  {worst / median:.2f}")
    out.append(f"the whole tick with its natives [us]: median {statistics.median(whole):.2f}, max {max(whole):.2f}")
    edges = [median * k for k in (0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 5.0)]
    out.append("distribution of all ticks' own time [us]:")
    for label, count in histogram(plugin, [round(e, 1) for e in edges]):
        out.append(f"  {label:>14}: {count}")
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default=os.path.join(HERE, "..", "build", "win32"))
    parser.add_argument("--module", help="a Skyvette.asi to play instead of the build's")
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--csv", help="keep the ticks' CSV here")
    parser.add_argument("--cold-key-state", action="store_true",
                        help="leave Wine's key state cache to expire inside the plug-in's ticks")
    args = parser.parse_args()
    build = os.path.abspath(args.build_dir)
    folder = tempfile.mkdtemp(prefix="skyvette-tick-times-")
    try:
        shutil.copy(os.path.join(build, "testhost", "gamehost", "gamehost.exe"), folder)
        shutil.copy(os.path.join(build, "testhost", "scripthook", "world", "ScriptHook.dll"), folder)
        shutil.copy(os.path.join(build, "testhost", "worldpad", "xinput1_3.dll"), folder)
        module = args.module or os.path.join(build, "src", "platform", "win32", "Skyvette.asi")
        shutil.copy(module, os.path.join(folder, "Skyvette.asi"))
        with open(os.path.join(folder, "Skyvette.ini"), "w", newline="") as f:
            f.write(SETTINGS)
        os.environ["SHD_TIME_NATIVES"] = "1"
        os.environ["SHD_WARM_KEY_STATE"] = "0" if args.cold_key_state else "1"
        result = winerun.run(build, folder, [os.path.join(folder, "gamehost.exe")] + flight_steps(args.seconds),
                             timeout=args.seconds * 3 + 120, dll_overrides="xinput1_3=n,b")
        lines = result.stdout.replace("\r\n", "\n").splitlines()
        status = next((line for line in reversed(lines) if line.startswith("status: ")), "")
        if '"mode":"FLIGHT"' not in status:
            print("warning: the car was not flying at the end:", status[:200], file=sys.stderr)
        with open(os.path.join(folder, "ticks.csv")) as f:
            rows = list(csv.DictReader(f))
        if args.csv:
            shutil.copy(os.path.join(folder, "ticks.csv"), args.csv)
        print(f"module: {module}")
        print("key state: " + ("Wine's cache expires inside the ticks" if args.cold_key_state
                               else "read before each tick, outside the timing"))
        print(analyse(rows))
        return 0
    finally:
        if os.environ.get("SKYVETTE_KEEP_RUN"):
            print("kept:", folder, file=sys.stderr)
        else:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
