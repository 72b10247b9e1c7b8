#!/usr/bin/env python3
"""The built-in scenarios of the simulated game under Wine: the real
Skyvette.asi in gamehost.exe, with the world inside the "world" ScriptHook.dll
double and its pad served by the world's xinput1_3.dll (testhost/worldpad).
The same scenario also runs in-process (`skyvette sim`, host build) and both
must log the same texts.

    sim_wine_cases.py --build-dir B --list
    sim_wine_cases.py --build-dir B CASE

The in-process side needs the host build's tool: SKYVETTE_HOST_TOOL, else
B/../host/tools/skyvette (scripts/test.sh builds the host build first).
"""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_cases import Context, driver_main, expect, expect_equal, log_texts, registrar  # noqa: E402

CASES = {}
case = registrar(CASES)

# The game's main module differs: gamehost.exe under Wine, none in-process.
GAME_IMAGE = re.compile(r"game EXE timestamp=[0-9A-F]{8} image=[0-9A-F]{8}")
AUDIO_IMAGE = re.compile(r"unknown game EXE \(timestamp [0-9A-F]{8}, image [0-9A-F]{8}\)")


# The sound engine's lines come from the audio thread, which only the real
# plug-in starts (the in-process host has no wave-out device), at times of
# their own.
SOUND_ENGINE_PREFIX = "sfx: "


# The date and time of the start: the in-process host has no wall clock.
START_DATE = "Started "


def comparable(texts):
    return [AUDIO_IMAGE.sub("unknown game EXE (…)", GAME_IMAGE.sub("game EXE timestamp=… image=…", text))
            for text in texts if not text.startswith(SOUND_ENGINE_PREFIX) and not text.startswith(START_DATE)]


class SimContext(Context):
    def host_tool(self):
        return self.host_tool_path()

    def in_process(self, scenario, folder):
        result = subprocess.run([self.host_tool(), "sim", scenario, "--out", folder], capture_output=True,
                                text=True, timeout=240)
        for line in result.stdout.splitlines():
            print("  >", line)
        expect_equal(result.returncode, 0, f"skyvette sim {scenario} exit code")
        return result.stdout.splitlines()


def check_lines(lines):
    return [line.strip() for line in lines if line.startswith("  ") and line.strip()[:5] in ("PASS ", "FAIL ", "SKIP ")]


@case("sim-demo-logs-the-same-texts-in-process-and-under-wine")
def demo_same_log(ctx):
    inprocess = os.path.join(ctx.root, "in-process")
    ctx.in_process("demo", inprocess)
    game = ctx.world_folder()
    # The very settings the in-process run read.
    shutil.copy(os.path.join(inprocess, "Skyvette.ini"), game)
    out = ctx.play(game, "hook", "world:demo", "plugin", "init", "run", "effects", "destroy")
    expect("world: demo set up, the folder's Skyvette.ini kept" in out, "the in-process run's settings were used")
    expect("run: every check passed" in out, "every check the Wine run can answer passed")
    expect(any(line.startswith("run: 1441 frames, 24.02 s of world time") for line in out), "the whole timeline ran")
    expect(any(line.endswith(", completed, 0 unexpected call(s)") for line in out),
           "the plug-in called the world only as the game expects")
    # Without SV_GetState the Wine run cannot tell the flight mode: those
    # checks are skipped there; every other check is the same.
    for line in check_lines(out):
        expect(line.startswith("PASS ") or "nothing answers FlightMode" in line, line)

    wine_log = comparable(log_texts(game))
    inprocess_log = comparable(log_texts(inprocess))
    expect("Systems ARMED" in wine_log, "the pad's LB + R3 chord reached the plug-in under Wine")
    # The real plug-in's audio thread opened Wine's winmm on the null device.
    expect("sfx: waveOut open at 48000 Hz (direct), 4 x 480 frames (40 ms), up to 10 buffers" in log_texts(game),
           "the sound engine opened the wave-out device")
    if wine_log != inprocess_log:
        import difflib
        diff = "\n".join(difflib.unified_diff(inprocess_log, wine_log, "in-process", "wine", lineterm=""))
        expect(False, "the two runs logged different texts:\n" + diff)
    for name in ("track.csv", "track.svg", "Skyvette.status.json"):
        expect(os.path.getsize(os.path.join(game, name)) > 0, f"{name} written under Wine")
    # The flight showed its jets in the world's effect record, and every loop ended.
    effects = [line for line in out if line.startswith("effects: ")]
    expect(len(effects) == 1, "the world's effect record was printed")
    found = re.match(r"effects: (\d+) looping on cars \((\d+) ended, 0 live\), at most (\d+) at once", effects[0])
    expect(found is not None, "every looping effect ended: " + effects[0])
    loops, ended, most = (int(n) for n in found.groups())
    expect(loops >= 12 and ended == loops, "the vent's jets and the flight's lift jets started and stopped")
    expect(most >= 4 and "shot_directed_steam" in effects[0], "jets burned together: " + effects[0])


