#!/usr/bin/env python3
"""The command-line conventions of every `skyvette` command and of
scripts/demo.sh: --help (exit 0, on the standard output) and --version; a
wrong argument said on the standard error with exit code 2, a missing option
value named as such; nothing written for an option taken as a file name.

    cli_test.py --tool SKYVETTE --source ROOT --work DIR --list
    cli_test.py --tool SKYVETTE --source ROOT --work DIR CASE
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tool_cases  # noqa: E402

CASES = tool_cases.Cases()
case = CASES
expect = tool_cases.expect


def run(command, cwd):
    return subprocess.run(command, cwd=cwd, capture_output=True, text=True, timeout=60)


def commands(tool, work):
    """The commands the tool's own list names."""
    listing = run([tool, "--help"], work)
    expect(listing.returncode == 0 and not listing.stderr, f"skyvette --help: {listing}")
    names = re.findall(r"^  ([a-z][a-z-]*) ", listing.stdout, re.M)
    expect({"check-ini", "check-sfx", "gen-ini", "gen-sfx", "signatures", "sim"} <= set(names), listing.stdout)
    return names


@case("every-command-answers-help-and-version")
def help_and_version(tool, source, work):
    version = run([tool, "--version"], work)
    expect(version.returncode == 0 and re.fullmatch(r"Skyvette \d+\.\d+\.\d+\+\S+\n", version.stdout),
           f"skyvette --version: {version}")
    for name in commands(tool, work):
        for asked in (["--help"], ["-h"], ["some-argument", "--help"]):
            result = run([tool, name] + asked, work)
            expect(result.returncode == 0 and not result.stderr, f"{name} {asked}: {result}")
            expect(result.stdout.startswith(f"usage: skyvette {name} "), f"{name} {asked}: {result.stdout!r}")
            expect("exit code: 0 " in result.stdout, f"{name} --help names its exit codes: {result.stdout}")
        result = run([tool, "help", name], work)
        expect(result.returncode == 0 and result.stdout.startswith(f"usage: skyvette {name} "), f"help {name}")
        result = run([tool, name, "--version"], work)
        expect(result.returncode == 0 and result.stdout == version.stdout, f"{name} --version: {result}")
    expect(os.listdir(work) == [], f"asking for help wrote files: {os.listdir(work)}")


