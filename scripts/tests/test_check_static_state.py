#!/usr/bin/python3
"""Tests of scripts/check-static-state.py: which shapes of a function-local
static handed out by mutable reference are found, which are not (a const
static, a static returned by value, a const reference, words in comments and
texts), and how the allow-list is read."""

import contextlib
import importlib.util
import io
import os
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("static_state", os.path.join(HERE, "..", "check-static-state.py"))
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)


def names(source, path="area/Thing.cpp"):
    return [name for name, _, _ in check.findings(path, source)]


class ShapesTest(unittest.TestCase):
    def test_which_shapes_are_found(self):
        cases = [
            ("the shared object", "Foo& Foo::shared() {\n  static Foo f;\n  return f;\n}\n", ["Foo::shared"]),
            ("a static free function", "static std::vector<int>& list() { static std::vector<int> v; return v; }",
             ["list"]),
            ("a pointer never destroyed", "Foo& Foo::shared() {\n  static Foo* f = new Foo;  // lives on\n  return *f;\n}",
             ["Foo::shared"]),
            ("a part of a static map", "Pool& pool(int n) { static std::map<int, Pool> pools; return pools[n]; }",
             ["pool"]),
            ("through a local reference",
             "Pool& forThreads(int n) {\n  static std::map<int, std::unique_ptr<Pool>> pools;\n"
             "  auto& pool = pools[n];\n  if (!pool) pool = make(n);\n  return *pool;\n}", ["forThreads"]),
            ("a template", "template <class T>\nT& instance() { static T t; return t; }", ["instance"]),
            ("a hook slot defined", "std::function<void(int)>& hook() { static std::function<void(int)> h; return h; }",
             ["hook"]),
            ("a thread's own", "Scratch& scratch() { static thread_local Scratch s; return s; }", ["scratch"]),
            ("an inline header member", "struct Nets {\n  static Nets& shared() {\n    static Nets n;\n    return n;\n  }\n};",
             ["shared"]),
            # Not state anyone else changes.
            ("a const static", "const Table& table() { static const Table t = load(); return t; }", []),
            ("a constexpr static", "const int& limit() { static constexpr int n = 4; return n; }", []),
            ("returned by value", "Foo value() { static Foo f; return f; }", []),
            ("a const reference to a mutable static", "const Foo& foo() { static Foo f; return f; }", []),
            ("a local, not a static", "int& pick(std::vector<int>& v) { static_assert(true); return v[0]; }", []),
            ("another static returned", "Foo& other(Foo& given) { static int calls = 0; ++calls; return given; }", []),
            ("in a comment", "// Foo& Foo::shared() { static Foo f; return f; }\nint x;", []),
            ("in a block comment", "/* Foo& shared() {\n static Foo f;\n return f; } */", []),
            ("in a text", 'const char* k = "Foo& shared() { static Foo f; return f; }";', []),
            ("in a raw text", 'auto k = R"js(Foo& shared() { static Foo f; return f; })js";', []),
        ]
        for label, source, expected in cases:
            with self.subTest(label):
                self.assertEqual(names(source), expected)

    def test_hook_slots_in_headers(self):
        header = (
            "class Button {\n public:\n"
            "  static std::function<void()>& openStore();\n"
            "  static std::function<bool(const QString&, int)>& studioBusy();\n"
            "  void setHandler(const std::function<void()>& handler);\n"
            "  static const std::function<void()>& fixed();\n"
            "  std::function<void()> member;\n};\n")
        self.assertEqual(names(header, "area/Button.h"), ["openStore", "studioBusy"])
        # The same declaration in a source file is a definition's business.
        self.assertEqual(names(header, "area/Button.cpp"), [])

    def test_product_files_leave_out_tests_and_measures(self):
        for path, product in [("area/Thing.cpp", True), ("area/tests/ThingTest.cpp", False),
                              ("area/testing/StandIn.cpp", False), ("test/support/Wait.h", False),
                              ("fuzz/x/XFuzz.cpp", False), ("bench/x/XBench.cpp", False),
                              ("build-asan/gen/x.cpp", False)]:
            with self.subTest(path):
                self.assertEqual(not check.NOT_PRODUCT.search(path), product)


class AllowListTest(unittest.TestCase):
    def test_lines_need_a_known_kind_and_a_reason(self):
        text = ("# comment\n\n"
                "a/A.cpp | A::shared | library-global | the process's one connection\n"
                "a/B.cpp | cache | read-only-cache | decoded once\n"
                "a/C.cpp | C::shared | global | no such kind\n"
                "a/D.cpp | D::shared | library-global | \n"
                "a/E.cpp | E::shared\n"
                "a/F.cpp | F::shared | model-state | a hook the wiring fills\n")
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
            f.write(text)
        try:
            allowed, bad = check.read_allow(f.name)
        finally:
            os.unlink(f.name)
        self.assertEqual(set(allowed), {("a/A.cpp", "A::shared"), ("a/B.cpp", "cache")})
        self.assertEqual(allowed[("a/A.cpp", "A::shared")][0], "library-global")
        self.assertEqual(len(bad), 4, "model state has no kind of its own any more")
        self.assertTrue(all(":5:" in b or ":6:" in b or ":7:" in b or ":8:" in b for b in bad))


class VerdictTest(unittest.TestCase):
    """The check over a small tree: a listed static passes, a new one fails
    and is named, a line whose function went is only reported."""

    def run_check(self, files, allow):
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            with open(os.path.join(root, "allow.txt"), "w", encoding="utf-8") as f:
                f.write(allow)
            saved = check.ROOT, check.ALLOW, check.product_files
            check.ROOT, check.ALLOW = root, os.path.join(root, "allow.txt")
            check.product_files = lambda: sorted(files)
            try:
                out = io.StringIO()
                with contextlib.redirect_stdout(out):
                    status = check.main(["check-static-state.py"])
            finally:
                check.ROOT, check.ALLOW, check.product_files = saved
            return status, out.getvalue()

    def test_verdicts(self):
        shared = "Foo& Foo::shared() { static Foo f; return f; }\n"
        listed = "a/Foo.cpp | Foo::shared | library-global | the one connection\n"
        cases = [
            ("listed", {"a/Foo.cpp": shared}, listed, 0, "1 a library's own global; 0 not in the list"),
            ("new", {"a/Foo.cpp": shared, "b/Bar.h": "static std::function<void()>& openStore();\n"}, listed, 1,
             "b/Bar.h:1: openStore hands out a std::function slot"),
            ("gone", {"a/Foo.cpp": "Foo Foo::make() { return Foo(); }\n"}, listed, 0, "Foo::shared is no longer found"),
            ("bad line", {"a/Foo.cpp": shared}, "a/Foo.cpp | Foo::shared | global | why\n", 1, "is not"),
        ]
        for label, files, allow, status, said in cases:
            with self.subTest(label):
                got, out = self.run_check(files, allow)
                self.assertEqual(got, status, out)
                self.assertIn(said, out)


if __name__ == "__main__":
    unittest.main()
