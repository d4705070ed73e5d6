#!/usr/bin/env python3
"""Lists the product functions that hand out a mutable reference to a
function-local static, and fails on one that scripts/static-state-allow.txt
does not name.

Usage: check-static-state.py [--list]

Such a function is process-wide state by another name: nobody makes it,
nobody ends it, and a test cannot have its own. What may stay so says why in
the allow-list, one line each: a signal handler's flag, a cache of read-only
tables or a library's own global. Model state has no line: it is a member of
StudioModels or of the model that owns it, a hook a member of a seam. The shapes found, in product .cpp and .h files (tests, test
stand-ins, benches and fuzzers left out):

  T& name(…) { … static T x…; … return x; }      (or *x, x[…], x.…, x->…: what it holds)
  std::function<…>& name(…);                     in a header: a hook slot

A const static, a static returned by value and a const reference are not
state anyone else can change, and are not listed. --list prints what is found
as lines for the allow-list (kind and reason left to fill in).
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ALLOW = os.path.join(ROOT, 'scripts', 'static-state-allow.txt')
KINDS = {
    'signal-flag': "a signal handler's flag",
    'read-only-cache': 'a cache of read-only tables',
    'library-global': "a library's own global",
}
# Folders of tests and of what only tests and measures use.
NOT_PRODUCT = re.compile(r'(^|/)(tests?|testing|fuzz|bench|build[^/]*|third_party)/')
SOURCE = ('.cpp', '.h')

# A reference return type ending right before the function's name.
DEFINITION = re.compile(
    r'(?P<head>[\w:<>(),\s\*&\[\]]*?)&\s*(?P<name>(?:\w+::)*~?\w+)\s*\((?P<args>[^;{}()]*(?:\([^()]*\)[^;{}()]*)*)\)'
    r'\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?\{')
STATIC = re.compile(r'\bstatic\s+(?!const\b|constexpr\b|_assert|_cast)(?:thread_local\s+|constinit\s+)?')
SLOT = re.compile(r'std::function\s*<')
KEYWORDS = {'if', 'for', 'while', 'switch', 'return', 'sizeof', 'catch', 'operator'}


def blank(text):
    """The text with comments, string and character literals blanked, lines kept."""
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
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(')' + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + re.sub(r'[^\n]', ' ', text[i + 2:j]))
            i = j
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            j = min(j + 1, n)
            out.append(c + ' ' * max(0, j - i - 2) + (c if j - i >= 2 else ''))
            i = j
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def body_end(text, open_brace):
    depth = 0
    for i in range(open_brace, len(text)):
        if text[i] == '{':
            depth += 1
        elif text[i] == '}':
            depth -= 1
            if depth == 0:
                return i
    return len(text) - 1


def mutable_reference(head):
    """Whether a return type that ends in & (given without it) can change what it names."""
    # The return type is the last declaration of the text before the name:
    # drop what ends an earlier one and the specifiers in front of it.
    last = re.split(r'[;{}]|\bpublic:|\bprivate:|\bprotected:', head)[-1]
    last = re.sub(r'\b(static|inline|virtual|extern|friend|constexpr)\b|template\s*<[^{};]*?>\s*(?=\w)|\[\[\w+\]\]',
                  ' ', last).strip()
    if not last:
        return False
    return not last.startswith('const ') and not re.search(r'\bconst$', last) and not last.endswith('&')


def declared_name(text, start):
    """The name a declaration starting at `start` declares: the last word
    before its initializer or its end, outside template brackets."""
    depth, i, last = 0, start, None
    while i < len(text):
        c = text[i]
        if c == '<':
            depth += 1
        elif c == '>':
            depth -= 1
        elif depth <= 0 and c in '=({;[':
            return last
        elif depth <= 0 and c in ')}':
            return None
        if c.isalpha() or c == '_':
            j = i
            while j < len(text) and (text[j].isalnum() or text[j] == '_'):
                j += 1
            if depth <= 0:
                last = text[i:j]
            i = j
            continue
        i += 1
    return None


def definitions(path, text):
    """(name, line) of each function of `text` that returns a mutable reference to a static of its own."""
    found = []
    for m in DEFINITION.finditer(text):
        name = m.group('name')
        if name.split('::')[-1] in KEYWORDS or not mutable_reference(m.group('head')):
            continue
        start = m.end() - 1
        end = body_end(text, start)
        body = text[start:end + 1]
        for s in STATIC.finditer(body):
            var = declared_name(body, s.end())
            if not var or var in KEYWORDS:
                continue
            # The static itself, what it points at, or a part of it, also through
            # a local reference to it (`auto& pool = pools[n]; … return *pool;`).
            names = [var] + re.findall(r'&\s*(\w+)\s*=\s*[*\s]*' + re.escape(var) + r'\b', body)
            if any(re.search(r'\breturn\s+[*\s]*' + re.escape(v) + r'\s*(?:;|\[|\.|->)', body) for v in names):
                found.append((name, text.count('\n', 0, m.start('name')) + 1))
                break
    return found


def slots(text):
    """(name, line) of each header function that returns a mutable std::function<…>&."""
    found = []
    for m in SLOT.finditer(text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {'<': 1, '>': -1}.get(text[i], 0)
            i += 1
        after = re.match(r'\s*&\s*(\w+)\s*\(', text[i:])
        before = text[max(0, m.start() - 40):m.start()]
        if after and not re.search(r'\bconst\s*$', before):
            found.append((after.group(1), text.count('\n', 0, m.start()) + 1))
    return found


def findings(path, source):
    text = blank(source)
    found = [(name, line, 'static') for name, line in definitions(path, text)]
    if path.endswith('.h'):
        found += [(name, line, 'slot') for name, line in slots(text)]
    return found


def product_files():
    listed = subprocess.run(['git', '-C', ROOT, 'ls-files', '--cached', '--others', '--exclude-standard'],
                            capture_output=True, text=True, check=True).stdout.split('\n')
    return sorted(p for p in listed if p.endswith(SOURCE) and not NOT_PRODUCT.search(p)
                  and os.path.isfile(os.path.join(ROOT, p)))


def read_allow(path):
    """{(file, name): (kind, reason)} and the lines that do not read."""
    allowed, bad = {}, []
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith('#'):
                continue
            parts = [p.strip() for p in line.split('|')]
            if len(parts) != 4 or parts[2] not in KINDS or not parts[3]:
                bad.append(f'{os.path.basename(path)}:{number}: "{line}" is not "file | function | kind | reason" '
                           f'with a kind of {", ".join(KINDS)}')
                continue
            allowed[(parts[0], parts[1])] = (parts[2], parts[3])
    return allowed, bad


def main(argv):
    found = {}
    for path in product_files():
        with open(os.path.join(ROOT, path), encoding='utf-8', errors='replace') as f:
            for name, line, shape in findings(path, f.read()):
                found.setdefault((path, name), (line, shape))
    if '--list' in argv[1:]:
        for (path, name) in sorted(found):
            print(f'{path} | {name} | <kind> | ')
        return 0
    allowed, bad = read_allow(ALLOW)
    new = sorted(k for k in found if k not in allowed)
    gone = sorted(k for k in allowed if k not in found)
    counts = {kind: sum(1 for k in found if k in allowed and allowed[k][0] == kind) for kind in KINDS}
    shapes = {shape: sum(1 for v in found.values() if v[1] == shape) for shape in ('static', 'slot')}
    print(f'static state: {len(found)} functions hand out a mutable reference to a static of their own '
          f'({shapes["static"]} statics returned, {shapes["slot"]} std::function slots in headers); '
          + ', '.join(f'{counts[k]} {KINDS[k]}' for k in KINDS) + f'; {len(new)} not in the list')
    for line in bad:
        print(line)
    for path, name in gone:
        print(f'{path}: {name} is no longer found: take its line out of scripts/static-state-allow.txt')
    for path, name in new:
        line, shape = found[(path, name)]
        what = 'a std::function slot' if shape == 'slot' else 'a mutable reference to a function-local static'
        print(f'{path}:{line}: {name} hands out {what}: make it a member of StudioModels or of a seam, '
              'or name it in scripts/static-state-allow.txt with its kind and why it must stay process-wide')
    return 1 if new or bad else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
