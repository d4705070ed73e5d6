#!/usr/bin/env python3
"""Lists the statements of C++ sources that a deletion check removes one at a time.

Usage: wiring-statements.py FILE...
       wiring-statements.py -   (a JSON object of paths and their texts on standard input)

A statement here is one at the top level of a function body: everything from
its first token to the `;` that ends it at its own nesting (a lambda, a call
over several lines and an initializer list stay inside it), or, for `if`,
`for`, `while`, `switch`, `try` and a bare block, to the closing brace (with
its `else` or `catch` parts). Statements inside a lambda belong to the
statement that holds the lambda. A function body is a brace at namespace or
class scope after a parameter list (and its qualifiers, a trailing return
type or a constructor's initializers); a brace after `=` there is an
initializer, after `namespace`, `class`, `struct`, `union` or `enum` a scope.

Prints one line per statement:
FILE<TAB>START<TAB>END<TAB>FIRST-LINE<TAB>LAST-LINE<TAB>FUNCTION<TAB>TEXT, START and
END byte offsets of the statement (END exclusive), FUNCTION the name of the
function whose body holds it (with its class, `Class::name`, when it is
defined inside one), TEXT its first line, trimmed.
"""
import json
import re
import sys

TOKEN = re.compile(r'''
    (?P<space>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<pre>^[ \t]*\#(?:[^\n]*\\\n)*[^\n]*)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^(\s]{0,16})\(.*?\)(?P=delim)")
  | (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])+')
  | (?P<number>\.?\d(?:[\w.']|[eEpP][+-])*)
  | (?P<word>[A-Za-z_]\w*)
  | (?P<op>::|->|&&|\|\||==|!=|<=|>=|\+=|-=|\*=|/=|<<=|>>=|\S)
''', re.S | re.M | re.X)

SCOPE_WORDS = {'namespace', 'class', 'struct', 'union', 'enum'}
BLOCK_WORDS = {'if', 'for', 'while', 'switch', 'try', 'do'}
CONTINUE_WORDS = {'else', 'catch'}


def tokens(text):
    out = []
    pos = 0
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            raise SystemExit(f'cannot read at offset {pos}')
        kind = m.lastgroup if m.lastgroup != 'delim' else 'raw'
        if kind not in ('space', 'comment', 'pre'):
            out.append((m.group(0), m.start(), m.end()))
        pos = m.end()
    return out


def opens_function(head):
    """Whether the tokens since the last `;`, `{` or `}` of a scope end in a function head."""
    words = [t for t, _, _ in head]
    if not words:
        return False
    depth = 0
    has_parens = False
    for w in words:
        if w in '([':
            depth += 1
            has_parens = has_parens or w == '('
        elif w in ')]':
            depth -= 1
        elif depth == 0 and (w in SCOPE_WORDS or w == '='):
            # `operator=` and `= default` have no body brace after them here.
            return False
    return has_parens


def member_initializer(head):
    """Whether a brace after `head` initializes a member in a constructor's list: `b_{x}`."""
    return (len(head) >= 3 and re.fullmatch(r'[A-Za-z_]\w*', head[-1][0]) is not None
            and head[-2][0] in (',', ':') and any(w == ')' for w, _, _ in head))


def function_name(head, classes):
    """`name` or `Class::name` of the function whose head is `head`."""
    words = [w for w, _, _ in head]
    # The parameter list is the first parenthesis outside template arguments:
    # `std::function<R(A)> name(…)` is named `name`.
    angle = 0
    first = None
    for k, w in enumerate(words):
        if w == '<' and k > 0 and re.fullmatch(r'[A-Za-z_]\w*', words[k - 1]):
            angle += 1
        elif w == '>' and angle:
            angle -= 1
        elif w == '(' and not angle:
            first = k
            break
    if first is None:
        first = words.index('(')
    # `operator()` and its kin: the operator's name.
    if first >= 1 and words[first - 1] == 'operator':
        first = words.index('(', first + 1) if words[first + 1] == ')' else first
    end = first
    start = end - 1
    while start >= 2 and words[start - 1] == '::':
        start -= 2
    name = ''.join(words[start:end]) or '?'
    named = [c for c in classes if c]
    return '::'.join(named[-1:] + [name])


def scope_name(head):
    """The name a class scope declares, or '' for a namespace."""
    words = [w for w, _, _ in head]
    for kind in ('class', 'struct', 'union'):
        if kind in words:
            k = words.index(kind)
            rest = [w for w in words[k + 1:] if w not in ('final',)]
            return rest[0] if rest and re.fullmatch(r'[A-Za-z_]\w*', rest[0]) else ''
    return ''


