#!/usr/bin/env python3
"""The Wine tests: the real Skyvette.asi, the ScriptHook.dll double,
gamehost.exe and platform_checks.exe, run in a fresh game folder each.

    wine_cases.py --build-dir B --list        names of every case
    wine_cases.py --build-dir B CASE          runs one case; exit 0 when it passes

Each case makes its folder under B/wine-runs/CASE anew, copies in the
binaries it needs, runs them under Wine (winerun.py) and checks their output
and the files they left.
"""
import argparse
import os
import re
import shutil
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winerun  # noqa: E402

FROM_ATTACH = "Skyvette thread registered from DllMain (ScriptHook already loaded)"
FROM_INITIALIZE_ASI = "Skyvette thread registered from InitializeASI"
NOT_LOADED = "ScriptHook not loaded; Skyvette idle"
BY_NAME_MISSING = "ScriptHook export ?GetNativeAddress@Game@@SAPAXPBD@Z missing; Skyvette idle"
THREAD_EXPORTS_MISSING = "ScriptHook ScriptThread exports missing; Skyvette idle"
LAYOUT_GUARD = "ScriptThread layout guard failed (vptr differs from ??_7ScriptThread@@6B@); Skyvette idle"
DESTROYED = "ScriptHook destroyed the Skyvette thread (game reload or shutdown); ticks stop"

# The lines of the binding and the thread's life; the start-up and the tick
# write their own lines around them.
BINDING_LINES = {FROM_ATTACH, FROM_INITIALIZE_ASI, NOT_LOADED, BY_NAME_MISSING, THREAD_EXPORTS_MISSING, LAYOUT_GUARD,
                 DESTROYED}

ROTATE_ABOVE = 2097152
LOG_LINE = re.compile(rb"\[(0|[1-9][0-9]*)\] (.*)")


class CaseFailure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise CaseFailure(message)


def expect_equal(actual, expected, what):
    if actual != expected:
        raise CaseFailure(f"{what}:\n  got      {actual!r}\n  expected {expected!r}")


def frames_line(frames, ticks_per_frame):
    ticks = frames * ticks_per_frame
    into = ticks_per_frame
    return (f"frames {frames}: {ticks} tick(s), {ticks_per_frame} thread(s) in the last frame, "
            f"{into} ticked into Skyvette.asi, 0 reached the hook's own entry 0")


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Context:
    def __init__(self, build_dir, name):
        self.build_dir = build_dir
        self.root = os.path.join(build_dir, "wine-runs", name)
        shutil.rmtree(self.root, ignore_errors=True)
        os.makedirs(self.root)

    # --- folders -----------------------------------------------------------
    def binary(self, *parts):
        return os.path.join(self.build_dir, *parts)

    def host_tool_path(self):
        """The host build's `skyvette`: SKYVETTE_HOST_TOOL, else B/../host/tools/skyvette."""
        tool = os.environ.get("SKYVETTE_HOST_TOOL") or os.path.join(self.build_dir, "..", "host", "tools", "skyvette")
        expect(os.path.exists(tool), f"the host build's tool {tool} is missing: build build/host first "
                                     "(scripts/test.sh does) or set SKYVETTE_HOST_TOOL")
        return os.path.abspath(tool)

    def game_folder(self, hook="standard", sub="game"):
        """A game folder with gamehost.exe, Skyvette.asi and one ScriptHook.dll variant."""
        folder = os.path.join(self.root, sub)
        os.makedirs(folder, exist_ok=True)
        shutil.copy(self.binary("testhost", "gamehost", "gamehost.exe"), folder)
        shutil.copy(self.binary("src", "platform", "win32", "Skyvette.asi"), folder)
        if hook:
            shutil.copy(self.binary("testhost", "scripthook", hook, "ScriptHook.dll"), folder)
        return folder

    def folder_for_path_length(self, length, file_name):
        """A new folder whose `file_name` has a Windows path of `length` characters."""
        parent = os.path.join(self.root, "p")
        filler = length - len(windows_path(parent) + "\\") - len("\\" + file_name)
        folder = os.path.join(parent, "d" * filler)
        os.makedirs(folder)
        expect_equal(len(windows_path(os.path.join(folder, file_name))), length, "path length")
        return os.path.relpath(folder, self.root)

    def world_folder(self, sub="game"):
        """A game folder with gamehost.exe, Skyvette.asi, the "world" ScriptHook.dll and the world's pad."""
        folder = self.game_folder(hook="world", sub=sub)
        shutil.copy(self.binary("testhost", "worldpad", "xinput1_3.dll"), folder)
        return folder

    def checks_folder(self, sub="checks"):
        folder = os.path.join(self.root, sub)
        os.makedirs(folder, exist_ok=True)
        shutil.copy(self.binary("tests", "wine", "platform_checks.exe"), folder)
        return folder

    # --- runs --------------------------------------------------------------
    def run(self, cwd, program, *arguments, **options):
        result = winerun.run(self.build_dir, cwd, [program] + list(arguments), **options)
        lines = result.stdout.replace("\r\n", "\n").splitlines()
        for line in lines:
            print("  |", line)
        return result.returncode, lines

    def gamehost(self, folder, *steps, cwd=None):
        code, lines = self.run(cwd or folder, os.path.join(folder, "gamehost.exe"), *steps)
        expect_equal(code, 0, "gamehost.exe exit code")
        return lines

    def play(self, folder, *steps, expect_code=0):
        """gamehost.exe in a world folder, the folder's xinput1_3.dll taken
        before Wine's own, as Windows would take it."""
        code, lines = self.run(folder, os.path.join(folder, "gamehost.exe"), *steps, timeout=240,
                               dll_overrides="xinput1_3=n,b")
        expect_equal(code, expect_code, "gamehost.exe exit code")
        return lines

    def checks(self, folder, *arguments, expect_code=0):
        code, lines = self.run(folder, "platform_checks.exe", *arguments)
        expect_equal(code, expect_code, "platform_checks.exe exit code")
        return lines


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


