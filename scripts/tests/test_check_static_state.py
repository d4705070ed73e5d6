#!/usr/bin/python3
"""Tests of scripts/check-static-state.py: which shapes of process-wide state
are found (a function-local static handed out by reference or pointer, a hook
slot, a namespace-scope object, a static data member, a singleton's hook the
wiring fills), which are not (constants, a static returned by value, a const
reference, words in comments and texts), how the allow-list is read, and the
"// Process-wide:" line each must carry."""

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
            ("in a comment", "// Foo& Foo::shared() { static Foo f; return f; }\nconst int x = 0;", []),
            ("in a block comment", "/* Foo& shared() {\n static Foo f;\n return f; } */", []),
            ("in a text", 'const char* const k = "Foo& shared() { static Foo f; return f; }";', []),
            ("in a raw text", 'const auto k = R"js(Foo& shared() { static Foo f; return f; })js";', []),
        ]
        for label, source, expected in cases:
            with self.subTest(label):
                self.assertEqual(names(source), expected)

    def test_objects_and_members(self):
        cases = [
            ("a namespace global", "namespace a {\nstd::mutex gLock;\nstd::shared_ptr<Thing> gThing;\n}\n",
             ["gLock", "gThing"]),
            ("in an unnamed namespace", "namespace {\nstd::atomic<int> count{0};\n}  // namespace\n", ["count"]),
            ("a thread's own", "thread_local std::vector<float> rows;\n", ["rows"]),
            ("an array, shifts in its size", "char buffer[1 << 20];\nint fds[2] = {-1, -1};\n", ["buffer", "fds"]),
            ("a pointer to const is still mutable", "const char* current = nullptr;\n", ["current"]),
            ("a static data member", "struct Cut {\n  static std::atomic<bool> demo;\n  int width = 0;\n};\n",
             ["demo"]),
            ("a static hook member", "class Cut {\n public:\n  static std::function<void(const QString&)> trace;\n};\n",
             ["trace"]),
            ("an inline header global", "inline std::atomic<bool> frozen{false};\n", ["frozen"]),
            # Not state anyone changes, or not an object at all.
            ("constants", "const int kLimit = 4;\nconstexpr double kRate = 48000;\nconst char* const kName = \"x\";\n"
             "static const QString kKey;\n", []),
            ("declarations", "void run(int n);\nusing Pool = std::vector<int>;\nextern int shared;\n"
             "struct Later;\nenum class Kind { a, b };\ntemplate <class T> T make();\n", []),
            ("a member definition outside its class", "std::function<void()> Cut::trace;\n", []),
            ("members and locals that are not static", "struct S {\n  int n = 0;\n  void go() { static int calls; }\n};\n"
             "void f() {\n  int local = 0;\n}\n", []),
            ("a static member function", "struct S {\n  static S& shared();\n  static constexpr int k = 3;\n};\n", []),
            ("digit separators are not characters", "int f() {\n  return 1'000'000;\n}\nstd::mutex after;\n", ["after"]),
        ]
        for label, source, expected in cases:
            with self.subTest(label):
                self.assertEqual(sorted(names(source, "area/Thing.h")), sorted(expected))

    def test_pointers_to_a_static(self):
        cases = [
            ("the address", "Shortcuts* Shortcuts::install(Switcher& sw) {\n  static Shortcuts one(sw);\n  return &one;\n}",
             ["Shortcuts::install"]),
            ("a static pointer", "Filter* Filter::install(Switcher& sw) {\n  static Filter* made = nullptr;\n"
             "  if (!made) made = new Filter(sw);\n  return made;\n}", ["Filter::install"]),
            ("what a static owner holds", "Pool* pool() { static std::unique_ptr<Pool> p = make(); return p.get(); }",
             ["pool"]),
            ("a const pointer", "const Table* table() { static Table t = load(); return &t; }", []),
            ("a pointer not to the static", "Foo* pick(Foo* given) { static int calls = 0; ++calls; return given; }", []),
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


class WiringHookTest(unittest.TestCase):
    def test_a_singletons_hook_must_be_cleared(self):
        filled = "void wire(Models& m) {\n  Store::shared().services().busy = [&m] { return m.busy(); };\n}\n"
        cleared = filled.replace("}\n", "  m.atEnd([] { Store::shared().services().busy = nullptr; });\n}\n", 1)
        cases = [
            ("filled and never cleared", {"app/wiring/StoreWiring.cpp": filled}, ["Store::shared().services().busy"]),
            ("cleared where the models end", {"app/wiring/StoreWiring.cpp": cleared}, []),
            ("cleared in another file of the app", {"app/wiring/StoreWiring.cpp": filled,
                                                    "app/engine/Models.cpp": "void end() { Store::shared().services().busy = {}; }"},
             []),
            ("a value, not a hook", {"app/wiring/ShellWiring.cpp": "void f(bool on) { History::shared().armed = on; }"}, []),
            ("outside the wiring", {"store/views/StoreLive.cpp": filled}, []),
        ]
        for label, files, expected in cases:
            with self.subTest(label):
                found = check.wiring_hooks(sorted(files), lambda p: files[p])
                self.assertEqual([name for _, name, _ in found], expected)


class MarkTest(unittest.TestCase):
    def test_where_the_reason_may_stand(self):
        cases = [
            ("on its line", ["std::mutex gLock;  // Process-wide: the lock of this file's cache"], 1, True),
            ("in the comment above", ["// Process-wide: a thread's scratch", "// over two lines", "thread_local Rows rows;"],
             3, True),
            ("above its block", ["// Process-wide: the crash handler's state", "int g_a = 0;", "int g_b = 0;"], 3, True),
            ("not across a blank line", ["// Process-wide: one", "int g_a = 0;", "", "int g_b = 0;"], 4, False),
            ("not past code", ["// Process-wide: one", "void f() {", "int g_b = 0;"], 3, False),
            ("an ordinary comment", ["// The lock of the cache.", "std::mutex gLock;"], 2, False),
        ]
        for label, lines, line, expected in cases:
            with self.subTest(label):
                self.assertEqual(check.said(lines, line), expected)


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
        shared = "// Process-wide: the one connection.\nFoo& Foo::shared() { static Foo f; return f; }\n"
        listed = "a/Foo.cpp | Foo::shared | library-global | the one connection\n"
        cases = [
            ("listed", {"a/Foo.cpp": shared}, listed, 0, "1 a library's own global, 0 a cross-thread exchange still "
             "to move into its model; 0 not in the list; 0 without their"),
            ("new", {"a/Foo.cpp": shared, "b/Bar.h": "static std::function<void()>& openStore();\n"}, listed, 1,
             "b/Bar.h:1: openStore is a std::function slot"),
            ("gone", {"a/Foo.cpp": "Foo Foo::make() { return Foo(); }\n"}, listed, 0, "Foo::shared is no longer found"),
            ("bad line", {"a/Foo.cpp": shared}, "a/Foo.cpp | Foo::shared | global | why\n", 1, "is not"),
            ("listed but silent in its file", {"a/Foo.cpp": "std::mutex gLock;\n"},
             "a/Foo.cpp | gLock | library-global | the lock of the cache\n", 1, "gLock does not say why"),
            ("listed and said", {"a/Foo.cpp": "// Process-wide: the lock of the cache.\nstd::mutex gLock;\n"},
             "a/Foo.cpp | gLock | library-global | the lock of the cache\n", 0, "0 without their"),
            ("still to move, counted", {"a/Foo.cpp": "// Process-wide: the feed.\nFeed& Feed::shared() { static Feed f; return f; }\n"},
             "a/Foo.cpp | Feed::shared | to-move | a cross-thread exchange\n", 0, "1 a cross-thread exchange still to move"),
        ]
        for label, files, allow, status, said in cases:
            with self.subTest(label):
                got, out = self.run_check(files, allow)
                self.assertEqual(got, status, out)
                self.assertIn(said, out)


if __name__ == "__main__":
    unittest.main()
