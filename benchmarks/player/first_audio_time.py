#!/usr/bin/python3
"""Process start to first audible sample, for Harkwell and for mpv, alternating.

Records the null sink's monitor (parec) from before each start and reads it as
it arrives; the recording's sample clock is pinned to the monotonic clock by
the earliest arrival seen (data never arrives before it was played), so the
first sample above the silence threshold has a time, and that time minus the
moment the process was started is the figure.

Usage: first_audio_time.py PROGRAM RUNS MEDIA_FILE SINK 3>&1
(run by run_first_audio_benchmark.sh, which provides the PulseAudio server,
the X display and the D-Bus session). The figures go to descriptor 3.
"""
import array
import os
import glob
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

RATE = 44100
CHANNELS = 2
THRESHOLD = 0.01  # well above dither, well below the tone's 0.5
TIMEOUT_S = 15.0


class MonitorRecording:
    """parec on the sink's monitor, read on a thread as it arrives."""

    def __init__(self, sink):
        self.process = subprocess.Popen(
            ["parec", "--device=%s.monitor" % sink, "--format=float32le", "--rate=%d" % RATE,
             "--channels=%d" % CHANNELS, "--raw", "--latency-msec=5"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.frames = 0
        self.anchor = None  # monotonic time of frame 0
        self.first_sound_frame = None
        self.watch_from = None  # sound before this monotonic time is not counted
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        pending = b""
        stream = self.process.stdout
        while True:
            chunk = os.read(stream.fileno(), 4096)
            now = time.monotonic()
            if not chunk:
                return
            pending += chunk
            usable = len(pending) - len(pending) % (4 * CHANNELS)
            samples = array.array("f", pending[:usable])
            pending = pending[usable:]
            with self.lock:
                start_frame = self.frames
                self.frames += len(samples) // CHANNELS
                # Frame `frames` ended no later than now: the earliest such bound wins.
                anchor = now - self.frames / RATE
                self.anchor = anchor if self.anchor is None else min(self.anchor, anchor)
                if self.first_sound_frame is None and self.watch_from is not None and samples:
                    self._look_for_sound(samples, start_frame)

    def _look_for_sound(self, samples, start_frame):
        if max(map(abs, samples)) < THRESHOLD:
            return
        for index, value in enumerate(samples):
            if abs(value) >= THRESHOLD:
                frame = start_frame + index // CHANNELS
                if self.anchor + frame / RATE >= self.watch_from:
                    self.first_sound_frame = frame
                return

    def wait_flowing(self, seconds=0.3):
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            with self.lock:
                if self.frames >= seconds * RATE:
                    return True
            time.sleep(0.01)
        return False

    def watch(self, since):
        with self.lock:
            self.watch_from = since

    def first_sound_time(self):
        with self.lock:
            if self.first_sound_frame is None:
                return None
            return self.anchor + self.first_sound_frame / RATE

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.thread.join(timeout=5)



def link_program_parts(program, folder):
    """The program's shared modules sit beside the launcher; the copy gets links to them."""
    for part in glob.glob(os.path.join(os.path.dirname(os.path.abspath(program)), "harkwell-*.so")):
        os.symlink(part, os.path.join(folder, os.path.basename(part)))

def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def measure_once(command, sink, work):
    """Milliseconds from the start of `command` to its first audible sample."""
    recording = MonitorRecording(sink)
    process = None
    try:
        if not recording.wait_flowing():
            raise RuntimeError("the sink's monitor records nothing")
        env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_STATE_HOME=os.path.join(work, "state"), XDG_DATA_HOME=os.path.join(work, "data"))
        started = time.monotonic()
        recording.watch(started)
        process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = started + TIMEOUT_S
        while time.monotonic() < deadline:
            heard = recording.first_sound_time()
            if heard is not None:
                return (heard - started) * 1000
            if process.poll() is not None:
                raise RuntimeError("%s exited with %d before any sound" % (command[0], process.returncode))
            time.sleep(0.005)
        raise RuntimeError("%s: no sound within %.0f s" % (command[0], TIMEOUT_S))
    finally:
        if process is not None:
            stop(process)
        recording.stop()


def measure_harkwell(program, media, sink):
    # A fresh copy per run: its settings file sits beside it, so no saved
    # state (position, volume, queue) carries over from one run to the next.
    work = tempfile.mkdtemp(prefix="harkwell-first-audio-")
    try:
        copy = os.path.join(work, "harkwell")
        shutil.copy(program, copy)
        link_program_parts(program, work)
        return measure_once([copy, media], sink, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def measure_mpv(media, sink):
    work = tempfile.mkdtemp(prefix="mpv-first-audio-")
    try:
        return measure_once(["mpv", "--no-video", media], sink, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def summary(figures):
    figures = sorted(figures)
    return "median %4.0f ms, min %4.0f ms, max %4.0f ms" % (statistics.median(figures), figures[0], figures[-1])


def report(line):
    os.write(3, (line + "\n").encode())


def main():
    program = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2])
    media = os.path.abspath(sys.argv[3])
    sink = sys.argv[4]
    measure_harkwell(program, media, sink)  # warm the file cache for both
    measure_mpv(media, sink)
    ours, theirs = [], []
    for _ in range(runs):  # alternate, so both see the same machine load
        ours.append(measure_harkwell(program, media, sink))
        theirs.append(measure_mpv(media, sink))
    report("process start to first audible sample (PulseAudio null sink monitor), %d runs each:" % runs)
    report("  harkwell FILE         %s" % summary(ours))
    report("  mpv --no-video FILE   %s  (reference)" % summary(theirs))
    verdict = "met" if statistics.median(ours) <= statistics.median(theirs) else "EXCEEDED"
    report("  budget: Harkwell's median no slower than mpv's: %s" % verdict)


if __name__ == "__main__":
    main()
