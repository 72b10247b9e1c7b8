#!/usr/bin/env python3
"""The M1 self-test under Wine: the real Skyvette.asi in gamehost.exe beside
the "world" ScriptHook.dll double (its built-in "ground": the player on foot,
no car). The harness spawns the car, warps the player in and runs its nine
stages on the real Windows build; the stage lines are held to the in-process
run's texts.

    harness_wine_cases.py --build-dir B --list
    harness_wine_cases.py --build-dir B CASE
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tick_wine_cases import TickContext, frames_within  # noqa: E402
from wine_cases import driver_main, expect, expect_equal, log_texts, registrar  # noqa: E402

CASES = {}
case = registrar(CASES)

# The jets are off so that their two frozen stages skip at once: the case
# stays short on the real-time clock.
SETTINGS = ("[Debug]\r\nLogNatives=0\r\nAutoSpawn=1\r\nSpawnModels=skyvette\r\nWarpInto=1\r\nAutoTest=1\r\n"
            "Calibrate=1\r\n[Features]\r\nVapor=0\r\n[Rules]\r\nRequireHostMenuState=0\r\n")
STAGES = ["settle", "wing_sweep", "arm", "hop", "settle", "calibrate", "vapor", "jets", "flip"]


def starting(lines, prefix):
    return [line for line in lines if line.startswith(prefix)]


@case("harness-m1-nine-stages")
def nine_stages(ctx):
    game = ctx.world_folder(SETTINGS)
    out = ctx.world(game, f"until-log:{frames_within(45000)},M1 SUMMARY", "status")
    expect(any(line.startswith("until-log: M1 SUMMARY after") for line in out), "the test reached its summary")
    log = log_texts(game)
    expect("M1 harness on: AutoSpawn=1 SpawnModels=skyvette WarpInto=1 AutoTest=1 Calibrate=1" in log,
           "the harness line")
    expect("M1 SPAWN done: 1 of 1 spawned" in log, "the car spawned")
    expect(len(starting(log, "M1 WARP: player into car=0x")) == 1, "the player warped in")
    stages = [line.split()[2] for line in starting(log, "M1 STAGE ")]
    expect_equal(stages, STAGES, "the stages in order")
    results = {}
    for line in starting(log, "M1 RESULT "):
        results.setdefault(line.split()[2], []).append(line.split()[3])
    expect_equal(results["settle"], ["pass", "pass"], "both settles")
    for name in ["wing_sweep", "arm", "hop", "calibrate", "flip"]:
        expect_equal(results[name], ["pass"], name)
    no_jets = "no jets ([Features] Vapor=0 or START_PTFX_ON_VEH missing)"
    expect(f"M1 RESULT vapor skip {no_jets}" in log and f"M1 RESULT jets skip {no_jets}" in log, "jets off")
    expect(len(starting(log, "CAL summary: forwardGain=")) >= 1, "the calibration's summary")
    summary = starting(log, "M1 SUMMARY ")[0]
    expect(summary.startswith("M1 SUMMARY settle=pass wing_sweep=pass arm=pass hop=pass settle=pass "
                              "calibrate=pass vapor=skip jets=skip flip=pass t="), summary)


if __name__ == "__main__":
    sys.exit(driver_main(CASES, TickContext))
