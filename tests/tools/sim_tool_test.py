#!/usr/bin/env python3
"""`skyvette sim` as a modder uses it: one case per run of the tool.

    sim_tool_test.py --tool PATH --work DIR --list
    sim_tool_test.py --tool PATH --work DIR CASE
"""
import os
import re
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tool_cases  # noqa: E402

CASES = tool_cases.Cases()
case = CASES
expect = tool_cases.expect


def run(tool, *arguments, cwd, env=None):
    return subprocess.run([tool, "sim", *arguments], cwd=cwd, capture_output=True, text=True, timeout=120, env=env)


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
        expect(width >= 1200 and height >= 513, f"sound.png is {width} x {height}")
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
    expect("\ndemo " in result.stderr and not result.stdout, "the list follows, on the standard error")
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
    expect(result.returncode == 2 and "cannot read" in result.stderr, result.stderr)
    blocker = os.path.join(work, "file")
    with open(blocker, "w") as f:
        f.write("x")
    result = run(tool, "demo", "--out", os.path.join(blocker, "run"), cwd=work)
    expect(result.returncode == 1 and "cannot prepare the output folder" in result.stderr, result.stderr)


FIGURES = ("peak height", "top speed", "air time", "time to hover", "gas used", "landings", "rescues", "settings")


def printed_summary(stdout):
    """The figures of the summary a run printed: {label: text}; the
    settings' text is its count followed by each setting listed under it."""
    lines = stdout.splitlines()
    expect("summary:" in lines, stdout)
    figures = {}
    at = lines.index("summary:") + 1
    while at < len(lines) and lines[at].startswith("  "):
        line = lines[at]
        if line.startswith(" " * 20):
            figures["settings"] += " " + line.strip()
        else:
            label, text = line[2:18].strip(), line[18:]
            figures[label] = text
        at += 1
    expect(tuple(figures) == FIGURES, f"the figures in order: {list(figures)}")
    return figures, lines[at:]


@case("a-run-ends-with-its-summary-then-the-checks-in-short")
def summary_then_checks(tool, work):
    result = run(tool, "demo", cwd=work)
    expect(result.returncode == 0, result.stdout + result.stderr)
    expect(result.stdout.index("outputs in ") < result.stdout.index("summary:"), "the outputs come first")
    figures, rest = printed_summary(result.stdout)
    expect(rest == ["checks:", "all 11 checks passed"], f"only the verdict after the summary: {rest}")
    expect(re.fullmatch(r"\d+\.\d m at \d+\.\d\d s", figures["peak height"]), figures["peak height"])
    expect(figures["landings"].startswith("2: at "), figures["landings"])
    expect(figures["settings"].startswith("4 differ from the defaults [Rules] ArmedOnEnter=0 (default 1)"),
           figures["settings"])
    # A run that fails says which checks failed, one line each, and nothing of those that passed.
    ini = os.path.join(work, "weak.ini")
    with open(ini, "w") as f:
        f.write("[Hop]\nUpDv=1\n[Flight]\nClimbSpeed=0\n")
    result = run(tool, "demo", "--ini", ini, "--out", os.path.join(work, "weak"), cwd=work)
    expect(result.returncode == 1, result.stdout)
    _, rest = printed_summary(result.stdout)
    expect(rest[0] == "checks:" and all(line.startswith("  FAIL ") for line in rest[1:-1]) and len(rest) > 2, rest)
    expect(re.fullmatch(r"\d+ of 11 checks failed", rest[-1]) and rest[-1].startswith(f"{len(rest) - 2} "), rest)


@case("the-shipped-ini-runs-every-scenario")
def shipped_ini(tool, work):
    shipped = os.path.join(work, "Skyvette.ini")
    generated = subprocess.run([tool, "gen-ini", shipped], capture_output=True, text=True, timeout=60)
    expect(generated.returncode == 0, generated.stderr)
    listing = run(tool, "--list", cwd=work).stdout.splitlines()
    scenarios = [line.split()[0] for line in listing if line.strip()]
    expect(len(scenarios) >= 9 and "fly-by" in scenarios, listing)
    with open(shipped, newline="") as f:
        original = f.read()
    for scenario in scenarios:
        result = run(tool, scenario, "--ini", shipped, "--out", os.path.join(work, scenario), cwd=work)
        expect(result.returncode == 0, f"{scenario}: exit {result.returncode}\n{result.stdout}{result.stderr}")
        notes = [line for line in result.stdout.splitlines() if line.startswith("settings: ")]
        # first-run plays the shipped settings as they are: nothing to force.
        expect((notes or scenario == "first-run") and all(re.match(r"settings: forced \[\w+\] \w+=\S+ over the file's \S+ \(line \d+\): ", line)
                             for line in notes), f"{scenario}: {notes}")
        with open(os.path.join(work, scenario, "Skyvette.ini"), newline="") as f:
            used = f.read()
        expect(used.count("\n") == original.count("\n"), f"{scenario}: every line kept in its place")
    with open(shipped, newline="") as f:
        expect(f.read() == original, "the modder's own file is never changed")


