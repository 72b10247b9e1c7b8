#!/usr/bin/env python3
"""The start-up and the tick under Wine: the real Skyvette.asi in
gamehost.exe beside the ScriptHook.dll double, in a fresh game folder each;
the world's cases with the simulated world inside the "world" double
(its built-in "ground": the player on foot, no car), played step by step.

    tick_wine_cases.py --build-dir B --list
    tick_wine_cases.py --build-dir B CASE
"""
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_cases import Context, driver_main, expect, expect_equal, log_texts, registrar  # noqa: E402

def version_text(ctx):
    """The version the build wrote beside itself (cmake/build_version.cmake)."""
    with open(ctx.binary("skyvette-version.txt")) as f:
        return f.read().strip()


IDLE = "A core native is missing: Skyvette stays idle"
# The status object's members in order, declared once for every test in
# tests/support/json_check.h (kTopLevelMembers).
def _status_members():
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "json_check.h")
    with open(header) as f:
        text = f.read()
    block = re.search(r"kTopLevelMembers = \{(.*?)\};", text, re.S).group(1)
    return re.findall(r'"([^"]+)"', block)


STATUS_MEMBERS = _status_members()
QUIET_SETTINGS = "[Debug]\r\nLogNatives=0\r\n[Rules]\r\nRequireHostMenuState=0\r\n"

CASES = {}
case = registrar(CASES)


class TickContext(Context):
    def world_folder(self, settings=QUIET_SETTINGS, sub="game"):
        """A world folder with its Skyvette.ini."""
        folder = super().world_folder(sub=sub)
        write_settings(folder, settings)
        return folder

    def world(self, folder, *steps):
        """The hook and its world first, then the plug-in and InitializeASI, then the steps."""
        lines = self.play(folder, "hook", "world:ground", "plugin", "init", *steps, "misuse")
        expect("misuse: 0" in lines, "the plug-in called the world only as the game expects")
        return lines


# The world's frames at once, game time only, for the cases whose checks read
# game time (the frame time, the status file's count-down, the pause). A case
# that reads the plug-in's own clock (a settings reload, an input gesture)
# keeps the real-time pacing: the plug-in's clock under Wine is the machine's.
UNPACED = "pace:0"


def frames_within(ms):
    """The frames at the world's default 60 per second that take `ms` ms."""
    return ms * 60 // 1000 + 1


def statuses(out):
    """Every status file the run printed, parsed; each must be one object with every member in order."""
    found = []
    for line in out:
        if not line.startswith("status: "):
            continue
        text = line[len("status: "):]
        expect(text != "", "a status file should exist")
        doc = json.loads(text, object_pairs_hook=list)
        keys = [k for k, _ in doc]
        expect_equal(keys, STATUS_MEMBERS, "status members")
        found.append(dict(doc))
    return found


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
    expect(log[1].startswith(version_text(ctx) + " loaded; game EXE timestamp="), f"banner {log[1]!r}")
    expect(" (unknown build (natives-only mode)), pad=" in log[1], f"gamehost is no known build: {log[1]!r}")
    # The date and time of the start, from the Windows clock.
    expect(re.fullmatch(r"Started 20\d\d-[01]\d-[0-3]\d [0-2]\d:[0-5]\d:[0-5]\d \(local time\)", log[2]),
           f"the date and time {log[2]!r}")
    expect(log[3].startswith("Config loaded from Skyvette.ini: 2 keys, "), f"settings line {log[3]!r}")
    # The start-up ran on the loader's thread, before the binding's line.
    expect_equal(log[4], "Skyvette thread registered from InitializeASI", "the binding follows")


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


@case("tick-world-thread-id-from-get-id-of-this-thread")
def world_thread_id(ctx):
    game = ctx.world_folder()
    out = ctx.world(game, "id", "frames:3", "id", "script-thread")
    expect_equal(thread_ids(out), [0, 4660], "SV_GetScriptThreadId before and after ticks")
    expect_equal([line for line in out if line.startswith("script-thread: ")], ["script-thread: 4660"],
                 "the world's GET_ID_OF_THIS_THREAD")
    log = log_texts(game)
    expect("Natives: 76/76 resolved (0 by hash)" in log, "the world serves every native")
    ready = "Skyvette ready: " + version_text(ctx) + ", platform Helm, "
    expect(any(line.startswith(ready) for line in log), "ready line")


@case("tick-world-frame-time-clamps")
def world_frame_time(ctx):
    game = ctx.world_folder()
    out = ctx.world(game, UNPACED, "frames:2", "dt:0.2", "frames:20", "status", "dt:0.0005", "frames:1100", "status",
                    "dt:0.00005", "frames:30", "status")
    clamped_high, clamped_low, stopped = statuses(out)
    expect_equal(clamped_high["dt"], 0.0667, "0.2 s gives 0.0667 s")
    expect_equal(clamped_low["dt"], 0.001, "0.0005 s gives 0.001 s")
    # Below 0.0001 s time stands still: no tick is counted and no file written.
    expect_equal(stopped["timeMs"], clamped_low["timeMs"], "no status write while time stands still")


@case("tick-world-live-reload-on-serial-change-only")
def world_live_reload(ctx):
    game = ctx.world_folder()
    reloaded = "] Config reloaded"
    out = ctx.world(game, "frames:40", "edit", f"until-log:{frames_within(1500)},{reloaded}", "serial:2",
                    f"until-log:{frames_within(2000)},{reloaded}")
    results = [line[len("until-log: " + reloaded + " "):] for line in out if line.startswith("until-log: ")]
    expect_equal(results[0], "not logged", "an edit without a new serial does not reload")
    expect(re.fullmatch(r"after \d+ ms", results[1]) is not None, f"a new serial reloads: {results}")
    delay = int(results[1].split()[1])
    expect(delay <= 700, f"the reload came {delay} ms after the change")
    expect_equal(len([t for t in log_texts(game) if t.startswith("Config reloaded from Skyvette.ini: ")]), 1,
                 "one reload line")


@case("tick-world-change-of-car-in-one-tick")
def world_change_car(ctx):
    game = ctx.world_folder()
    out = ctx.world(game, UNPACED, "frames:2", "drive", "frames:10", "change", "frames:1", "frames:70", "status")
    cars = {line.split(":")[0]: line.split()[2] for line in out if line.startswith(("drive:", "change:"))}
    models = {line.split(":")[0]: line.split()[4] for line in out if line.startswith(("drive:", "change:"))}
    log = log_texts(game)
    entered_first = f"Entered Skyvette car={cars['drive']} model={models['drive']} mass=1400 kg"
    left_first = f"Left Skyvette car={cars['drive']}: changed car"
    entered_second = f"Entered Skyvette car={cars['change']} model={models['change']} mass=1400 kg"
    expect(entered_first in log, f"the first session: {entered_first}")
    at = log.index(left_first)
    expect_equal(log[at + 1], entered_second, "the new session opens right after the old one ends")
    status = statuses(out)[-1]
    expect_equal(status["inCar"], True, "in the car")
    expect_equal(status["lastEvent"], entered_second, "the last event")


@case("tick-world-no-status-write-while-paused")
def world_pause(ctx):
    game = ctx.world_folder()
    out = ctx.world(game, UNPACED, "drive", "frames:90", "status", "pause:1", "frames:150", "status", "pause:0",
                    "frames:90", "status")
    before, paused, after = statuses(out)
    expect_equal(paused["timeMs"], before["timeMs"], "the pause menu stops the status file")
    expect(after["timeMs"] > before["timeMs"], "the file is written again once the menu closes")


if __name__ == "__main__":
    sys.exit(driver_main(CASES, TickContext))
