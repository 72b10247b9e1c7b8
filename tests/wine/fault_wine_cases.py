#!/usr/bin/env python3
"""Faults of Windows files and modules under Wine: the real Skyvette.asi in
gamehost.exe, in a fresh game folder each, meeting a log that is deleted
while the game runs, a log or status path that is a folder, a rotation that
cannot happen, and a FreeLibrary of the plug-in: while its poller thread
runs, before its first tick, while it is idle, and while other modules'
threads are inside its exports.

    fault_wine_cases.py --build-dir B --list
    fault_wine_cases.py --build-dir B CASE
"""
import os
import shutil
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_cases import driver_main, expect, expect_equal, log_texts, read_bytes, registrar, write_bytes  # noqa: E402
from tick_wine_cases import IDLE, QUIET_SETTINGS, UNPACED, TickContext, statuses, write_settings  # noqa: E402

POLLER_STARTED = "Input poller thread started (samples keys and XInput; never calls natives)"
ROTATION_REFUSED = "Skyvette.log is above 2 MiB and could not be renamed to Skyvette.log.old: emptied it instead"
STATUS_LOST = "Status file could not be written; the last complete one stays"
ROTATE_ABOVE = 2097152

CASES = {}
case = registrar(CASES)


@case("fault-plugin-freed-while-its-poller-runs")
def plugin_freed(ctx):
    # An ASI reloader frees the plug-in; its poller thread must never run on
    # in unmapped code: the module stays pinned, and the process lives on.
    folder = ctx.game_folder()
    write_settings(folder, QUIET_SETTINGS + "[Input]\r\nPollMs=5\r\n")
    out = ctx.gamehost(folder, "hook", "plugin", "init", "frames:2", "unload", "sleep:300")
    expect("unload: FreeLibrary returned; Skyvette.asi still mapped" in out, "the plug-in should stay mapped")
    expect("sleep: 300 ms" in out, "the process should live through the poller's next passes")
    expect(POLLER_STARTED in log_texts(folder), "the poller should have started")


STILL_MAPPED = "unload: FreeLibrary returned; Skyvette.asi still mapped"


def ticks_after_unload(out):
    """The frames line that follows the unload: the hook went on ticking the plug-in's thread."""
    after = out[out.index(STILL_MAPPED) + 1:]
    return [line for line in after if line.startswith("frames ")]


@case("fault-plugin-freed-before-its-first-tick-without-settings")
def freed_before_first_tick(ctx):
    # No Skyvette.ini: [Input] PollMs is 0, so no poller pins the module, and
    # no tick has started the sound engine. The hook still holds the thread
    # the binding registered, with its table in the plug-in's memory.
    folder = ctx.game_folder(hook="world")
    shutil.copy(ctx.binary("testhost", "worldpad", "xinput1_3.dll"), folder)
    expect(not os.path.exists(os.path.join(folder, "Skyvette.ini")), "no settings file")
    out = ctx.play(folder, "hook", "world:ground", "plugin", "init", "unload", "pace:0", "frames:3",
                   "sleep:200", "frames:3")
    expect(STILL_MAPPED in out, "the plug-in should stay mapped")
    expect(ticks_after_unload(out), "the hook ticked the thread after the unload")
    expect(any(t.startswith("Config loaded (Skyvette.ini absent; defaults)") for t in log_texts(folder)),
           "it ran on the defaults")


@case("fault-idle-plugin-freed")
def idle_plugin_freed(ctx):
    # The plain hook serves no core native: the plug-in stays idle, starts
    # neither the poller nor the sound engine, and is freed after some ticks.
    folder = ctx.game_folder()
    write_settings(folder, QUIET_SETTINGS)
    out = ctx.gamehost(folder, "hook", "plugin", "init", "frames:3", "unload", "frames:3", "threads")
    expect(STILL_MAPPED in out, "the plug-in should stay mapped")
    expect(any(line.startswith("frames 3: 3 tick(s)") for line in ticks_after_unload(out)),
           "the idle thread went on ticking")
    expect(IDLE in log_texts(folder), "the plug-in was idle")


@case("fault-plugin-freed-during-a-command-flood")
def freed_during_flood(ctx):
    # Another module's threads call SV_Command without pause while the
    # loader frees the plug-in: they must not find its code gone.
    folder = ctx.game_folder()
    write_settings(folder, QUIET_SETTINGS)
    shutil.copy(ctx.binary("testhost", "companions", "HarborCore.asi"), folder)
    out = ctx.gamehost(folder, "hook", "plugin", "init", "load:HarborCore.asi",
                       "flood:HarborCore.asi,4,2000000000,0,hud:toggle+arm:on", "sleep:20", "unload",
                       "flood-calls:HarborCore.asi", "sleep:100", "flood-stop:HarborCore.asi",
                       "flood-wait:HarborCore.asi", "frames:2")
    expect(STILL_MAPPED in out, "the plug-in should stay mapped")
    calls = [int(line.split()[1]) for line in out if line.startswith("flood-calls: ")]
    expect(0 < calls[0] < calls[1], f"the senders were calling before the unload and went on after it: {calls}")
    wait = next(line for line in out if line.startswith("flood-wait: "))
    counts = dict(item.split("=") for item in wait[len("flood-wait: "):].split())
    expect_equal(counts["gave-up"], "0", "no sender gave up")


