#!/usr/bin/env python3
"""The companion modules and the command API under Wine: the real
Skyvette.asi in gamehost.exe with the simulated world ("world:ground"), and
the companion module doubles (testhost/companions) loaded beside it in the
combinations of each case. Frames run unpaced ("pace:0") at the largest
frame time, so that a status file comes every 15 frames.

    companion_wine_cases.py --build-dir B --list
    companion_wine_cases.py --build-dir B CASE
"""
import json
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_cases import Context, driver_main, expect, expect_equal, log_texts, registrar  # noqa: E402

CASES = {}
case = registrar(CASES)

COMPANIONS = ("HelmInput", "HarborCore", "PadRelay", "HushRide", "SlimPanel")
HERITAGE = "Harbor Heritage.asi"
# Unpaced frames at the clamp's 0.0667 s: a status file every 15 frames.
FAST = ("dt:0.0667", "pace:0")
ROW_FRAMES = "frames:16"


class CompanionContext(Context):
    def companion_folder(self, settings, switch_pad=False, sub="game"):
        """A world folder with Skyvette.ini and every double: "full/NAME.asi",
        "bare/NAME.asi" (no HC_ exports), "supported/" and "other/" heritage."""
        folder = self.world_folder(sub=sub)
        with open(os.path.join(folder, "Skyvette.ini"), "w", newline="") as f:
            f.write(settings)
        built = self.binary("testhost", "companions")
        for sub_folder in ("full", "bare", "supported", "other"):
            os.makedirs(os.path.join(folder, sub_folder), exist_ok=True)
        for name in COMPANIONS:
            shutil.copy(os.path.join(built, name + ".asi"), os.path.join(folder, "full"))
            shutil.copy(os.path.join(built, "bare", "Companion.asi"), os.path.join(folder, "bare", name + ".asi"))
        shutil.copy(os.path.join(built, "heritage-supported", "HarborHeritage.asi"),
                    os.path.join(folder, "supported", HERITAGE))
        shutil.copy(os.path.join(built, "heritage-other", "HarborHeritage.asi"), os.path.join(folder, "other", HERITAGE))
        if switch_pad:
            # The Switch pad module as the pad source makes the platform Switch.
            shutil.copy(self.binary("testhost", "padmodule", "xinput1_3.dll"), folder)
        return folder

    def world(self, folder, *steps):
        lines = self.play(folder, "hook", "world:ground", "plugin", "init", *FAST, *steps, "misuse")
        expect("misuse: 0" in lines, "the plug-in called the world only as the game expects")
        return lines


def statuses(out):
    return [json.loads(line[len("status: "):]) for line in out if line.startswith("status: ")]


SETTINGS = "[Debug]\r\nLogNatives=0\r\n"

# A module of a row: (folder, file name, menu answer or None for the bare build).
def full(name, answer):
    return ("full", name + ".asi", answer)


def bare(name):
    return ("bare", name + ".asi", None)


def heritage(kind, open_flag=0):
    return (kind, HERITAGE, open_flag)