def log_stamps(folder, text):
    """The millisecond stamps of the log lines whose text is `text`."""
    stamps = []
    with open(os.path.join(folder, "Skyvette.log"), encoding="utf-8", errors="replace") as f:
        for line in f:
            found = re.match(r"\[(\d+)\] (.*?)\r?$", line)
            if found and found.group(2) == text:
                stamps.append(int(found.group(1)))
    return stamps


def capture_rms(samples, from_s, to_s, rate=48000):
    """RMS of both channels over [from_s, to_s) of a raw stereo capture, in LSB."""
    a, b = max(0, int(from_s * rate)), min(len(samples) // 2, int(to_s * rate))
    if b <= a:
        return 0.0
    part = samples[2 * a:2 * b]
    return (sum(x * x for x in part) / len(part)) ** 0.5


@case("sim-demo-flight-is-heard-through-alsa")
def demo_heard(ctx):
    """The real audio thread plays the demo into ALSA's file device: silent
    before the systems are armed, loud while the car flies."""
    import struct
    import winerun
    game = ctx.world_folder()
    pack = os.path.join(ctx.build_dir, "..", "host", "sfx")
    expect(os.path.exists(os.path.join(pack, "jet_lift_hi.wav")),
           f"the host build's sound pack {pack} is missing: build build/host first (scripts/test.sh does)")
    shutil.copytree(pack, os.path.join(game, "Skyvette", "sfx"), ignore=shutil.ignore_patterns(".*"))
    capture = os.path.join(game, "capture.raw")
    # The audio fades out while no window of the game has the foreground, and
    # without a display Wine makes no window: its null graphics driver does,
    # for this case only (it runs alone). The desktop takes its driver when
    # the server starts, so the server is started again around the case.
    env = winerun.wine_environment(ctx.build_dir)
    drivers = ["wine", "reg", "add", "HKCU\\Software\\Wine\\Drivers", "/v", "Graphics"]
    winerun.stop_server(env)
    subprocess.run(drivers + ["/d", "null", "/f"], env=env, timeout=60, **winerun.QUIET)
    winerun.wait_server(env)
    try:
        result = winerun.run(ctx.build_dir, game, [os.path.join(game, "gamehost.exe"), "window", "hook", "world:demo",
                                                   "plugin", "init", "run", "destroy"],
                             timeout=240, dll_overrides="xinput1_3=n,b",
                             alsa_config_path=winerun.capture_alsa_config(game, capture))
    finally:
        drivers[2] = "delete"
        subprocess.run(drivers + ["/f"], env=env, timeout=60, **winerun.QUIET)
        winerun.wait_server(env)
        winerun.warm_server(env)
    for line in result.stdout.replace("\r\n", "\n").splitlines():
        print("  |", line)
    expect_equal(result.returncode, 0, "gamehost.exe exit code")
    expect("window: in the foreground" in result.stdout, "the game's window has the foreground")
    expect("sfx: bank loaded: 50/50 sounds" in " ".join(log_texts(game)), "the audio thread loaded the whole pack")
    opened = [stamp for text in ("sfx: waveOut open at 48000 Hz (direct), 4 x 480 frames (40 ms), up to 10 buffers",)
              for stamp in log_stamps(game, text)]
    armed = log_stamps(game, "Systems ARMED")
    flying = log_stamps(game, "Flight ON")
    expect(len(opened) == 1 and len(armed) == 1 and flying, "the device opened, the car was armed and flew")
    with open(capture, "rb") as f:
        data = f.read()
    samples = struct.unpack("<%dh" % (len(data) // 2), data[:len(data) // 2 * 2])
    # Capture time 0 is the device's start; the queue adds 40 ms, Wine some more.
    arm_s = (armed[0] - opened[0]) / 1000.0
    fly_s = (flying[0] - opened[0]) / 1000.0
    before = capture_rms(samples, 0.0, arm_s - 0.2)
    during = capture_rms(samples, fly_s + 1.0, fly_s + 4.0)
    print(f"  captured {len(samples) // 96000:.0f} s; RMS before arming {before:.1f}, flying {during:.1f} (LSB)")
    expect(before < 200.0, f"silent before arming (RMS {before:.1f} LSB)")
    expect(during > 1000.0, f"the flight is heard (RMS {during:.1f} LSB)")


def unpacked_package(ctx, sub="install"):
    """The player's zip, built by scripts/package.sh and unpacked into a game
    folder beside the stand-ins for the game. Returns the folder, the build's
    version text and the zip's names."""
    root = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    host_build = os.path.abspath(os.path.join(ctx.build_dir, "..", "host"))
    dist = os.path.join(ctx.root, "dist")
    if not os.path.isdir(dist):
        result = subprocess.run(["sh", os.path.join(root, "scripts", "package.sh"), host_build, ctx.build_dir, dist],
                                capture_output=True, text=True, timeout=240)
        print(result.stdout + result.stderr)
        expect_equal(result.returncode, 0, "scripts/package.sh exit code")
    zips = [name for name in os.listdir(dist) if name.startswith("Skyvette-") and name.endswith(".zip")]
    expect_equal(len(zips), 1, "one zip")
    with open(ctx.binary("skyvette-version.txt")) as f:
        version = f.read().strip()
    expect_equal(zips[0], "Skyvette-" + version[len("Skyvette "):] + ".zip", "the zip is named by the build's version")
    import zipfile
    install = os.path.join(ctx.root, sub)
    with zipfile.ZipFile(os.path.join(dist, zips[0])) as z:
        names = z.namelist()
        z.extractall(install)
    for part in (("testhost", "gamehost", "gamehost.exe"), ("testhost", "scripthook", "world", "ScriptHook.dll"),
                 ("testhost", "worldpad", "xinput1_3.dll")):
        shutil.copy(ctx.binary(*part), install)
    return install, version, names


# The setting a player without a host module changes, as both READMEs write it.
HOST_RULE = re.compile(r"^RequireHostMenuState *= *on\r?$", re.M)


@case("package-unzips-into-a-working-install")
def package_install(ctx):
    """The player's zip, unpacked into a game folder beside the stand-ins for
    the game: the plug-in loads its settings and its 50 sounds from there and
    plays the hop scenario."""
    install, version, names = unpacked_package(ctx)
    expect("Skyvette.asi" in names and "Skyvette.ini" in names and "Skyvette-README.txt" in names,
           "the zip holds the module, the settings and the player's README")
    expect_equal(len([n for n in names if n.startswith("Skyvette/sfx/") and n.endswith(".wav")]), 50, "50 sounds")
    # The player's README gives the build's own version, as the log's banner does.
    with open(os.path.join(install, "Skyvette-README.txt"), encoding="utf-8", newline="") as f:
        readme = f.read()
    expect("\r\nVersion " + version[len("Skyvette "):] + "\r\n" in readme, "the README names the build's version")
    # What the README tells a player who runs Skyvette without its host module.
    ini = os.path.join(install, "Skyvette.ini")
    with open(ini, newline="") as f:
        text = f.read()
    expect(HOST_RULE.search(text), "the default settings wait for the host module")
    with open(ini, "w", newline="") as f:
        f.write(HOST_RULE.sub("RequireHostMenuState=0\r", text))
    out = ctx.play(install, "hook", "world:hop", "plugin", "init", "run", "destroy")
    expect("world: hop set up, the folder's Skyvette.ini kept" in out, "the package's settings were used")
    expect("run: every check passed" in out, "the hop scenario passed from the installed folder")
    log = log_texts(install)
    expect(any(t.startswith("sfx: bank loaded: 50/50 sounds") for t in log), "the 50 sounds loaded from Skyvette/sfx")
    expect(any(t.startswith(version + " loaded; ") for t in log), "the banner shows the package's version")


# The words of the log, the screen, the status file and both READMEs.
HOST_WAIT = "Skyvette waits: no host module answers. Set [Rules] RequireHostMenuState = off in Skyvette.ini"


@case("package-first-run-says-why-then-flies-with-the-rule-off")
def package_first_run(ctx):
    """The zip unpacked as a player would, its Skyvette.ini untouched and no
    companion module: the car does nothing, and the log (in its first lines
    and once more at the first tick), the status file and, after a few
    seconds in the car, the screen say what to change. Changed as the README
    says, the car flies."""
    install, version, _ = unpacked_package(ctx)
    out = ctx.play(install, "hook", "world:first-run", "plugin", "init", "run", "screen:first-run.svg", "destroy")
    expect("world: first-run set up, the folder's Skyvette.ini kept" in out, "the package's own settings")
    expect("run: every check passed" in out, "the log line, the message on screen, no flight")
    # The world's recorded texts: the game's message line still shows it.
    messages = [line for line in out if line.startswith("screen: message ")]
    expect(len(messages) == 1 and messages[0].startswith(f'screen: message "{HOST_WAIT}" ('),
           f"the screen shows the message: {messages!r}")
    log = log_texts(install)
    expect_equal(log.count(HOST_WAIT + " (menu: expected-host-absent)"), 1, "the log line, once")
    # The first screenful: the banner, its date and time, the load, the plain summary.
    start = log.index("----")
    head = log[start:start + 12]
    expect(head[1].startswith(version + " loaded; "), f"the banner: {head[1]!r}")
    expect(head[2].startswith("Started "), f"the date and time: {head[2]!r}")
    for prefix in ("Game: ", "Car: ", "Controls: ", "Sound: "):
        expect(any(t.startswith(prefix) for t in head), f"the summary's {prefix!r} line among {head!r}")
    expect("Companions: " + HOST_WAIT in head, f"the summary says what to change: {head!r}")
    import json
    with open(os.path.join(install, "Skyvette.status.json"), encoding="utf-8") as f:
        status = json.load(f)
    expect_equal(status["lastError"], HOST_WAIT, "the status file's lastError")
    expect_equal(status["menu"]["reason"], "expected-host-absent", "the status file's menu reason")
    expect(status["menu"]["blocking"] is True and status["menu"]["required"] is True, "held by the rule")

    # The README's fix, in its own words.
    ini = os.path.join(install, "Skyvette.ini")
    with open(ini, newline="") as f:
        text = f.read()
    with open(ini, "w", newline="") as f:
        f.write(HOST_RULE.sub("RequireHostMenuState = off\r", text))
    os.remove(os.path.join(install, "Skyvette.log"))
    out = ctx.play(install, "hook", "world:first-flight", "plugin", "init", "run", "destroy")
    expect("world: first-flight set up, the folder's Skyvette.ini kept" in out, "the edited settings")
    expect("run: every check passed" in out, "the car flies")
    log = log_texts(install)
    expect(not any(t.startswith(HOST_WAIT) for t in log), "nothing to say with the rule off")
    expect("Companions: none loaded, none needed ([Rules] RequireHostMenuState is off)" in log, "the summary agrees")


# Groups whose loss goes through the Win32 layer's own paths: the script
# thread's id export (identity), the input prompt beside the pad (padinfo),
# the game's sound ids (sound); none of them is needed for the hop.
WITHHELD_GROUPS = ("identity", "padinfo", "sound")


@case("sim-world-each-of-a-few-feature-groups-missing-alone")
def groups_missing_alone(ctx):
    for group in WITHHELD_GROUPS:
        game = ctx.world_folder(sub=group)
        with open(os.path.join(game, "Skyvette.ini"), "w", newline="") as f:
            f.write("[Rules]\r\nRequireHostMenuState=0\r\n[Debug]\r\nLog=1\r\nLogNatives=0\r\n")
        out = ctx.play(game, "hook", f"withhold:{group}", "world:hop", "plugin", "init", "run", "destroy")
        expect(f"withhold: the natives of group {group}" in out, f"{group}: withheld")
        log = log_texts(game)
        line = f"feature group '{group}' disabled: a native is missing; everything else is unaffected"
        expect_equal(log.count(line), 1, f"{group}: the group's line")
        expect(any(t.startswith("Skyvette ready: ") for t in log), f"{group}: the plug-in is ready")
        expect("run: every check passed" in out, f"{group}: the hop still passes")
        expect(any(l.endswith(", completed, 0 unexpected call(s)") for l in out),
               f"{group}: the plug-in never called what the world does not serve")


NATIVE_LINE = re.compile(r"native ([A-Z0-9_]+)=0x([0-9A-F]{8}) group=([a-z-]+)( \(by hash\))?( MISSING)?")
SUMMARY = re.compile(r"Natives: (\d+)/76 resolved \((\d+) by hash\)")
LOG_NATIVES = "[Debug]\r\nLog=1\r\nLogNatives=1\r\n[Rules]\r\nRequireHostMenuState=0\r\n"


def natives_by(ctx, how):
    """The plug-in's resolution lines when the hook serves the world's natives `how`."""
    game = ctx.world_folder(sub=how)
    with open(os.path.join(game, "Skyvette.ini"), "w", newline="") as f:
        f.write(LOG_NATIVES)
    ctx.play(game, "hook", f"natives-by:{how}", "world:hop", "plugin", "init", "frames:3")
    log = log_texts(game)
    summaries = [SUMMARY.fullmatch(text) for text in log if text.startswith("Natives: ")]
    expect_equal(len(summaries), 1, "one summary line")
    # The main table's lines come before its summary; the blast table's after.
    main = log[:log.index(summaries[0].group(0))]
    lines = [NATIVE_LINE.fullmatch(text) for text in main if text.startswith("native ")]
    expect(all(lines), "every resolution line has its shape")
    expect_equal(len(lines), 76, "with LogNatives every native of the main table is logged")
    expect(not any(m.group(5) for m in lines), "nothing is missing")
    expect(all(m.group(2) != "00000000" for m in lines), "every address is given")
    by_hash = sum(1 for m in lines if m.group(4))
    expect_equal(summaries[0].groups(), ("76", str(by_hash)), "the summary counts the lines found by hash")
    expect(any(text.startswith("Skyvette ready: ") for text in log), "the plug-in is ready")
    return by_hash, log


@case("sim-world-natives-found-only-by-hash")
def natives_by_hash(ctx):
    by_hash, log = natives_by(ctx, "hash")
    expect_equal(by_hash, 76, "every native found by its hash")
    expect("Blast natives: 5/5 resolved (5 by hash)" in log, "the blast table too")


@case("sim-world-natives-found-by-name-and-by-hash")
def natives_mixed(ctx):
    by_hash, log = natives_by(ctx, "alternating")
    expect(0 < by_hash < 76, f"some natives by name, the others by hash ({by_hash} by hash)")
    expect(any(re.fullmatch(r"Blast natives: 5/5 resolved \(\d by hash\)", text) for text in log),
           "the blast summary")


@case("sim-world-hook-refuses-an-unknown-scenario")
def unknown_scenario(ctx):
    game = ctx.world_folder()
    out = ctx.play(game, "hook", "world:nonesuch", expect_code=1)
    expect_equal(out[-1], "world: no scenario nonesuch", "the refusal")
    expect(not os.path.exists(os.path.join(game, "Skyvette.ini")), "no settings file written")
    out = ctx.play(game, "hook", "run", expect_code=1)
    expect_equal(out[-1], "run: no scenario was set up (world:NAME first)", "a run needs a world")
    out = ctx.play(game, "hook", "drive", expect_code=1)
    expect_equal(out[-1], "drive: no world is set up (world:NAME first)", "a world's step needs a world")
    out = ctx.play(game, "hook", "world:ground", "until-log:3", expect_code=1)
    expect_equal(out[-1], "until-log: expected until-log:N,TEXT", "until-log needs its text")


SCREEN_TEXT = re.compile(r'screen: text ([0-9.]+),([0-9.]+) "(.*)"')
SCREEN_COUNTS = re.compile(r"screen: (\d+) rectangles, (\d+) texts")


def screen_record(out):
    """The world's record of the last frame: rectangles, and the texts in the order drawn."""
    counts = [SCREEN_COUNTS.fullmatch(line) for line in out if SCREEN_COUNTS.fullmatch(line)]
    expect_equal(len(counts), 1, "one screen record")
    texts = [SCREEN_TEXT.fullmatch(line).group(3) for line in out if SCREEN_TEXT.fullmatch(line)]
    expect_equal(len(texts), int(counts[0].group(2)), "a line per text")
    return int(counts[0].group(1)), texts


@case("sim-world-screen-shows-the-text-and-the-panel-style")
def screen_styles(ctx):
    """The real plug-in in the driver's seat, systems on, in each HUD style; the world's screen record shows
    what a player would see."""
    base = "[Debug]\r\nLogNatives=0\r\n[Rules]\r\nRequireHostMenuState=0\r\n[Features]\r\nHint=0\r\n[Hud]\r\n"
    seen = {}
    for style in ("TEXT", "PANEL"):
        game = ctx.world_folder(sub=style.lower())
        with open(os.path.join(game, "Skyvette.ini"), "w", newline="") as f:
            f.write(base + f"Style={style}\r\n")
        # Past the "systems ON" message, so the panel shows whole; the message's time is game time, so
        # the frames run unpaced.
        out = ctx.play(game, "hook", "world:ground", "plugin", "init", "pace:0", "drive", "frames:200",
                       "screen:screen.svg", "misuse")
        expect("misuse: 0" in out, "the plug-in called the world only as the game expects")
        expect("screen: picture written to screen.svg" in out, "the picture was written")
        with open(os.path.join(game, "screen.svg")) as f:
            svg = f.read()
        expect(svg.startswith("<svg") and svg.rstrip().endswith("</svg>"), "one SVG document")
        seen[style] = screen_record(out) + (svg,)
    rects, texts, svg = seen["TEXT"]
    expect_equal(rects, 0, "TEXT style: no rectangles")
    expect_equal(texts[0], "SKYVETTE   SYSTEMS ON   READY", "TEXT style line 1")
    expect(texts[1].startswith("THRUST [##########] 100%   WING AUTO 0   DF "), texts[1])
    expect_equal(texts[2], "E HOP   E E FLY   SPACE DRIFT   U WING", "TEXT style: the controls line")
    expect("SKYVETTE   SYSTEMS ON   READY" in svg, "the picture holds the lines")
    rects, texts, svg = seen["PANEL"]
    expect(rects >= 20, f"PANEL style: the box drawn by the plug-in ({rects} rectangles)")
    for text in ("SKYVETTE", "READY", "SYSTEMS ON", "THRUST", "100%", "WING", "AUTO 0", "HOP", "FLY", "DRIFT"):
        expect(text in texts, f"PANEL style shows {text}")
    expect(svg.count("<rect") > rects, "the picture holds every rectangle")


if __name__ == "__main__":
    sys.exit(driver_main(CASES, SimContext))
