#!/usr/bin/env python3
"""Runs Windows programs under Wine with the build tree's own prefix.

    winerun.py --build-dir B init-prefix       (and leaves its server warm)
    winerun.py --build-dir B run --cwd DIR [--dll-overrides LIST] -- PROGRAM.exe ARG...

The prefix lives in B/wineprefix and is created once (32-bit, no display, no
Mono or Gecko prompts). Every run sets WINEDEBUG=-all and points ALSA at a
null default device, so sound code finds a device on a machine without one.
"""
import argparse
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_TIMEOUT = 120
# [s] how long the warmed server stays up once its last program has ended:
# long enough to bridge the gap between the fixture and the first cases.
WARM_SERVER_LINGER_S = 20
# For Wine's own programs, whose output nobody reads: no pipe for the server
# and services they may start to hold.
QUIET = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}


def alsa_config(build_dir):
    """A null default PCM device on top of the system's ALSA configuration."""
    path = os.path.join(build_dir, "alsa", "asound-null.conf")
    if not os.path.exists(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copyfile(os.path.join(HERE, "asound-null.conf"), path)
    return "/usr/share/alsa/alsa.conf:" + path


def wine_environment(build_dir):
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    env.update({
        "WINEPREFIX": os.path.join(build_dir, "wineprefix"),
        "WINEARCH": "win32",
        "WINEDEBUG": "-all",
        # No PulseAudio driver: with no sound server it fails to connect, and
        # Wine's sound goes to ALSA anyway; but its dead context sometimes
        # aborts the process on exit (a pa_context_disconnect assertion).
        "WINEDLLOVERRIDES": "mscoree,mshtml=;winepulse.drv=d",
        "ALSA_CONFIG_PATH": alsa_config(build_dir),
    })
    return env


def warm_server(env):
    """Starts the prefix's server and its services with one small program.
    The server and the services that the first program of a cold prefix
    starts inherit that program's output pipes and hold them until the server
    ends: a run that captures its output then waits for the last of the other
    runs (10 to 40 s seen). Started here, with no pipes to hold, they are up
    before the first case and stay up between cases."""
    subprocess.run(["wineserver", "-p" + str(WARM_SERVER_LINGER_S)], env=env, timeout=60, **QUIET)
    subprocess.run(["wine", "cmd", "/c", "exit", "0"], env=env, timeout=600, **QUIET)


def wait_server(env):
    """Waits until the prefix's server has ended (it ends on its own once its
    last program has, after its linger time)."""
    subprocess.run(["wineserver", "-w"], env=env, timeout=60)


def stop_server(env):
    """Ends the prefix's server and its services (and its desktop with them)."""
    subprocess.run(["wineserver", "-k"], env=env, timeout=60, **QUIET)
    wait_server(env)


def init_prefix(build_dir, warm=False):
    env = wine_environment(build_dir)
    if create_prefix(env) != 0:
        return 1
    if warm:
        warm_server(env)
    return 0


def create_prefix(env):
    marker = os.path.join(env["WINEPREFIX"], "system.reg")
    if os.path.exists(marker):
        return 0
    shutil.rmtree(env["WINEPREFIX"], ignore_errors=True)
    result = subprocess.run(["wineboot", "--init"], env=env, timeout=600,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # wineboot returns before the server has written the registry files.
    subprocess.run(["wineserver", "--wait"], env=env, timeout=600)
    if result.returncode != 0 or not os.path.exists(marker):
        print("winerun: could not create the Wine prefix", env["WINEPREFIX"], file=sys.stderr)
        return 1
    return 0


def capture_alsa_config(folder, capture_path):
    """An ALSA configuration whose default device writes everything played
    to `capture_path` (raw samples in the device's format) before the null
    device takes it; returns the ALSA_CONFIG_PATH value."""
    path = os.path.join(folder, "asound-capture.conf")
    with open(path, "w") as out:
        out.write('pcm.!default {\n    type file\n    slave.pcm "null"\n'
                  f'    file "{capture_path}"\n    format "raw"\n}}\n')
    return "/usr/share/alsa/alsa.conf:" + path


def run(build_dir, cwd, command, timeout=DEFAULT_TIMEOUT, dll_overrides="", alsa_config_path=None):
    """Runs `command` (a Windows program and its arguments) in `cwd`;
    returns the CompletedProcess with text stdout and stderr. `dll_overrides`
    adds WINEDLLOVERRIDES entries, e.g. "xinput1_3=n,b" so that a DLL in the
    program's folder is taken before Wine's own, as Windows would.
    `alsa_config_path` replaces the null device's ALSA configuration (see
    capture_alsa_config)."""
    if init_prefix(build_dir) != 0:
        raise RuntimeError("no Wine prefix")
    env = wine_environment(build_dir)
    if alsa_config_path:
        env["ALSA_CONFIG_PATH"] = alsa_config_path
    if dll_overrides:
        env["WINEDLLOVERRIDES"] += ";" + dll_overrides
    return subprocess.run(["wine"] + command, cwd=cwd, env=env, timeout=timeout,
                          capture_output=True, text=True, errors="replace")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    commands = parser.add_subparsers(dest="command", required=True)
    commands.add_parser("init-prefix")
    run_parser = commands.add_parser("run")
    run_parser.add_argument("--cwd", default=".")
    run_parser.add_argument("--dll-overrides", default="", help='e.g. "xinput1_3=n,b"')
    run_parser.add_argument("--timeout", type=float, default=DEFAULT_TIMEOUT)
    run_parser.add_argument("program", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    if args.command == "init-prefix":
        return init_prefix(build_dir, warm=True)
    program = args.program[1:] if args.program[:1] == ["--"] else args.program
    result = run(build_dir, args.cwd, program, timeout=args.timeout, dll_overrides=args.dll_overrides)
    sys.stdout.write(result.stdout)
    sys.stderr.write(result.stderr)
    return result.returncode


if __name__ == "__main__":
    sys.exit(main())