# (what, modules, state, reason, knownOpen, blocking with RequireHostMenuState on)
HELM_ROWS = [
    ("none", [], 0, "expected-host-absent", False, True),
    ("helm closed", [full("HelmInput", 1)], 1, "host-closed", False, False),
    ("harbor open", [full("HarborCore", 2)], 2, "host-open", True, True),
    ("harbor unknown", [full("HarborCore", 0)], 0, "host-unknown", False, True),
    ("harbor out of range", [full("HarborCore", 3)], 0, "host-invalid-value", False, True),
    ("harbor without export", [bare("HarborCore")], 0, "host-export-missing", False, True),
    ("helm without export", [bare("HelmInput")], 0, "host-export-missing", False, True),
    ("switch module on helm", [full("PadRelay", 1)], 0, "unexpected-host-module", False, True),
    ("switch module without export on helm", [bare("PadRelay")], 0, "unexpected-host-module", False, True),
    ("quiet module without export on helm", [bare("HushRide")], 0, "unexpected-host-module", False, True),
    ("quiet module open on helm", [full("HushRide", 2)], 0, "unexpected-host-module", True, True),
    ("heritage supported closed, host closed", [full("HarborCore", 1), heritage("supported", 0)], 1, "host-closed",
     False, False),
    ("heritage supported open, host closed", [full("HarborCore", 1), heritage("supported", 1)], 2, "heritage-open",
     True, True),
    ("heritage unsupported, host closed", [full("HarborCore", 1), heritage("other", 1)], 0,
     "heritage-unsupported-or-unknown", False, True),
    ("heritage open alone", [heritage("supported", 1)], 2, "heritage-open", True, True),
    ("two hosts", [full("HelmInput", 1), full("PadRelay", 1)], 0, "multiple-host-modules", False, True),
    ("two hosts and heritage open", [full("HarborCore", 1), full("HushRide", 1), heritage("supported", 1)], 0,
     "multiple-host-modules", True, True),
]
SWITCH_ROWS = [
    ("switch module closed", [full("PadRelay", 1)], 1, "host-closed", False, False),
    ("switch module open", [full("PadRelay", 2)], 2, "host-open", True, True),
    ("switch module out of range", [full("PadRelay", -1)], 0, "host-invalid-value", False, True),
    ("switch module without export", [bare("PadRelay")], 0, "host-export-missing", False, True),
    ("quiet module without export", [bare("HushRide")], 0, "host-export-missing", False, True),
    ("quiet module closed", [full("HushRide", 1)], 1, "host-closed", False, False),
    ("host open on switch", [full("HarborCore", 2)], 0, "unexpected-host-module", True, True),
    ("host closed on switch", [full("HarborCore", 1)], 0, "unexpected-host-module", False, True),
]


def row_steps(modules):
    load, unload = [], []
    for folder, name, answer in modules:
        load.append(f"load:{folder}\\{name}")
        if answer is not None:
            load.append(f"set:{name},menu={answer}")
        if name == HERITAGE:
            load.append(f"report:{name}")
        unload.append(f"unload:{name}")
    return load + [ROW_FRAMES, "status"] + unload


def check_rows(ctx, rows, switch_pad, expected_mask):
    game = ctx.companion_folder(SETTINGS, switch_pad=switch_pad)
    steps = []
    for _, modules, *_ in rows:
        steps += row_steps(modules)
    out = ctx.world(game, *steps)
    found = statuses(out)
    expect_equal(len(found), len(rows), "one status file per row")
    for (what, modules, state, reason, known_open, blocking), status in zip(rows, found):
        menu = status["menu"]
        got = (menu["state"], menu["reason"], menu["knownOpen"], menu["blocking"], menu["expectedMask"])
        expect_equal(got, (state, reason, known_open, blocking, expected_mask), f"row '{what}' (state, reason, "
                     "knownOpen, blocking, expectedMask)")
        expect_equal(menu["required"], True, "RequireHostMenuState is on by default")
        heritage_kind = next((m[0] for m in modules if m[1] == HERITAGE), None)
        expect_equal((menu["heritageLoaded"], menu["heritageSupported"]),
                     (heritage_kind is not None, heritage_kind == "supported"), f"row '{what}' heritage")
    # The heritage doubles as loaded: the supported build's header, or the linker's.
    for line in (l for l in out if l.startswith("report: " + HERITAGE)):
        expect(line.endswith("timestamp=69A86643 image=001D2000") or "timestamp=69A86643" not in line, line)
    supported = [l for l in out if l.startswith("report: " + HERITAGE) and l.endswith("timestamp=69A86643 image=001D2000")]
    expect_equal(len(supported), sum(1 for _, m, *_ in rows for f, n, _ in m if n == HERITAGE and f == "supported"),
                 "the supported heritage double carries its build's stamp and size when loaded")
    return game


@case("companions-menu-state-table")
def menu_state_table(ctx):
    check_rows(ctx, HELM_ROWS, False, 1)


@case("companions-menu-state-table-on-the-switch-platform")
def menu_state_table_switch(ctx):
    check_rows(ctx, SWITCH_ROWS, True, 6)


