#!/usr/bin/env python3
"""The modders' tool as it ships: skyvette.exe run under Wine from the
unzipped player's package, against the host build's `skyvette` on the same
files. check-ini and check-sfx must print the same lines and exit with the
same codes, gen-ini must write the same Skyvette.ini, and sim must play a
scenario and leave its pictures and its sound.

    tools_wine_cases.py --build-dir B --list
    tools_wine_cases.py --build-dir B CASE

The host tool is SKYVETTE_HOST_TOOL, else B/../host/tools/skyvette
(scripts/test.sh builds the host build first).
"""
import os
import shutil
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winerun  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from check_sfx_test import stereo_copy  # noqa: E402
from wine_cases import Context, driver_main, expect, expect_equal, registrar  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
GOLDEN = os.path.join(ROOT, "tests", "tools", "check-ini")

CASES = {}
case = registrar(CASES)


class ToolContext(Context):
    def install(self):
        """The player's zip, made by scripts/package.sh and unzipped into a folder."""
        dist = os.path.join(self.root, "dist")
        host_build = os.path.dirname(os.path.dirname(self.host_tool_path()))
        result = subprocess.run(["sh", os.path.join(ROOT, "scripts", "package.sh"), host_build, self.build_dir, dist],
                                capture_output=True, text=True, timeout=240)
        expect_equal(result.returncode, 0, f"scripts/package.sh exit code ({result.stdout}{result.stderr})")
        zips = [name for name in os.listdir(dist) if name.endswith(".zip")]
        expect_equal(len(zips), 1, "one zip")
        folder = os.path.join(self.root, "install")
        with zipfile.ZipFile(os.path.join(dist, zips[0])) as z:
            expect("skyvette.exe" in z.namelist(), "the zip holds skyvette.exe beside the plug-in")
            z.extractall(folder)
        return folder

    def both(self, folder, *arguments):
        """(exit code, stdout lines, stderr lines) of skyvette.exe and of the host tool in `folder`."""
        windows = winerun.run(self.build_dir, folder, ["skyvette.exe"] + list(arguments), timeout=240)
        host = subprocess.run([self.host_tool_path()] + list(arguments), cwd=folder, capture_output=True, text=True,
                              errors="replace", timeout=240)

        def lines(text):
            return text.replace("\r\n", "\n").splitlines()
        return ((windows.returncode, lines(windows.stdout), lines(windows.stderr)),
                (host.returncode, lines(host.stdout), lines(host.stderr)))

    def same_as_the_host(self, folder, expected_code, *arguments):
        windows, host = self.both(folder, *arguments)
        what = "skyvette " + " ".join(arguments)
        for line in windows[1][:12]:
            print("  |", line)
        expect_equal(windows[0], expected_code, f"skyvette.exe {' '.join(arguments)} exit code")
        expect_equal(host[0], expected_code, f"host {what} exit code")
        expect_equal(windows[1], host[1], f"{what}: skyvette.exe's output against the host tool's")
        return windows[1], windows[2], host[2]


