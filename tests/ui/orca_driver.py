"""Orca itself as a test client: what a user of the screen reader hears.

Orca runs headless (braille off) in a PID namespace of its own, because it
refuses to start while another Orca of the same user runs anywhere on the
machine. Its debug file is opened line-buffered here, so each `SPEECH OUTPUT`
line can be read as soon as Orca has spoken it. Speech goes to whatever
speech-dispatcher offers (nothing audible on a test machine): the debug file
is the record of what was said.

    orca = Orca()                 # after the program's window is on the bus
    orca.orca_key("KP_Enter", times=2)    # read the status bar
    orca.wait_spoken("Stopped")
    orca.stop()
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

from ui_driver import WORK, fail

ORCA_PROGRAM = "/usr/bin/orca"

# Loads Orca's own start-up script as a module and runs its main() with the
# debug file already open, line-buffered, at the level that records speech.
LAUNCHER = r'''
import importlib.machinery, importlib.util, sys
log, prefs = sys.argv[1], sys.argv[2]
from orca import debug
debug.debugLevel = debug.LEVEL_INFO
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(log, "w", buffering=1, encoding="utf-8")
sys.argv = ["orca", "--disable", "braille", "--user-prefs", prefs]
loader = importlib.machinery.SourceFileLoader("orca_start", "%s")
module = importlib.util.module_from_spec(importlib.util.spec_from_loader("orca_start", loader))
loader.exec_module(module)
sys.exit(module.main())
''' % ORCA_PROGRAM


# "SPEECH OUTPUT: 'text'" and, after the closing quote, the voice used.
SPEECH_LINE = re.compile(r"SPEECH OUTPUT: '(.*?)'(\s*\{.*\}|\s+voice=\S+)?$")


def orca_available():
    return os.path.exists(ORCA_PROGRAM)


class Orca:
    def __init__(self, ready_seconds=40):
        folder = tempfile.mkdtemp(prefix="orca-", dir=WORK)
        self.log_path = os.path.join(folder, "debug.log")
        prefs = os.path.join(folder, "prefs")
        os.makedirs(prefs)
        launcher = os.path.join(folder, "launch.py")
        with open(launcher, "w", encoding="utf-8") as script:
            script.write(LAUNCHER)
        # --kill-child: ending unshare ends Orca and everything it started.
        self.process = subprocess.Popen(
            ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child=SIGKILL",
             "/usr/bin/python3", launcher, self.log_path, prefs],
            stdout=subprocess.DEVNULL, stderr=open(os.path.join(folder, "stderr.log"), "w"))
        self.mark = 0
        self._wait_line("Orca to start", lambda line: "ORCA: Starting registry" in line, ready_seconds)
        # Orca reads the desktop's windows once it runs; keys sent before
        # that are not seen as its commands.
        time.sleep(3.0)
        self.mark = len(self.spoken())

    def lines(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as log:
                return log.read().splitlines()
        except FileNotFoundError:
            return []

    def spoken(self):
        """Every text Orca has spoken so far, in order."""
        return [match.group(1) for match in map(SPEECH_LINE.search, self.lines()) if match]

    def spoken_since_mark(self):
        return self.spoken()[self.mark:]

    def set_mark(self):
        self.mark = len(self.spoken())

    def _wait_line(self, what, probe, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if any(probe(line) for line in self.lines()):
                return
            if self.process.poll() is not None:
                fail("Orca ended while waiting for %s:\n%s" % (what, "\n".join(self.lines()[-20:])))
            time.sleep(0.2)
        fail("timed out waiting for " + what)

    def wait_spoken(self, text, seconds=20):
        """Waits until Orca has said something containing `text` since the mark."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            said = self.spoken_since_mark()
            if any(text in line for line in said):
                return said
            time.sleep(0.2)
        fail("Orca did not say %r; it said %r" % (text, self.spoken_since_mark()))

    def keys(self, *keys, pause=0.15):
        """Presses keys one after the other, as xdotool names them."""
        for key in keys:
            subprocess.run(["xdotool", "key", key], check=True)
            time.sleep(pause)

    def orca_key(self, key, times=1):
        """Orca's own command: the Orca key (Insert on the keypad) held while
        `key` is pressed `times` times in quick succession (a double press
        is a command of its own)."""
        subprocess.run(["xdotool", "keydown", "KP_Insert"] + ["key", "--delay", "60", key] * times +
                       ["keyup", "KP_Insert"], check=True)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def require_orca():
    if not orca_available():
        print("FAIL: Orca is not installed (scripts/install-deps.sh --tests installs it)", flush=True)
        sys.exit(1)
