#!/usr/bin/python3
"""Videos in the real program under Xvfb, read through AT-SPI and the speech
transcript.

video:   a film on the command line opens in the main window, which grows to
         its video size; the status bar shows its time; Space pauses; F11 says
         "Fullscreen", the window covers the screen without its menu bar;
         Escape says "Windowed" and brings the menu bar back; the screenshot
         key writes a PNG into the pictures folder and says its name; the next
         start plays the film again where it was left; Stop gives the window
         its audio size again.
novideo: without libmpv the film is refused with the technical reason.
"""
import os
import re
import subprocess
import sys
import time

import pyatspi

from ui_driver import (INI, WORK, choose_exit, dismiss, fail, find_frame, menu_bar_of, spoken, start_program,
                       wait_exit, wait_for, window_id)

MEDIA = os.path.join(WORK, "media")
SCREEN = (1024, 768)  # run_under_xvfb.sh's screen


def make_film():
    os.makedirs(MEDIA)
    path = os.path.join(MEDIA, "harbour.mkv")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=30",
                    "-f", "lavfi", "-i", "sine=frequency=440:duration=30", "-c:v", "libx264", "-preset", "ultrafast",
                    "-c:a", "aac", "-metadata", "title=Harbour Film", path], check=True)
    return path


def key(window, *keys):
    subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", *keys], check=True)


def said(line, seconds=15):
    wait_for("%r spoken" % line, lambda: line in spoken(), seconds)


def status(frame):
    node = pyatspi.findDescendant(frame, lambda node: "Vol:" in (node.name or "") and " / " in (node.name or ""))
    return node.name if node is not None else ""


def wait_status(frame, what, predicate, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate(status(frame)):
            return
        time.sleep(0.1)
    fail("timed out waiting for %s in the status bar, which reads %r" % (what, status(frame)))


def seconds_shown(text):
    found = re.match(r"(\d+):(\d\d) / 0:30", text)
    return int(found.group(1)) * 60 + int(found.group(2)) if found else None


def size_of(window):
    geometry = subprocess.run(["xdotool", "getwindowgeometry", window], capture_output=True, text=True).stdout
    found = re.search(r"Geometry: (\d+)x(\d+)", geometry)
    return (int(found.group(1)), int(found.group(2))) if found else (0, 0)


def wait_size(window, what, predicate):
    wait_for("the window %s (it is %r)" % (what, size_of(window)), lambda: predicate(size_of(window)), 10)


def menu_bar_showing(frame):
    bar = menu_bar_of(frame)
    return bar is not None and bar.getState().contains(pyatspi.STATE_SHOWING)


def video():
    film = make_film()
    with open(INI, "w", encoding="utf-8") as ini:
        ini.write("[Playback]\nRememberState=1\n")
    process = start_program(film)
    frame = wait_for("the Harkwell frame", find_frame)
    wait_for("the film's title", lambda: frame.name == "Harkwell - Harbour Film")
    window = window_id()
    wait_size(window, "at the video size 854 x 530", lambda size: size == (854, 530))
    wait_status(frame, "the film playing", lambda text: text.endswith("Playing | Video") and
                (seconds_shown(text) or 0) >= 1)

    key(window, "space")
    wait_status(frame, "the film paused", lambda text: text.endswith("Paused | Video"))
    paused_at = seconds_shown(status(frame))
    time.sleep(1.5)
    if seconds_shown(status(frame)) != paused_at:
        fail("the time moved while paused: %r" % status(frame))

    key(window, "F11")
    said("!Fullscreen")
    wait_size(window, "covering the screen", lambda size: size[0] >= SCREEN[0] and size[1] >= SCREEN[1])
    wait_for("the menu bar hidden", lambda: not menu_bar_showing(frame), 10)
    key(window, "Escape")
    said("!Windowed")
    wait_size(window, "back at 854 x 530", lambda size: size == (854, 530))
    wait_for("the menu bar back", lambda: menu_bar_showing(frame), 10)
    # A double click on the picture reaches the program through mpv's window.
    subprocess.run(["xdotool", "mousemove", "--window", window, "420", "260", "click", "--repeat", "2",
                    "--delay", "60", "1"], check=True)
    wait_for("fullscreen again after a double click", lambda: spoken().count("!Fullscreen") == 2)
    key(window, "F11")
    wait_for("windowed again", lambda: spoken().count("!Windowed") == 2)
    wait_size(window, "back at 854 x 530", lambda size: size == (854, 530))

    key(window, "ctrl+shift+s")
    shot = wait_for("the screenshot announcement",
                    lambda: next((line for line in spoken() if line.startswith("!Screenshot saved: ")), None))
    name = shot[len("!Screenshot saved: "):]
    if not re.fullmatch(r"harbour 0-00-\d\d\.png", name):
        fail("unexpected screenshot name %r" % name)
    path = os.path.join(os.environ["HOME"], "Pictures", "Harkwell", name)
    with open(path, "rb") as picture:
        if picture.read(8) != b"\x89PNG\r\n\x1a\n":
            fail("the screenshot is not a PNG")

    choose_exit(frame, "Exit")
    if wait_exit(process) != 0:
        fail("non-zero exit code")

    # The next start, with nothing on the command line, plays the film again
    # where it was left.
    process = start_program()
    frame = wait_for("the Harkwell frame", find_frame)
    wait_for("the film's title", lambda: frame.name == "Harkwell - Harbour Film")
    window = window_id()
    wait_status(frame, "the film playing from where it was",
                lambda text: text.endswith("Playing | Video") and paused_at <= (seconds_shown(text) or -1) <= paused_at + 4)
    key(window, "v")  # Stop
    wait_status(frame, "the film stopped", lambda text: text.endswith("Stopped"))
    wait_size(window, "back at the audio size", lambda size: size == (500, 150))
    choose_exit(frame, "Exit")
    if wait_exit(process) != 0:
        fail("non-zero exit code")


def novideo():
    film = make_film()
    os.environ["HARKWELL_LIBMPV"] = "libmpv-missing.so.9"
    process = start_program(film)
    dismiss("(Technical detail: dlopen(\"libmpv-missing.so.9\") failed: libmpv-missing.so.9: cannot open shared "
            "object file")
    frame = wait_for("the Harkwell frame", find_frame)
    wait_status(frame, "nothing playing", lambda text: text.endswith("Stopped"))
    choose_exit(frame, "Exit")
    if wait_exit(process) != 0:
        fail("non-zero exit code")


CASES = {"video": video, "novideo": novideo}

if __name__ == "__main__":
    CASES[sys.argv[1]]()
    print("PASS " + sys.argv[1])
