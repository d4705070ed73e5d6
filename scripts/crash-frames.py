#!/usr/bin/env python3
"""Prints the threads of the studio's crash reports with their frames named:
each frame's image and offset resolved to a function and, when the image
carries its lines, a file and line (addr2line from binutils). The faulting
thread comes first. A run that saw the studio crash prints this beside its
log, so a crash on a machine nobody can reach still says where it was.

  crash-frames.py REPORT.ips...
"""

import json
import os
import subprocess
import sys


def read_report(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    # A header line, then the report itself.
    for line in reversed(lines):
        line = line.strip()
        if line.startswith("{"):
            try:
                body = json.loads(line)
            except ValueError:
                continue
            if "threads" in body:
                return body
    return None


def names(image_path, offsets):
    """Function and place of each offset, one addr2line run per image."""
    if not offsets or not os.path.exists(image_path):
        return {}
    try:
        out = subprocess.run(
            ["addr2line", "-f", "-C", "-i", "-e", image_path] + ["0x%x" % (o - 1 if o else o) for o in offsets],
            capture_output=True, text=True, timeout=60, check=False).stdout.splitlines()
    except (OSError, subprocess.TimeoutExpired):
        return {}
    # With -i an offset may give several (function, place) pairs; without
    # inlines it is one pair an offset, which is what the run is read as.
    if len(out) != 2 * len(offsets):
        out = out[: 2 * len(offsets)]
    found = {}
    for i, offset in enumerate(offsets):
        if 2 * i + 1 < len(out):
            found[offset] = (out[2 * i], out[2 * i + 1])
    return found


def show(path):
    report = read_report(path)
    if report is None:
        print("%s: no report in it" % path)
        return
    images = report.get("usedImages", [])
    exception = report.get("exception", {})
    print("%s: %s at %s, process %s" % (os.path.basename(path), exception.get("signal", "?"),
                                         exception.get("address", "?"), report.get("pid", "?")))
    if report.get("reason"):
        print("  reason: %s" % report["reason"])
    wanted = {}
    for thread in report["threads"]:
        for frame in thread.get("frames", []):
            wanted.setdefault(frame.get("imageIndex", -1), set()).add(frame.get("imageOffset", 0))
    resolved = {}
    for index, offsets in wanted.items():
        if 0 <= index < len(images):
            resolved[index] = names(images[index].get("path", ""), sorted(offsets))
    threads = sorted(report["threads"], key=lambda t: not t.get("triggered", False))
    for thread in threads:
        print("  thread %s %s%s" % (thread.get("id", "?"), thread.get("name", ""),
                                    " (crashed)" if thread.get("triggered") else ""))
        for n, frame in enumerate(thread.get("frames", [])):
            index, offset = frame.get("imageIndex", -1), frame.get("imageOffset", 0)
            image = images[index].get("name", "?") if 0 <= index < len(images) else "?"
            function, place = resolved.get(index, {}).get(offset, ("??", "??"))
            where = "" if place.startswith("??") else "  " + place
            print("    #%-2d %-24s +0x%-8x %s%s" % (n, image, offset, function, where))


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    for path in argv[1:]:
        show(path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