def statements(text):
    toks = tokens(text)
    found = []
    i = 0
    n = len(toks)
    # Scopes outside function bodies: the head of the current declaration.
    head_start = 0
    classes = []  # the names of the namespace ('') and class scopes open around us
    while i < n:
        t = toks[i][0]
        if t in (';', '}'):
            if t == '}' and classes:
                classes.pop()
            head_start = i + 1
            i += 1
            continue
        if t in ('(', '['):
            i = match(toks, i) + 1
            continue
        if t == '{':
            head = toks[head_start:i]
            if member_initializer(head):
                i = match(toks, i) + 1
                continue
            if opens_function(head):
                name = function_name(head, classes)
                i = body(toks, i, found, name)
                head_start = i
                continue
            if any(w in SCOPE_WORDS for w, _, _ in head) and '=' not in [w for w, _, _ in head]:
                classes.append(scope_name(head))
                head_start = i + 1
                i += 1
                continue
            # An initializer: skip to its matching brace.
            i = match(toks, i) + 1
            continue
        i += 1
    # A lambda's statements come after the one that holds it: in the order of the text.
    return sorted(found)


def match(toks, i):
    """Index of the bracket closing the one at `i`."""
    pairs = {'{': '}', '(': ')', '[': ']'}
    stack = []
    while i < len(toks):
        t = toks[i][0]
        if t in pairs:
            stack.append(pairs[t])
        elif t in (')', ']', '}'):
            if not stack or stack[-1] != t:
                raise SystemExit(f'unbalanced {t} at offset {toks[i][1]}')
            stack.pop()
            if not stack:
                return i
        i += 1
    raise SystemExit('unclosed bracket')


# Tokens after which `[` opens a lambda rather than a subscript.
LAMBDA_AFTER = {'(', ',', '=', '{', '}', ';', ':', '?', '!', '&&', '||', 'return', '+=', '-=', '<<', '>>', '<', '>',
                '==', '!=', '<=', '>='}


def lambda_bodies(toks, start, stop):
    """Indices of the opening braces of the outermost lambda bodies among toks[start:stop]."""
    out = []
    k = start
    while k < stop:
        t = toks[k][0]
        if t == '[' and k > 0 and toks[k - 1][0] in LAMBDA_AFTER and (k + 1 >= stop or toks[k + 1][0] != '['):
            after = match(toks, k) + 1
            # The parameters, then specifiers and a trailing return type, up to the body's brace.
            if after < stop and toks[after][0] == '(':
                after = match(toks, after) + 1
            m = after
            while m < stop and toks[m][0] not in ('{', ';', ',', ')', ']', '}', '='):
                m = match(toks, m) + 1 if toks[m][0] in '([' else m + 1
            if m < stop and toks[m][0] == '{':
                out.append(m)
                k = match(toks, m) + 1
                continue
            k = after
            continue
        k += 1
    return out


def body(toks, i, found, name):
    """Reads the function body opening at `i`; returns the index after its closing brace."""
    end = match(toks, i)
    j = i + 1
    while j < end:
        start = j
        first = toks[j][0]
        if first == ';':
            j += 1
            continue
        if first == '{' or first in BLOCK_WORDS:
            k = j
            while True:
                # To the brace closing the statement's block, or its `;` when it has none.
                while k < end and toks[k][0] not in ('{', ';'):
                    k = match(toks, k) + 1 if toks[k][0] in '([' else k + 1
                if toks[k][0] == '{':
                    k = match(toks, k) + 1
                else:
                    k += 1
                if first == 'do':
                    # `do { } while (…);`
                    while toks[k - 1][0] != ';':
                        k += 1
                    break
                if k < end and toks[k][0] in CONTINUE_WORDS:
                    continue
                break
            j = k
        else:
            k = j
            while toks[k][0] != ';':
                k = match(toks, k) + 1 if toks[k][0] in '([{' else k + 1
            j = k + 1
        found.append((toks[start][1], toks[j - 1][2], name))
        for brace in lambda_bodies(toks, start, j):
            body(toks, brace, found, name)
    return end + 1


def main():
    if sys.argv[1:] == ['-']:
        texts = json.load(sys.stdin)
    else:
        texts = {}
        for path in sys.argv[1:]:
            with open(path, encoding='utf-8') as f:
                texts[path] = f.read()
    for path, text in texts.items():
        for start, end, name in statements(text):
            first = text.count('\n', 0, start) + 1
            last = first + text.count('\n', start, end)
            line = text[start:end].split('\n', 1)[0].strip().replace('\t', ' ')
            print(f'{path}\t{start}\t{end}\t{first}\t{last}\t{name}\t{line}')


if __name__ == '__main__':
    main()
