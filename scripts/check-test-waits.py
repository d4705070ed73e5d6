#!/usr/bin/env python3
"""Lists the waits in test code that do not wait for their event.

A test on a loaded machine passes every time only when each wait ends on the
event it waits for. Three kinds end on something else, and each is listed
with its file and line:

  count   a loop of queue round trips, event-loop turns or sleeps bounded by a
          count (`for (int i = 0; i < 1000 && !done; ++i) processEvents();`,
          or one that breaks or returns once its condition holds): under load
          the count runs out first;
  sleep   a sleep used as a wait (`sleep_for`, `usleep`, `QThread::msleep`,
          `QTest::qWait`, `qSleep`, a `waitUntil` on a condition that never
          holds): it hopes the event came by then. A sleep in a loop whose
          condition is the event itself (`while (!done) sleep_for(1ms);`) waits
          for that event and is not listed; nor is `sleep_until`, a pace;
  short   a deadline shorter than the test's own time limit on a wait that
          must come true: a Qt wait for a signal (`spy.wait()` and its 5 s
          default, `spy.wait(5000)`, `QTRY_VERIFY` and its 5 s default,
          `..._WITH_TIMEOUT(x, 10000)`, `QTest::qWaitFor(f, 2000)`) or an
          asserted `waitUntil(f, 30)`.

scripts/test-waits-allowed.txt names the rows that stay, each with its reason
("path:line-text  # reason", matched on the path and the line's text, so
that edits above it do not unlist it). Exits 1 when a row is neither mended
nor allowed, or an allowed row no longer matches.

    scripts/check-test-waits.py [--all]    (--all: list allowed rows too)
"""

import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ALLOWED = os.path.join(ROOT, 'scripts', 'test-waits-allowed.txt')
# The time limit CTest gives a test binary's test unless it says otherwise
# (cmake/PellavoTest.cmake's default): a wait bounded by less fails before the
# test would, on a machine slow enough.
TEST_LIMIT_MS = 300_000

TEST_DIR = re.compile(r'(^|/)(tests?|testing)/')
SOURCE = re.compile(r'\.(cpp|cc|h|hpp)$')

PUMP = re.compile(r'processEvents\s*\(|sendPostedEvents\s*\(|\.sync\s*\(|sleep_for\s*\(|usleep\s*\(|'
                  r'QThread::u?m?sleep\s*\(|qWait\s*\(|qSleep\s*\(|waitUntil\s*\(|\.exec\s*\(\s*\)|'
                  r'QTest::qWaitFor\s*\(')
SLEEP = re.compile(r'std::this_thread::sleep_for\s*\(|\busleep\s*\(|QThread::u?m?sleep\s*\(|'
                   r'QTest::qWait\s*\(|QTest::qSleep\s*\(|\bqSleep\s*\(|'
                   r'waitUntil\s*\(\s*\[[^\]]*\]\s*(\(\s*\))?\s*\{\s*return\s+false\s*;\s*\}')
COUNTER = re.compile(r'\b\w+\s*<=?\s*[\w:.\']+|\b\w+\s*--\s*>\s*0|--\s*\w+\s*>\s*0|\+\+\s*\w+\s*<=?\s*[\w:.\']+')


