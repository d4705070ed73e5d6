#!/usr/bin/env python3
"""Lists the process-wide state of the product, in every shape it takes,
and fails on a place that scripts/static-state-allow.txt does not name or
that does not say why on its line.

Usage: check-static-state.py [--list]

Process-wide state is made by nobody and ended by nobody, and a test cannot
have its own. What may stay so says why twice: its row in the allow-list
(file | name | kind | reason), and a `// Process-wide:` comment on its
declaration or just above it. The kinds: a signal handler's flag, a cache of
read-only tables, a library's own global that no model owns; a cross-thread
exchange is no reason (a model owns it and hands it to its readers), and the
rows of that kind left from before are counted as still to move. The shapes
found, in product .cpp and .h files (tests, test stand-ins, benches and
fuzzers left out):

  T& name(…) { … static T x…; … return x; }      a function-local static by reference
                                                 (or *x, x[…], x.…, x->…: what it holds)
  T* name(…) { … static T x…; … return &x; }     … or by pointer (x, x.get())
  std::function<…>& name(…);                     in a header: a hook slot
  T name…;  at namespace scope                   a mutable object (thread_local too)
  static T name;  in a class                     a static data member (std::function hooks too)
  X::shared()….hook = [ … ];  in app/wiring      a singleton's member the wiring fills: it is
                                                 cleared (= nullptr / {}) where the models end,
                                                 or listed with why it may outlive them

A const or constexpr object, a static returned by value and a const
reference are not state anyone else can change, and are not listed. --list
prints what is found as lines for the allow-list (kind and reason left to
fill in).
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
    'to-move': 'a cross-thread exchange still to move into its model',
}
SHAPES = {
    'static': 'a mutable reference to a function-local static',
    'pointer': 'a pointer to a function-local static',
    'slot': 'a std::function slot',
    'global': 'a mutable object at namespace scope',
    'member': 'a mutable static data member',
    'hook': "a singleton's member the wiring fills and never clears",
}
MARK = 'Process-wide:'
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
        elif c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum() \
                and re.match(r'[0-9][0-9a-fA-FxXbB\']*$', re.split(r'[^0-9a-zA-Z\']', text[max(0, i - 24):i])[-1] or 'x'):
            # A digit separator (1'000'000), not a character literal.
            out.append(c)
            i += 1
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


POINTER_DEFINITION = re.compile(
    r'(?P<head>[\w:<>(),\s\*&\[\]]*?)\*\s*(?P<name>(?:\w+::)*~?\w+)\s*\((?P<args>[^;{}()]*(?:\([^()]*\)[^;{}()]*)*)\)'
    r'\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?\{')


def pointer_definitions(text):
    """(name, line) of each function of `text` that returns a pointer to a static of its own
    (its address, the static pointer itself, or what a static owner holds)."""
    found = []
    for m in POINTER_DEFINITION.finditer(text):
        name = m.group('name')
        head = re.split(r'[;{}]|\bpublic:|\bprivate:|\bprotected:', m.group('head'))[-1].strip()
        if name.split('::')[-1] in KEYWORDS or not head or re.search(r'\bconst\s*$', head) \
                or re.match(r'(static\s+|inline\s+)*const\b', head) or re.search(r'\breturn\b|=', head):
            continue
        start = m.end() - 1
        body = text[start:body_end(text, start) + 1]
        for s in STATIC.finditer(body):
            var = declared_name(body, s.end())
            if not var or var in KEYWORDS:
                continue
            v = re.escape(var)
            if re.search(r'\breturn\s+(?:&\s*' + v + r'\b|' + v + r'\s*;|' + v + r'\.get\(\)|' + v + r'\s*\[)', body):
                found.append((name, text.count('\n', 0, m.start('name')) + 1))
                break
    return found


PREPROCESSOR = re.compile(r'^[ \t]*#(?:[^\n]*\\\n)*[^\n]*', re.M)


def scoped_statements(text):
    """(scope, statement, offset) of each statement directly inside a namespace
    ('namespace') or a class ('class'); function bodies and initialisers are
    stepped over, a function's definition given as ('function', head, offset)."""
    stack = ['namespace']
    i, n, start = 0, len(text), 0
    while i < n:
        c = text[i]
        if c == '{':
            head = text[start:i]
            if stack[-1] in ('namespace', 'class'):
                h = head.strip()
                if re.search(r'\bnamespace\b[\w\s:]*$', h) or re.search(r'\bextern\s*""\s*$', h):
                    stack.append('namespace')
                    start = i = i + 1
                    continue
                if re.search(r'\b(class|struct|union)\b[^;()=]*$', h):
                    stack.append('class')
                    start = i = i + 1
                    continue
                end = body_end(text, i)
                if not re.search(r'\benum\b', h) and re.search(r'\)[\s\w:&<>*,()\-]*$', h) \
                        and '=' not in h.split('(')[0]:
                    yield 'function', head, start
                    start = end + 1
                i = end + 1
                continue
            stack.append('other')
            i += 1
            continue
        if c == '}':
            if len(stack) > 1:
                stack.pop()
            start = i = i + 1
            continue
        if c == ';' and stack[-1] in ('namespace', 'class'):
            yield stack[-1], text[start:i], start
            start = i + 1
        elif c == ':' and stack[-1] == 'class' and \
                re.search(r'\b(public|private|protected|signals|slots|Q_SLOTS|Q_SIGNALS)\s*$', text[start:i]):
            start = i + 1
        i += 1


