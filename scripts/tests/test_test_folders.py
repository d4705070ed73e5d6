#!/usr/bin/python3
"""Tests of what keeps a test's files to itself: test/private-folders.sh (the
folders an entry gets, and that they go however it ends),
scripts/outside-folders.sh (what a run left in the user's folders and the
system temporary folder), scripts/check-test-folders.py (entries without
the runner) and scripts/check-committed.sh (artefacts in git)."""

import importlib.util
import os
import signal
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
RUNNER = os.path.join(ROOT, "test", "private-folders.sh")
OUTSIDE = os.path.join(ROOT, "scripts", "outside-folders.sh")
spec = importlib.util.spec_from_file_location("check_test_folders", os.path.join(ROOT, "scripts", "check-test-folders.py"))
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)


class PrivateFoldersTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.build = os.path.join(os.path.realpath(self.work.name), "build")
        self.root = os.path.join(self.build, "th")
        self.home = os.path.join(os.path.realpath(self.work.name), "user")
        os.makedirs(self.build)

    def tearDown(self):
        self.work.cleanup()

    def run_entry(self, script, **env):
        """Runs `script` in sh under the runner; its output and status."""
        environment = {"PATH": os.environ["PATH"], "HOME": self.home, "XDG_CONFIG_HOME": self.home + "/.config"}
        environment.update(env)
        done = subprocess.run([RUNNER, self.root, "entry", "sh", "-c", script], env=environment,
                              capture_output=True, text=True, timeout=60)
        return done.stdout, done.returncode

    def left(self):
        return os.listdir(self.root) if os.path.isdir(self.root) else []

    def test_the_folders_are_the_entry_own_and_go_with_it(self):
        out, status = self.run_entry('for v in HOME TMPDIR XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME '
                                     'XDG_RUNTIME_DIR; do eval "echo $v=\\$$v"; done; touch "$XDG_CONFIG_HOME/x" '
                                     '"$TMPDIR/y"; stat -c %a "$XDG_RUNTIME_DIR"; echo "$DBUS_SESSION_BUS_ADDRESS"; '
                                     'echo "$PELLAVO_TEST_MODELS"')
        self.assertEqual(status, 0)
        lines = out.split("\n")
        folders = dict(line.split("=", 1) for line in lines[:7])
        for name, path in folders.items():
            self.assertTrue(path.startswith(self.root + "/"), f"{name} is {path}")
        self.assertEqual(lines[7], "700")
        self.assertTrue(lines[8].startswith("unix:path=" + folders["XDG_RUNTIME_DIR"]), lines[8])
        # Downloads kept between runs stay in the user's cache.
        self.assertEqual(lines[9], self.home + "/.cache/pellavo/test-models")
        self.assertEqual(self.left(), [])
        self.assertFalse(os.path.exists(self.home + "/.config/x"))

    def test_a_crash_keeps_its_signal_and_its_folder_goes(self):
        cases = [
            ("a failure", 'touch "$TMPDIR/a"; exit 3', 3),
            ("a skip", "exit 77", 77),
            ("a crash", 'touch "$HOME/b"; kill -SEGV $$', -signal.SIGSEGV),
            ("killed", 'mkdir "$TMPDIR/c"; kill -KILL $$', -signal.SIGKILL),
        ]
        for label, script, expected in cases:
            with self.subTest(label):
                _, status = self.run_entry(script)
                self.assertEqual(status, expected)
                self.assertEqual(self.left(), [])

    def test_a_signal_to_the_runner_reaches_the_entry_and_its_folder_goes(self):
        """A SIGTERM to the runner alone (as `timeout` sends it) ends a command
        that waits for ever; a Ctrl-C to the group is the command's to handle,
        and the runner reports how the command ended."""
        cases = [
            ("SIGTERM to the runner", False, signal.SIGTERM, "echo ready; exec sleep 1000", -signal.SIGTERM),
            ("Ctrl-C to the group", True, signal.SIGINT, "trap 'exit 7' INT; echo ready; while :; do sleep 1; done", 7),
        ]
        environment = {"PATH": os.environ["PATH"], "HOME": self.home}
        for label, group, number, script, expected in cases:
            with self.subTest(label):
                # "ready" once the command's own handling is in place.
                entry = subprocess.Popen([RUNNER, self.root, "entry", "sh", "-c", script],
                                         env=environment, stdout=subprocess.PIPE, text=True, start_new_session=True)
                try:
                    self.assertEqual(entry.stdout.readline(), "ready\n")
                    if group:
                        os.killpg(entry.pid, number)
                    else:
                        entry.send_signal(number)
                    self.assertEqual(entry.wait(timeout=60), expected)
                finally:
                    if entry.poll() is None:
                        os.killpg(entry.pid, signal.SIGKILL)
                    entry.wait()
                    entry.stdout.close()
                self.assertEqual(self.left(), [])

    def test_a_folder_the_entry_set_in_the_build_tree_is_kept(self):
        own = os.path.join(self.build, "lab-config")
        out, _ = self.run_entry('echo "$XDG_CONFIG_HOME"; echo "$XDG_DATA_HOME"', XDG_CONFIG_HOME=own,
                                XDG_DATA_HOME=self.home + "/.local/share")
        config, data = out.split("\n")[:2]
        self.assertEqual(config, own)
        self.assertTrue(data.startswith(self.root + "/"), data)

    def test_a_killed_runner_folder_goes_when_the_next_entry_starts(self):
        os.makedirs(self.root + "/dead/home")
        dead = subprocess.Popen(["true"])
        dead.wait()
        with open(self.root + "/dead/.runner", "w") as f:
            f.write(f"{dead.pid}\n")
        os.makedirs(self.root + "/alive")
        with open(self.root + "/alive/.runner", "w") as f:
            f.write(f"{os.getpid()}\n")
        self.run_entry("true")
        self.assertEqual(self.left(), ["alive"])


class OutsideFoldersTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.home = os.path.join(self.work.name, "home")
        self.tmp = os.path.join(self.work.name, "tmp")
        self.env = {"PATH": os.environ["PATH"], "HOME": self.home, "PELLAVO_SYSTEM_TMP": self.tmp,
                    "CCACHE_DIR": self.home + "/.cache/ccache", "PELLAVO_RUN_MARK": "ab12"}
        for folder in (".config/Pellavo", ".cache/pellavo/test-models", ".cache/ccache", ".local/share"):
            os.makedirs(os.path.join(self.home, folder))
        os.makedirs(self.tmp)
        self.write(".config/Pellavo/defaults.json", "{}")
        self.snapshot = os.path.join(self.work.name, "before.txt")
        self.outside("record")

    def tearDown(self):
        self.work.cleanup()

    def write(self, relative, text):
        with open(os.path.join(self.home, relative), "w") as f:
            f.write(text)

    def outside(self, mode):
        done = subprocess.run([OUTSIDE, mode, self.snapshot], env=self.env, capture_output=True, text=True, timeout=60)
        return done.stdout, done.returncode

    def test_what_a_run_left_is_named(self):
        def settings():
            path = os.path.join(self.home, ".config/Pellavo/defaults.json")
            self.write(".config/Pellavo/defaults.json", '{"AppleLanguages": ["en"]}')
            os.utime(path, (1, 1))
        cases = [
            ("a folder in the temporary folder", lambda: os.makedirs(self.tmp + "/pellavo-test-1/cache"),
             self.tmp + "/pellavo-test-1"),
            ("the settings rewritten", settings, self.home + "/.config/Pellavo/defaults.json"),
            ("a new cache", lambda: os.makedirs(self.home + "/.cache/mesa_shader_cache"),
             self.home + "/.cache/mesa_shader_cache"),
            ("the run's own look folder", lambda: os.makedirs(self.tmp + "/pv-snap-ab12-Q1w2e3"),
             self.tmp + "/pv-snap-ab12-Q1w2e3"),
            ("a look folder with no mark", lambda: os.makedirs(self.tmp + "/pv-snap-Q1w2e3"),
             self.tmp + "/pv-snap-Q1w2e3"),
        ]
        for label, act, named in cases:
            with self.subTest(label):
                self.outside("record")
                act()
                out, status = self.outside("compare")
                self.assertEqual(status, 1, out)
                self.assertIn(named + "\n", out)

    def test_the_kept_caches_and_a_clean_run_pass(self):
        os.makedirs(self.home + "/.cache/pellavo/test-models/openai/whisper-tiny")
        self.write(".cache/pellavo/test-models/openai/whisper-tiny/model.onnx", "x")
        self.write(".cache/ccache/stats", "1")
        os.makedirs(self.home + "/.cache/pellavo/test-sdks/mcp")
        # A second test command's look folders, beside this one's run.
        os.makedirs(self.tmp + "/pv-snap-cd34-Q1w2e3/home")
        os.makedirs(self.tmp + "/pv-plants-cd34-Z9x8c7")
        out, status = self.outside("compare")
        self.assertEqual(status, 0, out)


