#!/usr/bin/env python3
"""Lists this user's processes that belong to the given folders: whose
executable, working folder or runtime folder (XDG_RUNTIME_DIR) lies inside
one of them. This script and the processes it runs under are left out.
Exits 1 when one is listed, after a short wait for processes that are ending
(the camera helper ends a moment after its socket is removed).

With --end it ends each of them instead (SIGTERM, SIGKILL after 1.5 s) and
names what it ended: what a run started there, the camera helper included,
must not outlive the run, also when its folders are kept.

  leftover-processes.py [--end] [--quiet] FOLDER...
"""

import os
import signal
import sys
import time


def stat_fields(pid):
    """The fields of /proc/PID/stat after the command name: state, parent, …"""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            text = f.read()
    except OSError:
        return None
    return text[text.rfind(b")") + 2:].split()


def link(pid, name):
    try:
        target = os.readlink(f"/proc/{pid}/{name}")
    except OSError:
        return ""
    return target.removesuffix(" (deleted)")


def runtime_of(pid):
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            for entry in f.read().split(b"\0"):
                if entry.startswith(b"XDG_RUNTIME_DIR="):
                    return os.fsdecode(entry[len(b"XDG_RUNTIME_DIR="):])
    except OSError:
        pass
    return ""


def command_of(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return os.fsdecode(f.read().replace(b"\0", b" ")).strip()[:160]
    except OSError:
        return ""


def ancestors(pid):
    out = set()
    while pid > 1 and pid not in out:
        out.add(pid)
        fields = stat_fields(pid)
        if not fields:
            break
        pid = int(fields[1])
    return out


def belonging(folders, skip):
    def inside(path):
        return bool(path) and any(path == f or path.startswith(f + "/") for f in folders)

    me = os.geteuid()
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        pid = int(name)
        if pid in skip:
            continue
        try:
            if os.stat(f"/proc/{pid}").st_uid != me:
                continue
        except OSError:
            continue
        fields = stat_fields(pid)
        if not fields or fields[0] == b"Z":
            continue
        exe, cwd, runtime = link(pid, "exe"), link(pid, "cwd"), runtime_of(pid)
        if inside(exe):
            why = "exe " + exe
        elif inside(cwd):
            why = "cwd " + cwd
        elif inside(runtime):
            why = "runtime " + runtime
        else:
            continue
        found.append((pid, why, command_of(pid)))
    return found


def alive(pid):
    fields = stat_fields(pid)
    return bool(fields) and fields[0] != b"Z"


def main(argv):
    end = "--end" in argv
    quiet = "--quiet" in argv
    folders = [os.path.realpath(a).rstrip("/") for a in argv if not a.startswith("--")]
    if not folders:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    skip = ancestors(os.getpid())
    if end:
        found = belonging(folders, skip)
        for pid, why, cmd in found:
            if not quiet:
                print(f"ended: {pid}\t{why}\t{cmd}", file=sys.stderr)
            try:
                os.kill(pid, signal.SIGTERM)
            except OSError:
                pass
        deadline = time.monotonic() + 1.5
        left = [pid for pid, _, _ in found]
        while left and time.monotonic() < deadline:
            time.sleep(0.05)
            left = [pid for pid in left if alive(pid)]
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        return 0
    deadline = time.monotonic() + 3
    while True:
        found = belonging(folders, skip)
        if not found or time.monotonic() >= deadline:
            break
        time.sleep(0.1)
    if not found:
        return 0
    if not quiet:
        print("processes still running from " + " ".join(folders) + ":")
        for pid, why, cmd in found:
            print(f"  {pid}\t{why}\t{cmd}")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