@case("wrong-arguments-are-said-on-stderr-with-exit-2")
def wrong_arguments(tool, source, work):
    cases = [
        ([], "usage: skyvette COMMAND"),
        (["nonesuch"], "unknown command 'nonesuch'"),
        (["sim", "demo", "--out"], "skyvette sim: --out needs a value: the output folder"),
        (["sim", "demo", "--ini"], "skyvette sim: --ini needs a value: the Skyvette.ini to run with"),
        (["sim", "demo", "--fps", "--out", "x"], "skyvette sim: --fps needs a value: frames per second"),
        (["sim", "demo", "--screens"], "skyvette sim: --screens needs a value"),
        (["sim", "demo", "--moment"], "skyvette sim: --moment needs a value"),
        (["sim", "demo", "--sfx"], "skyvette sim: --sfx needs a value"),
        (["sim", "demo", "--compare"], "skyvette sim: --compare needs a value: two Skyvette.ini files, A and B"),
        (["sim", "demo", "--compare", "a.ini"], "skyvette sim: --compare needs a value: a second Skyvette.ini file (B)"),
        (["sim", "demo", "--compare", "a.ini", "b.ini", "--ini", "c.ini"],
         "skyvette sim: --compare runs its two files; leave out --ini"),
        (["sim", "demo", "--fps", "fast"], "skyvette sim: --fps takes a number from 10 to 500"),
        (["sim", "demo", "--fps", "30", "--varying-fps"], "give --fps or --varying-fps, not both"),
        (["sim", "demo", "--bogus"], "skyvette sim: unknown option --bogus"),
        (["sim", "demo", "hop"], "skyvette sim: give one SCENARIO, not also hop"),
        (["sim"], "skyvette sim: give a SCENARIO"),
        (["sim", "nonesuch"], "skyvette sim: no scenario 'nonesuch'; these are built in:\ndemo "),
        (["sim", "demo", "--ini", "."], "skyvette sim: cannot read .: it is a folder"),
        (["signatures", "--out"], "skyvette signatures: --out needs a value: the data file to write"),
        (["signatures"], "skyvette signatures: give the game executables"),
        (["check-ini"], "skyvette check-ini: give the FILE to check"),
        (["check-ini", "--bogus", "x.ini"], "skyvette check-ini: unknown option --bogus"),
        (["check-ini", "a.ini", "b.ini"], "skyvette check-ini: give one FILE"),
        (["check-ini", "."], "skyvette check-ini: cannot read .: it is a folder"),
        (["gen-ini", "--hlep"], "skyvette gen-ini: unknown option --hlep"),
        (["gen-ini", "-"], "skyvette gen-ini: unknown option -"),
        (["gen-ini", "a.ini", "b.ini"], "skyvette gen-ini: give at most one OUT file"),
        (["check-sfx"], "skyvette check-sfx: give one sound folder DIR"),
        (["gen-sfx"], "skyvette gen-sfx: give one folder DIR"),
        (["gen-sfx", "--out"], "skyvette gen-sfx: unknown option --out"),
        (["gen-controls"], "skyvette gen-controls: give --markdown, --text, --check FILE... or --update FILE..."),
        (["gen-controls", "--check"], "skyvette gen-controls: --check needs the FILEs to check"),
        (["gen-controls", "--update"], "skyvette gen-controls: --update needs the FILEs to write"),
        (["gen-controls", "--bogus"], "skyvette gen-controls: unknown option --bogus"),
        (["gen-controls", "--text", "README.md"], "skyvette gen-controls: --text takes no FILE"),
    ]
    for arguments, message in cases:
        result = run([tool] + arguments, work)
        expect(result.returncode == 2, f"{arguments}: exit {result.returncode}")
        expect(message in result.stderr, f"{arguments}: {result.stderr!r} lacks {message!r}")
        expect(not result.stdout, f"{arguments}: printed {result.stdout!r} on the standard output")
    expect(os.listdir(work) == [], f"wrong arguments wrote files: {os.listdir(work)}")


@case("sim-list-is-in-columns")
def sim_list(tool, source, work):
    result = run([tool, "sim", "--list"], work)
    expect(result.returncode == 0, result.stderr)
    lines = result.stdout.splitlines()
    expect(len(lines) >= 8, result.stdout)
    rows = [re.fullmatch(r"(\S+)( +)(\d+\.\d) s  (\S.*)", line) for line in lines]
    expect(all(rows), f"not name, length, summary: {lines}")
    summaries = {line.index(row.group(4)) for line, row in zip(lines, rows)}
    lengths = {line.index(" s  ") for line in lines}
    expect(len(summaries) == 1 and len(lengths) == 1, f"the columns do not line up:\n{result.stdout}")


@case("demo-script-answers-help-and-version")
def demo_script(tool, source, work):
    demo = os.path.join(source, "scripts", "demo.sh")
    result = run(["sh", demo, "--help"], work)
    expect(result.returncode == 0 and not result.stderr, f"demo.sh --help: {result}")
    expect(result.stdout.startswith("usage: scripts/demo.sh [--ini FILE]"), result.stdout)
    expect("--ini FILE" in result.stdout and "dist/" in result.stdout, result.stdout)
    with open(os.path.join(source, "VERSION")) as f:
        number = f.readline().strip()
    result = run(["sh", demo, "--version"], work)
    expect(result.returncode == 0 and re.fullmatch(rf"Skyvette {re.escape(number)}\+(nogit|[0-9a-f]{{8}}(-dirty)?)\n",
                                                   result.stdout), f"demo.sh --version: {result}")
    for arguments, message in ((["--ini"], "--ini needs a value"), (["--bogus"], "unknown argument --bogus"),
                               (["--ini", os.path.join(work, "absent.ini")], "cannot read")):
        result = run(["sh", demo] + arguments, work)
        expect(result.returncode == 2 and message in result.stderr and not result.stdout,
               f"demo.sh {arguments}: {result}")


if __name__ == "__main__":
    sys.exit(tool_cases.main(CASES, ("tool", "source")))
