#!/usr/bin/env python3
"""`skyvette sim` as a modder uses it: one case per run of the tool.

    sim_tool_test.py --tool PATH --work DIR --list
    sim_tool_test.py --tool PATH --work DIR CASE
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys

CASES = {}


def case(name):
    def register(function):
        CASES[name] = function
        return function
    return register


def run(tool, *arguments, cwd, env=None):
    return subprocess.run([tool, "sim", *arguments], cwd=cwd, capture_output=True, text=True, timeout=120, env=env)


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


@case("demo-writes-its-outputs-where-it-says")
def demo_outputs(tool, work):
    result = run(tool, "demo", cwd=work)
    expect(result.returncode == 0, f"exit {result.returncode}:\n{result.stdout}{result.stderr}")
    folder = os.path.join(work, "skyvette-sim", "demo")
    expect(f"outputs in {os.path.realpath(folder)}:" in result.stdout, result.stdout)
    for name in ("Skyvette.ini", "Skyvette.log", "Skyvette.status.json", "track.csv", "track.svg"):
        expect(os.path.getsize(os.path.join(folder, name)) > 0, f"{name} missing or empty")
        expect(f"  {name} " in result.stdout, f"{name} not listed:\n{result.stdout}")
    expect("all 11 checks passed" in result.stdout, result.stdout)
    # The sound, and beside it its spectrogram when sox is there to draw it.
    expect(os.path.getsize(os.path.join(folder, "sound.wav")) > 44, "sound.wav missing or empty")
    png = os.path.join(folder, "sound.png")
    if shutil.which("sox"):
        with open(png, "rb") as f:
            header = f.read(24)
        expect(header[:8] == b"\x89PNG\r\n\x1a\n", "sound.png is a PNG picture")
        width, height = struct.unpack(">II", header[16:24])
        expect(width >= 1200 and height >= 641, f"sound.png is {width} x {height}")
        expect("  sound.png " in result.stdout, f"sound.png not listed:\n{result.stdout}")
    else:
        expect(not os.path.exists(png), "no sound.png without sox")
        expect("no sound.png: sox is not installed" in result.stdout, result.stdout)


@case("a-modders-ini-is-used-and-completed")
def modders_ini(tool, work):
    ini = os.path.join(work, "Skyvette.ini")
    with open(ini, "w", newline="") as f:
        f.write("[Hop]\r\nUpDv=4\r\n")
    out = os.path.join(work, "tuned")
    result = run(tool, "demo", "--ini", ini, "--out", out, cwd=work)
    expect("settings: added [Rules] RequireHostMenuState=0" in result.stdout, result.stdout)
    expect("settings: added [Rules] ArmedOnEnter=0" in result.stdout, result.stdout)
    with open(os.path.join(out, "Skyvette.ini"), newline="") as f:
        used = f.read()
    expect(used.startswith("[Hop]\r\nUpDv=4\r\n"), used)
    with open(ini, newline="") as f:
        expect(f.read() == "[Hop]\r\nUpDv=4\r\n", "the modder's own file is never changed")
    with open(os.path.join(out, "Skyvette.log"), newline="") as f:
        expect("Config loaded from Skyvette.ini: 3 keys, " in f.read(), "the plug-in read the composed file")


@case("frame-rate-options")
def frame_rates(tool, work):
    for arguments in (["--fps", "30"], ["--varying-fps", "9"]):
        result = run(tool, "hop", *arguments, "--out", os.path.join(work, "r"), cwd=work)
        expect(result.returncode == 0, f"{arguments}: exit {result.returncode}\n{result.stdout}{result.stderr}")
    result = run(tool, "hop", "--fps", "1000", cwd=work)
    expect(result.returncode == 2 and "--fps takes a number" in result.stderr, result.stderr)


@case("list-and-unknown-scenarios")
def listing(tool, work):
    result = run(tool, "--list", cwd=work)
    expect(result.returncode == 0 and result.stdout.startswith("demo "), result.stdout)
    result = run(tool, "nonesuch", cwd=work)
    expect(result.returncode == 2 and "no scenario 'nonesuch'" in result.stderr, result.stderr)
    expect("demo " in result.stdout, "the list follows")
    result = run(tool, cwd=work)
    expect(result.returncode == 2 and "usage: skyvette sim" in result.stderr, result.stderr)


@case("without-sox-no-spectrogram-and-no-stale-one")
def without_sox(tool, work):
    out = os.path.join(work, "run")
    os.makedirs(out)
    with open(os.path.join(out, "sound.png"), "wb") as f:
        f.write(b"an earlier run's picture")
    # A PATH with nothing on it: neither sox nor rsvg-convert is found.
    empty = os.path.join(work, "bin")
    os.makedirs(empty)
    result = run(tool, "hop", "--out", out, cwd=work, env=dict(os.environ, PATH=empty))
    expect(result.returncode == 0, f"exit {result.returncode}:\n{result.stdout}{result.stderr}")
    expect("no sound.png: sox is not installed" in result.stdout, result.stdout)
    expect(os.path.getsize(os.path.join(out, "sound.wav")) > 44, "sound.wav is still written")
    expect(not os.path.exists(os.path.join(out, "sound.png")), "the earlier run's sound.png is gone")


@case("unreadable-ini-and-unwritable-folder")
def failures(tool, work):
    result = run(tool, "demo", "--ini", os.path.join(work, "absent.ini"), cwd=work)
    expect(result.returncode == 1 and "cannot read" in result.stderr, result.stderr)
    blocker = os.path.join(work, "file")
    with open(blocker, "w") as f:
        f.write("x")
    result = run(tool, "demo", "--out", os.path.join(blocker, "run"), cwd=work)
    expect(result.returncode == 1 and "cannot prepare the output folder" in result.stderr, result.stderr)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("case", nargs="?")
    args = parser.parse_args()
    if args.list:
        print("\n".join(CASES))
        return 0
    work = os.path.join(args.work, args.case)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    try:
        CASES[args.case](os.path.abspath(args.tool), work)
    except AssertionError as failure:
        print(f"FAIL {args.case}: {failure}")
        return 1
    print(f"PASS {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