class CommittedArtefactsTest(unittest.TestCase):
    """scripts/check-committed.sh on a repository of its own."""

    def check(self, files, forced=()):
        with tempfile.TemporaryDirectory() as repo:
            os.makedirs(repo + "/scripts")
            with open(os.path.join(ROOT, "scripts", "check-committed.sh")) as f, open(repo + "/scripts/check.sh", "w") as g:
                g.write(f.read())
            with open(repo + "/.gitignore", "w") as f:
                f.write("/Testing/\n")
            for path in list(files) + list(forced):
                os.makedirs(os.path.dirname(os.path.join(repo, path)) or repo, exist_ok=True)
                open(os.path.join(repo, path), "w").close()
            git = ["git", "-C", repo, "-c", "user.name=t", "-c", "user.email=t@t"]
            subprocess.run(git[:3] + ["init", "-q"], check=True)
            subprocess.run(git + ["add", "."], check=True)
            if forced:
                subprocess.run(git + ["add", "-f"] + list(forced), check=True)
            done = subprocess.run(["bash", repo + "/scripts/check.sh"], capture_output=True, text=True, timeout=60)
            return done.stdout, done.returncode

    def test_which_files_are_artefacts(self):
        kept = ["resources/symbols/a.png", "docs/b.png", "guests/tests/golden/c.png", "fuzz/x/corpus/d.gif",
                "kits/lens/tests/fixtures/e.jpg", "vision/faces/tests/data/f.png", "app/Main.cpp"]
        cases = [
            ("resources, docs and fixtures", [], [], None),
            ("a screenshot at the root", ["editor-dark.png"], [], "editor-dark.png"),
            ("a picture beside the code", ["app/tests/shot.PNG"], [], "app/tests/shot.PNG"),
            ("a file the ignore rules leave out", [], ["Testing/Temporary/CTestCostData.txt"],
             "Testing/Temporary/CTestCostData.txt"),
        ]
        for label, extra, forced, named in cases:
            with self.subTest(label):
                out, status = self.check(kept + extra, forced)
                if named is None:
                    self.assertEqual(status, 0, out)
                else:
                    self.assertEqual(status, 1, out)
                    self.assertIn(named + "\n", out)


class UnwrappedEntriesTest(unittest.TestCase):
    def test_which_entries_lack_the_runner(self):
        tests = [
            {"name": "support_tests", "command": ["/src/test/private-folders.sh", "/b/th", "support_tests", "/b/bin/x"]},
            {"name": "weblab_dump_run", "command": ["/b/bin/pellavo", "--weblab", "dump"]},
            {"name": "take_mode_tests_NOT_BUILT", "command": ["take_mode_tests_NOT_BUILT"]},
            {"name": "no_command"},
        ]
        self.assertEqual(check.unwrapped(tests), ["weblab_dump_run", "no_command"])


if __name__ == "__main__":
    unittest.main()
