#!/usr/bin/python3
"""Tests of scripts/wiring-statements.py: which spans of a source the wiring's
deletion check removes one at a time."""

import importlib.util
import os
import sys
import unittest

# The checkout keeps no compiled copy of the script.
sys.dont_write_bytecode = True
_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'wiring-statements.py')
_spec = importlib.util.spec_from_file_location('wiring_statements', _path)
ws = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(ws)


def spans(source):
    """(function, statement text) of each statement of `source`."""
    return [(name, source[start:end]) for start, end, name in ws.statements(source)]


class StatementsTest(unittest.TestCase):
    def test_cases(self):
        cases = [
            # A lambda over several lines is one statement and each statement of its body
            # another; a call across lines stays one.
            ('void wire(M& m) {\n  m.a = [&m] {\n    m.b();\n    return 1;\n  };\n  call(1,\n       2);\n}\n',
             [('wire', 'm.a = [&m] {\n    m.b();\n    return 1;\n  };'), ('wire', 'm.b();'), ('wire', 'return 1;'),
              ('wire', 'call(1,\n       2);')]),
            # A lambda handed to a call, with parameters, a return type and `mutable`; one inside
            # another; a lambda in a block's body.
            ('void c(Q& q) {\n  connect(q, &Q::x, [&q](int v) mutable -> void { q.set(v); go([] { stop(); }); });\n'
             '  if (q) run([=] { q.end(); });\n}\n',
             [('c', 'connect(q, &Q::x, [&q](int v) mutable -> void { q.set(v); go([] { stop(); }); });'),
              ('c', 'q.set(v);'), ('c', 'go([] { stop(); });'), ('c', 'stop();'),
              ('c', 'if (q) run([=] { q.end(); });'), ('c', 'q.end();')]),
            # A subscript, an attribute and a braced value after a subscript hold no lambda.
            ('void d(V& v) {\n  [[maybe_unused]] int k = v[0];\n  v[1] = {2, 3};\n}\n',
             [('d', '[[maybe_unused]] int k = v[0];'), ('d', 'v[1] = {2, 3};')]),
            # A function returning a function type is named by its own parameter list.
            ('std::function<R(A&)> links(M& m) {\n  return [&m](A& a) { return m.r(a); };\n}\n',
             [('links', 'return [&m](A& a) { return m.r(a); };'), ('links', 'return m.r(a);')]),
            # An if with its else branches, a for without braces, a do-while, a bare block.
            ('int f(int x) {\n  if (x) { g(); } else if (x > 2) h(); else { k(); }\n  for (int i = 0; i < 3; ++i) g();\n'
             '  do { g(); } while (x--);\n  { g(); }\n  try { g(); } catch (...) { h(); }\n  return x;\n}\n',
             [('f', 'if (x) { g(); } else if (x > 2) h(); else { k(); }'), ('f', 'for (int i = 0; i < 3; ++i) g();'),
              ('f', 'do { g(); } while (x--);'), ('f', '{ g(); }'), ('f', 'try { g(); } catch (...) { h(); }'),
              ('f', 'return x;')]),
            # Braces in strings, raw strings, characters and comments are not blocks.
            ('void s() {\n  a("{"); // }\n  b(R"x({)")x", \'{\');\n  /* } */ c();\n}\n',
             [('s', 'a("{");'), ('s', 'b(R"x({)")x", \'{\');'), ('s', 'c();')]),
            # Members defined in a class, a constructor whose initializers hold braces; an
            # initializer at namespace scope and a declaration are no function.
            ('namespace n {\nnamespace {\nconst int kA[] = {1, 2};\nstruct S : B {\n  S(int v) : B(T{}), v_{v} { go(); }\n'
             '  int get() const override { return v_; }\n  int v_;\n};\n}  // namespace\nvoid S2::run();\n'
             'void S2::run(int a = 1) { stop(); }\n}\n',
             [('S::S', 'go();'), ('S::get', 'return v_;'), ('S2::run', 'stop();')]),
            # An empty statement is none.
            ('void e() { ; }\n', []),
        ]
        for source, expected in cases:
            with self.subTest(source=source):
                self.assertEqual(spans(source), expected)

    def test_unbalanced_source_is_refused(self):
        with self.assertRaises(SystemExit):
            ws.statements('void f() { g(); \n')


if __name__ == '__main__':
    unittest.main()
