#!/usr/bin/env python3
"""Every CTest entry of a build tree runs through test/private-folders.sh.

An entry left out runs with the user's own home, settings and temporary
folder: a studio it starts writes into the user's settings, and whatever it
makes outlives it. Entries are read from `ctest --show-only=json-v1`; a test
binary gets the runner from pellavo_test, any other entry by putting
${PELLAVO_PRIVATE_RUN} NAME before its command.
"""
import json
import os
import subprocess
import sys


def unwrapped(tests):
    """Names of the entries whose command does not start with the runner."""
    out = []
    for test in tests:
        name = test.get("name", "")
        # A binary not built yet stands in for its cases; they get the runner once listed.
        if name.endswith("_NOT_BUILT"):
            continue
        command = test.get("command") or []
        if not command or os.path.basename(command[0]) != "private-folders.sh":
            out.append(name)
    return out


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, capture_output=True, text=True, check=True)
    tests = json.loads(listing.stdout).get("tests", [])
    left = unwrapped(tests)
    if left:
        print("CTest entries without private folders (put ${PELLAVO_PRIVATE_RUN} NAME before the command):")
        for name in left:
            print("  " + name)
        return 1
    print(f"{len(tests)} CTest entries, each with private folders")
    return 0


if __name__ == "__main__":
    sys.exit(main())
