#!/usr/bin/env python3
"""Runs the guest self-test and holds it to what a sound run shows: every
hearing row right, every guest connected, pictures both ways. How long the
connections took is printed, not judged: that is the machine's load. The
self-test itself always ends with status 0; this reads its report."""
import re
import subprocess
import sys


def main() -> int:
    binary, guests, seconds = sys.argv[1], sys.argv[2], sys.argv[3]
    problems = []
    try:
        run = subprocess.run([binary, "--guestlab", guests, seconds], capture_output=True, text=True, timeout=240)
        report = run.stdout
        if run.returncode != 0:
            problems.append(f"exit status {run.returncode}")
    except subprocess.TimeoutExpired as stopped:
        # What it printed says which wait never ended.
        report = stopped.stdout.decode() if isinstance(stopped.stdout, bytes) else (stopped.stdout or "")
        problems.append("still running after 240 s")
    connection = re.search(r"^bağlantı: ([0-9.]+) sn  durumlar: (.*)$", report, re.M)
    if not connection:
        problems.append("no connection line")
    elif connection.group(2).split() != ["bağlı"] * int(guests):
        problems.append(f"states: {connection.group(2)}")
    rows = [line for line in report.splitlines() if re.match(r"^  (yayın|kulak|konuk\d) +: ", line)]
    if not rows:
        problems.append("no hearing rows")
    problems += [f"hearing: {line.strip()}" for line in rows if "✗" in line or "✓" not in line]
    pictures = re.findall(r"^konuk(\d) görüntü: (\d+) kare, .*geri gelen (\d+) kare$", report, re.M)
    if len(pictures) != int(guests):
        problems.append(f"{len(pictures)} picture lines for {guests} guests")
    for guest, camera, returned in pictures:
        if int(camera) <= 0 or int(returned) <= 0:
            problems.append(f"guest {guest}: {camera} camera frames, {returned} return frames")
    if not re.search(r"^kapandı$", report, re.M):
        problems.append("the run did not end")
    sys.stdout.write(report)
    for p in problems:
        print("FAILED:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