def log_texts(folder, name="Skyvette.log"):
    """The texts of every log line, after checking each line's shape."""
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return []
    data = read_bytes(path)
    expect(data == b"" or data.endswith(b"\r\n"), "the log does not end with CR LF")
    texts = []
    for raw in data.split(b"\r\n")[:-1]:
        m = LOG_LINE.fullmatch(raw)
        expect(m is not None, f"malformed log line {raw[:80]!r}")
        expect(b"\r" not in m.group(2) and b"\n" not in m.group(2), f"stray line break in {raw[:80]!r}")
        texts.append(m.group(2).decode("latin-1"))
    return texts


def registrar(cases):
    """A decorator factory: @case(NAME) registers the function in `cases`."""
    def case(name):
        def register(function):
            cases[name] = function
            return function
        return register
    return case


def binding_log(folder):
    """The binding's lines of the log, in order."""
    return [text for text in log_texts(folder) if text in BINDING_LINES]


CASES = {}
case = registrar(CASES)


# --- loading, binding and the thread --------------------------------------

@case("hook-loaded-first-binds-from-dllmain")
def hook_first(ctx):
    game = ctx.game_folder()
    out = ctx.gamehost(game, "hook", "plugin", "init", "frames:5", "threads")
    expect(frames_line(5, 1) in out, "ticks did not reach Skyvette.asi")
    expect("threads: 1 registered" in out, "one thread should be registered")
    # InitializeASI found the guard taken: nothing more about binding.
    expect_equal(binding_log(game), [FROM_ATTACH], "log")


@case("plugin-loaded-first-binds-from-initializeasi")
def plugin_first(ctx):
    game = ctx.game_folder()
    out = ctx.gamehost(game, "plugin", "hook", "init", "frames:5", "threads")
    expect(frames_line(5, 1) in out, "ticks did not reach Skyvette.asi")
    expect_equal(binding_log(game), [FROM_INITIALIZE_ASI], "log")


@case("attach-without-hook-logs-nothing")
def attach_without_hook(ctx):
    game = ctx.game_folder()
    out = ctx.gamehost(game, "plugin", "hook", "frames:3", "threads")
    expect("threads: 0 registered" in out, "nothing may register before InitializeASI")
    expect_equal(binding_log(game), [], "log")


@case("initializeasi-before-the-hook-binds-on-a-later-call")
def initialize_before_hook(ctx):
    game = ctx.game_folder()
    out = ctx.gamehost(game, "plugin", "init", "hook", "init", "frames:2")
    expect(frames_line(2, 1) in out, "the later InitializeASI should have bound")
    expect_equal(binding_log(game), [NOT_LOADED, FROM_INITIALIZE_ASI], "log")


