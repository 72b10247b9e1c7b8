#!/usr/bin/env python3
"""The input sampler's Wine tests: input_checks.exe, alone or beside the
Switch pad module double (a test xinput1_3.dll exporting SwitchGetRawState),
run in a fresh folder each.

    input_wine_cases.py --build-dir B --list
    input_wine_cases.py --build-dir B CASE
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winerun  # noqa: E402
from wine_cases import Context, driver_main, expect, expect_equal, log_texts, registrar  # noqa: E402

POLLER_STARTED = "Input poller thread started (samples keys and XInput; never calls natives)"


class InputContext(Context):
    def input_folder(self, switch_module=False, sub="game"):
        """A folder with input_checks.exe and, when asked, the Switch pad module."""
        folder = os.path.join(self.root, sub)
        os.makedirs(folder, exist_ok=True)
        shutil.copy(self.binary("tests", "wine", "input_checks.exe"), folder)
        if switch_module:
            shutil.copy(self.binary("testhost", "padmodule", "xinput1_3.dll"), folder)
        return folder

    def input_checks(self, folder, *arguments):
        # Windows takes a DLL from the program's folder before the system's;
        # Wine needs to be told so for xinput1_3.dll.
        result = winerun.run(self.build_dir, folder, [os.path.join(folder, "input_checks.exe")] + list(arguments),
                             dll_overrides="xinput1_3=n,b")
        lines = result.stdout.replace("\r\n", "\n").splitlines()
        for line in lines:
            print("  |", line)
        expect_equal(result.returncode, 0, "input_checks.exe exit code")
        return lines


CASES = {}
case = registrar(CASES)


@case("input-probe-finds-the-system-xinput")
def probe_system(ctx):
    folder = ctx.input_folder()
    out = ctx.input_checks(folder, "probe")
    expect("pad=xinput1_3.dll!XInputGetState switch=0" in out, "Wine's own xinput1_3.dll should be found")
    # No pad is connected under Wine: the sample holds keys only.
    expect("sample padValid=0 buttons=0000 lx=0 ly=0 rt=0" in out, "a sample without a pad")
    expect_equal(log_texts(folder), [], "log")


@case("input-switch-module-in-the-game-folder")
def probe_switch(ctx):
    folder = ctx.input_folder(switch_module=True)
    out = ctx.input_checks(folder, "probe")
    expect("pad=xinput1_3.dll!SwitchGetRawState switch=1" in out, "the Switch module should win")
    expect("sample padValid=1 buttons=0100 lx=-32768 ly=1234 rt=200" in out, "the Switch pad's reading")


@case("input-pad-searched-again-after-two-seconds")
def pad_search(ctx):
    folder = ctx.input_folder(switch_module=True)
    out = ctx.input_checks(folder, "search")
    expect_equal(out[-1], "PASS", "search checks")


@case("input-poller-thread")
def poller_thread(ctx):
    folder = ctx.input_folder()
    out = ctx.input_checks(folder, "poller")
    expect_equal(out[-1], "PASS", "poller checks")
    expect_equal(log_texts(folder), [POLLER_STARTED], "one start line")


if __name__ == "__main__":
    sys.exit(driver_main(CASES, InputContext))