@case("a-utf16-ini-is-read-as-the-plug-in-reads-it")
def utf16_ini(tool, work):
    """The shipped file, tuned and saved as "Unicode" by a Windows editor: the
    run reads the tuning and forces its keys in their lines, as for UTF-8."""
    shipped = os.path.join(work, "Skyvette.ini")
    generated = subprocess.run([tool, "gen-ini", shipped], capture_output=True, text=True, timeout=60)
    expect(generated.returncode == 0, generated.stderr)
    with open(shipped, newline="") as f:
        text = f.read().replace("\nClimbSpeed = 8\r", "\nClimbSpeed = 14\r")
    expect("ClimbSpeed = 14" in text, "the tuning is in the file")
    for codec, name in (("utf-16-le", "UTF-16 LE"), ("utf-16-be", "UTF-16 BE")):
        ini = os.path.join(work, codec + ".ini")
        with open(ini, "wb") as f:
            f.write("\ufeff".encode(codec) + text.encode(codec))
        out = os.path.join(work, codec)
        result = run(tool, "hop", "--ini", ini, "--out", out, cwd=work)
        expect(result.returncode == 0, f"{codec}: exit {result.returncode}\n{result.stdout}{result.stderr}")
        expect(f"settings: {ini} is {name} text, read as the plug-in reads it" in result.stdout, result.stdout)
        expect(re.search(r"^settings: forced \[Rules\] RequireHostMenuState=0 over the file's on \(line \d+\): ",
                         result.stdout, re.M), f"{codec}: the shipped rule forced in its line:\n{result.stdout}")
        figures, _ = printed_summary(result.stdout)
        expect("[Flight] ClimbSpeed=14 (default 8)" in figures["settings"], f"{codec}: {figures['settings']}")
        with open(os.path.join(out, "Skyvette.ini"), newline="", encoding="utf-8") as f:
            used = f.read()
        expect(used.count("\n") == text.count("\n") and "ClimbSpeed = 14" in used, f"{codec}: the run's file")


def compare_cells(svg_path):
    """The compare picture's table, {(run, figure key): text}, and its tracks."""
    import xml.etree.ElementTree as ET
    root = ET.parse(svg_path).getroot()
    ns = "{http://www.w3.org/2000/svg}"
    cells = {}
    for text in root.iter(ns + "text"):
        if text.get("class") == "figure":
            cells[(text.get("data-run"), text.get("data-figure"))] = " ".join(
                (span.text or "") for span in text.iter(ns + "tspan"))
    tracks = [(line.get("data-run"), line.get("data-value")) for line in root.iter(ns + "polyline")
              if line.get("class") == "track"]
    return cells, tracks


@case("compare-draws-both-runs-and-tabulates-the-single-runs-figures")
def compare(tool, work):
    a = os.path.join(work, "a.ini")
    b = os.path.join(work, "b.ini")
    with open(a, "w") as f:
        f.write("[Debug]\nLogNatives=0\n")
    with open(b, "w") as f:
        f.write("[Hop]\nUpDv=4\n[Flight]\nHoldGain=3\n")
    out = os.path.join(work, "both")
    result = run(tool, "demo", "--compare", a, b, "--out", out, cwd=work)
    expect(result.returncode == 0, result.stdout + result.stderr)
    picture = os.path.join(out, "compare.svg")
    expect(f"picture: {os.path.realpath(picture)} " in result.stdout, result.stdout)
    for folder in ("a", "b"):
        for name in ("Skyvette.log", "track.svg", "sound.wav") + (("sound.png",) if shutil.which("sox") else ()):
            expect(os.path.getsize(os.path.join(out, folder, name)) > 0, f"{folder}/{name}")
    expect(result.stdout.rstrip().endswith("A: all 11 checks passed\nB: all 11 checks passed"), result.stdout)
    cells, tracks = compare_cells(picture)
    expect(sorted(tracks) == [("A", "height"), ("A", "speed"), ("B", "height"), ("B", "speed")], tracks)
    keys = {label: label.replace(" ", "-") for label in FIGURES}
    for name, ini in (("A", a), ("B", b)):
        single = run(tool, "demo", "--ini", ini, "--out", os.path.join(work, "single-" + name), cwd=work)
        expect(single.returncode == 0, single.stdout)
        figures, _ = printed_summary(single.stdout)
        for label in FIGURES:
            expect(cells.get((name, keys[label])) == figures[label],
                   f"{name} {label}: the picture has {cells.get((name, keys[label]))!r}, the run printed {figures[label]!r}")
    expect(cells[("A", "peak-height")] != cells[("B", "peak-height")], "the weaker hop and the stiffer hold show")


@case("compare-refuses-ini-and-names-an-unreadable-file")
def compare_errors(tool, work):
    a = os.path.join(work, "a.ini")
    with open(a, "w") as f:
        f.write("")
    result = run(tool, "hop", "--compare", a, a, "--ini", a, cwd=work)
    expect(result.returncode == 2 and "leave out --ini" in result.stderr, result.stderr)
    result = run(tool, "hop", "--compare", a, os.path.join(work, "absent.ini"), cwd=work)
    expect(result.returncode == 2 and "cannot read" in result.stderr, result.stderr)
    expect(not os.path.exists(os.path.join(work, "skyvette-sim", "hop-compare", "a")), "no run before both files are read")


if __name__ == "__main__":
    sys.exit(tool_cases.main(CASES))
