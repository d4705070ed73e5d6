#!/usr/bin/env python3
"""Every library of the product's areas reaches the user, or the README says why not.

A library of the studio's areas (every top folder but the ones in NOT_STUDIO) is
either linked into bin/pellavo, or named (by its target name or its folder) in README.md's "What it does not do yet" section, which
says what will bring its user. Libraries that only tests use (every source under a
`tests/` or `testing/` folder, or the library itself in a `testing/` folder) are left out.

Usage: check-linked.py BUILD_DIR [README]
Exits 1 and lists the libraries that are neither linked nor named.
"""

import os
import re
import subprocess
import sys
from pathlib import Path

# Test mains, fuzz and bench drivers are not the studio; the camera helper is a
# program of its own (bin/pellavo-camera).
NOT_STUDIO = ("test", "fuzz", "bench", "camera-extension")
SECTION = "## What it does not do yet"
LIBRARY_RULE = re.compile(r"^build (\S+/)?lib(\w+)\.a: CXX_STATIC_LIBRARY_LINKER__\w+ (.*)$")


def static_libraries(build: Path):
    """(name, folder, object sources) of every static library in build.ninja."""
    text = (build / "build.ninja").read_text(encoding="utf-8")
    for line in text.splitlines():
        m = LIBRARY_RULE.match(line)
        if not m:
            continue
        folder = (m.group(1) or "").rstrip("/")
        name = m.group(2)
        objects = m.group(3).split(" || ")[0].split()
        marker = f"CMakeFiles/{name}.dir/"
        sources = [o.split(marker, 1)[1] for o in objects if marker in o]
        sources = [s for s in sources if not s.startswith(f"{name}_autogen/")]
        yield name, folder, [s for source in sources for s in combined_sources(build, folder, name, source)]


def combined_sources(build: Path, folder: str, name: str, source: str):
    """The sources a combined file (PELLAVO_UNITY) includes, relative to the
    library's folder; any other source as it is."""
    if not source.startswith(f"{name}_unity/"):
        return [source]
    unit = build / folder / source[: -len(".o")]
    includes = re.findall(r'^#include "([^"]+)"', unit.read_text(encoding="utf-8"), re.M)
    # moc's code joins a combined file; it is generated, not a source of the library.
    includes = [inc for inc in includes if "_autogen/" not in inc]
    top = Path(__file__).resolve().parent.parent / folder
    return [os.path.relpath(os.path.normpath(unit.parent / inc), top) for inc in includes]


def test_support(folder: str, sources) -> bool:
    if folder.split("/")[-1] == "testing":
        return True
    return bool(sources) and all(s.startswith(("tests/", "testing/")) for s in sources)


def linked_libraries(build: Path):
    out = subprocess.run(["ninja", "-C", str(build), "-t", "inputs", "bin/pellavo"],
                         check=True, capture_output=True, text=True).stdout
    return {Path(line).name[3:-2] for line in out.split() if line.endswith(".a") and Path(line).name.startswith("lib")}


def waiting_section(readme: Path) -> str:
    text = readme.read_text(encoding="utf-8")
    start = text.find(SECTION)
    if start < 0:
        sys.exit(f"{readme}: no section {SECTION!r}")
    end = text.find("\n## ", start + len(SECTION))
    return text[start:end if end >= 0 else len(text)]


def named(section: str, name: str, folder: str) -> bool:
    # Whole names only: `pellavo_wifi` is not named by `pellavo_wifi_sheet`, nor
    # `sources/feeds/` by `platforms/feeds/`.
    if re.search(rf"(?<![\w/]){re.escape(name)}(?!\w)", section):
        return True
    return re.search(rf"(?<![\w/]){re.escape(folder)}/?(?![\w/])", section) is not None


def main() -> int:
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = Path(sys.argv[1])
    root = Path(__file__).resolve().parent.parent
    readme = Path(sys.argv[2]) if len(sys.argv) > 2 else root / "README.md"
    if not (build / "bin").exists() and not (build / "build.ninja").exists():
        sys.exit(f"{build}: not a configured build folder")
    linked = linked_libraries(build)
    section = waiting_section(readme)
    missing = []
    for name, folder, sources in static_libraries(build):
        if not folder or folder.split("/")[0] in NOT_STUDIO or test_support(folder, sources):
            continue
        if name in linked or named(section, name, folder):
            continue
        missing.append(f"{name} ({folder}/)")
    if missing:
        print("Libraries the studio does not link and README.md's \"What it does not do yet\" does not name:")
        for m in sorted(missing):
            print(f"  {m}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
