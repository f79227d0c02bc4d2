#!/usr/bin/python3
"""The real program playing real files, driven with keys and read through
AT-SPI, the transcript and the sound it sent to SDL's disk driver.

playback: a playlist whose first entry is broken plays its second silently;
          the transport, seek, jump, time and volume keys act and speak;
          the output is the file's tone at the file's level.
broken:   a single broken file shows the error box and plays nothing.
fifo:     a FIFO named like a song, on the command line, in a playlist and in
          a folder argument, is skipped like a missing file: the window
          comes and the real songs play, the folder's in Add Folder order.
radio:    a live stream from a local server plays; C cannot pause it, tempo
          and rate are refused, pitch applies, Space stops it.
"""
import array
import http.server
import math
import os
import re
import subprocess
import sys
import threading
import time

import pyatspi

from ui_driver import (WORK, choose_exit, dismiss, fail, find_alert, find_frame, spoken, start_program,
                       wait_exit, wait_for, window_id)

MEDIA = os.path.join(WORK, "media")
OUTPUT = os.environ["SDL_DISKAUDIOFILE"]
RATE = 44100


def make_tone(name, frequency, seconds, title, artist=None):
    path = os.path.join(MEDIA, name)
    metadata = ["-metadata", "title=" + title] + (["-metadata", "artist=" + artist] if artist else [])
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=%d:duration=%d:sample_rate=44100" % (frequency, seconds), "-ac", "2",
                    *metadata, path], check=True)
    return path


def make_broken(name):
    path = os.path.join(MEDIA, name)
    with open(path, "wb") as data:
        data.write(bytes((i * 37 + 11) % 256 for i in range(20000)))
    return path


def key(window, *keys):
    subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", *keys], check=True)


def said(line, seconds=15):
    wait_for("%r spoken" % line, lambda: line in spoken(), seconds)


def status_node(frame):
    return pyatspi.findDescendant(frame, lambda node: "Vol:" in (node.name or "") and " / " in (node.name or ""))


def status(frame):
    node = status_node(frame)
    return node.name if node is not None else ""


