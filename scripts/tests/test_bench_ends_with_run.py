#!/usr/bin/env python3
"""A bench script that sources bench/ends-with-run.sh and is ended by a signal
sent to it alone, while it waits on a foreground command, leaves none of its
helpers running: not one that ignores SIGTERM, not one that left its session,
not the foreground command."""
import os
import pathlib
import signal
import subprocess
import tempfile
import time
import unittest

root = pathlib.Path(__file__).resolve().parent.parent.parent

BENCH = """#!/usr/bin/env bash
source "{helper}" "$@"
set -euo pipefail
bash -c 'trap "" TERM; exec sleep 300' &
echo "helper $!"
setsid sleep 300 &
echo "helper $!"
echo ready
sleep 300
"""


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            state = f.read().rsplit(b")", 1)[1].split()[0]
    except OSError:
        return False
    return state != b"Z"


class BenchEndsWithRun(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.bench = pathlib.Path(self.dir.name) / "bench.sh"
        self.bench.write_text(BENCH.format(helper=root / "bench" / "ends-with-run.sh"))
        self.bench.chmod(0o755)
        self.started = []
        self.benches = []

    def tearDown(self):
        for pid in self.started:
            if alive(pid):
                os.kill(pid, signal.SIGKILL)
        for bench in self.benches:
            if bench.poll() is None:
                bench.kill()
                bench.wait()
        self.dir.cleanup()

    def test_every_helper_ends_with_the_signalled_bench(self):
        cases = [(signal.SIGTERM, 143), (signal.SIGINT, 130), (signal.SIGHUP, 129)]
        for sig, status in cases:
            with self.subTest(signal=sig.name):
                bench = subprocess.Popen([str(self.bench)], stdout=subprocess.PIPE, text=True)
                self.benches.append(bench)
                helpers = []
                for line in bench.stdout:
                    if line.startswith("helper "):
                        helpers.append(int(line.split()[1]))
                        self.started.append(helpers[-1])
                    if line.strip() == "ready":
                        break
                self.assertEqual(len(helpers), 2)
                bench.send_signal(sig)
                self.assertEqual(bench.wait(timeout=30), status)
                bench.stdout.close()
                # The bench has exited after ending them; an ended helper may
                # still wait a moment for its new parent to reap it.
                deadline = time.monotonic() + 10
                while any(alive(pid) for pid in helpers) and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertEqual([pid for pid in helpers if alive(pid)], [])

    def test_a_bench_executable_run_through_it_ends_with_its_helpers(self):
        helper = root / "bench" / "ends-with-run.sh"
        body = 'bash -c \'trap "" TERM; exec sleep 300\' & echo "helper $!"; echo ready; exec sleep 300'
        bench = subprocess.Popen([str(helper), "bash", "-c", body], stdout=subprocess.PIPE, text=True)
        self.benches.append(bench)
        helpers = []
        for line in bench.stdout:
            if line.startswith("helper "):
                helpers.append(int(line.split()[1]))
                self.started.append(helpers[-1])
            if line.strip() == "ready":
                break
        self.assertEqual(len(helpers), 1)
        bench.send_signal(signal.SIGTERM)
        self.assertEqual(bench.wait(timeout=30), 143)
        bench.stdout.close()
        deadline = time.monotonic() + 10
        while alive(helpers[0]) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertFalse(alive(helpers[0]))

    def test_a_bench_that_ends_by_itself_keeps_its_status(self):
        script = pathlib.Path(self.dir.name) / "short.sh"
        script.write_text('#!/usr/bin/env bash\nsource "%s" "$@"\nread -r word\necho "$word $1"\nexit 3\n'
                          % (root / "bench" / "ends-with-run.sh"))
        script.chmod(0o755)
        done = subprocess.run([str(script), "iki"], input="bir\n", capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 3)
        self.assertEqual(done.stdout, "bir iki\n")


if __name__ == "__main__":
    unittest.main()
