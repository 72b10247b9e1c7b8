#!/usr/bin/env python3
"""`skyvette gen-controls` on copies of the two READMEs: the committed files
pass --check; an edited row is found (exit 1), a lost section or an absent
file refused (exit 2), CR LF line ends kept; --update writes the table's section back and leaves the rest alone.

    gen_controls_test.py --tool TOOL --source ROOT --work DIR
"""
import argparse
import os
import shutil
import subprocess
import sys


def run(tool, *arguments):
    result = subprocess.run([tool, "gen-controls", *arguments], capture_output=True, text=True, timeout=60)
    return result.returncode, result.stdout + result.stderr


def expect(condition, message):
    if not condition:
        print("FAIL:", message)
        sys.exit(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    readme = os.path.join(args.work, "README.md")
    text = os.path.join(args.work, "Skyvette-README.txt")
    shutil.copy(os.path.join(args.source, "README.md"), readme)
    shutil.copy(os.path.join(args.source, "packaging", "Skyvette-README.txt"), text)

    code, out = run(args.tool, "--check", readme, text)
    expect(code == 0, "the committed READMEs pass: " + out)

    # A row edited by hand (a promise the defaults do not keep) is found ...
    with open(text, encoding="utf-8") as f:
        original = f.read()
    edited = original.replace("hold E                    hold LB", "hold E (boost)            hold LB", 1)
    expect(edited != original, "the text README holds the charged jump's row")
    before, after = original.split("3. CONTROLS (the defaults)")[0], original.split("4. SETTINGS")[1]
    with open(text, "w", encoding="utf-8", newline="") as f:
        f.write(edited)
    code, out = run(args.tool, "--check", text)
    expect(code == 1 and "differs from the table" in out, "the edited row is found: " + out)
    # ... and --update puts the table's back, the rest of the file unchanged.
    code, out = run(args.tool, "--update", text)
    expect(code == 0, "--update: " + out)
    with open(text, encoding="utf-8") as f:
        mended = f.read()
    expect(mended == original, "the mended file is the committed one")
    expect(mended.startswith(before) and mended.endswith(after), "the other sections are untouched")

    # CR LF line ends (the file as the zip carries it) are kept.
    with open(readme, "rb") as f:
        markdown = f.read()
    crlf = markdown.replace(b"\n", b"\r\n").replace(b"| Spin |", b"| Spin! |")
    with open(readme, "wb") as f:
        f.write(crlf)
    code, out = run(args.tool, "--update", readme)
    expect(code == 0, "--update on CR LF: " + out)
    with open(readme, "rb") as f:
        expect(f.read() == markdown.replace(b"\n", b"\r\n"), "the section is written back with CR LF")

    # A file without the section says so and fails.
    with open(text, "w", encoding="utf-8") as f:
        f.write("SKYVETTE\n\n1. INSTALLING\n-------------\nnothing\n")
    code, out = run(args.tool, "--check", text)
    expect(code == 2 and "CONTROLS (the defaults)" in out, "a missing section is named: " + out)
    code, out = run(args.tool, "--check", os.path.join(args.work, "absent.md"))
    expect(code == 2 and "cannot read" in out, "an absent file: " + out)
    print("PASS")


if __name__ == "__main__":
    main()
