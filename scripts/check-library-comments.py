#!/usr/bin/env python3
"""Every library says what it holds in a comment just above its pellavo_library call:
that comment is the library inventory (ARCHITECTURE.md keeps only the areas)."""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
call = re.compile(r'^\s*pellavo_library\((\w+)')
missing = []
count = 0
for path in sorted(root.rglob('CMakeLists.txt')):
    rel = path.relative_to(root)
    if rel.parts[0].startswith('build') or rel.parts[0].startswith('.'):
        continue
    lines = path.read_text(encoding='utf-8').split('\n')
    for i, line in enumerate(lines):
        m = call.match(line)
        if not m:
            continue
        count += 1
        j = i - 1
        while j >= 0 and not lines[j].strip():
            j -= 1
        if j < 0 or not lines[j].lstrip().startswith('#'):
            missing.append(f'{rel}:{i + 1}: {m.group(1)} has no comment saying what it holds')
print('\n'.join(missing))
print(f'library comments: {len(missing)} missing of {count} libraries')
sys.exit(1 if missing else 0)
