#!/usr/bin/env python3
"""Runs one short gamehost.exe run many times at once, under load, and counts
the runs that did not end with exit code 0: a harness for faults that show
only now and then (a crash at exit, a run killed by the server).

    stress_exit.py --build-dir B [--runs N] [--jobs J] [--busy K] [--churn K]
                   [--cpus LIST] [--run RUN] [--debug CHANNELS] [--cores] [--keep DIR]

Each run gets a game folder of its own under B/wine-stress/ (or DIR), made
the way the Wine cases make theirs, and runs with winerun.py's environment.
--busy K starts K busy loops and --churn K processes that write, read and
drop files and touch fresh memory, for the length of the runs. --cpus 5,6
keeps the runs, their Wine server and the load on those processors: a few
jobs and busy loops there crowd the runs as a loaded machine does, while the
other processors stay free (e.g. --cpus 5,6 --jobs 4 --busy 2). With --debug
the runs go with WINEDEBUG=CHANNELS, with --cores a crashed run leaves a core
file in its folder (for gdb /usr/lib/wine/wine core); the output of every
failed run (stdout and stderr) is kept beside its folder as failed-<n>.txt.
Prints one line per failure and a summary; exits 1 when any run failed. Not
part of the suite: a tool to run by hand, in short bursts (it loads the
machine).
"""
import argparse
import multiprocessing
import os
import resource
import shutil
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winerun  # noqa: E402

QUIET_SETTINGS = "[Rules]\r\nRequireHostMenuState=0\r\n"

# name: (ScriptHook variant, extra files, steps)
RUNS = {
    # the shape of the short unpaced tick and fault cases
    "world": ("world", [], ["hook", "world:ground", "plugin", "init", "pace:0", "frames:70", "status", "misuse"]),
    # the plain double, no world: the smallest run that loads the plug-in
    "plain": ("standard", [], ["hook", "plugin", "init", "frames:5", "threads"]),
    # the synthetic game's build with the game audio layout
    "gameaudio": ("world", ["synthetic"], ["game-audio:reserved", "hook", "world:ground", "plugin", "init", "pace:0",
                                           "frames:2", "drive", "frames:70", "game-audio-table", "status"]),
    # the plug-in's first frame only: the process ends while its sound start is making threads
    "first-frame": ("world", [], ["hook", "world:ground", "plugin", "init", "pace:0", "frames:1"]),
    # the host and the world only, no plug-in: is it ours at all?
    "no-plugin": ("world", [], ["hook", "world:ground", "pace:0", "frames:70"]),
}


def make_folder(build_dir, root, index, run, settings=""):
    hook, extras, _ = RUNS[run]
    folder = os.path.join(root, f"run-{index}")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copy(os.path.join(build_dir, "testhost", "gamehost", "gamehost.exe"), folder)
    shutil.copy(os.path.join(build_dir, "src", "platform", "win32", "Skyvette.asi"), folder)
    shutil.copy(os.path.join(build_dir, "testhost", "scripthook", hook, "ScriptHook.dll"), folder)
    shutil.copy(os.path.join(build_dir, "testhost", "worldpad", "xinput1_3.dll"), folder)
    if "synthetic" in extras:
        shutil.copy(os.path.join(build_dir, "testhost", "gamehost", "synthetic-game", "Skyvette.asi"), folder)
    with open(os.path.join(folder, "Skyvette.ini"), "w", newline="") as f:
        f.write(QUIET_SETTINGS if "synthetic" not in extras else
                "[Audio]\r\nMode=2\r\n[Rules]\r\nRequireHostMenuState=0\r\n")
        f.write(settings.replace("\\n", "\r\n"))
    return folder


def busy_loop():
    while True:
        pass


def churn(path):
    """Writes, reads back and drops a few MiB of file, and touches fresh memory, over and over."""
    block = os.urandom(1 << 20)
    while True:
        with open(path, "wb") as f:
            for _ in range(16):
                f.write(block)
            f.flush()
            os.fsync(f.fileno())
        with open(path, "rb") as f:
            while f.read(1 << 20):
                pass
        memory = bytearray(64 << 20)
        for i in range(0, len(memory), 4096):
            memory[i] = 1
        del memory


def allow_core_files():
    resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))


