#!/usr/bin/env python3
"""The sound engine's Wine tests: audio_checks.exe runs the real audio thread
on Wine's winmm wave-out device, whose ALSA default device writes what it
plays to a file (the ALSA file plug-in); the checks read that file back.

    audio_wine_cases.py --build-dir B --list
    audio_wine_cases.py --build-dir B CASE
"""
import math
import os
import re
import shutil
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winerun  # noqa: E402
from wine_cases import Context, driver_main, expect, expect_equal, log_texts, registrar  # noqa: E402

RATE = 48000
TONE_LEVEL = 0.5  # the tone's peak, of full scale
WINDOW = 480      # 10 ms


def tone_wav(seconds=1.0, hz=440.0):
    """A mono 16-bit sine, a whole number of cycles long so that it loops cleanly."""
    frames = int(RATE * seconds)
    data = b"".join(struct.pack("<h", int(TONE_LEVEL * 32767 * math.sin(2 * math.pi * hz * i / RATE)))
                    for i in range(frames))
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE" +
            b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16) +
            b"data" + struct.pack("<I", len(data)) + data)


class AudioContext(Context):
    def audio_folder(self):
        folder = os.path.join(self.root, "game")
        os.makedirs(os.path.join(folder, "Skyvette", "sfx"))
        shutil.copy(self.binary("tests", "wine", "audio_checks.exe"), folder)
        with open(os.path.join(folder, "Skyvette", "sfx", "tone.wav"), "wb") as out:
            out.write(tone_wav())
        return folder

    def audio_checks(self, folder, *arguments):
        """Runs audio_checks.exe with the capture device; returns its output
        lines and the captured stereo windows as (left RMS, right RMS) of
        full scale, 10 ms each."""
        capture = os.path.join(folder, "capture.raw")
        config = winerun.capture_alsa_config(folder, capture)
        result = winerun.run(self.build_dir, folder, [os.path.join(folder, "audio_checks.exe")] + list(arguments),
                             alsa_config_path=config)
        lines = result.stdout.replace("\r\n", "\n").splitlines()
        for line in lines:
            print("  |", line)
        expect_equal(result.returncode, 0, "audio_checks.exe exit code")
        expect(os.path.exists(capture), "the ALSA device wrote no capture")
        with open(capture, "rb") as f:
            data = f.read()
        # Wine plays 16-bit stereo at 48 kHz through ALSA.
        frames = len(data) // 4
        samples = struct.unpack("<%dh" % (2 * frames), data[:4 * frames])
        windows = []
        for start in range(0, frames - WINDOW + 1, WINDOW):
            part = samples[2 * start:2 * (start + WINDOW)]
            windows.append(tuple(math.sqrt(sum(x * x for x in part[c::2]) / WINDOW) / 32767 for c in (0, 1)))
        print(f"  captured {frames} frames ({frames / RATE:.2f} s)")
        return lines, windows


CASES = {}
case = registrar(CASES)

OPEN_DIRECT = "sfx: waveOut open at 48000 Hz (direct), 4 x 480 frames (40 ms), up to 10 buffers"
OPEN_CONVERTED = "sfx: waveOut open at 48000 Hz (converted by winmm), 4 x 480 frames (40 ms), up to 10 buffers"
BANK_LINES = ["sfx: TONE (tone.wav) 48000 frames 48000 Hz 1ch (whole file)",
              "sfx: bank loaded: 1/1 sounds, 93 KB of 8192 KB; mix 48000 Hz, output 48000 Hz, 12 voices"]


GROWN = re.compile(r"sfx: underruns: queue grown to ([5-9]|10) x 10 ms")


def engine_lines(folder):
    """The engine's log lines; a busy machine may starve the audio thread,
    whose queue then grows, so growth lines are allowed and left out."""
    texts = log_texts(folder)
    for text in texts[3:]:
        expect(GROWN.fullmatch(text) is not None, f"unexpected line {text!r}")
    return texts[:3]


def steady(windows, level):
    """The windows whose louder channel is within 10 % of `level`."""
    return [w for w in windows if abs(max(w) - level) < 0.1 * level]


def check_left_of_listener(ctx, converted):
    folder = ctx.audio_folder()
    arguments = ["play", "-5", "0", "0", "1.0"] + (["converted"] if converted else [])
    lines, windows = ctx.audio_checks(folder, *arguments)
    expect_equal(lines[-1], "PASS", "audio checks")
    expect_equal(engine_lines(folder), BANK_LINES + [OPEN_CONVERTED if converted else OPEN_DIRECT], "log")
    # 2 m / 5 m of the tone's level, all of it on the left: a sine's RMS is
    # its peak / sqrt(2).
    expected = TONE_LEVEL * (1.0 / 5.0) / math.sqrt(2)
    heard = steady(windows, expected)
    expect(len(heard) >= 80, f"at least 0.8 s of the tone at {expected:.4f} RMS; got {len(heard)} windows")
    for left, right in heard:
        # A 10 ms window holds 4.4 cycles of the tone: its RMS is within a few per cent.
        expect(abs(left - expected) < 0.03 * expected, f"left channel {left:.5f}, expected {expected:.5f}")
        expect(right < 1e-4, f"right channel {right:.5f} should be silent")


@case("audio-voice-5m-left-plays-in-the-left-channel")
def left_of_listener(ctx):
    check_left_of_listener(ctx, converted=False)


@case("audio-direct-open-refused-takes-the-converted-path")
def converted_path(ctx):
    check_left_of_listener(ctx, converted=True)


@case("audio-missing-heartbeat-fades-to-silence")
def missing_heartbeat(ctx):
    folder = ctx.audio_folder()
    lines, windows = ctx.audio_checks(folder, "heartbeat")
    expect_equal(lines[-1], "PASS", "audio checks")
    # 2 m in front: half the level (1 m / 2 m), centred: each channel sqrt(1/2).
    expected = TONE_LEVEL * 0.5 * math.sqrt(0.5) / math.sqrt(2)
    loud = [i for i, w in enumerate(windows) if abs(max(w) - expected) < 0.1 * expected]
    expect(len(loud) > 0, "the tone was heard")
    first, last = loud[0], loud[-1]
    # 0.6 s of commits, then 300 ms of mixed audio before the watch mutes
    # (a busy machine stretches the program's 10 ms commit waits).
    expect(75 <= last - first + 1 <= 140, f"the tone lasted {last - first + 1} windows of 10 ms")
    silent_from = next((i for i in range(last, len(windows)) if max(windows[i]) < 1e-4), None)
    expect(silent_from is not None, "the output never fell silent")
    expect(silent_from - last <= 8, f"the fade took {silent_from - last} windows of 10 ms (at most 60 ms + a window)")
    expect(all(max(w) < 1e-4 for w in windows[silent_from:]), "silent until the end")
    expect(len(windows) - silent_from >= 50, "at least 0.5 s of silence captured after the fade")


@case("audio-thread-flushes-denormals")
def audio_thread_flushes_denormals(ctx):
    folder = ctx.audio_folder()
    result = winerun.run(ctx.build_dir, folder, [os.path.join(folder, "audio_checks.exe"), "denormals"], timeout=60)
    lines = result.stdout.replace("\r\n", "\n").splitlines()
    expect_equal(result.returncode, 0, "audio_checks.exe exit code")
    expect("denormals flushed=1 read-as-zero=1" in lines, f"denormals on the prepared thread: {lines}")


if __name__ == "__main__":
    sys.exit(driver_main(CASES, AudioContext))
