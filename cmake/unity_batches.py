#!/usr/bin/env python3
"""Sorts a library's sources into combined files whose file-local names do not
clash (cmake/Pellavo.cmake, PELLAVO_UNITY).

Usage: unity_batches.py [--tests] BATCH FILE...

Two sources of one library may each define `kSpacing` or `description()` in an
anonymous namespace, a `static` function or a namespace-scope constant: apart
they compile, in one combined file they would not. Each source's names declared
at namespace scope (not qualified, not inside a body) and its macros are read
here; a source goes into the first combined file that holds none of its names.
Reading more names than needed only changes how files are grouped, so the
reading is simple and errs on the side of a clash. An alias (`using Kind =
Lane::Kind;`) clashes only with a name that is not the same alias of the same
type, since C++ lets a scope declare one alias twice.

Prints one line per combined file, its sources separated by ','. A source
with a `using namespace` (other than literals) at namespace scope would reach
the files after it: it goes after the plain ones of its combined file, and only
sources with the same such directives share one. A library's line names its
plain sources, then '|', then those with directives, so that the code moc
writes for the library can go between them, where no directive reaches it.

With --tests the files are test files: `TEST(Suite, Name)` and its kin name
no file-local thing (a repeated suite and name fails at link time anyway).
Nearly every test file says `using namespace pellavo;`, which the files after
it may see: for tests that one and the tests' helper namespaces count as no
directive, and a line has no '|'.
"""
import re
import sys

KEYWORDS = {'const', 'constexpr', 'static', 'inline', 'auto', 'void', 'int', 'double', 'float', 'bool',
            'char', 'unsigned', 'signed', 'long', 'short', 'return', 'template', 'typename', 'noexcept',
            'override', 'final', 'volatile', 'extern', 'thread_local', 'consteval', 'constinit'}


# Where the next comment or literal may start. The reading below goes from one
# to the next instead of a character at a time: a configure reads every
# source of the project, three times in CI.
BRACES = re.compile(r'[{};]')
SPECIAL = re.compile(r'//|/\*|R"|["\']')
RAW = re.compile(r'R"([^(\s]*)\(')


def strip(text):
    """Text without comments, string and character literals, nor line splices."""
    out = []
    i, n = 0, len(text)
    while i < n:
        m = SPECIAL.search(text, i)
        if not m:
            out.append(text[i:])
            break
        k = m.start()
        out.append(text[i:k])
        i = k
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            i = n if j < 0 else j + 2
            out.append(' ')
        elif c == 'R':
            m = None
            if i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_'):
                m = RAW.match(text, i)
            if m:
                end = text.find(')' + m.group(1) + '"', i)
                i = n if end < 0 else end + len(m.group(1)) + 2
                out.append('""')
            else:
                out.append(c)
                i += 1
        elif c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == '\\' else 1
            out.append('""')
            i = j + 1
        else:
            if i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                i += 1  # a digit separator
                continue
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == '\\' else 1
            out.append("' '")
            i = j + 1
    return ''.join(out)


def drop_template_heads(s):
    while True:
        m = re.match(r'\s*template\s*<', s)
        if not m:
            return s
        depth, i = 1, m.end()
        while i < len(s) and depth:
            depth += {'<': 1, '>': -1}.get(s[i], 0)
            i += 1
        s = s[i:]


TESTS = False
# Marks an alias among a source's names: ALIAS name ALIAS type.
ALIAS = '@'
# Directives every test file may pass on to the next.
COMMON_DIRECTIVES = {'pellavo', 'pellavo::test', 'pellavo::testing'}


def declared_name(segment, opens_body):
    """The name a namespace-scope declaration introduces, or None."""
    if TESTS and re.match(r'\s*[A-Z][A-Z0-9_]*\s*\(', segment):
        return None
    s = re.sub(r'\[\[.*?\]\]', ' ', segment)
    s = drop_template_heads(s).strip()
    if not s or re.match(r'(namespace|using\s+namespace|friend|static_assert|extern\s*""|Q_[A-Z_]+\b)', s):
        return None
    if re.search(r'\boperator\b', s):
        return None
    m = re.match(r'using\s+(\w+)\s*=\s*(.*)$', s, re.S)
    if m:
        # The same alias of the same type may be declared twice in one scope.
        return [ALIAS + m.group(1) + ALIAS + re.sub(r'\s+', '', m.group(2))]
    if s.startswith('using '):
        return None
    m = re.match(r'(?:typedef\b.*\b)(\w+)\s*$', s)
    if m:
        return [m.group(1)]
    m = re.match(r'(?:(?:static|inline|constexpr|const)\s+)*(?:struct|class|union|enum)(?:\s+(?:class|struct))?\s+'
                 r'(?:\w+\s+)*?(\w+)\s*(?:final\s*)?(?::[^:]|$|<)', s + ' ')
    if m and '(' not in s.split(m.group(1))[0]:
        # A forward declaration defines nothing.
        if not opens_body and '=' not in s:
            return None
        return [m.group(1)]
    cut = len(s)
    for ch in '(=[':
        k = s.find(ch)
        if 0 <= k < cut:
            cut = k
    head = s[:cut].rstrip()
    m = re.search(r'(::\s*)?~?(\w+)$', head)
    if not m or m.group(1) or m.group(2) in KEYWORDS:
        return None
    names = [m.group(2)]
    if cut == len(s) or s[cut] != '(':
        # More declarators of the same line: `constexpr double kA = 1, kB = 2;`.
        for piece in top_level_pieces(s)[1:]:
            m = re.match(r'\s*[*&]*\s*(\w+)\s*(=|\{|\[|$)', piece)
            if m and m.group(1) not in KEYWORDS:
                names.append(m.group(1))
    return names