@case("companions-found-when-loaded-before-the-plugin-or-named-in-another-case")
def found_before_and_by_case(ctx):
    """A companion loaded before the plug-in starts is found; so is one whose file name differs in case from
    the name the plug-in asks for, loaded while it runs; once unloaded, neither is found."""
    game = ctx.companion_folder(SETTINGS)
    os.makedirs(os.path.join(game, "lower"))
    shutil.copy(os.path.join(game, "full", "HarborCore.asi"), os.path.join(game, "lower", "harborcore.asi"))
    out = ctx.play(game, "hook", "world:ground", "load:full\\HelmInput.asi", "set:HelmInput.asi,menu=1", "plugin",
                   "init", *FAST, ROW_FRAMES, "status", "unload:HelmInput.asi", ROW_FRAMES, "status",
                   "load:lower\\harborcore.asi", "set:harborcore.asi,menu=2", ROW_FRAMES, "status",
                   "unload:harborcore.asi", ROW_FRAMES, "status", "misuse")
    expect("misuse: 0" in out, "the plug-in called the world only as the game expects")
    got = [(s["menu"]["state"], s["menu"]["reason"]) for s in statuses(out)]
    expect_equal(got, [(1, "host-closed"), (0, "expected-host-absent"), (2, "host-open"), (0, "expected-host-absent")],
                 "the menu state after each load and unload")


@case("companions-without-host-module-and-rule-off-the-plugin-runs")
def without_host(ctx):
    game = ctx.companion_folder(SETTINGS + "[Rules]\r\nRequireHostMenuState=0\r\n")
    out = ctx.world(game, ROW_FRAMES, "status")
    menu = statuses(out)[-1]["menu"]
    expect_equal((menu["state"], menu["reason"], menu["required"], menu["blocking"]),
                 (0, "expected-host-absent", False, False), "alone, with the rule off")


@case("companions-platform-files-and-exports")
def platform_files_and_exports(ctx):
    """The Win32 services of slots 8 to 11 on real files and the real doubles."""
    folder = ctx.checks_folder()
    built = ctx.binary("testhost", "companions")
    os.makedirs(os.path.join(folder, "full"), exist_ok=True)
    for name in ("SlimPanel", "HelmInput"):
        shutil.copy(os.path.join(built, name + ".asi"), os.path.join(folder, "full"))
    for command in (["pad-relay-mode"], ["companion-ini"], ["companion-exports", "full"], ["services"]):
        out = ctx.checks(folder, *command)
        expect(out[-1:] == ["PASS"], f"{command[0]}: {out}")
    log = log_texts(folder)
    expect_equal(log.count("Systems panel: SlimPanel HC_SetOverlayV1 found; the panel is drawn by SlimPanel (D3DX)."), 1,
                 "the overlay's line, once")


@case("companions-panel-handed-to-the-overlay-module")
def panel_to_overlay(ctx):
    """The PANEL style with SlimPanel loaded: the module gets the 7176-byte frame and the plug-in draws
    nothing; when the module declines, the plug-in draws the box itself in the same frame; the TEXT style
    withdraws the module's frame."""
    game = ctx.companion_folder(SETTINGS + "[Rules]\r\nRequireHostMenuState=0\r\n[Features]\r\nHint=0\r\n"
                                "[Hud]\r\nStyle=PANEL\r\n")
    out = ctx.world(game, "load:full\\SlimPanel.asi", "drive", "frames:50", "report:SlimPanel.asi", "screen",
                    "set:SlimPanel.asi,overlay=0", "frames:1", "report:SlimPanel.asi", "screen")
    reports = [dict(item.split("=", 1) for item in line.split()[2:]) for line in out
               if line.startswith("report: SlimPanel.asi ")]
    screens = [line for line in out if re.fullmatch(r"screen: \d+ rectangles, \d+ texts", line)]
    expect_equal(len(reports), 2, "two reports")
    expect_equal(len(screens), 2, "two screen records")
    taken = reports[0]
    expect(int(taken["overlay-calls"]) >= 40, f"a frame each tick: {taken}")
    expect_equal(taken["size"], "7176", "the frame's size")
    expect(int(taken["items"]) > 40, f"the segmented box for the module: {taken}")
    expect_equal(screens[0], "screen: 0 rectangles, 0 texts", "the module draws it: the plug-in draws nothing")
    declined = reports[1]
    expect_equal(int(declined["overlay-calls"]), int(taken["overlay-calls"]) + 2,
                 "the declined frame, then the empty one that withdraws it")
    expect_equal(declined["items"], "0", "the last frame sent is empty")
    rects = int(screens[1].split()[1])
    expect(rects >= 20, f"declined: the plug-in drew the box in the same frame ({screens[1]})")
    expect(any(line.endswith('"SKYVETTE"') for line in out), "and its title")


