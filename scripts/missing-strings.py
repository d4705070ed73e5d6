#!/usr/bin/env python3
"""Lists the Turkish source texts passed to localized() that the English
string table (resources/en.lproj/*.json) lacks, and exits with status 1 when
there is any, so that CI fails on a text that would show untranslated."""
import json
import os
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
call = re.compile(r'\blocalized(?:With|Folder)?\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+)')
literal = re.compile(r'"((?:[^"\\]|\\.)*)"')

table = {}
for f in sorted((root / "resources" / "en.lproj").glob("*.json")):
    table.update(json.loads(f.read_text(encoding="utf-8")))


def skipped(name):
    return name in {".git", "third_party", "tests"} or name.startswith("build")


missing = {}
for folder, dirs, files in os.walk(root):
    dirs[:] = sorted(d for d in dirs if not skipped(d))
    for name in sorted(files):
        if not name.endswith((".cpp", ".h")):
            continue
        path = pathlib.Path(folder) / name
        text = path.read_text(encoding="utf-8", errors="replace")
        for m in call.finditer(text):
            key = "".join(literal.findall(m.group(1)))
            key = bytes(key, "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")
            if key not in table:
                missing.setdefault(key, path.relative_to(root))

for key, where in sorted(missing.items()):
    print(f"{where}: {key}")
print(f"{len(missing)} missing of {len(table)} in the table", file=sys.stderr)
sys.exit(1 if missing else 0)
