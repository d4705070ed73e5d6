#!/usr/bin/python3
"""Tests of scripts/check-test-waits.py: which waits it lists as not waiting
for their event (a count of round trips, a sleep, a short Qt deadline), which
it leaves (a wait for the event, steps that each wait, a pace, words in
comments and texts), and how the allow-list is matched."""

import contextlib
import importlib.util
import io
import os
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("test_waits", os.path.join(HERE, "..", "check-test-waits.py"))
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)


def kinds(source):
    return [(line, kind) for line, kind, _, _ in check.rows_of("area/tests/ThingTest.cpp", source)]


class KindsTest(unittest.TestCase):
    def test_what_is_listed_and_what_is_not(self):
        cases = [
            # Bounded by a count.
            ("round trips until a count runs out",
             "void settle() {\n  for (int i = 0; i < 1000; ++i) {\n    q.sync([] {});\n    if (posted == 0) return;\n  }\n}",
             [(2, "count")]),
            ("turns of the event loop beside the condition",
             "for (int i = 0; i < 5 && seen.isEmpty(); ++i) QApplication::processEvents();", [(1, "count")]),
            ("a countdown around a sleep",
             "int n = 50;\nwhile (n-- > 0 && !done) std::this_thread::sleep_for(10ms);", [(2, "count"), (2, "sleep")]),
            ("a break once it holds",
             "for (int i = 0; i < 40; ++i) {\n  QTest::qWait(10);\n  if (ready) break;\n}",
             [(1, "count"), (2, "sleep")]),
            ("a do-while with a count", "int n = 0;\ndo {\n  q.sync([] {});\n} while (++n < 9 && busy);", [(2, "count")]),
            # Sleeps.
            ("a sleep", "QTest::qWait(200);  // the server has the pixels", [(1, "sleep")]),
            ("a condition that never holds", "test::waitUntil([] { return false; }, 0.3);", [(1, "sleep")]),
            ("a thread's sleep", "std::thread t([] { usleep(5000); go = true; });", [(1, "sleep")]),
            # Short deadlines.
            ("a spy's default", "QSignalSpy spy(&o, &O::changed);\nASSERT_TRUE(spy.wait());", [(2, "short")]),
            ("a spy's short deadline", "QSignalSpy done(&o, &O::done);\nEXPECT_TRUE(done.wait(5'000));", [(2, "short")]),
            ("QTRY's default", "QTRY_VERIFY(!row->isOpen());", [(1, "short")]),
            ("QTRY with a deadline", "QTRY_COMPARE_WITH_TIMEOUT(n, 3, 10000);", [(1, "short")]),
            ("qWaitFor with a deadline", "ASSERT_TRUE(QTest::qWaitFor([&] { return x; }, 30000));", [(1, "short")]),
            ("an asserted wait with a deadline", "EXPECT_TRUE(test::waitUntil([&] { return f(a, b); }, 30)) << a;",
             [(1, "short")]),
            # Left alone.
            ("a wait for the event", "ASSERT_TRUE(test::waitUntil([&] { return !seen.isEmpty(); }));", []),
            ("steps that each wait for their event",
             "for (int i = 0; i < 3; ++i) {\n  clock.advance(1);\n  ASSERT_TRUE(waitUntil([&] { return n > i; }));\n}", []),
            ("a return inside a lambda of the loop",
             "for (int i = 0; i < 3; ++i) {\n  ASSERT_TRUE(waitUntil([&] { return ticks >= i; }));\n}", []),
            ("a poll until the event", "while (!cancel->load()) std::this_thread::sleep_for(1ms);", []),
            ("a pace", "for (int i = 0; i < n && !stop; ++i) {\n  feed(i);\n  std::this_thread::sleep_until(start + i * 50ms);\n}",
             []),
            ("a loop over data", "for (int i = 0; i < 10 && i < n; ++i) sum += v[i];", []),
            ("a spy given the test's limit", "QSignalSpy s(&o, &O::x);\nASSERT_TRUE(s.wait(test::kTestLimitMs));", []),
            ("a wait of something else", "ASSERT_TRUE(process.wait(500));", []),
            ("a wait that may not come, bounded by its caller", "if (!waitUntil([&] { return gone; }, 60)) p.kill();", []),
            ("words in a comment and a text", "// QTest::qWait(50) was here\nlog(\"sleep_for(1s)\");", []),
        ]
        for name, source, expected in cases:
            with self.subTest(name):
                self.assertEqual(kinds(source), expected)


class AllowListTest(unittest.TestCase):
    def run_check(self, files, allowed):
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            allow = os.path.join(root, "allowed.txt")
            with open(allow, "w") as f:
                f.write(allowed)
            saved = (check.ROOT, check.ALLOWED, check.test_files)
            check.ROOT, check.ALLOWED = root, allow
            check.test_files = lambda: sorted(files)
            out = io.StringIO()
            try:
                with contextlib.redirect_stdout(out):
                    status = check.main()
            finally:
                check.ROOT, check.ALLOWED, check.test_files = saved
            return status, out.getvalue()

    def test_rows_are_matched_on_path_and_text(self):
        files = {"a/tests/ATest.cpp": "void f() {\n  QTest::qWait(50);\n}\n"}
        cases = [
            ("unlisted", "", 1, "a/tests/ATest.cpp:2: sleep"),
            ("allowed with a reason", "a/tests/ATest.cpp:QTest::qWait(50);  # nothing must arrive\n", 0,
             "every wait waits for its event (1 allowed"),
            ("an allowed row that matches nothing", "a/tests/ATest.cpp:QTest::qWait(50);  # why\n"
             "a/tests/ATest.cpp:QTest::qWait(9);  # gone\n", 1, "no such wait any more"),
        ]
        for name, allowed, status, said in cases:
            with self.subTest(name):
                got, out = self.run_check(files, allowed)
                self.assertEqual(got, status, out)
                self.assertIn(said, out)

    def test_a_row_without_a_reason_is_refused(self):
        with self.assertRaises(SystemExit):
            with contextlib.redirect_stdout(io.StringIO()):
                self.run_check({"a/tests/ATest.cpp": ""}, "a/tests/ATest.cpp:QTest::qWait(50);\n")


if __name__ == "__main__":
    unittest.main()
