#!/usr/bin/env python3
"""`skyvette gen-sfx` and `skyvette check-sfx` as a modder runs them.

    check_sfx_test.py --tool SKYVETTE --work DIR CASE

generated-pack-loads-whole     gen-sfx writes the same 50 files twice; check-sfx
                               loads all of them (exit 0) and prints one line per
                               sound and the summary, without time stamps
modder-mistakes-are-reported   a missing, a stereo, a malformed and an oversized
                               replacement each get their line (a refused or bad one
                               also how to mend it) and exit code 1; a folder that is
                               not there is one line and exit code 2
names-match-in-any-case        files named in other letter cases load, as on Windows
a-long-replacement-is-named    the sounds a long replacement leaves no room for name it
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys

LOADED = re.compile(r"sfx: [A-Z0-9_]+ \([a-z0-9_]+\.wav\) [1-9][0-9]* frames 48000 Hz 1ch(, loop 0-[1-9][0-9]* \(smpl\))?")
SUMMARY = re.compile(r"sfx: bank loaded: 50/50 sounds, ([0-9]+) KB of 8192 KB; mix 48000 Hz, output 48000 Hz, 12 voices")


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def run(tool, *arguments):
    result = subprocess.run([tool] + list(arguments), capture_output=True, text=True, timeout=120)
    return result.returncode, result.stdout.splitlines(), result.stderr


def generate(tool, folder):
    shutil.rmtree(folder, ignore_errors=True)
    code, out, err = run(tool, "gen-sfx", folder)
    if code != 0:
        fail(f"gen-sfx exit code {code}: {err}")
    return out


def files_of(folder):
    return {name: open(os.path.join(folder, name), "rb").read() for name in sorted(os.listdir(folder))}


def generated_pack_loads_whole(tool, work):
    first, second = os.path.join(work, "pack-1"), os.path.join(work, "pack-2")
    generate(tool, first)
    generate(tool, second)
    files = files_of(first)
    if len(files) != 50:
        fail(f"gen-sfx wrote {len(files)} files, not 50")
    if files != files_of(second):
        fail("two runs of gen-sfx wrote different bytes")
    # The aim: 6.5 MiB, which leaves 1.5 MiB of the 8 MiB of sample memory to
    # a modder's longer sounds.
    total = sum(len(data) for data in files.values())
    if total > 13 * 512 * 1024:
        fail(f"the pack is {total} bytes, above its 6.5 MiB aim")

    code, lines, err = run(tool, "check-sfx", first)
    for line in lines:
        print("  |", line)
    if code != 0:
        fail(f"check-sfx exit code {code}: {err}")
    if len(lines) != 51:
        fail(f"{len(lines)} lines, not 50 sounds and the summary")
    for line in lines[:50]:
        if not LOADED.fullmatch(line):
            fail(f"not a loaded line: {line!r}")
    summary = SUMMARY.fullmatch(lines[50])
    if not summary:
        fail(f"summary {lines[50]!r}")
    # Whole files at 16-byte offsets, the last one without its padding.
    sizes = [len(files[name]) for name in (re.search(r"\(([^)]+)\)", line).group(1) for line in lines[:50])]
    offset = 0
    for size in sizes:
        offset = (offset + 15) // 16 * 16 + size
    if int(summary.group(1)) != offset // 1024:
        fail(f"summary says {summary.group(1)} KB, the files take {offset // 1024} KB")


def stereo_copy(data):
    """The same file claiming two channels (block align 4): still valid PCM."""
    at = data.index(b"fmt ") + 8
    tag, channels, rate, byte_rate, align, bits = struct.unpack_from("<HHIIHH", data, at)
    patched = bytearray(data)
    struct.pack_into("<HHIIHH", patched, at, tag, 2, rate, rate * 4, 4, bits)
    return bytes(patched)


def modder_mistakes_are_reported(tool, work):
    folder = os.path.join(work, "modded")
    generate(tool, folder)
    os.remove(os.path.join(folder, "horn_loop.wav"))
    arm_on = os.path.join(folder, "arm_on.wav")
    with open(arm_on, "rb") as f:
        data = f.read()
    with open(arm_on, "wb") as f:
        f.write(stereo_copy(data))
    with open(os.path.join(folder, "gas_low.wav"), "wb") as f:
        f.write(b"ID3\x03 not a wave file")
    # A replacement larger than the whole sample memory.
    with open(os.path.join(folder, "fan_loop.wav"), "wb") as f:
        f.write(b"RIFF" + b"\0" * (8 * 1024 * 1024))
    code, printed, err = run(tool, "check-sfx", folder + "/")
    for line in printed:
        print("  |", line)
    if code != 1:
        fail(f"check-sfx exit code {code}, expected 1")
    # The plug-in's lines, each mending hint after the line it belongs to.
    lines = [line for line in printed if not line.startswith("  ")]
    hints = {lines.index(printed[i - 1]): line for i, line in enumerate(printed) if line.startswith("  ")}
    expected = {
        35: "sfx: ARM_ON (arm_on.wav) REFUSED: stereo file for a 3D sound (mono only)",
        38: "sfx: GAS_LOW (gas_low.wav) BAD WAV: not RIFF/WAVE; the sound stays silent",
        39: "sfx: FAN_LOOP (fan_loop.wav) REFUSED: over the memory budget",
        49: "sfx: HORN_LOOP (horn_loop.wav) MISSING: the sound stays silent",
    }
    for index, line in expected.items():
        if lines[index] != line:
            fail(f"line {index}: {lines[index]!r}, expected {line!r}")
    format_fix = "  the sound stays silent: save the file as 16-bit PCM WAV, mono, 8000 to 96000 Hz"
    expected_hints = {
        35: format_fix,
        38: format_fix,
        39: "  the sound stays silent: the 50 sounds share 8192 KB; make this one shorter or save it at a "
            "lower rate (16-bit PCM, mono, 8000 to 96000 Hz)",
    }
    if hints != expected_hints:
        fail(f"mending hints {hints!r}, expected {expected_hints!r}")
    if not lines[50].startswith("sfx: bank loaded: 46/50 sounds, "):
        fail(f"summary {lines[50]!r}")
    missing = os.path.join(work, "no-such-folder")
    code, out, err = run(tool, "check-sfx", missing)
    if code != 2 or out or err.splitlines() != [
            f"skyvette check-sfx: {missing} does not exist: all 50 sounds would stay silent (the plug-in loads "
            "them from Skyvette\\sfx\\ beside Skyvette.asi)"]:
        fail(f"check-sfx of a missing folder: exit code {code}, output {out!r}, message {err!r}")


def a_long_replacement_is_named(tool, work):
    """One sound replaced by a long recording: it still fits and loads, and
    the sounds after it find no room. Their hints name the long one, not
    the refused files the modder never touched."""
    folder = os.path.join(work, "long")
    generate(tool, folder)
    # As long as the memory the sounds before it leave allows, less 64 KB:
    # the sounds after it need more than that.
    _, lines, _ = run(tool, "check-sfx", folder)
    order = [re.search(r"\(([^)]+)\)", line).group(1) for line in lines[:50]]
    before = sum((os.path.getsize(os.path.join(folder, name)) + 15) // 16 * 16
                 for name in order[:order.index("hop_pop_1.wav")])
    frames = (8192 * 1024 - before - 64 * 1024) // 2
    data = b"\0\1" * frames
    with open(os.path.join(folder, "hop_pop_1.wav"), "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
                struct.pack("<IHHIIHH", 16, 1, 1, 48000, 96000, 2, 16) + b"data" + struct.pack("<I", len(data)) + data)
    code, printed, err = run(tool, "check-sfx", folder)
    for line in printed:
        print("  |", line)
    if code != 1:
        fail(f"check-sfx exit code {code}, expected 1")
    if f"sfx: HOP_POP_1 (hop_pop_1.wav) {frames} frames 48000 Hz 1ch" not in printed:
        fail("the long sound loads")
    refused = [i for i, line in enumerate(printed) if line.endswith("REFUSED: over the memory budget")]
    if not refused:
        fail("no sound lost its room")
    hint = ("  the sound stays silent: the 50 sounds share 8192 KB, and HOP_POP_1 (hop_pop_1.wav) takes "
            f"{frames * 2 // 1024} KB of them; make that one shorter or save it at a lower rate (16-bit PCM, mono, "
            "8000 to 96000 Hz)")
    for i in refused:
        if printed[i + 1] != hint:
            fail(f"after {printed[i]!r}: {printed[i + 1]!r}, expected {hint!r}")


def names_match_in_any_case(tool, work):
    folder = os.path.join(work, "renamed")
    generate(tool, folder)
    os.rename(os.path.join(folder, "horn_loop.wav"), os.path.join(folder, "Horn_Loop.WAV"))
    os.rename(os.path.join(folder, "arm_on.wav"), os.path.join(folder, "ARM_ON.wav"))
    code, lines, err = run(tool, "check-sfx", folder)
    if code != 0:
        fail(f"check-sfx exit code {code}: {lines!r} {err}")
    for index, name in ((35, "ARM_ON (arm_on.wav)"), (49, "HORN_LOOP (horn_loop.wav)")):
        if not LOADED.fullmatch(lines[index]) or name not in lines[index]:
            fail(f"line {index}: {lines[index]!r}")


CASES = {
    "generated-pack-loads-whole": generated_pack_loads_whole,
    "modder-mistakes-are-reported": modder_mistakes_are_reported,
    "names-match-in-any-case": names_match_in_any_case,
    "a-long-replacement-is-named": a_long_replacement_is_named,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("case", choices=sorted(CASES))
    args = parser.parse_args()
    work = os.path.join(args.work, args.case)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    CASES[args.case](args.tool, work)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
