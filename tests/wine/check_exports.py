#!/usr/bin/env python3
"""Checks a module's import and export tables with objdump -p.

usage: check_exports.py OBJDUMP MODULE --imports A,B,C --exports X,Y
Every imported DLL must be one of --imports (case as objdump prints it) and
the exported names must be exactly --exports.
"""
import argparse
import re
import subprocess
import sys


def tables(objdump, module):
    text = subprocess.run([objdump, "-p", module], check=True, capture_output=True, text=True).stdout
    imports = re.findall(r"^\s*DLL Name: (\S+)", text, re.MULTILINE)
    exports = []
    section = re.search(r"\[Ordinal/Name Pointer\] Table\n(.*?)(?:\n\s*\n|\Z)", text, re.DOTALL)
    if section:
        exports = re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", section.group(1), re.MULTILINE)
    return imports, exports


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("objdump")
    parser.add_argument("module")
    parser.add_argument("--imports", required=True)
    parser.add_argument("--exports", required=True)
    args = parser.parse_args()
    allowed = args.imports.split(",")
    wanted = sorted(name for name in args.exports.split(",") if name)  # "" for a program that exports nothing
    imports, exports = tables(args.objdump, args.module)
    print("imports:", " ".join(imports))
    print("exports:", " ".join(exports))
    failures = [f"imports {name}, which is not allowed" for name in imports if name not in allowed]
    if sorted(exports) != wanted:
        failures.append(f"exports {sorted(exports)}, expected {wanted}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
