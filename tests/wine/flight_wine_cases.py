#!/usr/bin/env python3
"""The flight's core story under Wine: the real Skyvette.asi in the
simulated world (gamehost.exe with the world inside the "world"
ScriptHook.dll double), with the world's pad served by its own xinput1_3.dll
(testhost/worldpad). Enter, arm with LB + R3, hop, fly, drop, catch, land.

    flight_wine_cases.py --build-dir B --list
    flight_wine_cases.py --build-dir B CASE
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tick_wine_cases import QUIET_SETTINGS, TickContext, statuses  # noqa: E402
from wine_cases import driver_main, expect, expect_equal, log_texts, registrar  # noqa: E402

LB = 0x0100  # [Pad] Button: the Skyvette button
R3 = 0x0080  # [Pad] SystemsClick

CASES = {}
case = registrar(CASES)


def press(buttons, frames):
    return [f"pad:{buttons:04X}", f"frames:{frames}"]


def tap(frames_after):
    return press(LB, 4) + press(0, frames_after)


def double_tap(frames_after):
    return press(LB, 4) + press(0, 6) + press(LB, 4) + press(0, frames_after)


def in_order(lines, wanted):
    """True when every wanted line appears in `lines`, in this order."""
    at = 0
    for line in lines:
        if at < len(wanted) and line == wanted[at]:
            at += 1
    return at == len(wanted)


@case("flight-core-story")
def core_story(ctx):
    game = ctx.world_folder(QUIET_SETTINGS + "[Rules]\r\nArmedOnEnter=0\r\n")
    steps = ["drive", "pad:0000", "frames:60", "status"]
    # Arm: hold LB, click R3 within [Pad] ChordTapMs, let go.
    steps += press(LB, 6) + press(LB | R3, 4) + press(LB, 4) + press(0, 20)
    # Hop and land.
    steps += tap(150)
    # Fly: a double tap, then hold.
    steps += double_tap(300) + ["status", "car"]
    # Drop (the first tap of the pair bursts), caught near the ground, landed.
    steps += double_tap(400) + ["status", "car"]
    out = ctx.world(game, *steps)
    expect("pad=xinput1_3.dll!XInputGetState" in " ".join(log_texts(game)[:3]),
           "the plug-in reads the world's pad module")
    log = log_texts(game)
    story = ["Systems ARMED", "Hop", "Landed", "Flight ON", "Burst", "Flight OFF: drop", "Landed"]
    expect(in_order(log, story), f"the log tells the story in order: {story}")
    entered, flying, landed = statuses(out)
    expect_equal(entered["armed"], False, "armed only by the chord")
    expect_equal(flying["armed"], True, "armed")
    expect_equal(flying["mode"], "FLIGHT", "flying after the double tap")
    expect_equal(landed["mode"], "GROUND", "landed after the drop")
    cars = [dict(zip(line.split()[1::2], map(float, line.split()[2::2]))) for line in out if line.startswith("car: ")]
    expect_equal(len(cars), 2, "two car readings")
    # The first tap hopped: the flight holds the top of that rise (about 2.9 m).
    expect(2.3 < cars[0]["height"] < 3.6, f"holding the top of the hop's rise, not {cars[0]['height']} m")
    expect(abs(cars[0]["vz"]) < 0.3, "hovering still")
    expect(cars[1]["height"] < 0.3 and cars[1]["inAir"] == 0, f"on its wheels, not {cars[1]['height']} m up")


if __name__ == "__main__":
    sys.exit(driver_main(CASES, TickContext))
