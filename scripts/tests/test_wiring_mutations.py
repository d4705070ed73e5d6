#!/usr/bin/python3
"""Tests of scripts/wiring-mutations.py: how a run of the wiring tests is said to have ended."""

import importlib.util
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'wiring-mutations.py')
_spec = importlib.util.spec_from_file_location('wiring_mutations', _path)
wm = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(wm)

LOG = '''[==========] Running 3 tests from 1 test suite.
[ RUN      ] Wiring.First
[       OK ] Wiring.First (3 ms)
[ RUN      ] Wiring.Second
a.cpp:10: Failure
[  FAILED  ] Wiring.Second (1 ms)
[ RUN      ] Wiring.Third
19:26:52 [yayın penceresi] açıldı
'''


class EndingTest(unittest.TestCase):
    def test_cases(self):
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, 'test.log')
            with open(log, 'w', encoding='utf-8') as f:
                f.write(LOG)
            empty = os.path.join(folder, 'empty.log')
            open(empty, 'w').close()
            cases = [
                # A crash names its signal and the test it was in, after the ones that failed.
                (-11, log, 'killed by signal 11 (SIGSEGV), last test started: Wiring.Third, failed: Wiring.Second'),
                (1, log, 'exit status 1, last test started: Wiring.Third, failed: Wiring.Second'),
                (None, log, f'did not end in {wm.TIMEOUT} s, last test started: Wiring.Third, failed: Wiring.Second'),
                # A run that ended before any test, or left no log.
                (-6, empty, 'killed by signal 6 (SIGABRT), last test started: none'),
                (0, os.path.join(folder, 'missing.log'), 'exit status 0, last test started: none'),
            ]
            for status, path, expected in cases:
                with self.subTest(status=status, log=os.path.basename(path)):
                    self.assertEqual(wm.ending(status, path), expected)

    def test_a_test_binary_killed_by_a_signal_reports_the_signal(self):
        # Run without a shell between: a shell would turn the signal into an exit status of 128 + N.
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, 'run.log')
            status = wm.run([sys.executable, '-c', 'import os, signal; print("[ RUN      ] A.B", flush=True); '
                             'os.kill(os.getpid(), signal.SIGSEGV)'], folder, log)
            self.assertEqual(wm.ending(status, log), 'killed by signal 11 (SIGSEGV), last test started: A.B')


if __name__ == '__main__':
    unittest.main()