def one_run(build_dir, env, folder, steps, timeout, cores=False):
    started = time.monotonic()
    try:
        result = subprocess.run(["wine", os.path.join(folder, "gamehost.exe")] + steps, cwd=folder, env=env,
                                timeout=timeout, capture_output=True, text=True, errors="replace",
                                preexec_fn=allow_core_files if cores else None)
        code, out, err = result.returncode, result.stdout, result.stderr
    except subprocess.TimeoutExpired as e:
        code, out, err = "timeout", str(e.stdout or ""), str(e.stderr or "")
    return code, out, err, time.monotonic() - started


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--runs", type=int, default=100)
    parser.add_argument("--jobs", type=int, default=8)
    parser.add_argument("--busy", type=int, default=0, help="busy loops for the length of the runs")
    parser.add_argument("--churn", type=int, default=0, help="file and memory churners for the length of the runs")
    parser.add_argument("--cpus", default="", help="the processors of the runs and the load, e.g. 5,6")
    parser.add_argument("--run", choices=sorted(RUNS), default="world")
    parser.add_argument("--debug", default="", help="WINEDEBUG for the runs, e.g. err+all,+seh")
    parser.add_argument("--dll-overrides", default="", help="more WINEDLLOVERRIDES entries")
    parser.add_argument("--keep", default="", help="the folder of the runs (default B/wine-stress)")
    parser.add_argument("--settings", default="", help=r'more Skyvette.ini lines, e.g. "[Sound]\nEnabled=0\n"')
    parser.add_argument("--then", default="", help="more gamehost steps after the run's own, e.g. sleep:500")
    parser.add_argument("--cores", action="store_true", help="let the runs leave core files")
    parser.add_argument("--timeout", type=float, default=240)
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    if args.cpus:
        os.sched_setaffinity(0, {int(cpu) for cpu in args.cpus.split(",")})
    root = os.path.abspath(args.keep or os.path.join(build_dir, "wine-stress"))
    os.makedirs(root, exist_ok=True)
    if winerun.init_prefix(build_dir, warm=True) != 0:
        return 2
    env = winerun.wine_environment(build_dir)
    env["WINEDLLOVERRIDES"] += ";xinput1_3=n,b" + (";" + args.dll_overrides if args.dll_overrides else "")
    if args.debug:
        env["WINEDEBUG"] = args.debug
    # The server stays up between runs, as it does in a suite.
    subprocess.run(["wineserver", "-p"], env=env, timeout=60, **winerun.QUIET)
    steps = RUNS[args.run][2] + args.then.split()
    folders = [make_folder(build_dir, root, i, args.run, args.settings) for i in range(args.jobs)]
    # One run first with no pipes to hold: the desktop process that the
    # first sound start of a server's life starts stays up, and would hold
    # the pipes of the run that started it.
    subprocess.run(["wine", os.path.join(folders[0], "gamehost.exe")] + steps + ["sleep:500"], cwd=folders[0],
                   env=env, timeout=args.timeout, **winerun.QUIET)
    loads = [multiprocessing.Process(target=busy_loop, daemon=True) for _ in range(args.busy)]
    loads += [multiprocessing.Process(target=churn, args=(os.path.join(root, f"churn-{i}.bin"),), daemon=True)
              for i in range(args.churn)]
    for load in loads:
        load.start()
    failures = 0
    codes = {}
    started = time.monotonic()
    try:
        slots = list(folders)

        def task(n):
            folder = slots.pop()
            try:
                return n, folder, one_run(build_dir, env, folder, steps, args.timeout, args.cores)
            finally:
                slots.append(folder)

        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for n, folder, (code, out, err, seconds) in pool.map(task, range(args.runs)):
                codes[code] = codes.get(code, 0) + 1
                if code != 0:
                    failures += 1
                    kept = os.path.join(root, f"failed-{n}.txt")
                    with open(kept, "w") as f:
                        f.write(f"exit {code} after {seconds:.1f} s in {folder}\n--- stdout\n{out}\n--- stderr\n{err}")
                    last = out.strip().splitlines()[-1:] or ["(no output)"]
                    print(f"run {n}: exit {code} after {seconds:.1f} s; last line {last[0][:100]!r}; kept {kept}",
                          flush=True)
    finally:
        for load in loads:
            load.terminate()
        winerun.stop_server(env)
    elapsed = time.monotonic() - started
    load_average = os.getloadavg()
    print(f"{args.run}: {failures} of {args.runs} runs failed ({args.jobs} at once, busy {args.busy}, "
          f"churn {args.churn}, processors {args.cpus or 'all'}; {elapsed:.0f} s; load average {load_average[0]:.1f}); exit codes {codes}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
