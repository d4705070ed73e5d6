#!/usr/bin/env python3
"""Deletes the statements of the studio's wiring one at a time and runs the wiring tests on each.

Usage: wiring-mutations.py [N | FILE[:LINE]...]   (see scripts/wiring-mutations.sh)

The wiring tests are app_wiring_tests (the studio wired whole) and
editor_wiring_tests (the editors' seams wired alone, where the studio's
other parts, such as its screens, are absent). The built tree
($PELLAVO_BUILD_DIR, default build/) is only read: both must be up to date.
Everything this makes goes to the mutation folder ($PELLAVO_MUTATION_DIR,
default build-mutations/), and the checkout is never written: each deleted
statement is written into a copy of its file there. The copy is compiled
alone with the tree's own flags; the combined file (unity build) that held it
is compiled once without it; each wiring test is linked from the tree's
objects with these two in place of the combined one, and run as CTest runs it.

A deletion that does not compile or link is counted apart; one that a wiring
test fails on (or that does not end in $PELLAVO_MUTATION_TIMEOUT seconds, 180:
a hang) is caught; one that passes both survived: the check failed to see it. Exits 1 when one survived
that scripts/wiring-survivors.txt does not list, or, over every statement, when
a listed one no longer survives.
"""
import json
import os
import random
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(os.environ.get('PELLAVO_BUILD_DIR', os.path.join(ROOT, 'build')))
WORK = os.path.abspath(os.environ.get('PELLAVO_MUTATION_DIR', os.path.join(ROOT, 'build-mutations')))
JOBS = int(os.environ.get('PELLAVO_MUTATION_JOBS', '1'))
TIMEOUT = int(os.environ.get('PELLAVO_MUTATION_TIMEOUT', '180'))
TESTS = ('app_wiring_tests', 'editor_wiring_tests')
LIBRARY = 'app/libpellavo_studio_wiring.a'
WIRING = os.path.join(ROOT, 'app', 'wiring')

# Children run in their own process groups, ended by their id on Ctrl-C.
running = set()
running_lock = threading.Lock()
stopping = threading.Event()


def run(cmd, cwd, log, timeout=None, env=None):
    """Runs `cmd` (a shell line, or a program and its arguments: then a signal that ends it is
    its status, negated) into `log`; returns its status, None when it ran out of time."""
    if stopping.is_set():
        raise KeyboardInterrupt
    with open(log, 'wb') as out:
        p = subprocess.Popen(cmd, shell=isinstance(cmd, str), cwd=cwd, stdout=out, stderr=subprocess.STDOUT, env=env,
                             start_new_session=True)
        with running_lock:
            running.add(p.pid)
        try:
            return p.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()
            return None
        finally:
            with running_lock:
                running.discard(p.pid)


def end_children():
    """Ends the children's process groups: asked first, then killed (a test may not heed SIGTERM)."""
    with running_lock:
        pids = list(running)
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in pids:
            try:
                os.killpg(pid, sig)
            except ProcessLookupError:
                pass
        if sig == signal.SIGTERM:
            time.sleep(2)


def ending(status, log):
    """How a test run ended, and the last test it started (gtest's `[ RUN      ]` lines), from its log."""
    if status is None:
        how = f'did not end in {TIMEOUT} s'
    elif status < 0:
        try:
            how = f'killed by signal {-status} ({signal.Signals(-status).name})'
        except ValueError:
            how = f'killed by signal {-status}'
    else:
        how = f'exit status {status}'
    started = None
    failed = []
    try:
        with open(log, encoding='utf-8', errors='replace') as f:
            for line in f:
                m = re.match(r'\[ RUN      \] (\S+)', line)
                if m:
                    started = m.group(1)
                m = re.match(r'\[  FAILED  \] (\S+) \(', line)
                if m and m.group(1) not in failed:
                    failed.append(m.group(1))
    except OSError:
        pass
    text = f'{how}, last test started: {started or "none"}'
    if failed:
        text += f', failed: {", ".join(failed[:3])}' + (' …' if len(failed) > 3 else '')
    return text


def fail(text):
    print(f'wiring-mutations: {text}', file=sys.stderr)
    sys.exit(2)


KNOWN = os.path.join(ROOT, 'scripts', 'wiring-survivors.txt')


def key(row):
    return '\t'.join([os.path.relpath(row['file'], ROOT), row['function'], row['text']])


