#!/usr/bin/python3
"""The real program's information keys, tag dialog, bookmarks, resume
positions, playlist manager and effects, through AT-SPI, the transcript and
the sound written by SDL's disk driver.

information:    keys 1-9 and 0 speak every item of a tagged file; Shift+1
                shows the title in the tag dialog's field.
information_fr: the same keys speak French.
bookmarks:      M adds a bookmark, Ctrl+M lists it, Enter jumps back to it;
                leaving a long file and opening it again resumes it.
playlist:       Ctrl+P lists the queue, one named row per entry; Alt+Down
                moves the selected entry.
effects:        Ctrl+6 turns the echo on, and the silence after a tone burst
                carries its repeats; a preset saved with P is in the settings file.
"""
import math
import os
import subprocess
import sys
import time

import pyatspi

from playback_test import MEDIA, RATE, first_sound, key, output_samples, position, position_in, said, wait_status
from ui_driver import (INI, choose_exit, fail, find_frame, find_named, find_window, read_ini, start_program, wait_exit,
                       wait_for, window_id)


def make_tagged(name, seconds=150):
    # ffmpeg writes a comment as a TXXX frame, which is not the COMM frame the
    # comment key reads: the file has no comment for the player.
    path = os.path.join(MEDIA, name)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=%d" % seconds,
                    "-ac", "2", "-b:a", "128k", "-id3v2_version", "4",
                    "-metadata", "title=Alpha", "-metadata", "artist=Tester", "-metadata", "album=First Album",
                    "-metadata", "date=2004-05-06", "-metadata", "track=3", "-metadata", "genre=Rock",
                    path], check=True)
    return path


def write_ini(text):
    with open(INI, "w", encoding="utf-8") as ini:
        ini.write(text)


def open_playing(*arguments, playing="Playing"):
    process = start_program(*arguments)
    frame = wait_for("the Harkwell frame", find_frame)
    window = window_id()
    wait_status(frame, "playing", lambda text: playing in text and position(text) is not None)
    return process, frame, window


def finish(process, frame, exit_name="Exit"):
    choose_exit(frame, exit_name)
    if wait_exit(process) != 0:
        fail("non-zero exit code")


def information_keys(expected, playing):
    os.makedirs(MEDIA)
    song = make_tagged("alpha.mp3")
    process, frame, window = open_playing(song, playing=playing)
    for digit, text in zip("1234567890", expected):
        key(window, digit)
        said("!" + text)
    return process, frame, window


def information():
    process, frame, window = information_keys(
        ["Tester - Alpha", "Artist: Tester", "Album: First Album", "Year: 2004-05-06", "Track: 3", "Genre: Rock",
         "No comment", "128 kbps, 44100 Hz, stereo", "Duration: 2 minutes, 30 seconds", "Filename: alpha.mp3"],
        "Playing")
    key(window, "shift+1")
    dialog = wait_for("the tag dialog", lambda: find_window("Title"))
    field = wait_for("its field", lambda: pyatspi.findDescendant(
        dialog, lambda node: node.getRole() == pyatspi.ROLE_TEXT))
    text = field.queryText().getText(0, -1)
    if text != "Tester - Alpha":
        fail("the tag dialog shows %r" % text)
    key(window, "Escape")
    wait_for("the tag dialog closed", lambda: find_window("Title") is None)
    finish(process, frame)


def information_fr():
    write_ini("[General]\nLanguage=fr\n")
    process, frame, _ = information_keys(
        ["Tester - Alpha", "Artiste : Tester", "Album : First Album", "Année : 2004-05-06", "Piste : 3",
         "Genre : Rock", "Aucun commentaire", "128 kbps, 44100 Hz, stéréo", "Durée : 2 minutes, 30 secondes",
         "Nom du fichier : alpha.mp3"], "Lecture")
    finish(process, frame, "Quitter")


def jump(window, typed):
    key(window, "j")
    wait_for("the Jump to Time dialog", lambda: find_window("Jump to Time"))
    subprocess.run(["xdotool", "type", "--delay", "50", typed], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)