def strip(text):
    """The text with comments and string literals blanked, line breaks kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = ')' + m.group(1) + '"'
            j = text.find(end, i + m.end())
            j = n if j < 0 else j + len(end)
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c in '"\'':
            # A digit separator (1'000) is no character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            closed = j < n and text[j] == c
            j = j + 1 if closed else min(j, n)
            out.append(c + ' ' * (j - i - 1 - closed) + (c if closed else ''))
            i = j
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def matching(text, open_at, opener, closer):
    """The index just past the bracket closing the one at open_at."""
    depth = 0
    for k in range(open_at, len(text)):
        if text[k] == opener:
            depth += 1
        elif text[k] == closer:
            depth -= 1
            if depth == 0:
                return k + 1
    return len(text)


def statement_end(text, start):
    """The end of the statement or block that starts at or after `start`."""
    k = start
    while k < len(text) and text[k].isspace():
        k += 1
    if k < len(text) and text[k] == '{':
        return matching(text, k, '{', '}')
    depth = 0
    while k < len(text):
        ch = text[k]
        if ch in '({[':
            depth += 1
        elif ch in ')}]':
            depth -= 1
        elif ch == ';' and depth == 0:
            return k + 1
        k += 1
    return len(text)


def line_of(text, index):
    return text.count('\n', 0, index) + 1


def loops(code):
    """(kind, header, condition, body start, body end, start) of each for and while loop."""
    for m in re.finditer(r'\b(for|while)\s*\(', code):
        head_end = matching(code, m.end() - 1, '(', ')')
        header = code[m.end():head_end - 1]
        if m.group(1) == 'while':
            # The `while` of a do-while closes a body already read.
            before = code[:m.start()].rstrip()
            if before.endswith('}'):
                open_at = None
                depth = 0
                for k in range(len(before) - 1, -1, -1):
                    if before[k] == '}':
                        depth += 1
                    elif before[k] == '{':
                        depth -= 1
                        if depth == 0:
                            open_at = k
                            break
                do = re.search(r'\bdo\s*$', code[:open_at]) if open_at is not None else None
                if do:
                    yield 'do', header, header, open_at, len(before), do.start()
                    continue
            yield 'while', header, header, head_end, statement_end(code, head_end), m.start()
        else:
            parts = header.split(';')
            condition = parts[1] if len(parts) == 3 else ''
            yield 'for', header, condition, head_end, statement_end(code, head_end), m.start()


LAMBDA = re.compile(r'\[[^\[\]]*\]\s*(\((?:[^()]|\([^()]*\))*\))?\s*(mutable\s*)?(->\s*[\w:<>,\s]+?)?\s*\{')


def without_lambdas(code):
    """The code with the bodies of its lambdas blanked: their returns leave only the lambda."""
    out = list(code)
    for m in LAMBDA.finditer(code):
        end = matching(code, m.end() - 1, '{', '}')
        for k in range(m.end(), end - 1):
            if out[k] != '\n':
                out[k] = ' '
    return ''.join(out)


def count_rows(code):
    rows = []
    for kind, header, condition, body_start, body_end, start in loops(code):
        if kind == 'for' and ':' in header and ';' not in header:
            continue  # a range-for walks a container
        if not COUNTER.search(condition):
            continue
        body = code[body_start:body_end]
        if not PUMP.search(body) and not PUMP.search(header):
            continue
        # A count alone steps through cases, each waiting for its own event;
        # a count beside the event's condition, or a way out once it holds,
        # bounds a wait for that event.
        bounded = '&&' in condition or '||' in condition or re.search(r'\b(break|return)\b', without_lambdas(body))
        if bounded:
            rows.append((line_of(code, start), 'count', 'a wait bounded by a count of round trips'))
    return rows


def sleep_rows(code):
    waited = []  # spans of loops whose own condition is the event a sleep in them waits for
    for kind, header, condition, body_start, body_end, start in loops(code):
        if kind in ('while', 'do') and condition.strip() and not COUNTER.search(condition) \
                and condition.strip() not in ('true', '1'):
            waited.append((start, body_end))
    rows = []
    for m in SLEEP.finditer(code):
        if 'sleep_until' in m.group(0):
            continue
        if any(a <= m.start() < b for a, b in waited):
            continue
        rows.append((line_of(code, m.start()), 'sleep', 'a sleep used as a wait'))
    return rows


def short_rows(code):
    rows = []
    spies = set(re.findall(r'\bQSignalSpy\s+(\w+)\s*[({]', code))
    spies |= set(re.findall(r'\bQSignalSpy\s*>\s*(\w+)\b', code))
    for m in re.finditer(r'\b(\w+)\s*(\.|->)\s*wait\s*\(', code):
        if m.group(1) not in spies:
            continue
        arg_end = matching(code, m.end() - 1, '(', ')')
        arg = code[m.end():arg_end - 1].strip()
        if limit_ms(arg) < TEST_LIMIT_MS:
            rows.append((line_of(code, m.start()), 'short', f'a signal wait of {arg or "5000 (the default)"} ms'))
    for m in re.finditer(r'\bQTRY_(VERIFY|COMPARE|VERIFY2)(_WITH_TIMEOUT)?\s*\(', code):
        arg_end = matching(code, m.end() - 1, '(', ')')
        args = code[m.end():arg_end - 1]
        timeout = args.rsplit(',', 1)[1].strip() if m.group(2) else ''
        if limit_ms(timeout) < TEST_LIMIT_MS:
            rows.append((line_of(code, m.start()), 'short', f'QTRY_ with a deadline of {timeout or "5000 (the default)"} ms'))
    # A waitUntil that must come true (asserted) takes the test's limit; one
    # that may not come is bounded by its caller and not read here.
    for m in re.finditer(r'\b(ASSERT|EXPECT)_TRUE\(\s*(::)?(pellavo::)?(test::)?waitUntil\s*\(', code):
        arg_end = matching(code, m.end() - 1, '(', ')')
        args = code[m.end():arg_end - 1]
        depth, last = 0, None
        for k, ch in enumerate(args):
            if ch in '([{':
                depth += 1
            elif ch in ')]}':
                depth -= 1
            elif ch == ',' and depth == 0:
                last = k
        seconds = args[last + 1:].strip().replace("'", '') if last is not None else ''
        if re.fullmatch(r'\d+(\.\d*)?|\.\d+', seconds) and float(seconds) * 1000 < TEST_LIMIT_MS:
            rows.append((line_of(code, m.start()), 'short', f'a wait that must come true bounded by {seconds} s'))
    for m in re.finditer(r'\bQTest::qWaitFor\s*\(', code):
        arg_end = matching(code, m.end() - 1, '(', ')')
        args = code[m.end():arg_end - 1]
        timeout = args.rsplit(',', 1)[1].strip() if re.search(r'\}\s*,', args) else ''
        if limit_ms(timeout) < TEST_LIMIT_MS:
            rows.append((line_of(code, m.start()), 'short', f'qWaitFor with a deadline of {timeout or "5000 (the default)"} ms'))
    return rows


def limit_ms(arg):
    """Milliseconds of a deadline argument; the Qt default of 5 s when none; the limit itself when not a literal."""
    if not arg:
        return 5000
    literal = arg.replace("'", '')
    if re.fullmatch(r'\d+', literal):
        return int(literal)
    m = re.fullmatch(r'(\d+)\s*\*\s*(\d+)', literal)
    if m:
        return int(m.group(1)) * int(m.group(2))
    return TEST_LIMIT_MS  # a named constant: the helper that names it is read instead


def rows_of(path, text):
    code = strip(text)
    lines = text.split('\n')
    found = count_rows(code) + sleep_rows(code) + short_rows(code)
    seen = set()
    for line, kind, what in sorted(found):
        if (line, kind) in seen:
            continue
        seen.add((line, kind))
        yield line, kind, what, lines[line - 1].strip()


def test_files():
    listed = subprocess.run(['git', '-C', ROOT, 'ls-files', '--cached', '--others', '--exclude-standard'],
                            capture_output=True, text=True, check=True).stdout.split('\n')
    return sorted(p for p in listed if p and SOURCE.search(p) and TEST_DIR.search(p)
                  and os.path.exists(os.path.join(ROOT, p)))


def allowed_rows():
    rows = []
    if not os.path.exists(ALLOWED):
        return rows
    with open(ALLOWED, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip('\n')
            if not line.strip() or line.lstrip().startswith('#'):
                continue
            entry, _, reason = line.partition('  # ')
            path, _, text = entry.partition(':')
            if not reason.strip() or not text.strip():
                print(f'{ALLOWED}:{number}: a row needs "path:line-text  # reason"')
                sys.exit(2)
            rows.append((path.strip(), text.strip(), reason.strip()))
    return rows


def main():
    show_all = '--all' in sys.argv[1:]
    allowed = allowed_rows()
    used = set()
    listed = 0
    for path in test_files():
        with open(os.path.join(ROOT, path), encoding='utf-8', errors='replace') as f:
            text = f.read()
        for line, kind, what, source in rows_of(path, text):
            match = next((i for i, (p, t, _) in enumerate(allowed) if p == path and t == source), None)
            if match is not None:
                used.add(match)
                if show_all:
                    print(f'{path}:{line}: {kind} (allowed: {allowed[match][2]}): {source}')
                continue
            listed += 1
            print(f'{path}:{line}: {kind}: {what}: {source}')
    stale = [r for i, r in enumerate(allowed) if i not in used]
    for path, text, _ in stale:
        print(f'{ALLOWED}: no such wait any more: {path}: {text}')
    if listed or stale:
        print(f'test waits: {listed} that do not wait for their event, {len(stale)} allowed rows that match nothing')
        return 1
    print(f'test waits: every wait waits for its event ({len(used)} allowed with a reason)')
    return 0


if __name__ == '__main__':
    sys.exit(main())