HELD_LINE = ("Skyvette.ini could not be read (another program holds it open): the settings in force stay until it "
             "can be read")
READ_AGAIN = "Skyvette.ini can be read again: unchanged, the settings in force stay"


@case("fault-settings-held-open-by-another-program")
def settings_held(ctx):
    # Another program opens Skyvette.ini sharing nothing for 4 s, longer than
    # a deleted file's grace: the profile reader then answers 0 for [Live]
    # Serial, and the file cannot be opened. The settings in force stay (the
    # menu rule off, the car answers), the log says why once, and the file is
    # read again when it is let go.
    folder = ctx.world_folder(QUIET_SETTINGS + "[Live]\r\nSerial=3\r\n")
    out = ctx.world(folder, "frames:70", "hold:Skyvette.ini", "frames:240", "status", "release:Skyvette.ini",
                    "frames:70", "status")
    found = statuses(out)
    expect_equal([dict(s["menu"])["required"] for s in found], [False, False], "[Rules] RequireHostMenuState stays off")
    texts = log_texts(folder)
    expect_equal([t for t in texts if t == HELD_LINE], [HELD_LINE], "said once, with the reason")
    expect_equal([t for t in texts if t == READ_AGAIN], [READ_AGAIN], "and when it can be read again")
    expect(not any(t.startswith("Config reloaded") for t in texts), f"no reload, no defaults: {texts}")


@case("fault-settings-path-is-a-folder")
def settings_folder(ctx):
    folder = ctx.game_folder()
    os.makedirs(os.path.join(folder, "Skyvette.ini"))
    ctx.gamehost(folder, "plugin", "hook", "init", "frames:2")
    texts = log_texts(folder)
    expect(any(t.startswith("Config loaded (Skyvette.ini is a folder; defaults): ") for t in texts),
           f"the summary says it is a folder: {texts[:4]}")


@case("fault-log-deleted-while-the-game-runs")
def log_deleted(ctx):
    # Deleted from outside while the plug-in holds it open (as an immediate
    # deletion does): its handle writes into nothing until the log is made anew.
    folder = ctx.world_folder()
    log = os.path.join(folder, "Skyvette.log")

    def delete_once_loaded():
        for _ in range(1000):
            if os.path.exists(log) and b"Config loaded" in read_bytes(log):
                os.remove(log)
                return
            time.sleep(0.01)

    deleter = threading.Thread(target=delete_once_loaded)
    deleter.start()
    ctx.world(folder, "frames:150", "serial:2", "until-log:90,Config reloaded")
    deleter.join()
    texts = log_texts(folder)
    expect(any(t.startswith("Config reloaded from Skyvette.ini") for t in texts), f"the new log's lines: {texts}")
    expect(not any(t.startswith("Config loaded") for t in texts), "the new log starts after the deletion")


@case("fault-log-renamed-away-while-the-game-runs")
def log_renamed(ctx):
    folder = ctx.world_folder()
    ctx.world(folder, "frames:2", "rename:Skyvette.log,kept.log", "frames:70", "serial:2",
              "until-log:90,Config reloaded")
    expect(any(t.startswith("Config reloaded from Skyvette.ini") for t in log_texts(folder)), "the new log")
    expect(any(t.startswith("Config loaded from Skyvette.ini") for t in log_texts(folder, "kept.log")),
           "the renamed log keeps what it had")


@case("fault-log-that-cannot-be-rotated-is-emptied")
def log_rotation_refused(ctx):
    folder = ctx.game_folder()
    write_settings(folder, QUIET_SETTINGS)
    write_bytes(os.path.join(folder, "Skyvette.log"), b"x" * ROTATE_ABOVE + b"\r\n")
    os.makedirs(os.path.join(folder, "Skyvette.log.old"))
    ctx.gamehost(folder, "hook", "plugin", "init", "frames:2")
    size = os.path.getsize(os.path.join(folder, "Skyvette.log"))
    expect(size < 65536, f"the log should be emptied, not grow past the cap ({size} bytes)")
    expect_equal(log_texts(folder)[0], ROTATION_REFUSED, "the log says why")


@case("fault-log-path-is-a-folder")
def log_is_a_folder(ctx):
    folder = ctx.world_folder()
    os.makedirs(os.path.join(folder, "Skyvette.log"))
    out = ctx.world(folder, UNPACED, "frames:70", "status")
    found = statuses(out)
    expect(found, "a status file should be written")
    faults = dict(found[-1]["faults"])
    expect(faults["logLinesLost"] > 0, f"lost log lines should be counted: {faults}")


@case("fault-status-path-is-a-folder")
def status_is_a_folder(ctx):
    folder = ctx.world_folder()
    os.makedirs(os.path.join(folder, "Skyvette.status.json"))
    ctx.world(folder, UNPACED, "frames:130")
    texts = log_texts(folder)
    expect_equal([t for t in texts if t == STATUS_LOST], [STATUS_LOST], "said once")
    expect(os.path.isdir(os.path.join(folder, "Skyvette.status.json")), "the folder stays")


if __name__ == "__main__":
    sys.exit(driver_main(CASES, TickContext))
