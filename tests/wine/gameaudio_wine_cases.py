#!/usr/bin/env python3
"""The game audio alias under Wine: gamehost.exe lays the synthetic game's
audio metadata out at the build's absolute addresses in its own process and
carries the build's header; Skyvette.asi built with the synthetic game's
signature bytes verifies the code, looks the car up and publishes through
the real page checks, while the player sits in a Skyvette of the world.

    gameaudio_wine_cases.py --build-dir B --list
    gameaudio_wine_cases.py --build-dir B CASE
"""
import json
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_cases import Context, driver_main, expect, expect_equal, log_texts, registrar  # noqa: E402

SETTINGS = "[Audio]\r\nMode=2\r\n[Rules]\r\nRequireHostMenuState=0\r\n"
VERIFIED = "Audio: CE 1.2.0.59 verified (7 code signatures); key SKYVETTE, runtime alias on (donor TURISMO)"
ADDED = re.compile(r"Audio: SKYVETTE had no CarAudioSettings; runtime alias -> TURISMO added \(5 -> 6 entries, "
                   r"table 0x[0-9A-F]{8} from the audio allocator, old 0x[0-9A-F]{8} left allocated\)")
ALIASED = ("Audio: SKYVETTE -> runtime alias of TURISMO (data+0x02000, engine bank 00D0A5BA SUPERCAR_1, "
           "horn A5DBFF33 TURISMO_MULTI_HORN)")

CASES = {}
case = registrar(CASES)


class AudioContext(Context):
    def audio_game(self, variant):
        """A world folder with the synthetic-game Skyvette.asi, played with the layout `variant`;
        the audio lines of its log, the synthetic table's line and the last status."""
        folder = self.world_folder(sub=variant)
        shutil.copy(self.binary("testhost", "gamehost", "synthetic-game", "Skyvette.asi"), folder)
        with open(os.path.join(folder, "Skyvette.ini"), "w", newline="") as f:
            f.write(SETTINGS)
        # The alias's upkeep counts game time: the frames run unpaced.
        out = self.play(folder, f"game-audio:{variant}", "hook", "world:ground", "plugin", "init", "pace:0",
                        "frames:2", "drive", "frames:70", "game-audio-table", "status")
        expect(any(line.startswith(f"game-audio: {variant} laid out") for line in out), "the layout was made")
        log = log_texts(folder)
        expect(any("game EXE timestamp=63D3E735 image=01BE6400 (CE 1.2.0.59)" in text for text in log),
               "the plug-in read the build from gamehost's header")
        table = [line for line in out if line.startswith("game-audio: count")]
        expect_equal(len(table), 1, "one table line")
        status = json.loads(next(line for line in reversed(out) if line.startswith("status: "))[len("status: "):])
        return [text for text in log if text.startswith("Audio: ")], table[0], status["audio"]


@case("gameaudio-publishes-the-alias-through-real-memory")
def publishes(ctx):
    audio, table, state = ctx.audio_game("full")
    expect_equal(len(audio), 3, f"three audio lines: {audio}")
    expect_equal(audio[0], VERIFIED, "the build was proven")
    expect(ADDED.fullmatch(audio[1]), f"the alias was added: {audio[1]}")
    expect_equal(audio[2], ALIASED, "the lookup then finds the donor's object")
    expect_equal(table, "game-audio: count 6, table a new block, SKYVETTE 0x02000, TURISMO 0x02000, "
                        "terminator present", "the game's manager holds the new table")
    expect_equal(state, "alias", "status")


@case("gameaudio-read-only-manager-undoes-the-table-write")
def undo(ctx):
    audio, table, state = ctx.audio_game("undo")
    expect_equal(audio, [VERIFIED, "Audio: runtime alias not added, the count write failed; the table pointer "
                                   "was put back; the game's data is unchanged"], "audio lines")
    expect_equal(table, "game-audio: count 5, table the game's own, SKYVETTE absent, TURISMO 0x02000",
                 "the game's table and count are as before")
    expect_equal(state, "error", "status")


@case("gameaudio-fault-pages-stop-before-any-write")
def faults(ctx):
    for variant, reason in (("reserved", "table unreadable"),
                            ("noaccess", "donor TURISMO is not a CarAudioSettings object")):
        audio, table, state = ctx.audio_game(variant)
        expect_equal(audio, [VERIFIED, f"Audio: runtime alias not added, {reason}; the game's data is unchanged"],
                     f"{variant}: audio lines")
        expect(table.startswith("game-audio: count 5, table the game's own"), f"{variant}: nothing published")
        expect_equal(state, "error", f"{variant}: status")


if __name__ == "__main__":
    sys.exit(driver_main(CASES, AudioContext))
