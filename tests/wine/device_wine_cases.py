#!/usr/bin/env python3
"""The sound device failing under Wine: the real Skyvette.asi in gamehost.exe
with the simulated world ("world:ground"), its audio thread on the wave-out
driver double (testhost/winmm: winmm.dll in the game folder, taken before
Wine's own) that refuses writes, never hands buffers back, or blocks inside
a write. The plug-in must say what happened, report sound as not ready in
its status file while it plays nothing, and play again when the driver does.

    device_wine_cases.py --build-dir B --list
    device_wine_cases.py --build-dir B CASE
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_cases import driver_main, expect, expect_equal, log_texts, registrar  # noqa: E402
from tick_wine_cases import QUIET_SETTINGS, TickContext, statuses  # noqa: E402

CASES = {}
case = registrar(CASES)

# Unpaced frames at the clamp's 0.0667 s: a status file every 15 frames.
FAST = ("dt:0.0667", "pace:0")
OPENED = "sfx: waveOut open at 48000 Hz (direct), 4 x 480 frames (40 ms), up to 10 buffers"


class DeviceContext(TickContext):
    def device_folder(self):
        folder = self.world_folder(QUIET_SETTINGS)
        shutil.copy(self.binary("testhost", "winmm", "winmm.dll"), folder)
        return folder

    def device_run(self, folder, *steps):
        """The driver first (so that the plug-in finds it loaded), then the hook, its world and the plug-in."""
        code, lines = self.run(folder, os.path.join(folder, "gamehost.exe"), "load:winmm.dll", "hook", "world:ground",
                               "plugin", "init", *steps, "report:winmm.dll", "misuse", timeout=240,
                               dll_overrides="xinput1_3=n,b;winmm=n")
        expect_equal(code, 0, "gamehost.exe exit code")
        expect("misuse: 0" in lines, "the plug-in called the world only as the game expects")
        report = next(line for line in lines if line.startswith("report: winmm.dll "))
        return lines, dict(item.split("=") for item in report.split()[2:])


def sound_ready(found):
    return [dict(status["sound"])["ready"] for status in found]


def engine_lines(folder):
    return [t for t in log_texts(folder) if t.startswith("sfx: ") and " MISSING: " not in t]


@case("device-write-blocks-inside-the-driver")
def write_blocks(ctx):
    # The driver holds the audio thread inside waveOutWrite for 5 s: the
    # thread's own stall check cannot run. The tick sees its beat stop.
    folder = ctx.device_folder()
    out, report = ctx.device_run(folder, "frames:90", "set:winmm.dll,block=5000", "frames:240", "status", "frames:300",
                                 "status")
    expect_equal(sound_ready(statuses(out)), [False, True], "sound not ready while blocked, ready once it returns")
    lines = engine_lines(folder)
    blocked = [t for t in lines if t.startswith("sfx: the audio thread has not run for ")]
    back = [t for t in lines if t.startswith("sfx: the audio thread runs again after ")]
    expect_equal(len(blocked), 1, f"said once that it is blocked: {lines}")
    expect(blocked[0].endswith(" ms (blocked in the wave-out driver): sound not ready"), blocked[0])
    expect_equal(len(back), 1, f"and once that it runs again: {lines}")
    expect(lines.index(blocked[0]) < lines.index(back[0]), "in that order")
    expect_equal(report["blocked"], "1", "one write blocked")
    expect(int(report["writes-after-block"]) > 20, f"the thread wrote again after the block: {report}")


@case("device-never-hands-buffers-back")
def buffers_held(ctx):
    # Written buffers never come back for 3 s: the device counts as stalled,
    # is closed and opened again, and plays once the driver lets go.
    folder = ctx.device_folder()
    out, report = ctx.device_run(folder, *FAST, "frames:3", "sleep:500", "set:winmm.dll,hold=1", "sleep:3000",
                                 "set:winmm.dll,hold=0", "sleep:3000", "frames:20", "status")
    lines = engine_lines(folder)
    stalled = [t for t in lines if t.startswith("sfx: no buffer came back from the device for ")]
    expect_equal(len(stalled), 1, f"one stall: {lines}")
    expect(stalled[0].endswith(" ms (stalled): closing it, reopening in 2 s"), stalled[0])
    expect_equal(lines[-1], "sfx: device reopened", f"reopened last: {lines}")
    expect_equal(sound_ready(statuses(out)), [True], "sound ready again")
    expect_equal(report["opens"], "2", "opened twice")
    expect(int(report["returned"]) > 0, f"buffers came back after the reopen: {report}")


@case("device-refuses-every-write")
def writes_refused(ctx):
    # Every write fails: closed and reopened four times, then sound off for
    # good, and the status file says it is not ready.
    folder = ctx.device_folder()
    out, report = ctx.device_run(folder, "set:winmm.dll,refuse=1", *FAST, "frames:3", "sleep:9500", "frames:20",
                                 "status")
    lines = engine_lines(folder)
    failing = [t for t in lines if t.startswith("sfx: waveOutWrite keeps failing: closing the device")]
    expect_equal(failing[:4], ["sfx: waveOutWrite keeps failing: closing the device, reopening in 2 s"] * 4,
                 f"four losses reopened: {lines}")
    expect_equal(lines.count("sfx: device reopened"), 4, f"reopened four times: {lines}")
    expect_equal(lines[-1], "sfx: waveOutWrite keeps failing: closing the device; lost 5 times: sound off",
                 "the fifth loss switches sound off")
    expect_equal(sound_ready(statuses(out)), [False], "sound not ready")
    expect_equal(report["writes"], "0", "no write was taken")
    expect(OPENED in lines, "the device opened first")


if __name__ == "__main__":
    sys.exit(driver_main(CASES, DeviceContext))
