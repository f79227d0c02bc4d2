#!/usr/bin/python3
"""The real program read through AT-SPI and driven with keys.

english:  the menu bar is complete and named, H and E speak, closing saves.
french:   with Language=fr the menu bar is French.
handover: a second copy hands its file to the running one and exits 0.
unwritable: no settings file or log can be written; the program runs on.
nodevice: no audio output starts; both messages are shown and the exit code is 1.
"""
import os
import subprocess
import sys
import time

import pyatspi

from ui_driver import (INI, WORK, accelerator_of, choose_exit, dismiss, fail, find_frame, find_window, menu_bar_of,
                       menu_items, press, read_ini, start_program, wait_exit, wait_for, window_id)


def check_menu_bar(frame, expected_titles):
    bar = wait_for("the menu bar", lambda: menu_bar_of(frame))
    titles = [menu.name for menu in bar]
    if titles != expected_titles:
        fail("menu titles %r, expected %r" % (titles, expected_titles))
    total = 0
    accelerators = {}
    for menu in bar:
        for item in menu_items(menu):
            total += 1
            if not item.name:
                fail("an item of %s has no name" % menu.name)
            accelerators[item.name] = accelerator_of(item)
    return total, accelerators


def english():
    process = start_program()
    frame = wait_for("the Harkwell frame on the accessibility bus", find_frame)
    total, accelerators = check_menu_bar(frame, ["File", "Playback", "Video", "Help"])
    # 43 commands and the Recent Files submenu.
    if total != 44:
        fail("%d menu items, expected 44" % total)
    # Every shortcut is shown, the plain arrow keys too (GTK refuses them as
    # accelerators, the program shows them all the same).
    shown = sum(1 for value in accelerators.values() if value)
    for name, accelerator in (("Open...", "<Primary>o"), ("Exit", "<Alt>F4"), ("Play/Pause", "space"),
                              ("Shuffle", "h"), ("Speak Total", "<Primary><Shift>t"), ("Options...", "<Primary>comma"),
                              ("Seek Backward", "Left"), ("Volume Down", "Down")):
        if accelerators.get(name, "").lower() != accelerator.lower():
            fail("%s shows %r, expected %r" % (name, accelerators.get(name), accelerator))
    if shown != 31:
        fail("%d items show an accelerator, expected 31: %r" % (shown, accelerators))
    wid = window_id()
    press(wid, "h", "!Shuffle on")
    press(wid, "e", "Repeat track")
    press(wid, "Down", "Volume 98%")
    choose_exit(frame, "Exit")
    code = wait_exit(process)
    if code != 0:
        fail("exit code %d" % code)
    ini = read_ini()
    for expected in ("Shuffle=1", "RepeatMode=1", "Volume=98", "[Playback]", "[Advanced]", "[SoundTouch]", "[Movement]",
                     "[Effects]", "[DSPParams]", "[State]", "Language=en"):
        if expected not in ini:
            fail("%r missing from the saved settings:\n%s" % (expected, ini))


def french():
    with open(INI, "w", encoding="utf-8") as ini:
        ini.write("[General]\nLanguage=fr\n")
    process = start_program()
    frame = wait_for("the Harkwell frame on the accessibility bus", find_frame)
    bar = wait_for("the menu bar", lambda: menu_bar_of(frame))
    titles = [menu.name for menu in bar]
    if titles[0] != "Fichier" or titles[1] == "Playback":
        fail("the menu bar is not French: %r" % titles)
    # The items of the plain arrow keys are French too, and show their keys.
    playback = {item.name: accelerator_of(item) for item in menu_items(bar[1])}
    for name, key in (("Reculer", "Left"), ("Avancer", "Right"), ("Monter le volume", "Up"),
                      ("Baisser le volume", "Down")):
        if playback.get(name) != key:
            fail("%r shows %r, expected %r; the Playback menu: %r" % (name, playback.get(name), key, playback))
    press(window_id(), "h", "!Lecture aléatoire activée")
    # The prompt's and the Open dialog's buttons speak French as well.
    for key, title, expected in (("ctrl+u", "Ouvrir une URL", {"OK", "Annuler"}),
                                 ("ctrl+o", "Ouvrir", {"Ouvrir", "Annuler"})):
        subprocess.run(["xdotool", "windowfocus", "--sync", window_id(), "key", key], check=True)
        dialog = wait_for("the %s dialog" % title, lambda: find_window(title))
        buttons = {node.name.replace("_", "") for node in pyatspi.findAllDescendants(
            dialog, lambda node: node.getRole() == pyatspi.ROLE_PUSH_BUTTON)}
        if not expected <= buttons:
            fail("%s has the buttons %r, expected %r among them" % (title, buttons, expected))
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        wait_for("the %s dialog to close" % title, lambda: find_window(title) is None)
    exit_item = [item for item in menu_items(bar[0])][-1]
    exit_item.queryAction().doAction(0)
    if wait_exit(process) != 0:
        fail("non-zero exit code")
    if "Language=fr" not in read_ini():
        fail("the language was not kept")


def handover():
    with open(INI, "w", encoding="utf-8") as ini:
        ini.write("[Playback]\nRememberState=1\n")
    song = os.path.join(WORK, "some file.mp3")
    subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=3", song], check=True)
    first = start_program()
    frame = wait_for("the Harkwell frame on the accessibility bus", find_frame)
    second = start_program(song)
    try:
        code = second.wait(timeout=30)
    except subprocess.TimeoutExpired:
        second.kill()
        fail("the second copy did not exit")
    if code != 0:
        fail("the second copy exited with %d" % code)
    time.sleep(1.0)  # the batch is committed 300 ms after the last file
    choose_exit(frame, "Exit")
    if wait_exit(first) != 0:
        fail("non-zero exit code")
    ini = read_ini()
    if "Track0=" + song not in ini or "TrackCount=1" not in ini:
        fail("the handed-over file is not in the saved queue:\n" + ini)


def unwritable():
    # The settings file's place is taken by a folder and the log folder cannot
    # be made: the program still starts, works and ends normally.
    os.makedirs(INI)
    blocker = os.path.join(WORK, "not-a-folder")
    with open(blocker, "w") as data:
        data.write("x")
    os.environ["XDG_STATE_HOME"] = os.path.join(blocker, "state")
    process = start_program()
    frame = wait_for("the Harkwell frame on the accessibility bus", find_frame)
    # Said once: the file is kept, nothing will be saved over it.
    dismiss("Could not read the settings file:")
    press(window_id(), "h", "!Shuffle on")
    choose_exit(frame, "Exit")
    if wait_exit(process) != 0:
        fail("non-zero exit code")
    if not os.path.isdir(INI):
        fail("the folder in the settings file's place was replaced")


def nodevice():
    # No audio output can start: the user is told, twice, and the program
    # ends with code 1 instead of running without sound.
    os.environ["SDL_AUDIODRIVER"] = "no-such-driver"
    process = start_program()
    dismiss("Failed to initialize BASS audio library.")
    dismiss("Failed to create window.")
    try:
        code = process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        process.kill()
        fail("the program did not end")
    if code != 1:
        fail("exit code %d, expected 1" % code)


CASES = {"nodevice": nodevice, "english": english, "french": french, "handover": handover, "unwritable": unwritable}

if __name__ == "__main__":
    CASES[sys.argv[1]]()
    print("PASS " + sys.argv[1])
