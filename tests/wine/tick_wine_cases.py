#!/usr/bin/env python3
"""The start-up and the tick under Wine: the real Skyvette.asi in
gamehost.exe beside the ScriptHook.dll double, in a fresh game folder each.

    tick_wine_cases.py --build-dir B --list
    tick_wine_cases.py --build-dir B CASE
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_cases import Context, driver_main, expect, expect_equal, log_texts, registrar  # noqa: E402

VERSION = "Skyvette 0.1.0+20261018.0432"
IDLE = "A core native is missing: Skyvette stays idle"
QUIET_SETTINGS = "[Debug]\r\nLogNatives=0\r\n[Rules]\r\nRequireHostMenuState=0\r\n"

CASES = {}
case = registrar(CASES)


def write_settings(folder, text):
    with open(os.path.join(folder, "Skyvette.ini"), "w", newline="") as f:
        f.write(text)


def thread_ids(out):
    return [int(line.split(":")[1]) for line in out if line.startswith("SV_GetScriptThreadId:")]


@case("tick-startup-banner-and-settings-from-initializeasi")
def startup_banner(ctx):
    game = ctx.game_folder()
    write_settings(game, QUIET_SETTINGS)
    ctx.gamehost(game, "plugin", "hook", "init")
    log = log_texts(game)
    expect_equal(log[0], "----", "the banner's separator")
    expect(log[1].startswith(VERSION + " loaded; game EXE timestamp="), f"banner {log[1]!r}")
    expect(" (unknown build (natives-only mode)), pad=" in log[1], f"gamehost is no known build: {log[1]!r}")
    expect(log[2].startswith("Config loaded from Skyvette.ini: 2 keys, "), f"settings line {log[2]!r}")
    # The start-up ran on the loader's thread, before the binding's line.
    expect_equal(log[3], "Skyvette thread registered from InitializeASI", "the binding follows")


@case("tick-missing-core-natives-leave-the-plugin-idle")
def idle_without_core(ctx):
    # The standard double serves GET_ID_OF_THIS_THREAD and nothing else.
    game = ctx.game_folder()
    write_settings(game, QUIET_SETTINGS)
    out = ctx.gamehost(game, "hook", "plugin", "init", "frames:5", "id", "frames:20", "id")
    log = log_texts(game)
    expect_equal(log.count(IDLE), 1, "the idle line, once")
    expect("Natives: 1/76 resolved (0 by hash)" in log, "the summary line")
    expect("native GET_FRAME_TIME=0x00000000 group=core MISSING" in log, "missing natives are always logged")
    expect("feature group 'core' disabled: a native is missing; everything else is unaffected" in log,
           "the core group line")
    expect(not any(line.startswith("Skyvette ready: ") for line in log), "no ready line")
    expect_equal(log[-1], IDLE, "nothing after the idle line")
    expect(not os.path.exists(os.path.join(game, "Skyvette.status.json")), "no status file while idle")
    # The export still answers with the game's id of the thread.
    ids = thread_ids(out)
    expect_equal(len(ids), 2, "two id queries")
    expect(ids[0] != 0 and ids[0] == ids[1], f"SV_GetScriptThreadId reports GET_ID_OF_THIS_THREAD: {ids}")


if __name__ == "__main__":
    sys.exit(driver_main(CASES))
