#!/usr/bin/python3
"""A copy made from the release files, run under Xvfb and read through AT-SPI.

installed: the unpacked package plays a file (SDL's disk driver) and Help >
           Readme opens the guide of the installed layout.
portable:  the unpacked archive starts and keeps its settings beside itself.
"""
import math
import os
import struct
import sys
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui"))
from ui_driver import (INI, PROGRAM, WORK, choose_exit, fail, find_frame, menu_bar_of, menu_items,  # noqa: E402
                       start_program, wait_exit, wait_for)


def make_tone(path, seconds=20, rate=44100):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / rate)))
                                 for i in range(seconds * rate)))
    return path


def close(process, frame):
    choose_exit(frame, "Exit")
    code = wait_exit(process)
    if code != 0:
        fail("exit code %d" % code)


def installed():
    tone = make_tone(os.path.join(WORK, "tone.wav"))
    process = start_program(tone)
    frame = wait_for("the Harkwell frame", find_frame)
    output = os.environ["SDL_DISKAUDIOFILE"]
    wait_for("sound in the disk driver's file",
             lambda: os.path.exists(output) and os.path.getsize(output) > 44100 * 4)
    help_menu = next((menu for menu in menu_bar_of(frame) if menu.name == "Help"), None)
    if help_menu is None:
        fail("no Help menu")
    readme = next((item for item in menu_items(help_menu) if item.name == "Readme"), None)
    if readme is None:
        fail("no Readme item")
    readme.queryAction().doAction(0)
    guide = os.path.normpath(os.path.join(os.path.dirname(PROGRAM), "..", "share", "doc", "harkwell", "readme.txt"))
    opened = os.path.join(WORK, "opened.txt")

    def opened_guide():
        if not os.path.exists(opened):
            return False
        with open(opened, encoding="utf-8") as lines:
            return guide in [os.path.normpath(line.rstrip("\n")) for line in lines]
    wait_for("the installed guide opened", opened_guide)
    close(process, frame)


def portable():
    process = start_program()
    frame = wait_for("the Harkwell frame", find_frame)
    close(process, frame)
    with open(INI, encoding="utf-8") as ini:
        text = ini.read()
    # Written by the program at exit (before, the file held only [Services]).
    if "[Playback]" not in text or "MinimizeToTray=" not in text:
        fail("the settings beside the program were not saved: %r" % text)
    elsewhere = os.path.join(os.environ["XDG_CONFIG_HOME"], "Harkwell", "Harkwell.ini")
    if os.path.exists(elsewhere):
        fail("a portable copy wrote " + elsewhere)


{"installed": installed, "portable": portable}[sys.argv[1]]()
print("ok", sys.argv[1])
