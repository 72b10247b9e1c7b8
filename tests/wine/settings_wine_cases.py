#!/usr/bin/env python3
"""The settings load of the real Skyvette.asi under Wine, against the
checker's golden files: for each tests/tools/check-ini/NAME.ini the lines the
plug-in's first load logs must be exactly the plug-in's part of NAME.expected
(after its findings), which the host tests hold against `skyvette check-ini
NAME.ini`. So the Windows build and the checker tell a modder the same thing.

    settings_wine_cases.py --build-dir B --list
    settings_wine_cases.py --build-dir B CASE
"""
import glob
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_cases import FROM_INITIALIZE_ASI, Context, driver_main, expect, expect_equal, log_texts, registrar  # noqa: E402

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "check-ini")

# check-ini prints its findings first, then this line and the plug-in's own.
PLUGIN_LINES = "What the plug-in logs when it loads the file:"

CASES = {}
case = registrar(CASES)


# A settings dump line: "Section.Key=value".
DUMP_LINE = re.compile(r"^[A-Za-z]+\.[A-Za-z0-9]+=")


def first_load_lines(log):
    """The first load's lines as the checker prints them: the lines between
    the start-up banner (with its date and time) and the binding's line, with
    the settings dump put back after the summary line. The plug-in writes the
    dump later, on the first tick, after its plain summary of what works."""
    expect(len(log) >= 3 and log[0] == "----", f"the log starts with the banner: {log[:2]!r}")
    expect(log[2].startswith("Started "), f"the banner gives the date and time: {log[2]!r}")
    expect(FROM_INITIALIZE_ASI in log, "the binding line follows the start-up")
    load = log[3:log.index(FROM_INITIALIZE_ASI)]
    expect(not any(DUMP_LINE.match(line) for line in load), "the start-up leaves the dump to the first tick")
    after = log[log.index(FROM_INITIALIZE_ASI) + 1:]
    first = next((i for i, t in enumerate(after) if DUMP_LINE.match(t)), len(after))
    expect(first == len(after) or after[first - 1].startswith(("Companions: ", "Not working: ")),
           "the dump follows the plain summary")
    dump = []
    for line in after[first:]:
        if not DUMP_LINE.match(line):
            break
        dump.append(line)
    at = next(i for i, t in enumerate(load) if t.startswith("Config loaded"))
    return load[:at + 1] + dump + load[at + 1:]


def golden_case(name):
    def run(ctx):
        game = ctx.game_folder()
        shutil.copy(os.path.join(GOLDEN, name + ".ini"), os.path.join(game, "Skyvette.ini"))
        # The plug-in first, so that the start-up runs in InitializeASI
        # before the binding, as an ASI loader calls it; one tick writes
        # the summary and the dump.
        ctx.gamehost(game, "plugin", "hook", "init", "frames:1")
        with open(os.path.join(GOLDEN, name + ".expected"), encoding="latin-1") as f:
            printed = f.read().splitlines()
        expect(PLUGIN_LINES in printed, f"{name}.expected holds the plug-in's lines after {PLUGIN_LINES!r}")
        expected = printed[printed.index(PLUGIN_LINES) + 1:]
        expect_equal(first_load_lines(log_texts(game)), expected, f"first settings load of {name}.ini")
    return run


for path in sorted(glob.glob(os.path.join(GOLDEN, "*.ini"))):
    name = os.path.splitext(os.path.basename(path))[0]
    CASES["settings-first-load-matches-check-ini-" + name] = golden_case(name)


if __name__ == "__main__":
    sys.exit(driver_main(CASES, Context))