@case("companions-overlay-module-loaded-again-elsewhere")
def overlay_loaded_again(ctx):
    """SlimPanel unloaded between two frames, the squatter (the same code under another name) mapped at its
    old base, SlimPanel loaded again elsewhere: the next frames go to the new SlimPanel's own export, never
    to the squatter through the export kept from the first load."""
    game = ctx.companion_folder(SETTINGS + "[Rules]\r\nRequireHostMenuState=0\r\n[Features]\r\nHint=0\r\n"
                                "[Hud]\r\nStyle=PANEL\r\n")
    shutil.copy(os.path.join(ctx.binary("testhost", "companions", "squatter"), "Squatter.asi"),
                os.path.join(game, "full"))
    out = ctx.world(game, "load:full\\SlimPanel.asi", "drive", "frames:10", "report:SlimPanel.asi",
                    "unload:SlimPanel.asi", "load:full\\Squatter.asi", "load:full\\SlimPanel.asi", "frames:10",
                    "report:Squatter.asi", "report:SlimPanel.asi", "screen")
    bases = [tuple(line.split()[1::2]) for line in out if re.fullmatch(r"load: \S+ at 0x[0-9A-F]{8}", line)]
    expect_equal([name for name, _ in bases], ["SlimPanel.asi", "Squatter.asi", "SlimPanel.asi"], "the loads")
    expect_equal(bases[1][1], bases[0][1], "the squatter took SlimPanel's old base")
    expect(bases[2][1] != bases[0][1], "SlimPanel came back elsewhere")
    reports = {line.split()[1]: dict(item.split("=", 1) for item in line.split()[2:]) for line in out
               if line.startswith("report: ")}
    expect_equal(reports["Squatter.asi"]["overlay-calls"], "0", "nothing reached the squatter")
    expect_equal(int(reports["SlimPanel.asi"]["overlay-calls"]), 10, "the new SlimPanel took every frame")
    expect_equal(log_texts(game).count("Systems panel: SlimPanel HC_SetOverlayV1 found; the panel is drawn by "
                                       "SlimPanel (D3DX)."), 2, "found in each load, said each time")
    expect("screen: 0 rectangles, 0 texts" in out, "the module draws the panel, the plug-in draws nothing")


@case("companions-command-text-at-the-end-of-readable-memory")
def command_at_memory_end(ctx):
    """A text with no zero in its first 33 bytes is refused on its length, without a look past them; a text
    whose zero is the last readable byte is taken."""
    game = ctx.companion_folder(SETTINGS + "[Rules]\r\nRequireHostMenuState=0\r\n")
    long_text = "hud:off" + "x" * 26
    out = ctx.world(game, "frames:2", f"command-before-noaccess:{long_text}", "command-at-page-end:" + "hud:off",
                    "command-at-page-end:" + "w" * 32, "frames:2", "state")
    expect(f"command: 33 byte(s) before a page without access, no zero among them -> 0" in out,
           "33 bytes without a zero: refused, and nothing read past them")
    expect("command: 8 byte(s) before a page without access, the last one zero -> 1" in out, "a command taken")
    expect("command: 33 byte(s) before a page without access, the last one zero -> 0" in out,
           "32 characters are no command")
    state = [line for line in out if line.startswith("state: ")][-1]
    expect(";hud=0;" in state, f"the command ran: {state}")


