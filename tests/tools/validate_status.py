#!/usr/bin/env python3
"""Validates status files against docs/status.schema.json.

    validate_status.py --run TESTS_BINARY     runs the host tests with
        SKYVETTE_STATUS_COPIES set, so that every status file the plug-in
        writes in-process is kept, and validates each copy
    validate_status.py FILE_OR_FOLDER...      validates the files given and
        every Skyvette.status.json below the folders given

Needs Debian's python3-jsonschema (scripts/setup.sh installs it); run with
/usr/bin/python3, which has it.
"""
import json
import os
import subprocess
import sys
import tempfile

import jsonschema

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


# The platform checks' own folders: their cases write test bytes of their own
# through the status-file replacement, not the plug-in's object.
PLATFORM_CHECK_FOLDER = "checks"


def files_below(paths):
    for path in paths:
        if os.path.isdir(path):
            for folder, subfolders, names in os.walk(path):
                subfolders[:] = [name for name in subfolders if name != PLATFORM_CHECK_FOLDER]
                for name in names:
                    if name == "Skyvette.status.json" or (name.startswith("status-") and name.endswith(".json")):
                        yield os.path.join(folder, name)
        else:
            yield path


def validate(paths):
    with open(os.path.join(ROOT, "docs", "status.schema.json")) as f:
        schema = json.load(f)
    validator = jsonschema.Draft202012Validator(schema)
    checked, bad = 0, 0
    for path in files_below(paths):
        with open(path, "rb") as f:
            raw = f.read()
        checked += 1
        try:
            document = json.loads(raw.decode("utf-8"))
        except (UnicodeDecodeError, ValueError) as error:
            print(f"{path}: not JSON: {error}")
            bad += 1
            continue
        errors = sorted(validator.iter_errors(document), key=lambda e: list(e.path))
        for error in errors[:5]:
            print(f"{path}: {'/'.join(str(p) for p in error.path) or '(top)'}: {error.message}")
        bad += bool(errors)
    print(f"status files: {checked} checked, {bad} invalid")
    return checked, bad


def main(argv):
    if len(argv) >= 2 and argv[0] == "--run":
        with tempfile.TemporaryDirectory(prefix="skyvette-status-") as copies:
            env = dict(os.environ, SKYVETTE_STATUS_COPIES=copies)
            run = subprocess.run([argv[1]] + argv[2:], env=env, stdout=subprocess.DEVNULL)
            if run.returncode != 0:
                print(f"{argv[1]} failed ({run.returncode})")
                return 1
            checked, bad = validate([copies])
    else:
        checked, bad = validate(argv)
    return 0 if checked > 0 and bad == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