def outside_brackets(text):
    out, depth = [], 0
    for ch in text:
        if ch == '<':
            depth += 1
        elif ch == '>':
            depth -= 1
        elif depth <= 0:
            out.append(ch)
    return ''.join(out)


NOT_AN_OBJECT = re.compile(r'^(using|typedef|template|friend|static_assert|class|struct|enum|union|namespace|extern|'
                           r'Q_OBJECT|Q_GADGET|Q_PROPERTY|Q_ENUM|Q_DECLARE|Q_INVOKABLE|Q_DISABLE)\b')


def objects(path, text):
    """(name, line, shape) of each mutable object at namespace scope and each mutable static data member."""
    text = PREPROCESSOR.sub(lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text)
    found = []
    for scope, statement, offset in scoped_statements(text):
        if scope == 'function':
            continue
        words = ' '.join(statement.split())
        if not words:
            continue
        if scope == 'class' and not re.match(r'^(inline\s+)?static\b', words):
            continue
        global_static = words.startswith('Q_GLOBAL_STATIC')
        if not global_static and (NOT_AN_OBJECT.match(words) or re.match(r'^[A-Z_][A-Z0-9_]*\s*\(', words)):
            continue
        declarator = re.sub(r'\[[^\]]*\]', '', re.split(r'=|\{', words, maxsplit=1)[0])
        declarator = outside_brackets(declarator)
        if not global_static:
            if re.search(r'\bconstexpr\b', declarator) or '(' in declarator:
                continue  # a constant, or a function's declaration
            if '*' in declarator:
                if re.search(r'\*[^*]*\bconst\b[^*]*$', declarator):
                    continue  # a const pointer
            elif re.search(r'\bconst\b', declarator):
                continue
            m = re.search(r'(?:\w+::)*\w+\s*$', declarator)
        else:
            m = re.search(r'\w+\s*\)\s*$', declarator) or re.search(r'(\w+)\s*\)', declarator)
        if not m:
            continue
        name = re.sub(r'[\s)]', '', m.group(0))
        if '::' in name or name in KEYWORDS:
            continue  # a member's definition outside its class: the member is found in its class
        lead = len(statement) - len(statement.lstrip())
        found.append((name, text.count('\n', 0, offset + lead) + 1, 'member' if scope == 'class' else 'global'))
    return found


HOOK = re.compile(r'\b((?:\w+::)*\w+::shared\(\)(?:\s*\.\s*\w+\(\))*(?:\s*\.\s*\w+)+)\s*=\s*\[')


def wiring_hooks(files, read):
    """(path, name, line) of each singleton member the wiring fills with a function and clears nowhere."""
    wiring = [p for p in files if p.startswith('app/')]
    texts = {p: blank(read(p)) for p in wiring}
    found = []
    for path in wiring:
        if not path.startswith('app/wiring/'):
            continue
        for m in HOOK.finditer(texts[path]):
            target = re.sub(r'\s+', '', m.group(1))
            cleared = re.compile(re.escape(target).replace(r'\.', r'\s*\.\s*') + r'\s*=\s*(?:nullptr|\{\s*\})\s*;')
            if not any(cleared.search(re.sub(r'(?<=\S)\s+(?=[.(])', '', text)) for text in texts.values()):
                found.append((path, target, texts[path].count('\n', 0, m.start()) + 1))
    return found


