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

WORK = os.environ["HARKWELL_TEST_WORK"]
PROGRAM = os.environ["HARKWELL_PROGRAM"]
INI = os.path.join(os.path.dirname(PROGRAM), "Harkwell.ini")
SPEECH_LOG = os.path.join(WORK, "speech.log")


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def wait_for(what, probe, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(0.1)
    fail("timed out waiting for " + what)


def start_program(*arguments):
    env = dict(os.environ, HARKWELL_SPEECH_LOG=SPEECH_LOG)
    return subprocess.Popen([PROGRAM, *arguments], env=env)


def find_frame():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "harkwell":
            for child in app:
                if child is not None and child.getRole() == pyatspi.ROLE_FRAME:
                    return child
    return None


def menu_bar_of(frame):
    return pyatspi.findDescendant(frame, lambda node: node.getRole() == pyatspi.ROLE_MENU_BAR)


def menu_items(menu):
    roles = (pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_MENU)
    return [child for child in menu if child is not None and child.getRole() in roles]


def accelerator_of(item):
    try:
        binding = item.queryAction().getKeyBinding(0)
    except NotImplementedError:
        return ""
    parts = binding.split(";")
    return parts[2] if len(parts) > 2 else ""


def spoken():
    if not os.path.exists(SPEECH_LOG):
        return []
    with open(SPEECH_LOG, encoding="utf-8") as log:
        return [line.rstrip("\n") for line in log]


def press(window_id, key, expected_line):
    subprocess.run(["xdotool", "windowfocus", "--sync", window_id, "key", key], check=True)
    wait_for("'%s' spoken after %s" % (expected_line, key), lambda: any(expected_line in line for line in spoken()))


def window_id():
    found = wait_for("the main window", lambda: subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", "^Harkwell$"], capture_output=True, text=True).stdout.split())
    return found[0]


def choose_exit(frame, exit_name):
    bar = menu_bar_of(frame)
    file_menu = bar[0]
    for item in menu_items(file_menu):
        if item.name == exit_name:
            item.queryAction().doAction(0)
            return
    fail("no Exit item named %r" % exit_name)


def read_ini():
    with open(INI, encoding="utf-8") as ini:
        return ini.read()


def wait_exit(process):
    try:
        return process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        process.kill()
        fail("the program did not end after Exit")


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
    # Every shortcut GTK can show is shown; it shows none for the plain arrow keys.
    shown = sum(1 for value in accelerators.values() if value)
    for name, accelerator in (("Open...", "<Primary>o"), ("Exit", "<Alt>F4"), ("Play/Pause", "space"),
                              ("Shuffle", "h"), ("Speak Total", "<Primary><Shift>t"), ("Options...", "<Primary>comma")):
        if accelerators.get(name, "").lower() != accelerator.lower():
            fail("%s shows %r, expected %r" % (name, accelerators.get(name), accelerator))
    if shown != 27:
        fail("%d items show an accelerator, expected 27: %r" % (shown, accelerators))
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
    press(window_id(), "h", "!Lecture aléatoire activée")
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
    with open(song, "wb") as data:
        data.write(b"\0" * 16)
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
    press(window_id(), "h", "!Shuffle on")
    choose_exit(frame, "Exit")
    if wait_exit(process) != 0:
        fail("non-zero exit code")


def find_alert(text):
    """The message box of the program whose text contains `text`, if shown."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "harkwell":
            continue
        for window in app:
            if window is None:
                continue
            found = pyatspi.findDescendant(
                window, lambda node: node.getRole() == pyatspi.ROLE_LABEL and text in (node.name or ""))
            if found is not None or text in (window.name or ""):
                return window
    return None


def dismiss(window_text):
    alert = wait_for("the message " + repr(window_text), lambda: find_alert(window_text))
    button = pyatspi.findDescendant(alert, lambda node: node.getRole() == pyatspi.ROLE_PUSH_BUTTON)
    if button is None:
        fail("the message %r has no button" % window_text)
    button.queryAction().doAction(0)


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
