#!/usr/bin/python3
"""The YouTube dialog in the real program, with the fake yt-dlp of the unit
tests installed as the program's own copy ($XDG_DATA_HOME/Harkwell/yt-dlp),
so nothing reaches the network.

youtube: Ctrl+Y opens the dialog with the search field focused and named; a
         search says how many results came and lists them as named rows;
         Enter on a row downloads the audio (a short file made here with
         ffmpeg), plays it to the disk driver and says "Playing"; the same
         row again says "Playing from cache"; Escape closes the dialog and
         Ctrl+Y opens it again; "Test YouTube playback" shows the
         diagnostics box with yt-dlp's version.
"""
import json
import os
import subprocess
import sys

import pyatspi

from ui_driver import (WORK, choose_exit, dismiss, fail, find_alert, find_frame, find_window, menu_bar_of,
                       menu_items, spoken, start_program, wait_exit, wait_for, window_id)

HERE = os.path.dirname(os.path.abspath(__file__))
FAKE_YTDLP = os.path.join(HERE, "..", "youtube", "fake_ytdlp.py")
OWN_COPY_FOLDER = os.path.join(os.environ["XDG_DATA_HOME"], "Harkwell")
OUTPUT = os.environ["SDL_DISKAUDIOFILE"]


def install_fake_ytdlp(audio):
    os.makedirs(OWN_COPY_FOLDER, exist_ok=True)
    os.symlink(os.path.abspath(FAKE_YTDLP), os.path.join(OWN_COPY_FOLDER, "yt-dlp"))
    with open(os.path.join(OWN_COPY_FOLDER, "scenario.json"), "w", encoding="utf-8") as scenario:
        json.dump({"searchTotal": 37, "audio": audio, "version": "2099.01.01"}, scenario)


def ytdlp_calls():
    path = os.path.join(OWN_COPY_FOLDER, "calls.log")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as log:
        return [json.loads(line) for line in log]


def said(line, seconds=20):
    wait_for("%r spoken" % line, lambda: line in spoken(), seconds)


def key(*keys):
    subprocess.run(["xdotool", "key", *keys], check=True)


def focused(window):
    return pyatspi.findDescendant(window, lambda node: node.getState().contains(pyatspi.STATE_FOCUSED))


def rows_of(dialog):
    return [node.name for node in pyatspi.findAllDescendants(
        dialog, lambda node: node.getRole() in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM))]


def menu_item(frame, name):
    for menu in menu_bar_of(frame):
        for item in menu_items(menu):
            if item.name == name:
                return item
    fail("no menu item named %r" % name)


def spoken_name(node):
    """The name Orca speaks: the accessible name, else the labelling label's."""
    if node.name:
        return node.name
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and relation.getNTargets() > 0:
            return relation.getTarget(0).name
    return ""


def open_dialog(window):
    subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "ctrl+y"], check=True)
    dialog = wait_for("the YouTube dialog", lambda: find_window("YouTube"))
    field = wait_for("the focused search field", lambda: focused(dialog))
    if field.getRole() != pyatspi.ROLE_TEXT or spoken_name(field) != "Search or paste URL:":
        fail("the focus is on %s %r, not the named search field" % (field.getRoleName(), spoken_name(field)))
    return dialog


def youtube():
    audio = os.path.join(WORK, "song.m4a")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=440:duration=20:sample_rate=44100", "-ac", "2", "-c:a", "aac", audio],
                   check=True)
    install_fake_ytdlp(audio)
    process = start_program()
    frame = wait_for("the Harkwell frame", find_frame)
    window = window_id()

    dialog = open_dialog(window)
    subprocess.run(["xdotool", "type", "--delay", "30", "--clearmodifiers", "jazz & blues"], check=True)
    key("Return")
    said("!Searching")
    said("!37 results")
    rows = wait_for("37 named rows", lambda: (lambda found: found if len(found) == 37 else None)(rows_of(dialog)))
    if any(not row for row in rows) or "\u65e5\u672c\u8a9e" not in rows[0]:
        fail("the rows are not the results' lines: %r" % rows[:3])
    if ytdlp_calls()[-1][-2:] != ["--", "ytsearch50:jazz  blues"]:
        fail("yt-dlp was run as %r" % ytdlp_calls()[-1])
    load_more = pyatspi.findDescendant(dialog, lambda node: node.name == "Load More")
    if load_more is None or load_more.getState().contains(pyatspi.STATE_ENABLED):
        fail("Load More is not there disabled after 37 results")

    key("Tab")
    wait_for("the results list focused", lambda: focused(dialog) is not None
             and focused(dialog).getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST_BOX,
                                               pyatspi.ROLE_LIST))
    if spoken_name(focused(dialog)) != "Results:":
        fail("the results list is named %r" % spoken_name(focused(dialog)))
    key("Return")
    said("!Downloading audio")
    said("!Playing")
    cached = os.path.join(os.environ["XDG_CACHE_HOME"], "Harkwell", "YouTubeCache", "yt-vid00000001.m4a")
    if not os.path.exists(cached):
        fail("the audio is not in the cache: " + cached)
    wait_for("sound on the disk driver", lambda: os.path.exists(OUTPUT) and os.path.getsize(OUTPUT) > 100000)
    downloads = sum(1 for call in ytdlp_calls() if "-o" in call)

    key("Return")
    said("!Playing from cache")
    if sum(1 for call in ytdlp_calls() if "-o" in call) != downloads:
        fail("the cached video was downloaded again")

    key("Escape")
    wait_for("the dialog closed", lambda: find_window("YouTube") is None)
    open_dialog(window)
    key("Escape")
    wait_for("the dialog closed again", lambda: find_window("YouTube") is None)

    menu_item(frame, "Test YouTube playback").queryAction().doAction(0)
    box = wait_for("the diagnostics box", lambda: find_alert("yt-dlp is working."))
    if find_alert("Version: 2099.01.01") is None:
        fail("the diagnostics box does not name the version")
    del box
    dismiss("yt-dlp is working.")

    choose_exit(frame, "Exit")
    if wait_exit(process) != 0:
        fail("the program did not exit cleanly")
    print("PASS youtube")


if __name__ == "__main__":
    {"youtube": youtube}[sys.argv[1]]()
