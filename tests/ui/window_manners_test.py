#!/usr/bin/python3
"""How the program's windows behave for a keyboard and screen-reader user.

signals:   SIGTERM, SIGINT or SIGHUP while a modal window is open (a prompt,
           the folder picker, a dialog, a message box): the windows close,
           the settings are saved, the exit code is 0.
signal_startup: a signal while a start-up error box is up ends the program.
escape:    Escape closes a dialog whatever control has the focus; dialogs
           have the dialog role.
accessible: the status bar has its role and its text once; popup menus are
           named after their purpose and show no stock accelerators; the Open
           dialog is titled, starts in the Music folder and lists extensions
           in any case.
readme:    Help > Readme with no program for text files shows the warning,
           its caption as the box's name; with one, that program gets the file.
handover_ten: ten copies started at once hand over ten files, every round.
pickers:   the Open dialog starts in the folder Add Folder last used.
status_orca: Orca's read-status-bar command finds the bar and says its text once.
"""
import os
import signal
import subprocess
import sys
import time

import pyatspi

from ui_driver import (INI, PROGRAM, WORK, choose_exit, dismiss, fail, find_alert, find_frame, find_window,
                       program_windows, read_ini, spoken, start_program, wait_exit, wait_for, window_id)

HOME = os.environ["HOME"]


def keys(*names):
    subprocess.run(["xdotool", "windowfocus", "--sync", window_id(), "key", "--delay", "80", *names], check=True)


def shuffle_on():
    keys("h")
    wait_for("Shuffle on spoken", lambda: any("Shuffle on" in line for line in spoken()))


def without_text_handlers():
    """The system's shared data (icons, MIME types) without its applications:
    no program on this desktop opens text files."""
    share = os.path.join(WORK, "share-without-applications")
    os.makedirs(share, exist_ok=True)
    for name in os.listdir("/usr/share"):
        if name != "applications":
            os.symlink(os.path.join("/usr/share", name), os.path.join(share, name))
    os.environ["XDG_DATA_DIRS"] = share


def open_readme():
    keys("alt+h")
    wait_for("the Help menu", lambda: find_named_role("Readme", pyatspi.ROLE_MENU_ITEM, showing=True))
    keys("r")


def find_named_role(name, role, showing=False):
    for window in program_windows():
        found = pyatspi.findDescendant(window, lambda node: node.getRole() == role and node.name == name and (
            not showing or node.getState().contains(pyatspi.STATE_SHOWING)))
        if found is not None:
            return found
    return None


def ensure_readme():
    readme = os.path.join(os.path.dirname(PROGRAM), "docs", "readme.txt")
    if not os.path.exists(readme):
        os.makedirs(os.path.dirname(readme), exist_ok=True)
        with open(readme, "w") as text:
            text.write("Harkwell\n")
    return readme


def signals():
    # Each modal window, each signal a session's end may send.
    without_text_handlers()
    ensure_readme()
    cases = [
        ("the Open URL prompt", lambda: keys("ctrl+u"), lambda: find_window("Open URL"), signal.SIGTERM),
        ("the folder picker", lambda: keys("ctrl+shift+o"),
         lambda: find_window("Select folder to add to playlist"), signal.SIGINT),
        ("the Song History dialog", lambda: keys("ctrl+shift+h"), lambda: find_window("Song History"), signal.SIGHUP),
        ("a message box", open_readme, lambda: find_alert("Could not open readme.txt"), signal.SIGTERM),
        ("the audio device menu", lambda: keys("a"),
         lambda: find_named_role("Audio device", pyatspi.ROLE_MENU, showing=True)
         or find_named_role("Audio device", pyatspi.ROLE_POPUP_MENU, showing=True), signal.SIGTERM),
    ]
    for what, show, shown, number in cases:
        if os.path.exists(INI):
            os.remove(INI)
        process = start_program()
        wait_for("the Harkwell frame", find_frame)
        shuffle_on()
        show()
        wait_for(what, shown)
        process.send_signal(number)
        try:
            code = process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            fail("%s: the program did not end after %s" % (what, signal.Signals(number).name))
        if code != 0:
            fail("%s: exit code %d after %s" % (what, code, signal.Signals(number).name))
        if "Shuffle=1" not in read_ini():
            fail("%s: the settings were not saved:\n%s" % (what, read_ini()))
        os.remove(os.path.join(WORK, "speech.log"))


def signal_startup():
    # No audio output: the first of two start-up error boxes is up when the
    # signal comes; the program ends without anyone pressing OK.
    os.environ["SDL_AUDIODRIVER"] = "no-such-driver"
    process = start_program()
    wait_for("the start-up error box", lambda: find_alert("Failed to initialize BASS audio library."))
    process.send_signal(signal.SIGTERM)
    try:
        code = process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        process.kill()
        fail("the signal during the start-up error box was lost")
    if code != 1:
        fail("exit code %d, expected 1 (the start failed)" % code)