def top_level_pieces(s):
    pieces, depth, start = [], 0, 0
    for i, c in enumerate(s):
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
        elif c == ',' and depth == 0:
            pieces.append(s[start:i])
            start = i + 1
    pieces.append(s[start:])
    return pieces


def local_names(path):
    """(names, directives) of one source."""
    text = open(path, encoding='utf-8', errors='replace').read()
    text = strip(text.replace('\\\n', ' '))
    names, directives = set(), set()
    lines = []
    for line in text.split('\n'):
        m = re.match(r'\s*#\s*define\s+(\w+)', line)
        if m:
            names.add('#' + m.group(1))
        lines.append('' if line.lstrip().startswith('#') else line)
    text = '\n'.join(lines)
    stack = []  # 'ns', 'anon', 'enum' or 'other'
    # How many entries of the stack are not namespaces: at namespace scope
    # when none. The text between two braces or semicolons goes to `segment`
    # as one piece, since only those three characters change anything.
    inner = 0
    start = 0  # where the segment begins
    for brace in BRACES.finditer(text):
        i = brace.start()
        c = text[i]
        at_top = inner == 0
        if c == '{':
            if at_top:
                head = text[start:i].strip()
                if re.search(r'(^|\s)namespace\s*$', head):
                    stack.append('anon')
                elif re.search(r'namespace\s+[\w:]+\s*$', head) or re.search(r'extern\s*""\s*$', head):
                    stack.append('ns')
                else:
                    names.update(declared_name(head, True) or [])
                    plain_enum = re.match(r'(?:\w+\s+)*enum\s+(?!class\b|struct\b)', head + ' ')
                    stack.append('enum' if plain_enum else 'other')
                    inner += 1
                start = i + 1
            else:
                stack.append('other')
                inner += 1
        elif c == '}':
            kind = stack.pop() if stack else 'ns'
            if kind in ('enum', 'other'):
                inner -= 1
            if kind == 'enum':
                for item in text[start:i].split(','):
                    m = re.match(r'\s*(\w+)', item)
                    if m:
                        names.add(m.group(1))
            if not (kind == 'other' and inner != 0):
                start = i + 1
        elif at_top:
            head = text[start:i].strip()
            m = re.match(r'using\s+namespace\s+([\w:]+)', head)
            if m and 'Literals' not in m.group(1) and 'literals' not in m.group(1):
                if not TESTS or m.group(1) not in COMMON_DIRECTIVES:
                    directives.add(m.group(1))
            names.update(declared_name(head, False) or [])
            start = i + 1
    return names, frozenset(directives)


def split_aliases(names):
    plain = {n for n in names if not n.startswith(ALIAS)}
    aliases = dict(n[1:].split(ALIAS, 1) for n in names if n.startswith(ALIAS))
    return plain, aliases


def clash(a, b):
    """Whether two sets of names can not share a combined file: a name defined
    in both, unless both alias it to the same type."""
    plain_a, aliases_a = split_aliases(a)
    plain_b, aliases_b = split_aliases(b)
    if plain_a & plain_b or plain_a & aliases_b.keys() or aliases_a.keys() & plain_b:
        return True
    return any(aliases_b[n] != t for n, t in aliases_a.items() if n in aliases_b)


def main():
    global TESTS
    args = sys.argv[1:]
    if args and args[0] == '--tests':
        TESTS = True
        args = args[1:]
    size = max(1, int(args[0]))
    files = args[1:]
    read = [(f, *local_names(f)) for f in files]
    if not read:
        return
    # As many combined files as the size asks for, filled evenly (7 files in
    # batches of 6 make 4 and 3, not 6 and 1); more only where names clash.
    count = (len(read) + size - 1) // size
    room = (len(read) + count - 1) // count
    batches = []  # [files, names, directives or None]
    for f, names, directives in read:
        for b in batches:
            fits = not directives or b[2] is None or b[2] == directives
            if len(b[0]) < room and fits and not clash(b[1], names):
                b[0].append((f, directives))
                b[1].update(names)
                if directives:
                    b[2] = directives
                break
        else:
            batches.append([[(f, directives)], set(names), directives or None])
    for files_of, _, _ in batches:
        # Files with directives of their own come last, where no other file sees them.
        plain = ','.join(f for f, d in files_of if not d)
        directed = ','.join(f for f, d in files_of if d)
        if TESTS:
            print(','.join(x for x in (plain, directed) if x))
        else:
            print(plain + '|' + directed)

if __name__ == '__main__':
    main()