@case("companions-commands-from-four-threads")
def commands_from_threads(ctx):
    game = ctx.companion_folder(SETTINGS + "[Rules]\r\nRequireHostMenuState=0\r\n")
    names = "hud:toggle+wing:next+stick:toggle+water:off"
    out = ctx.world(game, ROW_FRAMES, "load:full\\HelmInput.asi", "set:HelmInput.asi,menu=1",
                    # No tick in between: of 4 x 5 commands exactly eight get in.
                    f"flood:HelmInput.asi,4,5,0,{names}", "flood-wait:HelmInput.asi", "frames:1", "state",
                    # Senders that retry while the game runs: every command gets in and runs once. The
                    # senders race the ticks in real time, so these frames are paced: unpaced, 40 ticks
                    # can end before the senders have sent a tenth of their commands.
                    "pace:1", f"flood:HelmInput.asi,4,30,1,{names}", "frames:40", "flood-wait:HelmInput.asi",
                    "pace:0", "frames:2",
                    "state", "command:hud:off", "command:HUD:OFF", "command:hud:offx", "frames:1", "state")
    waits = [line[len("flood-wait: "):].split() for line in out if line.startswith("flood-wait: ")]
    expect_equal(len(waits), 2, "two floods")
    first = dict(item.split("=") for item in waits[0])
    accepted = sum(int(first[n]) for n in names.split("+"))
    expect_equal(accepted, 8, f"exactly eight of twenty got in: {waits[0]}")
    expect_equal(int(first["refused"]), 12, "the other twelve were refused")
    second = dict(item.split("=") for item in waits[1])
    expect_equal([int(second[n]) for n in names.split("+")], [30, 30, 30, 30], f"every retried command got in: {waits[1]}")
    expect_equal(second["gave-up"], "0", "no sender gave up")
    api = [t[len("API "):] for t in log_texts(game) if t.startswith("API ")]
    for n in names.split("+"):
        expect_equal(api.count(n), int(first[n]) + 30, f"{n} ran once per command that got in")
    expect_equal(api[-1], "hud:off", "the single command ran last")
    expect("command: hud:off -> 1" in out and "command: HUD:OFF -> 0" in out and "command: hud:offx -> 0" in out,
           "the export refuses what is not a command")
    state = [line for line in out if line.startswith("state: ")][-1]
    expect(";hud=0;" in state, f"hud:off shows in the state string: {state}")



@case("api-example-module-reads-the-state-and-sends-a-command")
def api_example_module(ctx):
    """docs/API.md's example, built with the mingw toolchain, in gamehost beside the real Skyvette.asi: its
    own thread finds the exports, logs each new state string, and once the player sits in the car sends
    "hud:off", which the next tick carries out."""
    game = ctx.companion_folder(SETTINGS + "[Rules]\r\nRequireHostMenuState=0\r\n")
    shutil.copy(ctx.binary("tests", "wine", "SkyvetteWatch.asi"), game)
    # The module polls twice a second on its own thread: the sleeps give it the time.
    out = ctx.world(game, "frames:4", "load:SkyvetteWatch.asi", "sleep:1500", "drive", "frames:4", "sleep:1500",
                    "frames:2", "state", "sleep:1500")
    state = [line for line in out if line.startswith("state: ")][-1]
    expect(";inCar=1;" in state and ";hud=0;" in state, f"the module's hud:off ran: {state}")
    path = os.path.join(game, "SkyvetteWatch.log")
    expect(os.path.exists(path), "the module wrote SkyvetteWatch.log beside itself")
    with open(path) as f:
        lines = f.read().splitlines()
    expect(len(lines) >= 4, f"the module's log: {lines}")
    expect(all(l.startswith("ver=") or l == "sent hud:off" for l in lines), f"only states and the command: {lines}")
    expect(";inCar=0;" in lines[0] and ";hud=1;" in lines[0], f"first the player on foot: {lines[0]}")
    sent = lines.index("sent hud:off") if "sent hud:off" in lines else -1
    expect(sent > 0 and ";inCar=1;" in lines[sent - 1] and ";hud=1;" in lines[sent - 1],
           f"the command followed the first state in the car: {lines}")
    expect(any(";inCar=1;" in l and ";hud=0;" in l for l in lines[sent + 1:]), f"then the HUD off: {lines}")
    expect(lines.count("sent hud:off") == 1, "sent once")
    expect_equal([t for t in log_texts(game) if t.startswith("API ")], ["API hud:off"], "the tick ran it")


if __name__ == "__main__":
    sys.exit(driver_main(CASES, CompanionContext))
