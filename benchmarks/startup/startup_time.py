#!/usr/bin/python3
"""Process start to main window shown and accepting keys, measured from outside.

Starts the program N times under a private X server and D-Bus session; each
time it waits for the main window to be mapped, then presses H until the
program announces "Shuffle on" in its speech transcript. The time from the
start of the process to that announcement is the figure; the budget is
printed beside it.

Usage: dbus-run-session -- benchmarks/startup/startup_time.py PROGRAM [RUNS]
(with DISPLAY set to a running Xvfb; run_startup_benchmark.sh does all that).
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BUDGET_MS = 300


def measure_once(program):
    work = tempfile.mkdtemp(prefix="harkwell-start-")
    try:
        copy = os.path.join(work, "harkwell")
        shutil.copy(program, copy)
        log = os.path.join(work, "speech.log")
        env = dict(os.environ, HOME=work, XDG_STATE_HOME=os.path.join(work, "state"), HARKWELL_SPEECH_LOG=log)
        started = time.monotonic()
        process = subprocess.Popen([copy], env=env)
        window = None
        while window is None:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Harkwell$"],
                                   capture_output=True, text=True).stdout.split()
            window = found[0] if found else None
        while True:
            subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "h"], capture_output=True)
            if os.path.exists(log) and "Shuffle" in open(log, encoding="utf-8").read():
                break
            time.sleep(0.002)
        elapsed_ms = (time.monotonic() - started) * 1000
        process.terminate()
        process.wait(timeout=30)
        return elapsed_ms
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    program = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    measure_once(program)  # warm the file cache
    figures = sorted(measure_once(program) for _ in range(runs))
    print("start to accepting keys: median %.0f ms, min %.0f ms, max %.0f ms over %d runs (budget %d ms)"
          % (statistics.median(figures), figures[0], figures[-1], runs, BUDGET_MS))


if __name__ == "__main__":
    main()
