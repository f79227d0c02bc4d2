#!/usr/bin/python3
"""Process start to main window shown and accepting keys, measured from outside.

Starts the program N times under a private X server and D-Bus session; each
time it waits for the main window to be mapped, then presses H until the
program announces "Shuffle on" in its speech transcript. The time from the
start of the process to that announcement is the figure; its ratio to the
bare frame's median and the budget are printed beside it.

The same is measured, in the same run, for a bare wx frame that answers H
the same way (REFERENCE): the toolkit's own share of the start.

Usage: dbus-run-session -- benchmarks/startup/startup_time.py PROGRAM REFERENCE [RUNS]
(with DISPLAY set to a running Xvfb; run_startup_benchmark.sh does all that).
"""
import os
import glob
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BUDGET_RATIO = 1.15  # of the bare frame's median, measured in the same run


def link_program_parts(program, folder):
    """The program's shared modules sit beside the launcher; the copy gets links to them."""
    for part in glob.glob(os.path.join(os.path.dirname(os.path.abspath(program)), "harkwell-*.so")):
        os.symlink(part, os.path.join(folder, os.path.basename(part)))

def measure_once(program):
    work = tempfile.mkdtemp(prefix="harkwell-start-")
    try:
        copy = os.path.join(work, "harkwell")
        shutil.copy(program, copy)
        link_program_parts(program, work)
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


def summary(figures):
    figures = sorted(figures)
    return "median %.0f ms, min %.0f ms, max %.0f ms" % (statistics.median(figures), figures[0], figures[-1])


def main():
    program = os.path.abspath(sys.argv[1])
    reference = os.path.abspath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    measure_once(program)  # warm the file cache
    measure_once(reference)
    ours, theirs = [], []
    for _ in range(runs):  # alternate, so both see the same machine load
        ours.append(measure_once(program))
        theirs.append(measure_once(reference))
    ratio = statistics.median(ours) / statistics.median(theirs)
    print("start to accepting keys, %d runs: Harkwell %s; bare wx frame %s; ratio of medians %.2f (budget %.2f)"
          % (runs, summary(ours), summary(theirs), ratio, BUDGET_RATIO))


if __name__ == "__main__":
    main()