def said(source_lines, line):
    """Whether the declaration at `line` (1-based) says why it is process-wide:
    the mark on its line or in the comment lines just above it."""
    if MARK in source_lines[line - 1]:
        return True
    # Up through the comment above it, and through the declarations of the
    # block it stands in (one comment may speak for a block of them).
    i = line - 2
    while i >= 0 and i >= line - 16:
        stripped = source_lines[i].strip()
        if MARK in stripped:
            return True
        if not stripped or not (stripped.startswith('//') or stripped.endswith(';')):
            return False
        i -= 1
    return False


def said_anywhere(path, lines, name, line, shape):
    """Whether a place says why it is process-wide: on its line or above it;
    a function's static also in its body or where its header declares it."""
    if said(lines, line):
        return True
    if shape not in ('static', 'pointer'):
        return False
    # The body: from the definition's line to the first static in it.
    for i in range(line - 1, min(len(lines), line + 40)):
        if MARK in lines[i]:
            return True
        if re.search(r'\bstatic\b', lines[i]) and i >= line:
            break
    header = os.path.splitext(path)[0] + '.h'
    if header != path and os.path.isfile(os.path.join(ROOT, header)):
        short = name.split('::')[-1]
        header_lines = read_source(header).split('\n')
        for i, text in enumerate(header_lines, 1):
            if re.search(r'[&*]\s*' + re.escape(short) + r'\s*\(', text) and said(header_lines, i):
                return True
    return False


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
    found += [(name, line, 'pointer') for name, line in pointer_definitions(text)]
    if path.endswith('.h'):
        found += [(name, line, 'slot') for name, line in slots(text)]
    found += objects(path, text)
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


def read_source(path):
    with open(os.path.join(ROOT, path), encoding='utf-8', errors='replace') as f:
        return f.read()


def main(argv):
    found, unsaid = {}, []
    files = product_files()
    for path in files:
        source = read_source(path)
        lines = source.split('\n')
        for name, line, shape in findings(path, source):
            if (path, name) not in found:
                found[(path, name)] = (line, shape)
                if not said_anywhere(path, lines, name, line, shape):
                    unsaid.append((path, name))
    for path, name, line in wiring_hooks(files, read_source):
        found[(path, name)] = (line, 'hook')
        if not said(read_source(path).split('\n'), line):
            unsaid.append((path, name))
    if '--list' in argv[1:]:
        for (path, name) in sorted(found):
            print(f'{path} | {name} | <kind> | ')
        return 0
    allowed, bad = read_allow(ALLOW)
    new = sorted(k for k in found if k not in allowed)
    gone = sorted(k for k in allowed if k not in found)
    counts = {kind: sum(1 for k in found if k in allowed and allowed[k][0] == kind) for kind in KINDS}
    shapes = {shape: sum(1 for v in found.values() if v[1] == shape) for shape in SHAPES}
    unsaid = sorted(k for k in unsaid if k in allowed)
    print(f'static state: {len(found)} places hold process-wide state ('
          + ', '.join(f'{shapes[s]} {SHAPES[s]}' for s in SHAPES if shapes[s] or s != 'hook') + '); '
          + ', '.join(f'{counts[k]} {KINDS[k]}' for k in KINDS)
          + f'; {len(new)} not in the list; {len(unsaid)} without their "// {MARK}" line')
    for line in bad:
        print(line)
    for path, name in gone:
        print(f'{path}: {name} is no longer found: take its line out of scripts/static-state-allow.txt')
    for path, name in new:
        line, shape = found[(path, name)]
        if shape == 'hook':
            print(f'{path}:{line}: {name} is {SHAPES[shape]}: clear it where the models end, so nothing calls '
                  'into models that have gone, or name it in scripts/static-state-allow.txt with why it may outlive them')
            continue
        print(f'{path}:{line}: {name} is {SHAPES[shape]}: make it a member of StudioModels or of a seam, '
              'or name it in scripts/static-state-allow.txt with its kind and why it must stay process-wide')
    for path, name in unsaid:
        print(f'{path}:{found[(path, name)][0]}: {name} does not say why it is process-wide: '
              f'write "// {MARK} <why>" on its line or just above it')
    return 1 if new or bad or unsaid else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
