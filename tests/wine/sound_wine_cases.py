#!/usr/bin/env python3
"""The sound bank's load under Wine: the platform layer's bank step (the
Windows file API, VirtualAlloc, the log service) in platform_checks.exe over
a sound folder beside it, held to the lines `skyvette check-sfx` prints for
the same folder on the host.

    sound_wine_cases.py --build-dir B --list
    sound_wine_cases.py --build-dir B CASE

The pack and the expected lines come from the host build's tool:
SKYVETTE_HOST_TOOL, else B/../host/tools/skyvette (scripts/test.sh builds the
host build first).
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_cases import Context, driver_main, expect, expect_equal, log_texts, registrar  # noqa: E402

CASES = {}
case = registrar(CASES)


class SoundContext(Context):
    def host_tool(self, *arguments):
        result = subprocess.run([self.host_tool_path()] + list(arguments), capture_output=True, text=True,
                                timeout=120)
        return result.returncode, result.stdout.splitlines()

    def pack_folder(self):
        """platform_checks.exe with the generated pack in Skyvette/sfx beside it."""
        folder = self.checks_folder()
        sfx = os.path.join(folder, "Skyvette", "sfx")
        code, _ = self.host_tool("gen-sfx", sfx)
        expect_equal(code, 0, "skyvette gen-sfx exit code")
        return folder, sfx

    def same_lines_as_the_host(self, folder, sfx, loaded):
        code, printed = self.host_tool("check-sfx", sfx)
        expect_equal(code, 0 if loaded == 50 else 1, "skyvette check-sfx exit code")
        # The tool's own mending hints are indented; the rest is what the plug-in logs.
        host_lines = [line for line in printed if not line.startswith("  ")]
        out = self.checks(folder, "sound-bank")
        expect(f"bank: {loaded} loaded, {50 - loaded} failed, " in " ".join(out), "the bank's status")
        texts = log_texts(folder)
        expect_equal(len(texts), 51, "log lines: one per sound and the summary")
        expect_equal(texts, host_lines, "the Windows load's lines against check-sfx on the host")
        return texts


@case("sound-bank-loads-the-generated-pack-with-the-windows-file-api")
def generated_pack(ctx):
    folder, sfx = ctx.pack_folder()
    texts = ctx.same_lines_as_the_host(folder, sfx, 50)
    expect_equal(sum(1 for text in texts if " frames 48000 Hz 1ch" in text), 50, "loaded lines")
    expect(texts[-1].startswith("sfx: bank loaded: 50/50 sounds, "), "the summary")


@case("sound-bank-reports-missing-cut-and-empty-files-with-the-windows-file-api")
def modded_pack(ctx):
    folder, sfx = ctx.pack_folder()
    os.remove(os.path.join(sfx, "horn_loop.wav"))
    # A file cut in the middle of its data chunk, and an empty file.
    path = os.path.join(sfx, "door_open.wav")
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(data[:len(data) // 2 + 1])
    open(os.path.join(sfx, "arm_on.wav"), "wb").close()
    texts = ctx.same_lines_as_the_host(folder, sfx, 48)
    expect_equal(texts[49], "sfx: HORN_LOOP (horn_loop.wav) MISSING: the sound stays silent", "the missing file")
    expect(texts[44].endswith(", TRUNCATED data chunk"), "the cut file")
    expect_equal(texts[35], "sfx: ARM_ON (arm_on.wav) BAD WAV: too small; the sound stays silent", "the empty file")


if __name__ == "__main__":
    sys.exit(driver_main(CASES, SoundContext))