@case("entry3-passes-its-arguments-through")
def entry3_pass_through(ctx):
    game = ctx.game_folder()
    a, b, c = 305419896, 2882400001, 7
    result = ((a * 3 + b * 5 + c * 7) & 0xFFFFFFFF) ^ 0x5A5A5A5A
    out = ctx.gamehost(game, "hook", "plugin", "init", "frames:1", f"entry3:{a},{b},{c}", "id", "frames:2")
    expected = (f"entry3: 1 thread(s), hook's entry 3 ran 1 time(s), object intact, arguments {a},{b},{c}, "
                f"result {result}, stack balanced")
    expect(expected in out, "entry 3 did not reach the hook's own entry intact")
    expect("SV_GetScriptThreadId: 0" in out, "entry 3 clears the thread id")
    expect(frames_line(2, 1) in out, "the thread keeps ticking after entry 3")
    expect_equal(binding_log(game), [FROM_ATTACH], "log")


@case("thread-id-is-0-before-ticks-and-after-destruction")
def thread_id_lifecycle(ctx):
    game = ctx.game_folder()
    out = ctx.gamehost(game, "hook", "plugin", "id", "init", "id", "frames:3", "destroy", "id", "frames:3", "id",
                       "threads")
    ids = [line for line in out if line.startswith("SV_GetScriptThreadId:")]
    expect_equal(ids, ["SV_GetScriptThreadId: 0"] * 4, "thread ids")
    expect("destroy: 1 thread(s) destroyed, 0 left" in out, "the thread should be destroyed")
    expect("frames 3: 0 tick(s), 0 thread(s) in the last frame, 0 ticked into Skyvette.asi, "
           "0 reached the hook's own entry 0" in out, "no ticks after destruction")
    expect_equal(binding_log(game), [FROM_ATTACH, DESTROYED], "log")


HOOK_VARIANTS = [
    # variant, expected log, ticks per frame
    ("no-by-name", [BY_NAME_MISSING], 0),
    ("no-thread-exports", [THREAD_EXPORTS_MISSING], 0),
    ("foreign-layout", [LAYOUT_GUARD], 0),
    ("no-by-hash", [FROM_ATTACH], 1),  # names alone are enough
]


def hook_variant_case(variant, expected_log, ticks):
    def run(ctx):
        for order in (("hook", "plugin"), ("plugin", "hook")):
            game = ctx.game_folder(hook=variant, sub="-then-".join(order))
            out = ctx.gamehost(game, *order, "init", "frames:3", "init", "frames:1", "threads")
            expect(f"threads: {ticks} registered" in out, f"{variant}: registered threads")
            if ticks:
                expect(frames_line(3, 1) in out, f"{variant}: ticks should arrive")
            else:
                expect(any(line.startswith("frames 3: 0 tick(s)") for line in out), f"{variant}: no ticks")
            log = list(expected_log)
            if order[0] == "plugin" and log == [FROM_ATTACH]:
                log = [FROM_INITIALIZE_ASI]
            expect_equal(binding_log(game), log, f"{variant} log ({' then '.join(order)})")
    return run


for _variant, _log, _ticks in HOOK_VARIANTS:
    case(f"hook-variant-{_variant}")(hook_variant_case(_variant, _log, _ticks))


@case("install-path-of-259-characters")
def long_install_path(ctx):
    sub = ctx.folder_for_path_length(259, "Skyvette.asi")
    game = ctx.game_folder(sub=sub)
    out = ctx.gamehost(game, "hook", "plugin", "init", "frames:2")
    expect(frames_line(2, 1) in out, "ticks should arrive")
    expect_equal(binding_log(game), [FROM_ATTACH], "log beside the module")


SAME_NAME_ROTATION = ("Skyvette.log is above 2 MiB and the install path is too long for Skyvette.log.old to be "
                      "another name: emptied it instead of rotating")


@case("install-path-of-259-characters-rotates-and-replaces-the-status-whole")
def long_install_path_files(ctx):
    # "Skyvette.log.old" is cut to "Skyvette.log", and "Skyvette.status.json.tmp"
    # to the status file's own cut name: the log is never renamed onto itself
    # (it is emptied, and says so), and the status file is still replaced
    # through a temporary file of its own name.
    sub = ctx.folder_for_path_length(259, "Skyvette.asi")
    game = ctx.game_folder(hook="world", sub=sub)
    shutil.copy(ctx.binary("testhost", "worldpad", "xinput1_3.dll"), game)
    write_bytes(os.path.join(game, "Skyvette.log"), b"x" * ROTATE_ABOVE + b"\r\n")
    ctx.play(game, "hook", "world:ground", "plugin", "init", "pace:0", "frames:130")
    size = os.path.getsize(os.path.join(game, "Skyvette.log"))
    expect(size < 65536, f"the log should be emptied, not grow past the cap ({size} bytes)")
    texts = log_texts(game)
    expect_equal(texts[0], SAME_NAME_ROTATION, "the log says why it was emptied")
    directory = windows_path(game) + "\\"
    status_name = (directory + "Skyvette.status.json")[:259][len(directory):]
    temp_name = (directory + "~Skyvette.tmp")[:259][len(directory):]
    expect_equal(sorted(n for n in os.listdir(game) if n.startswith(("Skyvette.s", "~"))), [status_name],
                 "the status file under its cut name, no temporary file left")
    text = read_bytes(os.path.join(game, status_name)).decode()
    expect(text.startswith('{"build":') and text.endswith("}\n"), f"a complete status object: {text[:60]!r}")
    expect(temp_name != status_name, "the temporary name is a name of its own")