def bookmarks():
    write_ini("[Playback]\nRememberPosMinutes=1\n")
    os.makedirs(MEDIA)
    song = make_tagged("long.mp3")
    process, frame, window = open_playing(song)
    jump(window, "1:00")
    position_in(frame, 60, 62, "the jump to 1:00")
    key(window, "m")
    said("!Bookmark added")
    key(window, "Home")
    position_in(frame, 0, 2, "the beginning")
    key(window, "ctrl+m")
    dialog = wait_for("the Bookmarks dialog", lambda: find_window("Bookmarks"))
    row = wait_for("the bookmark's row", lambda: pyatspi.findDescendant(
        dialog, lambda node: node.getRole() in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM)
        and (node.name or "").startswith("long.mp3 @ 1:0")))
    del row
    subprocess.run(["xdotool", "key", "Return"], check=True)
    position_in(frame, 59, 64, "the bookmark's position")

    jump(window, "1:20")
    position_in(frame, 80, 82, "the jump to 1:20")
    finish(process, frame)
    # Opened again, the long file starts where it was left.
    process, frame, window = open_playing(song)
    position_in(frame, 79, 84, "the resumed position")
    finish(process, frame)


def rows_of(dialog):
    return [node.name for node in pyatspi.findAllDescendants(
        dialog, lambda node: node.getRole() in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM))]


def playlist():
    os.makedirs(MEDIA)
    names = ["one.ogg", "two.ogg", "three.ogg"]
    for name in names:
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=60",
                        os.path.join(MEDIA, name)], check=True)
    listing = os.path.join(MEDIA, "list.m3u")
    with open(listing, "w") as data:
        data.write("\n".join(names) + "\n")
    process, frame, window = open_playing(listing)
    key(window, "ctrl+p")
    dialog = wait_for("the Playlist Manager", lambda: find_window("Playlist Manager"))
    wait_for("one row per entry", lambda: rows_of(dialog) == ["1. one.ogg", "2. two.ogg", "3. three.ogg"])
    subprocess.run(["xdotool", "key", "alt+Down"], check=True)
    wait_for("the first entry moved down",
             lambda: rows_of(dialog) == ["1. two.ogg", "2. one.ogg", "3. three.ogg"])
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    time.sleep(0.5)
    finish(process, frame)


def bursts(path):
    """A 0.1 s tone every 2 s: the silence between bursts shows any echo."""
    subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                    "aevalsrc=if(lt(mod(t\\,2)\\,0.1)\\,0.5*sin(2*PI*440*t)\\,0):s=44100:d=12", "-ac", "2", path],
                   check=True)


def gap_level(samples, burst_frame):
    """RMS of the left channel from 0.25 s to 1.5 s after a burst starts."""
    start, end = burst_frame + RATE // 4, burst_frame + RATE * 3 // 2
    left = samples[start * 2:end * 2:2]
    return math.sqrt(sum(value * value for value in left) / max(len(left), 1))


def effects():
    os.makedirs(MEDIA)
    song = os.path.join(MEDIA, "bursts.wav")
    bursts(song)
    process, frame, window = open_playing(song)
    key(window, "ctrl+6")
    said("!Echo enabled")
    time.sleep(4.5)
    key(window, "p")
    wait_for("the preset menu", lambda: find_named("Save current as new preset"))
    subprocess.run(["xdotool", "key", "Up", "Return"], check=True)
    wait_for("the save dialog", lambda: find_window("Save Effect Preset"))
    subprocess.run(["xdotool", "type", "--delay", "50", "Echo room"], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    said("!Saved preset Echo room")
    finish(process, frame)
    ini = read_ini()
    if "[Preset_Echo room]" not in ini or "DSPEnabled1=1" not in ini:
        fail("the preset is not in the settings file:\n" + ini)
    samples = output_samples()
    first = first_sound(samples)
    early, late = gap_level(samples, first), gap_level(samples, first + 4 * RATE)
    # Before the key the gaps are silent; after it, the 300 ms repeats fill them.
    if early > 0.005 or late < 0.02:
        fail("gap levels %.4f before the echo and %.4f with it" % (early, late))


CASES = {"information": information, "information_fr": information_fr, "bookmarks": bookmarks,
         "playlist": playlist, "effects": effects}

if __name__ == "__main__":
    CASES[sys.argv[1]]()
    print("PASS " + sys.argv[1])