@case("skyvette-exe-from-the-package-checks-as-the-host-tool-does")
def package_tool(ctx):
    folder = ctx.install()
    windows, host = ctx.both(folder, "--version")
    expect_equal(windows[1], host[1], "skyvette.exe's version against the host tool's")

    # check-ini: the shipped file, the golden mistakes, a UTF-16 file.
    ctx.same_as_the_host(folder, 0, "check-ini", "Skyvette.ini")
    for name in ("mistakes", "reserved", "names"):
        shutil.copy(os.path.join(GOLDEN, name + ".ini"), folder)
    out, _, _ = ctx.same_as_the_host(folder, 1, "check-ini", "mistakes.ini")
    expect(out[0].startswith("mistakes.ini:2: ArmedOnEnter = off comes before any [section]"), out[0])
    ctx.same_as_the_host(folder, 1, "check-ini", "reserved.ini")
    ctx.same_as_the_host(folder, 0, "check-ini", "names.ini")
    ctx.same_as_the_host(folder, 1, "check-ini", "--quiet", "mistakes.ini")
    with open(os.path.join(folder, "utf16.ini"), "wb") as f:
        f.write("[Rules]\r\nArmedOnEnter = off\r\n".encode("utf-16"))
    # Read as the plug-in reads it: [Rules] ArmedOnEnter is a key, no finding.
    ctx.same_as_the_host(folder, 0, "check-ini", "utf16.ini")
    _, windows_error, host_error = ctx.same_as_the_host(folder, 2, "check-ini", "absent.ini")
    expect(windows_error and windows_error[0].startswith("skyvette check-ini: cannot read absent.ini: "),
           f"the unreadable file is said: {windows_error}")
    # A folder given for the file (Windows alone would answer "Permission denied").
    _, windows_error, host_error = ctx.same_as_the_host(folder, 2, "check-ini", "Skyvette")
    expect_equal(windows_error, ["skyvette check-ini: cannot read Skyvette: it is a folder"], "a folder is said")
    expect_equal(host_error, windows_error, "the host tool says the same")

    # check-sfx: the package's pack, then a modder's broken one.
    out, _, _ = ctx.same_as_the_host(folder, 0, "check-sfx", "Skyvette/sfx")
    expect(out[-1].startswith("sfx: bank loaded: 50/50 sounds, "), out[-1])
    modded = os.path.join(folder, "modded")
    shutil.copytree(os.path.join(folder, "Skyvette", "sfx"), modded)
    os.remove(os.path.join(modded, "horn_loop.wav"))
    with open(os.path.join(modded, "arm_on.wav"), "rb") as f:
        data = f.read()
    with open(os.path.join(modded, "arm_on.wav"), "wb") as f:
        f.write(stereo_copy(data))
    with open(os.path.join(modded, "gas_low.wav"), "wb") as f:
        f.write(b"ID3\x03 not a wave file")
    os.rename(os.path.join(modded, "door_open.wav"), os.path.join(modded, "Door_Open.WAV"))
    out, _, _ = ctx.same_as_the_host(folder, 1, "check-sfx", "modded")
    expect("  the sound stays silent: save the file as 16-bit PCM WAV, mono, 8000 to 96000 Hz" in out,
           "a refused sound says how to mend it")
    expect(any(line.startswith("sfx: DOOR_OPEN (door_open.wav) ") and " frames " in line for line in out),
           "a name in other letter case loads")
    _, windows_error, host_error = ctx.same_as_the_host(folder, 2, "check-sfx", "no-such-folder")
    expect_equal(windows_error, host_error, "the missing folder's line")

    # gen-ini writes the package's own Skyvette.ini.
    windows, _ = ctx.both(folder, "gen-ini", "generated.ini")
    expect_equal(windows[0], 0, "skyvette.exe gen-ini exit code")
    with open(os.path.join(folder, "generated.ini"), "rb") as f, open(os.path.join(folder, "Skyvette.ini"), "rb") as g:
        expect(f.read() == g.read(), "gen-ini wrote the shipped Skyvette.ini")


@case("skyvette-exe-from-the-package-plays-a-scenario")
def package_sim(ctx):
    folder = ctx.install()
    code, out = ctx.run(folder, "skyvette.exe", "sim", "hop", timeout=240)
    expect_equal(code, 0, "skyvette.exe sim hop exit code")
    text = "\n".join(out)
    expect("all 4 checks passed" in text, "the hop's checks passed")
    expect("50 of 50 sounds loaded from Skyvette/sfx/" in text, "the package's sounds were heard")
    run = os.path.join(folder, "skyvette-sim", "hop")
    for name in ("Skyvette.log", "track.csv", "track.svg", "sound.wav", "screen-00.80s.svg"):
        expect(os.path.getsize(os.path.join(run, name)) > 0, f"{name} written")
    with open(os.path.join(run, "track.svg"), encoding="utf-8") as f:
        expect(f.read().rstrip().endswith("</svg>"), "track.svg is a whole picture")
    with open(os.path.join(run, "sound.wav"), "rb") as f:
        head = f.read(44)
    expect(head[:4] == b"RIFF" and head[8:16] == b"WAVEfmt ", "sound.wav is a WAV file")
    expect("summary:" in out and text.index("summary:") < text.index("all 4 checks passed"),
           "the run ends with its summary, then the checks")
    # The package's own settings beside a tuned copy, in one picture.
    with open(os.path.join(folder, "tuned.ini"), "w", newline="") as f:
        f.write("[Gas]\r\nHop=4\r\n")
    code, out = ctx.run(folder, "skyvette.exe", "sim", "hop", "--compare", "Skyvette.ini", "tuned.ini", timeout=240)
    expect_equal(code, 0, "skyvette.exe sim hop --compare exit code")
    text = "\n".join(out)
    expect("A: all 4 checks passed" in text and "B: all 4 checks passed" in text, "both runs passed")
    expect(any(line.startswith("settings: forced [Rules] RequireHostMenuState=0 over the file's on (line ")
               for line in out), "the shipped file's RequireHostMenuState was forced")
    with open(os.path.join(folder, "skyvette-sim", "hop-compare", "compare.svg"), encoding="utf-8") as f:
        picture = f.read()
    expect(picture.rstrip().endswith("</svg>") and picture.count('class="track"') == 4, "compare.svg: two tracks")
    expect(any(line.strip() == "B 4.0 % (100.0 % at the start, 100.0 % at the end, lowest 96.0 % at 1.12 s)"
               for line in out), "the tuned hop's gas")


if __name__ == "__main__":
    sys.exit(driver_main(CASES, ToolContext))
