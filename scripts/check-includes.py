#!/usr/bin/env python3
"""Fails when a target includes a header of a library it does not link, or
when an area depends on an area that scripts/area-deps.txt does not allow.

Usage: check-includes.py BUILD_DIR

Targets, their link closure and their files come from CMake itself (the
graphviz export and compile_commands.json), so the check follows the build
as it grows without a list to keep up to date.
"""
import collections
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
TARGET_DIR = re.compile(r'CMakeFiles/([^/]+)\.dir/')
HEADER_ONLY = re.compile(r'add_library\(\s*([A-Za-z0-9_]+)\s+INTERFACE')
SOURCE_EXT = ('.cpp', '.cc', '.c')
HEADER_EXT = ('.h', '.hpp')
OUTSIDE_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.M)
WIDGETS_DIR = re.compile(r'-isystem\s+(\S*/QtWidgets)\b')
# `class QWidget;` or Qt's macro for it: a widget type named without its header.
FORWARD_CLASS = re.compile(r'^\s*(?:class\s+(\w+)\s*;|QT_FORWARD_DECLARE_CLASS\(\s*(\w+)\s*\))', re.M)


# Executables of the tree: a test that runs the studio's program waits for it
# to be built but does not link it.
PROGRAMS = set()


def link_graph(build):
    with tempfile.TemporaryDirectory() as tmp:
        dot = os.path.join(tmp, 'deps.dot')
        subprocess.run(['cmake', f'--graphviz={dot}', build], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        text = open(dot, encoding='utf-8').read()
    names = dict(re.findall(r'"(node\d+)" \[ label = "([^"]+)"', text))
    objects = {names[n] for n in re.findall(r'"(node\d+)" \[ label = "[^"]+", shape = hexagon', text)}
    PROGRAMS.update(names[n] for n in re.findall(r'"(node\d+)" \[ label = "[^"]+", shape = egg', text))
    edges = collections.defaultdict(set)
    for a, b in re.findall(r'"(node\d+)" -> "(node\d+)"', text):
        if a in names and b in names:
            edges[names[a]].add(names[b])
    return set(names.values()), edges, objects


def closure(edges, start):
    seen, todo = set(), [start]
    while todo:
        for nxt in edges.get(todo.pop(), ()):
            if nxt not in seen:
                seen.add(nxt)
                todo.append(nxt)
    return seen


def rel(path):
    return os.path.relpath(os.path.realpath(path), ROOT)


def file_owners(build, target_dir):
    """Maps each of our files (relative to the root) to its targets, and each
    target to the folder whose CMakeLists.txt defines it."""
    owners = {}
    for entry in json.load(open(os.path.join(build, 'compile_commands.json'), encoding='utf-8')):
        path = os.path.join(entry['directory'], entry['file'])
        srcs = [rel(path)]
        if os.path.basename(os.path.dirname(path)).endswith('_unity'):
            # A combined file of test sources: each source it includes is the target's.
            text = open(path, encoding='utf-8').read()
            srcs = [rel(os.path.join(os.path.dirname(path), inc)) for inc in INCLUDE.findall(text)]
        out = entry.get('output') or entry.get('command', '')
        # The object's path names the target; a shared precompiled header
        # named earlier in the command does not.
        o = re.search(r'\s-o\s+(\S+)', out)
        m = TARGET_DIR.search(o.group(1) if o else out)
        for src in srcs:
            if src.startswith('..') or '_autogen' in src or src.startswith('build'):
                continue
            if not m:
                continue
            owners.setdefault(src, set()).add(m.group(1))
            o = re.search(r'(?:^|\s-o\s|^)(\S*?)/?CMakeFiles/' + re.escape(m.group(1)) + r'\.dir/', out)
            if o is not None:
                target_dir.setdefault(m.group(1), o.group(1).strip())
    return owners


_includes = {}


def includes_of(path):
    """Root-relative paths of the existing files that `path` includes."""
    if path not in _includes:
        found = set()
        try:
            text = open(os.path.join(ROOT, path), encoding='utf-8', errors='replace').read()
        except OSError:
            text = ''
        for inc in INCLUDE.findall(text):
            for c in (os.path.normpath(os.path.join(os.path.dirname(path), inc)), os.path.normpath(inc)):
                if os.path.isfile(os.path.join(ROOT, c)):
                    found.add(c)
                    break
        _includes[path] = found
    return _includes[path]


_reachable = {}


def reachable(path):
    """Every file of ours that `path` includes, directly or through others."""
    if path not in _reachable:
        seen, todo = set(), [path]
        while todo:
            for inc in includes_of(todo.pop()):
                if inc not in seen:
                    seen.add(inc)
                    todo.append(inc)
        _reachable[path] = seen
    return _reachable[path]


def is_test(target):
    return target.endswith('_tests') or target.endswith('_replay')


def header_owners(header, owners, dir_targets, header_only):
    """The targets that may own `header`: those compiling its .cpp (a helper
    source compiled into several tests has several), else its folder's library."""
    stem = os.path.splitext(header)[0]
    for ext in SOURCE_EXT:
        if stem + ext in owners:
            return set(owners[stem + ext])
    d = os.path.dirname(header)
    while True:
        if d in header_only:
            return {header_only[d]}
        if d in dir_targets:
            libs = {t for t in dir_targets[d] if not is_test(t)} or set(dir_targets[d])
            if len(libs) > 1:
                # Several libraries share the folder: the header belongs to
                # those whose own sources include it.
                users = {t for t in libs if any(header in reachable(src)
                                                for src, ts in owners.items() if t in ts)}
                libs = users or libs
            return libs
        if not d or os.path.basename(d) == 'tests':
            return set()
        d = os.path.dirname(d)


def area_of(path, rules):
    """The longest area of the table that holds `path`: an area is a top folder
    or, where a layer of a top folder sits lower than the rest, that folder."""
    parts = path.split('/')
    for n in range(len(parts), 0, -1):
        key = '/'.join(parts[:n])
        if key in rules:
            return key
    return parts[0]


def read_area_rules():
    """The table's rows, and each row's bars (`-widgets`)."""
    rules, bars = {}, {}
    for line in open(os.path.join(ROOT, 'scripts', 'area-deps.txt'), encoding='utf-8'):
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        area, _, deps = line.partition(':')
        words = deps.split()
        rules[area.strip()] = {w for w in words if not w.startswith('-')}
        bars[area.strip()] = {w[1:] for w in words if w.startswith('-')}
    return rules, bars


def widget_headers(build):
    """Names a file includes to reach Qt Widgets: <QtWidgets/...>, <QtWidgets>
    and each header of the module's include folder (<QWidget>, <QLabel>...)."""
    names = {'QtWidgets'}
    text = open(os.path.join(build, 'compile_commands.json'), encoding='utf-8').read()
    for folder in set(WIDGETS_DIR.findall(text)):
        names |= {os.path.basename(p) for p in glob.glob(os.path.join(folder, '*'))}
    return names


def widget_includes(path, names):
    """What of Qt Widgets a file names: the headers it includes and the classes it declares."""
    try:
        text = open(os.path.join(ROOT, path), encoding='utf-8', errors='replace').read()
    except OSError:
        return []
    found = [f'includes <{inc}>, a Qt Widgets header' for inc in OUTSIDE_INCLUDE.findall(text)
             if inc.startswith('QtWidgets/') or inc in names]
    # A forward declaration passes widget pointers through the area as surely
    # as the header would.
    found += [f'declares class {a or b}, a Qt Widgets type' for a, b in FORWARD_CLASS.findall(text)
              if (a or b) in names]
    return found


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'build')
    targets, edges, objects = link_graph(build)
    target_dir = {}
    owners = file_owners(build, target_dir)
    dir_targets = collections.defaultdict(set)
    for src, ts in owners.items():
        for t in ts:
            dir_targets[os.path.dirname(src)].add(t)
    header_only = {}
    for dirpath, _, files in os.walk(ROOT):
        if '/build' in dirpath or '/.git' in dirpath:
            continue
        if 'CMakeLists.txt' in files:
            for name in HEADER_ONLY.findall(open(os.path.join(dirpath, 'CMakeLists.txt'), encoding='utf-8').read()):
                header_only[rel(dirpath)] = name
                target_dir.setdefault(name, rel(dirpath))

    problems = []
    # Files of each target: its sources plus the headers it owns.
    files = collections.defaultdict(set)
    for src, ts in owners.items():
        for t in ts:
            files[t].add(src)
    for dirpath, _, names in os.walk(ROOT):
        if '/build' in dirpath or '/.git' in dirpath:
            continue
        for n in names:
            if n.endswith(HEADER_EXT):
                h = rel(os.path.join(dirpath, n))
                for owner in header_owners(h, owners, dir_targets, header_only):
                    files[owner].add(h)

    for target, paths in sorted(files.items()):
        allowed = closure(edges, target) | {target}
        if target in objects:
            # An object library is compiled into the targets that use it and
            # sees what they see.
            for user in (t for t in targets if target in edges.get(t, ())):
                allowed |= closure(edges, user) | {user}
        for path in sorted(paths):
            for found in sorted(includes_of(path)):
                found_owners = header_owners(found, owners, dir_targets, header_only)
                if found_owners and not found_owners & allowed:
                    names = ' or '.join(sorted(found_owners))
                    problems.append(f'{path}: includes {found} of {names}, which {target} does not link')

    rules, bars = read_area_rules()
    for area, deps in rules.items():
        if '*' in deps:
            problems.append(f'area table: {area} has a `*` row; list the areas it uses')
    state = {}

    def cycle_from(area, path):
        state[area] = 1
        for dep in rules.get(area, ()):
            if state.get(dep) == 1:
                problems.append('area table has a cycle: ' + ' -> '.join(path + [dep]))
            elif dep not in state:
                cycle_from(dep, path + [dep])
        state[area] = 2

    for area in rules:
        if area not in state:
            cycle_from(area, [area])
    for t in sorted(targets):
        if t not in target_dir:
            continue
        a = area_of(target_dir[t], rules)
        for dep in edges.get(t, ()):
            if dep not in target_dir or dep in PROGRAMS:
                continue
            b = area_of(target_dir[dep], rules)
            # Targets of the top folder (the tests' shared precompiled
            # headers) belong to no area.
            if a == b or b in ('test', '') or b in rules.get(a, ()):
                continue
            problems.append(f'{t} ({a}) links {dep} ({b}): {a} may not depend on {b} (scripts/area-deps.txt)')

    # An area barred from widgets: none of its libraries links Qt Widgets and
    # none of its files outside the tests includes a widget header. Tests may
    # still run a GUI application to drive the area's code.
    barred = {a for a, b in bars.items() if 'widgets' in b}
    if barred:
        names = widget_headers(build)
        for t in sorted(targets):
            if t in target_dir and not is_test(t) and area_of(target_dir[t], rules) in barred:
                if 'Qt6::Widgets' in edges.get(t, ()):
                    problems.append(f'{t} ({area_of(target_dir[t], rules)}) links Qt6::Widgets, '
                                    'which its area bars (scripts/area-deps.txt)')
        for target, paths in sorted(files.items()):
            if is_test(target):
                continue
            for path in sorted(paths):
                if '/tests/' in '/' + path or area_of(path, rules) not in barred:
                    continue
                for what in widget_includes(path, names):
                    problems.append(f'{path}: {what} its area bars')

    for p in problems:
        print(p)
    print(f'include check: {len(problems)} problems in {sum(len(v) for v in files.values())} files of {len(files)} targets')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