@case("install-path-too-long-uses-the-current-directory")
def too_long_install_path(ctx):
    # 270 characters: the module-name query cuts it off, so every path is
    # relative to the current directory.
    game = ctx.game_folder(sub=ctx.folder_for_path_length(270, "Skyvette.asi"))
    cwd = os.path.join(ctx.root, "cwd")
    os.makedirs(cwd)
    out = ctx.gamehost(game, "hook", "plugin", "init", "frames:2", cwd=cwd)
    expect(frames_line(2, 1) in out, "ticks should arrive")
    expect(not os.path.exists(os.path.join(game, "Skyvette.log")), "no log beside the module")
    expect_equal(binding_log(cwd), [FROM_ATTACH], "log in the current directory")


# --- the log ---------------------------------------------------------------

def rotation_case(existing_size, rotated_now):
    def run(ctx):
        folder = ctx.checks_folder()
        log = os.path.join(folder, "Skyvette.log")
        old = os.path.join(folder, "Skyvette.log.old")
        previous = b"x" * (existing_size - 2) + b"\r\n"
        write_bytes(log, previous)
        write_bytes(old, b"an older rotation\r\n")
        ctx.checks(folder, "log", "first")
        if rotated_now:
            expect_equal(read_bytes(old), previous, "the old log holds the rotated log")
            expect_equal(log_texts(folder), ["first"], "the new log")
            return
        expect_equal(read_bytes(old), b"an older rotation\r\n", "the old log is untouched")
        data = read_bytes(log)
        expect(data.startswith(previous) and data.endswith(b"] first\r\n"), "the line is appended")
        # Now above the limit: the next process rotates at its first line.
        ctx.checks(folder, "log", "second")
        expect_equal(read_bytes(old), data, "the next process rotated the log")
        expect_equal(log_texts(folder), ["second"], "the next process's log")
    return run


case("log-of-exactly-2-mib-is-kept")(rotation_case(ROTATE_ABOVE, False))
case("log-one-byte-above-2-mib-is-rotated")(rotation_case(ROTATE_ABOVE + 1, True))


@case("log-empty-and-missing-texts")
def log_empty(ctx):
    folder = ctx.checks_folder()
    ctx.checks(folder, "log", "", "text", "")
    ctx.checks(folder, "log-null")
    data = read_bytes(os.path.join(folder, "Skyvette.log"))
    lines = data.split(b"\r\n")
    expect(re.fullmatch(rb"\[\d+\] ", lines[0]) is not None, f"empty line {lines[0]!r}")
    expect_equal(log_texts(folder), ["", "text", "", ""], "log")


@case("log-four-threads-never-interleave")
def log_threads(ctx):
    folder = ctx.checks_folder()
    threads, lines = 4, 3000
    ctx.checks(folder, "log-threads", str(threads), str(lines))
    seen = [0] * threads
    for text in log_texts(folder):
        m = re.fullmatch(r"thread (\d+) line (\d+) ([a-z]*)", text)
        expect(m is not None, f"torn line {text[:80]!r}")
        t, i = int(m.group(1)), int(m.group(2))
        expect_equal(i, seen[t], f"thread {t} line order")
        expect_equal(m.group(3), chr(ord("a") + t) * ((i * 7 + t * 13) % 120), f"thread {t} line {i} text")
        seen[t] += 1
    expect_equal(seen, [lines] * threads, "lines per thread")


# --- the status file -------------------------------------------------------

@case("status-file-is-replaced")
def status_replaced(ctx):
    folder = ctx.checks_folder()
    ctx.checks(folder, "status", '{"mode":"GROUND"}')
    ctx.checks(folder, "status", '{"mode":"FLIGHT"}')
    expect_equal(read_bytes(os.path.join(folder, "Skyvette.status.json")), b'{"mode":"FLIGHT"}', "status")
    expect(not os.path.exists(os.path.join(folder, "Skyvette.status.json.tmp")), "the temporary file is moved")