def known_survivors():
    """The listed survivors, each with how often it is listed."""
    counts = {}
    with open(KNOWN, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if line and not line.startswith('#'):
                counts[line] = counts.get(line, 0) + 1
    return counts


# Each file's text as its statements were found in it: a file changed during a
# run is still cut where its statements were.
TEXTS = {}


def statements():
    files = sorted(os.path.join(WIRING, f) for f in os.listdir(WIRING) if f.endswith('.cpp'))
    for path in files:
        with open(path, encoding='utf-8') as f:
            TEXTS[path] = f.read()
    out = subprocess.run([sys.executable, os.path.join(ROOT, 'scripts', 'wiring-statements.py'), '-'],
                         input=json.dumps(TEXTS), check=True, capture_output=True, text=True).stdout
    rows = []
    for line in out.splitlines():
        path, start, end, first, last, function, text = line.split('\t', 6)
        rows.append({'file': path, 'start': int(start), 'end': int(end), 'first': int(first), 'last': int(last),
                     'function': function, 'text': text})
    return rows


class Tree:
    """What the built tree says about compiling the wiring and linking its test."""

    def __init__(self):
        if not os.path.isfile(os.path.join(BUILD, 'build.ninja')):
            fail(f'{BUILD} is not a built tree (scripts/build.sh makes one)')
        dry = subprocess.run(['ninja', '-C', BUILD, '-n', *TESTS], capture_output=True, text=True)
        # A tree with globs always lists its glob check and a configure in a dry run.
        steps = [line for line in dry.stdout.splitlines()
                 if line.startswith('[') and not re.search(r'Re-checking globbed|Re-running CMake', line)]
        if dry.returncode != 0 or steps:
            fail(f'{" and ".join(TESTS)} in {BUILD} are not up to date: build them first '
                 f'(cmake --build {BUILD} --target {" ".join(TESTS)})')
        with open(os.path.join(BUILD, 'compile_commands.json')) as f:
            self.compiles = json.load(f)
        self.links = {}
        for test in TESTS:
            link = subprocess.run(['ninja', '-C', BUILD, '-t', 'commands', test], capture_output=True, text=True,
                                  check=True).stdout.strip().splitlines()[-1]
            if f' {LIBRARY} ' not in link:
                fail(f'the link of {test} does not name {LIBRARY}')
            self.links[test] = link

    def unit_of(self, source):
        """The compile entry that builds `source`, and the combined file's lines when it is one."""
        for e in self.compiles:
            if os.path.abspath(os.path.join(e['directory'], e['file'])) == source:
                return e, None
        for e in self.compiles:
            if '_unity/' not in e['file'] or LIBRARY_OBJECTS not in e['command']:
                continue
            unity = os.path.join(e['directory'], e['file'])
            with open(unity) as f:
                lines = f.read().splitlines()
            for line in lines:
                m = re.match(r'\s*#include "(.*)"', line)
                if m and os.path.abspath(os.path.join(os.path.dirname(unity), m.group(1))) == source:
                    return e, (unity, lines)
        fail(f'no compile command builds {source}')


LIBRARY_OBJECTS = 'pellavo_studio_wiring.dir'
UNUSED_WARNINGS = ' '.join(f'-Wno-error={w}' for w in (
    'unused-lambda-capture', 'unused-variable', 'unused-but-set-variable', 'unused-parameter',
    'unused-private-field', 'unused-function', 'unused-result', 'unused-value'))


def command_with(entry, source, output):
    """The entry's compile command for another source and object."""
    cmd = entry.get('command') or shlex.join(entry['arguments'])
    args = shlex.split(cmd)
    o = args.index('-o')
    args[o + 1] = output
    c = args.index('-c')
    args[c + 1] = source
    return shlex.join(args), entry['directory'], args


def object_of(entry):
    args = shlex.split(entry.get('command') or shlex.join(entry['arguments']))
    return os.path.basename(args[args.index('-o') + 1])


class Unit:
    """One wiring file made ready for its mutants: the rest of its combined file compiled, its archive."""

    def __init__(self, tree, path):
        self.path = path
        self.name = os.path.splitext(os.path.basename(path))[0]
        self.dir = os.path.join(WORK, self.name)
        os.makedirs(self.dir, exist_ok=True)
        self.text = TEXTS[path]
        self.entry, unity = tree.unit_of(path)
        self.tree = tree
        archive = os.path.join(self.dir, 'libwiring.a')
        shutil.copyfile(os.path.join(BUILD, LIBRARY), archive)
        members = [object_of(self.entry)]
        rest = None
        if unity:
            unity_path, lines = unity
            # The combined file without this source, every include made absolute.
            kept = []
            for line in lines:
                m = re.match(r'(\s*#\s*(?:include|if __has_include)\s*\(?)"(.*)"(.*)', line)
                if m:
                    target = os.path.abspath(os.path.join(os.path.dirname(unity_path), m.group(2)))
                    if target == path:
                        continue
                    line = f'{m.group(1)}"{target}"{m.group(3)}'
                kept.append(line)
            rest_source = os.path.join(self.dir, 'rest.cpp')
            with open(rest_source, 'w') as f:
                f.write('\n'.join(kept) + '\n')
            rest = os.path.join(self.dir, 'rest.o')
            cmd, cwd, _ = command_with(self.entry, rest_source, rest)
            if run(cmd, cwd, os.path.join(self.dir, 'rest.log')) != 0:
                fail(f'the combined file without {self.name} does not compile: {self.dir}/rest.log')
        if run(f'ar d {shlex.quote(archive)} {" ".join(members)}' + (f' && ar rs {archive} {rest}' if rest else
                                                                      f' && ranlib {archive}'),
               self.dir, os.path.join(self.dir, 'ar.log')) != 0:
            fail(f'the archive without {self.name} could not be made: {self.dir}/ar.log')
        self.archive = archive

    def build(self, tag, text):
        """Compiles `text` as this file and links the tests; their binaries, or None when one fails."""
        here = os.path.join(self.dir, tag)
        os.makedirs(here, exist_ok=True)
        source = os.path.join(here, os.path.basename(self.path))
        with open(source, 'w', encoding='utf-8') as f:
            f.write(text)
        obj = os.path.join(here, self.name + '.o')
        cmd, cwd, _ = command_with(self.entry, source, obj)
        # The file's own folder is searched first for its quoted includes. A
        # deletion often leaves a capture, variable or parameter unused: that
        # is still a line whose effect is gone, so the warning stays a warning.
        cmd = cmd.replace(' -c ', f' -iquote {shlex.quote(os.path.dirname(self.path))} {UNUSED_WARNINGS} -c ', 1)
        if run(cmd, cwd, os.path.join(here, 'compile.log')) != 0:
            return None
        binaries = []
        for test in TESTS:
            binary = os.path.join(here, test)
            link = re.sub(r' -o \S+ ', f' -o {shlex.quote(binary)} ', self.tree.links[test], count=1)
            link = link.replace(f' {LIBRARY} ', f' {shlex.quote(obj)} {shlex.quote(self.archive)} ', 1)
            link = link.replace(f' {LIBRARY} ', f' {shlex.quote(self.archive)} ')
            if run(link, BUILD, os.path.join(here, f'link-{test}.log')) != 0:
                for made in binaries:
                    os.remove(made)
                return None
            binaries.append(binary)
        os.remove(obj)
        return binaries

    def test(self, tag, binaries):
        """Runs the tests as CTest does, each in a folder of its own; whether all passed, and how
        the last one run ended (its binary, status or signal, and the last test it started)."""
        env = dict(os.environ, QT_QPA_PLATFORM='offscreen',
                   PELLAVO_RESOURCES=os.path.join(BUILD, 'share', 'pellavo'))
        endings = []
        for binary in binaries:
            name = os.path.basename(binary)
            here = os.path.join(self.dir, tag, 'run', name)
            shutil.rmtree(here, ignore_errors=True)
            # A mutant that crashes or is killed never cleans its temporary
            # folders: they go into one of its own, removed after it. A short
            # one in the system's temporary folder: the desktop tests' sockets
            # live there, and a socket's path has room for 107 bytes.
            os.makedirs(here)
            scratch = tempfile.mkdtemp(prefix='pellavo-mutant-')
            log = os.path.join(self.dir, tag, f'test-{name}.log')
            try:
                # Not brief: each test's start is logged, so a crash names the test it was in.
                status = run([binary], here, log, timeout=TIMEOUT, env=dict(env, TMPDIR=scratch))
            finally:
                shutil.rmtree(scratch, ignore_errors=True)
            endings.append(f'{name}: {ending(status, log)}')
            if status != 0:
                return False, endings[-1]
        return True, '; '.join(endings)


def main():
    args = sys.argv[1:]
    rows = statements()
    if len(args) == 1 and args[0].isdigit():
        if int(args[0]) < 1:
            fail('usage: wiring-mutations.sh [N | FILE[:LINE]...]')
        chosen = random.sample(rows, min(int(args[0]), len(rows)))
    elif args:
        # The statements of the files named, or the one that starts or spans a line named.
        chosen = []
        for arg in args:
            path, _, line = arg.partition(':')
            path = os.path.abspath(path)
            picked = [r for r in rows if r['file'] == path and (not line or r['first'] <= int(line) <= r['last'])]
            if not picked:
                fail(f'no statement of the wiring at {arg}')
            chosen += [r for r in picked if r not in chosen]
    else:
        chosen = rows
    chosen.sort(key=lambda r: (r['file'], r['start']))
    os.makedirs(WORK, exist_ok=True)
    tree = Tree()
    t0 = time.time()
    units = {}
    results = {}

    def unit(path):
        if path not in units:
            units[path] = Unit(tree, path)
        return units[path]

    # The unchanged wiring, built the same way, must pass: otherwise every deletion looks caught.
    first = unit(chosen[0]['file'])
    binaries = first.build('unchanged', first.text)
    if not binaries:
        fail(f'the unchanged {first.name} does not build this way: {first.dir}/unchanged')
    passed, how = first.test('unchanged', binaries)
    print(f'unchanged wiring: {how}', flush=True)
    if not passed:
        fail(f'a wiring test fails without any deletion ({how}): {first.dir}/unchanged/test-*.log')
    shutil.rmtree(os.path.join(first.dir, 'unchanged'))

    def mutate(index, row):
        u = unit(row['file'])
        tag = f'{row["first"]}-{row["start"]}'
        text = u.text[:row['start']] + '\n' * u.text.count('\n', row['start'], row['end']) + u.text[row['end']:]
        binaries = u.build(tag, text)
        how = ''
        if not binaries:
            outcome = 'did not compile'
        else:
            passed, how = u.test(tag, binaries)
            outcome = 'survived' if passed else 'caught'
            # A survivor keeps its source and the tests' logs, not the binaries (tens of megabytes).
            for binary in binaries:
                os.remove(binary)
            shutil.rmtree(os.path.join(u.dir, tag, 'run'), ignore_errors=True)
        # A test ended by a stop did not fail on the deletion.
        if stopping.is_set():
            raise KeyboardInterrupt
        where = f'{os.path.relpath(row["file"], ROOT)}:{row["first"]}'
        if row['last'] != row['first']:
            where += f'-{row["last"]}'
        results[index] = (outcome, where, row['text'])
        print(f'{outcome:>15}  {where}  {row["text"][:100]}' + (f'  [{how}]' if how else ''), flush=True)
        if outcome != 'survived':
            shutil.rmtree(os.path.join(u.dir, tag), ignore_errors=True)

    try:
        with ThreadPoolExecutor(max_workers=JOBS) as pool:
            # Each file's parts first (one job a file), then its mutants side by side.
            for f in [pool.submit(unit, path) for path in sorted({r['file'] for r in chosen})]:
                f.result()
            for f in [pool.submit(mutate, i, row) for i, row in enumerate(chosen)]:
                f.result()
    except KeyboardInterrupt:
        stopping.set()
        end_children()
        print('wiring-mutations: stopped; the checkout was never changed', file=sys.stderr)
        sys.exit(130)
    outcomes = [r[0] for r in results.values()]
    survived = [i for i in sorted(results) if results[i][0] == 'survived']
    # Survivors listed as known are told apart from new ones, which fail the run.
    known = known_survivors()
    fresh = []
    for i in survived:
        k = key(chosen[i])
        if known.get(k, 0) > 0:
            known[k] -= 1
        else:
            fresh.append(i)
    if fresh:
        print("\nDeletions the wiring tests did not see (each one's source and test log are kept under "
              f'{WORK}/):')
        for i in fresh:
            print(f'  {results[i][1]}  {results[i][2]}')
    status = 1 if fresh else 0
    # Over every statement, a listed survivor that is caught now must leave the list.
    stale = [k for k, n in known.items() for _ in range(n)] if chosen is rows else []
    if stale:
        print(f'\nListed in {os.path.relpath(KNOWN, ROOT)} but seen by the wiring test now (remove the lines):')
        for k in stale:
            print(f'  {k}')
        status = 1
    print(f'\nstatements: {len(chosen)} of {len(rows)}, did not compile: {outcomes.count("did not compile")}, '
          f'caught: {outcomes.count("caught")}, survived: {len(survived)} ({len(survived) - len(fresh)} of them listed '
          f'as known) ({int(time.time() - t0)} s)')
    return status


if __name__ == '__main__':
    # A stop ends the running children and keeps the queued deletions from
    # starting at once: the pool's end waits for every deletion it was given,
    # so a stop seen only after it would wait for the whole run.
    def interrupted(*_):
        stopping.set()
        end_children()
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, interrupted)
    signal.signal(signal.SIGINT, interrupted)
    sys.exit(main())