def escape():
    process = start_program()
    frame = wait_for("the Harkwell frame", find_frame)
    # The Playlist Manager with the focus on its Save button, then the Jump
    # to Time prompt with the focus in its field.
    for opener, title, moves in (("ctrl+p", "Playlist Manager", ["Tab"]), ("j", "Jump to Time", [])):
        keys(opener)
        dialog = wait_for("the %s dialog" % title, lambda: find_window(title))
        if dialog.getRole() != pyatspi.ROLE_DIALOG:
            fail("%s has the role %s, not dialog" % (title, dialog.getRoleName()))
        if moves:
            keys(*moves)
        keys("Escape")
        wait_for("Escape to close %s" % title, lambda: find_window(title) is None, 10)
    choose_exit(frame, "Exit")
    if wait_exit(process) != 0:
        fail("non-zero exit code")


def accessible():
    music = os.path.join(HOME, "Music")
    os.makedirs(music)
    os.makedirs(os.environ["XDG_CONFIG_HOME"], exist_ok=True)
    with open(os.path.join(os.environ["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as dirs:
        dirs.write('XDG_MUSIC_DIR="$HOME/Music"\n')
    names = ["LOUD.MP3", "Song.Flac", "mix.M3U", "old.mp2", "deep.DFF", "notes.txt"]
    for name in names:
        with open(os.path.join(music, name), "wb") as data:
            data.write(b"\0" * 16)
    process = start_program()
    frame = wait_for("the Harkwell frame", find_frame)

    bar = wait_for("the status bar", lambda: pyatspi.findDescendant(
        frame, lambda node: node.getRole() == pyatspi.ROLE_STATUS_BAR))
    wait_for("the status bar's text", lambda: "Vol:" in (bar.name or ""))
    if bar.description:
        fail("the status bar's text is read twice: description %r" % bar.description)

    # A (audio devices) and P (effect presets): named popups; no device shows
    # a stock shortcut such as Ctrl+W.
    for key, name in (("a", "Audio device"), ("p", "Effect presets")):
        keys(key)
        menu = wait_for("the %s popup" % name, lambda: find_named_role(name, pyatspi.ROLE_MENU, showing=True)
                        or find_named_role(name, pyatspi.ROLE_POPUP_MENU, showing=True), 10)
        for item in menu:
            try:
                binding = item.queryAction().getKeyBinding(0)
            except NotImplementedError:
                binding = ""
            if binding.split(";")[-1]:
                fail("%s item %r shows the shortcut %r" % (name, item.name, binding))
        keys("Escape")
        wait_for("the %s popup to close" % name,
                 lambda: not find_named_role(name, pyatspi.ROLE_MENU, showing=True)
                 and not find_named_role(name, pyatspi.ROLE_POPUP_MENU, showing=True), 10)

    keys("ctrl+o")
    dialog = wait_for("the Open dialog", lambda: find_window("Open"))
    if dialog.getRole() not in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FILE_CHOOSER):
        fail("the Open dialog has the role %s" % dialog.getRoleName())

    def listed():
        found = set()
        for node in pyatspi.findAllDescendants(dialog, lambda node: node.getRole() == pyatspi.ROLE_TABLE_CELL):
            if node.name in names:
                found.add(node.name)
        return found
    expected = set(names) - {"notes.txt"}
    wait_for("the Music folder's media files listed, in any case", lambda: listed() == expected, 15)
    keys("Escape")
    wait_for("the Open dialog to close", lambda: find_window("Open") is None, 10)
    choose_exit(frame, "Exit")
    if wait_exit(process) != 0:
        fail("non-zero exit code")


def readme():
    without_text_handlers()
    readme_path = ensure_readme()
    process = start_program()
    frame = wait_for("the Harkwell frame", find_frame)
    open_readme()
    box = wait_for("the readme warning", lambda: find_alert("Could not open readme.txt"))
    if box.name != "Readme":
        fail("the message box is named %r, not after its caption" % box.name)
    text = pyatspi.findDescendant(box, lambda node: "readme.txt" in (node.name or ""))
    if text is None or "Harkwell" not in text.name or ".exe" in text.name:
        fail("the warning does not name the program: %r" % (text.name if text else None))
    dismiss("Could not open readme.txt")
    choose_exit(frame, "Exit")
    wait_exit(process)

    # A desktop whose text editor is a script: it is given the readme.
    applications = os.path.join(os.environ["XDG_DATA_HOME"], "applications")
    os.makedirs(applications, exist_ok=True)
    opened = os.path.join(WORK, "opened.txt")
    editor = os.path.join(WORK, "editor.sh")
    with open(editor, "w") as script:
        script.write('#!/bin/sh\nprintf "%%s\\n" "$@" > %s\n' % opened)
    os.chmod(editor, 0o755)
    with open(os.path.join(applications, "test-editor.desktop"), "w") as entry:
        entry.write("[Desktop Entry]\nType=Application\nName=Test Editor\nExec=%s %%f\nMimeType=text/plain;\n" % editor)
    os.makedirs(os.environ["XDG_CONFIG_HOME"], exist_ok=True)
    with open(os.path.join(os.environ["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as defaults:
        defaults.write("[Default Applications]\ntext/plain=test-editor.desktop\n")
    process = start_program()
    frame = wait_for("the Harkwell frame", find_frame)
    open_readme()
    wait_for("the editor to get the readme", lambda: os.path.exists(opened) and os.path.getsize(opened) > 0, 15)
    with open(opened) as given:
        if os.path.realpath(given.read().strip()) != os.path.realpath(readme_path):
            fail("the editor was given something else")
    if find_alert("Could not open readme.txt") is not None:
        fail("the warning was shown although an editor took the file")
    choose_exit(frame, "Exit")
    if wait_exit(process) != 0:
        fail("non-zero exit code")


def pickers():
    album = os.path.join(HOME, "Elsewhere", "album")
    os.makedirs(album)
    subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=2",
                    os.path.join(album, "track.mp3")], check=True)
    process = start_program()
    frame = wait_for("the Harkwell frame", find_frame)
    keys("ctrl+shift+o")
    picker = wait_for("the folder picker", lambda: find_window("Select folder to add to playlist"))
    keys("ctrl+l")
    subprocess.run(["xdotool", "type", "--delay", "20", album + "/"], check=True)
    time.sleep(0.5)
    accept = wait_for("the picker's Open button", lambda: pyatspi.findDescendant(
        picker, lambda node: node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name.replace("_", "") == "Open"))
    accept.queryAction().doAction(0)
    wait_for("the folder's file loaded", lambda: any("1 files loaded" in line for line in spoken()), 20)
    keys("ctrl+o")
    dialog = wait_for("the Open dialog", lambda: find_window("Open"))
    wait_for("the Open dialog in the folder last used", lambda: pyatspi.findDescendant(
        dialog, lambda node: node.getRole() == pyatspi.ROLE_TABLE_CELL and node.name == "track.mp3"), 15)
    keys("Escape")
    wait_for("the Open dialog to close", lambda: find_window("Open") is None, 10)
    choose_exit(frame, "Exit")
    if wait_exit(process) != 0:
        fail("non-zero exit code")


def handover_ten():
    with open(INI, "w", encoding="utf-8") as ini:
        ini.write("[Playback]\nRememberState=1\n")
    songs = os.path.join(WORK, "songs")
    os.makedirs(songs)
    source = os.path.join(songs, "tone.mp3")
    subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=2", source], check=True)
    first = start_program()
    frame = wait_for("the Harkwell frame", find_frame)
    # Two rounds: each set of ten arrives as one batch and replaces the last.
    for round_name in ("a", "b"):
        files = []
        for number in range(10):
            path = os.path.join(songs, "%s%d.mp3" % (round_name, number))
            if not os.path.exists(path):
                os.link(source, path)
            files.append(path)
        copies = [start_program(path) for path in files]
        for copy in copies:
            try:
                code = copy.wait(timeout=60)
            except subprocess.TimeoutExpired:
                copy.kill()
                fail("a copy did not exit")
            if code != 0:
                fail("a copy exited with %d" % code)
        time.sleep(1.5)  # the batch is committed 300 ms after its last file
    choose_exit(frame, "Exit")
    if wait_exit(first) != 0:
        fail("non-zero exit code")
    ini = read_ini()
    if "TrackCount=10" not in ini:
        fail("the queue does not hold the ten files of the last round:\n" + ini)
    for number in range(10):
        if os.path.join(songs, "b%d.mp3" % number) not in ini:
            fail("b%d.mp3 is missing from the queue:\n%s" % (number, ini))


def status_orca():
    from orca_driver import Orca, require_orca
    require_orca()
    process = start_program()
    frame = wait_for("the Harkwell frame", find_frame)
    bar = wait_for("the status bar's text", lambda: pyatspi.findDescendant(
        frame, lambda node: "Vol:" in (node.name or "")))
    orca = Orca()
    try:
        subprocess.run(["xdotool", "windowfocus", "--sync", window_id()], check=True)
        time.sleep(1.0)
        orca.set_mark()
        orca.orca_key("KP_Enter", times=2)
        orca.wait_spoken("Vol:")
        time.sleep(2.0)  # a second reading, if any, comes right after the first
        said = orca.spoken_since_mark()
        if any("not found" in line.lower() for line in said):
            fail("Orca did not find the status bar: %r" % said)
        readings = sum(line.count("Vol:") for line in said)
        if readings != 1:
            fail("the status text was said %d times: %r" % (readings, said))
    finally:
        orca.stop()
    choose_exit(frame, "Exit")
    if wait_exit(process) != 0:
        fail("non-zero exit code")


CASES = {"status_orca": status_orca, "pickers": pickers, "signals": signals, "signal_startup": signal_startup, "escape": escape, "accessible": accessible,
         "readme": readme, "handover_ten": handover_ten}

if __name__ == "__main__":
    CASES[sys.argv[1]]()
    print("PASS " + sys.argv[1])