@case("status-file-held-by-a-reader-without-delete-sharing")
def status_held(ctx):
    folder = ctx.checks_folder()
    write_bytes(os.path.join(folder, "Skyvette.status.json"), b'{"mode":"GROUND","old":true}')
    out = ctx.checks(folder, "status-held", '{"mode":"FLIGHT"}')
    expect('reader sees: {"mode":"FLIGHT"}' in out, "the fallback rewrites the file in place")
    expect_equal(read_bytes(os.path.join(folder, "Skyvette.status.json")), b'{"mode":"FLIGHT"}', "status")


@case("platform-paths-of-259-characters-are-cut")
def platform_long_path(ctx):
    folder = ctx.checks_folder(sub=ctx.folder_for_path_length(259, "platform_checks.exe"))
    directory = windows_path(folder) + "\\"
    cut = lambda name: (directory + name)[:259]  # noqa: E731
    out = ctx.checks(folder, "paths")
    expect(f"status={cut('Skyvette.status.json')}" in out, "status path")
    # The temporary name would be cut to the status file's own: it takes a short one.
    expect(f"statusTemp={cut('~Skyvette.tmp')}" in out, "temporary status path")
    ctx.checks(folder, "log", "still runs")
    ctx.checks(folder, "status", '{"ok":1}')
    status_name = cut("Skyvette.status.json")[len(directory):]
    expect(status_name != "Skyvette.status.json", "the status name should be cut")
    expect_equal(read_bytes(os.path.join(folder, status_name)), b'{"ok":1}', "status under its cut name")
    expect_equal(log_texts(folder), ["still runs"], "log")


# --- settings, image, memory, member calls ----------------------------------

@case("settings-file-reads")
def settings_reads(ctx):
    folder = ctx.checks_folder()
    out = ctx.checks(folder, "settings", "64")
    expect("count=-1" in out, "a missing settings file reads -1")
    text = "".join(chr(ord("a") + i % 26) for i in range(100))
    write_bytes(os.path.join(folder, "Skyvette.ini"), text.encode())
    for capacity, count in ((50, 49), (101, 100), (4096, 100), (1, 0)):
        out = ctx.checks(folder, "settings", str(capacity))
        expect_equal(out[:4], [f"count={count}", "terminated=1", "untouched-after=1", f"text={text[:count]}"],
                     f"capacity {capacity}")


@case("live-serial-reads")
def live_serial(ctx):
    folder = ctx.checks_folder()
    expect_equal(ctx.checks(folder, "live-serial"), ["serial=0"], "without a settings file")
    write_bytes(os.path.join(folder, "Skyvette.ini"), b"[Flight]\r\nClimbSpeed=9\r\n")
    expect_equal(ctx.checks(folder, "live-serial"), ["serial=0"], "without the key")
    write_bytes(os.path.join(folder, "Skyvette.ini"), b"[Flight]\r\nSerial=5\r\n[Live]\r\nSerial=17\r\n")
    expect_equal(ctx.checks(folder, "live-serial"), ["serial=17"], "with the key")


@case("game-image-info")
def image_info(ctx):
    folder = ctx.checks_folder()
    image = read_bytes(os.path.join(folder, "platform_checks.exe"))
    header = struct.unpack_from("<I", image, 0x3C)[0]
    time_stamp = struct.unpack_from("<I", image, header + 8)[0]
    size = struct.unpack_from("<I", image, header + 24 + 56)[0]
    expect_equal(ctx.checks(folder, "image-info"), [f"timestamp={time_stamp:08X} image={size:08X}"], "image info")


for _check in ("memory-reserved-tail", "memory-no-access", "memory-guard", "memory-protections", "memory-bounds",
               "call-member", "clock", "services"):
    def _self_check(ctx, check=_check):
        expect_equal(ctx.checks(ctx.checks_folder(), check), ["PASS"], check)
    case(f"platform-{_check}")(_self_check)


def driver_main(cases, context_class=Context):
    """--list prints the case names; CASE runs one case in a fresh context."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("case", nargs="?")
    args = parser.parse_args()
    if args.list:
        print(";".join(cases))
        return 0
    if args.case not in cases:
        print("unknown case", args.case, file=sys.stderr)
        return 2
    build_dir = os.path.abspath(args.build_dir)
    try:
        cases[args.case](context_class(build_dir, args.case))
    except CaseFailure as failure:
        print("FAIL:", failure)
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(driver_main(CASES))
