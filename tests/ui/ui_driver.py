"""Shared helpers of the desktop tests: start the real program, find it on
the accessibility bus, press keys, read the speech transcript and message boxes."""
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


def keep_updates_local():
    """The program asks for updates and a new yt-dlp after every start: unless
    the test chose the addresses, they point at a closed loopback port, so no
    test ever leaves 127.0.0.0/8."""
    if os.path.isdir(INI):
        return
    text = ""
    if os.path.exists(INI):
        with open(INI, encoding="utf-8", errors="replace") as ini:
            text = ini.read()
    if "UpdateApiBase" in text:
        return
    with open(INI, "a", encoding="utf-8") as ini:
        ini.write("\n[Services]\nUpdateApiBase=http://127.0.0.1:9\nUpdateWebBase=http://127.0.0.1:9\n")


def start_program(*arguments):
    keep_updates_local()
    env = dict(os.environ, HARKWELL_SPEECH_LOG=SPEECH_LOG)
    return subprocess.Popen([PROGRAM, *arguments], env=env)


def program_windows():
    """The top-level windows (frame, dialogs, menus) of the program on the bus."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "harkwell":
            continue
        for window in app:
            if window is not None:
                yield window


def find_frame():
    return next((window for window in program_windows() if window.getRole() == pyatspi.ROLE_FRAME), None)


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
        ["xdotool", "search", "--onlyvisible", "--name", "^Harkwell"], capture_output=True, text=True).stdout.split())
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


def find_alert(text):
    """The message box of the program whose text contains `text`, if shown."""
    for window in program_windows():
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


def find_window(name):
    """The program's top-level window (dialog, menu) called `name`, if shown."""
    return next((window for window in program_windows() if window.name == name), None)


def find_named(text):
    """Any node of the program whose name contains `text`, if shown."""
    for window in program_windows():
        found = pyatspi.findDescendant(window, lambda node: text in (node.name or ""))
        if found is not None:
            return found
    return None
