"""The case driver the tool tests share: a registry of named cases, expect(),
and a main() that lists the cases or runs one in a fresh work folder.

    SCRIPT --tool T [--source S] --work W (--list | CASE)
"""
import argparse
import os
import shutil


class Cases(dict):
    """Named cases; `@cases("name")` registers the function below it."""

    def __call__(self, name):
        def register(function):
            self[name] = function
            return function
        return register


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def main(cases, paths=("tool",)):
    """Each of `paths` is a required --option whose absolute path goes to the
    case, in order, before the case's work folder."""
    parser = argparse.ArgumentParser()
    for name in paths:
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("case", nargs="?")
    args = parser.parse_args()
    if args.list:
        print("\n".join(cases))
        return 0
    work = os.path.join(args.work, args.case)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    try:
        cases[args.case](*(os.path.abspath(getattr(args, name)) for name in paths), work)
    except AssertionError as failure:
        print(f"FAIL {args.case}: {failure}")
        return 1
    print(f"PASS {args.case}")
    return 0
