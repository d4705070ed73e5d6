#!/usr/bin/env python3
"""Lists the Turkish source texts passed to localized() that the English
string table (resources/en.lproj/*.json) lacks. Reports only; changes nothing."""
import json
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
call = re.compile(r'\blocalized(?:With)?\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+)')
literal = re.compile(r'"((?:[^"\\]|\\.)*)"')

table = {}
for f in sorted((root / "resources" / "en.lproj").glob("*.json")):
    table.update(json.loads(f.read_text(encoding="utf-8")))

missing = {}
skip = {"build", ".git", "third_party"}
for path in root.rglob("*"):
    if path.suffix not in {".cpp", ".h"} or any(p in skip or p.startswith("build") for p in path.relative_to(root).parts):
        continue
    if "tests" in path.parts:
        continue
    text = path.read_text(encoding="utf-8", errors="replace")
    for m in call.finditer(text):
        key = "".join(literal.findall(m.group(1)))
        key = bytes(key, "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")
        if key not in table:
            missing.setdefault(key, path.relative_to(root))

for key, where in sorted(missing.items()):
    print(f"{where}: {key}")
print(f"{len(missing)} missing of {len(table)} in the table", file=sys.stderr)