def wait_status(frame, what, predicate, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        text = status(frame)
        if predicate(text):
            return text
        time.sleep(0.1)
    fail("timed out waiting for %s in the status bar, which reads %r" % (what, status(frame)))


def position(text):
    """Seconds of the status bar's position part, or None."""
    found = re.match(r"(\d+):(\d\d)(?::(\d\d))? / ", text)
    if not found:
        return None
    parts = [int(part) for part in found.groups() if part is not None]
    seconds = 0
    for part in parts:
        seconds = seconds * 60 + part
    return seconds


def position_in(frame, low, high, what):
    return wait_status(frame, what, lambda text: position(text) is not None and low <= position(text) <= high)


def title_is(frame, expected):
    wait_for("the title %r" % expected, lambda: frame.name == expected)


def output_samples():
    with open(OUTPUT, "rb") as raw:
        data = raw.read()
    samples = array.array("f")
    samples.frombytes(data[: len(data) // 8 * 8])
    return samples


def tone_of(samples, start_frame, frames):
    """Frequency (from zero crossings) and RMS of the left channel."""
    left = samples[start_frame * 2:(start_frame + frames) * 2:2]
    crossings = sum(1 for a, b in zip(left, left[1:]) if (a < 0) != (b < 0))
    rms = math.sqrt(sum(value * value for value in left) / max(len(left), 1))
    return crossings / 2 / (len(left) / RATE), rms


def first_sound(samples):
    for index in range(0, len(samples), 2):
        if abs(samples[index]) > 0.01:
            return index // 2
    fail("the output holds no sound")


def decoded(path):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "f32le", "-ac", "2", "-ar", str(RATE), "-"],
                         check=True, capture_output=True).stdout
    samples = array.array("f")
    samples.frombytes(raw[: len(raw) // 8 * 8])
    return samples


def check_output_matches(path):
    """The first second heard after the start has the file's tone and level."""
    samples = output_samples()
    heard, heard_rms = tone_of(samples, first_sound(samples) + RATE // 2, RATE)  # past the fade-in
    reference = decoded(path)
    expected, expected_rms = tone_of(reference, first_sound(reference) + RATE // 2, RATE)
    if abs(heard - expected) > 2:
        fail("the output's tone is %.1f Hz, the file's %.1f Hz" % (heard, expected))
    if abs(heard_rms - expected_rms) > 0.05 * expected_rms:
        fail("the output's level is %.4f RMS, the file's %.4f" % (heard_rms, expected_rms))


def playback():
    os.makedirs(MEDIA)
    make_broken("broken.mp3")
    make_tone("alpha.mp3", 440, 150, "Alpha", "Tester")
    make_tone("beta.ogg", 880, 150, "Beta")
    playlist = os.path.join(MEDIA, "list.m3u")
    with open(playlist, "w") as listing:
        listing.write("broken.mp3\nalpha.mp3\nbeta.ogg\n")
    process = start_program(playlist)
    frame = wait_for("the Harkwell frame", find_frame)
    title_is(frame, "Harkwell - Tester - Alpha")
    window = window_id()
    if find_alert("Cannot play file") is not None:
        fail("a broken entry of a queue showed an error box")
    wait_status(frame, "playing alpha", lambda text: "/ 2:30" in text and "Playing" in text)

    start = position(position_in(frame, 2, 10, "two seconds played"))
    key(window, "Right")
    moved = position(position_in(frame, start + 4, start + 8, "five seconds forward"))
    key(window, "Left")
    position_in(frame, moved - 6, moved - 3, "five seconds back")
    key(window, "Home")
    position_in(frame, 0, 2, "the beginning")

    key(window, "j")
    wait_for("the Jump to Time dialog", lambda: find_alert("Jump to Time"))
    subprocess.run(["xdotool", "type", "--delay", "50", "1:30"], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    position_in(frame, 90, 94, "the jump to 1:30")
    key(window, "ctrl+shift+e")
    wait_for("the elapsed time spoken", lambda: any(re.fullmatch(r"!1:3\d", line) for line in spoken()))
    key(window, "ctrl+shift+t")
    said("!2:30")
    key(window, "ctrl+shift+r")
    wait_for("the remaining time spoken", lambda: any(re.fullmatch(r"!(0:5\d|1:0\d)", line) for line in spoken()))

    key(window, "space")
    paused = position(wait_status(frame, "pause", lambda text: "Paused" in text))
    time.sleep(1.5)
    if position(status(frame)) != paused:
        fail("the position moved while paused: " + status(frame))
    key(window, "x")
    wait_status(frame, "play", lambda text: "Playing" in text)
    key(window, "c")
    wait_status(frame, "pause by C", lambda text: "Paused" in text)
    key(window, "v")
    wait_status(frame, "stop", lambda text: text.startswith("0:00 / 2:30") and "Stopped" in text)

    key(window, "period")
    said("!5 seconds")
    key(window, "comma")
    if spoken().count("!5 seconds") < 2:
        wait_for("the seek unit spoken again", lambda: spoken().count("!5 seconds") >= 2)
    key(window, "ctrl+Up")
    said("!Volume 100%")
    key(window, "ctrl+Down")
    said("!Volume 98%")
    wait_status(frame, "the volume", lambda text: "Vol: 98%" in text)

    key(window, "x")
    wait_status(frame, "play again", lambda text: "Playing" in text)
    key(window, "b")
    title_is(frame, "Harkwell - Beta")
    wait_status(frame, "playing beta", lambda text: "Playing" in text and position(text) is not None)
    key(window, "z")
    title_is(frame, "Harkwell - Tester - Alpha")

    choose_exit(frame, "Exit")
    if wait_exit(process) != 0:
        fail("non-zero exit code")
    check_output_matches(os.path.join(MEDIA, "alpha.mp3"))


def broken():
    os.makedirs(MEDIA)
    path = make_broken("broken.mp3")
    process = start_program(path)
    alert = wait_for("the error box", lambda: find_alert("Cannot play file:"))
    if find_alert("broken.mp3") is None:
        fail("the error box does not name the file")
    del alert
    dismiss("Cannot play file:")
    frame = wait_for("the Harkwell frame", find_frame)
    wait_status(frame, "nothing playing", lambda text: text.startswith("--:-- / --:--") and "Stopped" in text)
    choose_exit(frame, "Exit")
    if wait_exit(process) != 0:
        fail("non-zero exit code")


def fifo():
    os.makedirs(os.path.join(MEDIA, "album"))
    make_tone("alpha.mp3", 440, 60, "Alpha", "Tester")
    make_tone(os.path.join("album", "2.mp3"), 660, 60, "Second")
    make_tone(os.path.join("album", "1.mp3"), 550, 60, "First")
    for name in ("pipe.mp3", os.path.join("album", "0.mp3")):
        os.mkfifo(os.path.join(MEDIA, name))
    playlist = os.path.join(MEDIA, "list.m3u")
    with open(playlist, "w") as listing:
        listing.write("pipe.mp3\nalpha.mp3\n")
    process = start_program(os.path.join(MEDIA, "pipe.mp3"), playlist, os.path.join(MEDIA, "album"))
    try:
        frame = wait_for("the Harkwell frame", find_frame)
        title_is(frame, "Harkwell - Tester - Alpha")
        if find_alert("Cannot play file") is not None:
            fail("the FIFO in a queue showed an error box")
        window = window_id()
        key(window, "b")
        title_is(frame, "Harkwell - First")
        key(window, "b")
        title_is(frame, "Harkwell - Second")
        choose_exit(frame, "Exit")
        if wait_exit(process) != 0:
            fail("non-zero exit code")
    finally:
        if process.poll() is None:
            process.kill()  # an open stuck on the FIFO ignores everything else


class RadioHandler(http.server.BaseHTTPRequestHandler):
    """An endless MP3 stream, as an internet radio station sends one."""
    payload = b""

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "audio/mpeg")
        self.send_header("icy-name", "Harkwell Test Radio")
        self.send_header("icy-br", "128")
        self.end_headers()
        try:
            while True:
                self.wfile.write(self.payload)
                time.sleep(0.5)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def log_message(self, *arguments):
        pass


def radio():
    os.makedirs(MEDIA)
    tone = os.path.join(MEDIA, "radio.mp3")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=660:duration=1",
                    "-ac", "2", "-b:a", "128k", "-write_xing", "0", "-id3v2_version", "0", tone], check=True)
    with open(tone, "rb") as data:
        RadioHandler.payload = data.read()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), RadioHandler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # URLs on the command line are ignored; a station's playlist file is how one arrives.
    station = os.path.join(MEDIA, "station.m3u")
    with open(station, "w") as listing:
        listing.write("#EXTM3U\nhttp://127.0.0.1:%d/stream\n" % server.server_address[1])
    process = start_program(station)
    frame = wait_for("the Harkwell frame", find_frame)
    window = window_id()
    wait_status(frame, "the live stream playing",
                lambda text: text.startswith("--:-- / --:--") and "Playing" in text and "128 kbps" in text)
    key(window, "c")
    said("!Cannot pause live stream")
    key(window, "ctrl+2")
    said("!Pitch enabled")
    key(window, "bracketright")
    key(window, "Up")
    said("!Pitch +1 semitones")
    key(window, "ctrl+3")
    said("!Tempo enabled")
    key(window, "bracketright")
    key(window, "Up")
    said("!Not available for live streams")
    key(window, "space")
    wait_status(frame, "the stream stopped", lambda text: "Stopped" in text)
    choose_exit(frame, "Exit")
    if wait_exit(process) != 0:
        fail("non-zero exit code")
    server.shutdown()


CASES = {"playback": playback, "broken": broken, "fifo": fifo, "radio": radio}

if __name__ == "__main__":
    CASES[sys.argv[1]]()
    print("PASS " + sys.argv[1])
