#!/usr/bin/python3
"""Hiding the window and getting it back, with and without a tray.

tray:   trayer holds the notification area: Ctrl+H hides the window into an
        icon embedded in it; a double click on the icon restores the window;
        a right click opens the tray menu, where Down, Down, Return pauses what
        plays; Exit from the menu ends the program and saves its settings.
notray: no tray host (a window manager only): Ctrl+H minimises the window,
        says so, and the window stays reachable (iconified, not withdrawn);
        MPRIS Raise brings it back.
"""
import os
import subprocess
import sys
import time

import pyatspi

from ui_driver import (WORK, fail, find_frame, program_windows, read_ini, spoken, start_program, wait_exit, wait_for,
                       window_id)

NO_TRAY = "No notification area on this desktop: the window was minimized instead."


def told_no_tray():
    return sum(1 for line in spoken() if NO_TRAY in line)


def make_tone(seconds=60):
    path = os.path.join(WORK, "tone.wav")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=440:duration=%d:sample_rate=44100" % seconds, "-ac", "2", path], check=True)
    return path


def shown(wid):
    """Whether the main window is mapped (the tray icon's own window is also
    named after the program, so the id decides)."""
    return wid in subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Harkwell"],
                                 capture_output=True, text=True).stdout.split()


def status(frame):
    node = pyatspi.findDescendant(frame, lambda n: "Vol:" in (n.name or "") and " / " in (n.name or ""))
    return node.name if node is not None else ""


def start_background(*command):
    process = subprocess.Popen(list(command), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    if process.poll() is not None:
        fail("%s did not start" % command[0])
    return process


def tray_window():
    """trayer's panel, once it holds an icon."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "trayer"],
                           capture_output=True, text=True).stdout.split()
    for panel in found:
        tree = subprocess.run(["xwininfo", "-children", "-id", panel], capture_output=True, text=True).stdout
        if "0 children" not in tree and "child" in tree:
            return panel
    return None


def click_panel(panel, button, repeat=1):
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", panel],
                              capture_output=True, text=True).stdout
    values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
    x = int(values["X"]) + int(values["WIDTH"]) // 2
    y = int(values["Y"]) + int(values["HEIGHT"]) // 2
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "--repeat", str(repeat),
                    "--delay", "80", str(button)], check=True)


def tray_menu():
    return next((window for window in program_windows()
                 if pyatspi.findDescendant(window, lambda n: n.getRole() == pyatspi.ROLE_MENU_ITEM
                                           and n.name == "Restore") is not None), None)


def tray():
    # Away from the top left corner, where the main window appears without a
    # window manager: a click on the icon must not land on the window.
    trayer = start_background("trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                              "--heighttype", "pixel", "--height", "32", "--SetDockType", "false",
                              "--transparent", "false")
    try:
        process = start_program(make_tone())
        frame = wait_for("the Harkwell frame", find_frame)
        wid = window_id()
        wait_for("playing", lambda: "Playing" in status(frame))
        subprocess.run(["xdotool", "windowfocus", "--sync", wid, "key", "ctrl+h"], check=True)
        panel = wait_for("the icon embedded in the tray", tray_window)
        wait_for("the window hidden", lambda: not shown(wid))
        if told_no_tray():
            fail("a tray was there, yet the window was only minimised")

        click_panel(panel, 1, repeat=2)
        wait_for("the window restored by the icon", lambda: shown(wid))

        click_panel(panel, 3)
        wait_for("the tray menu", tray_menu)
        subprocess.run(["xdotool", "key", "--delay", "150", "Down", "Down", "Return"], check=True)
        wait_for("paused from the tray menu", lambda: "Paused" in status(frame))

        click_panel(panel, 3)
        wait_for("the tray menu again", tray_menu)
        subprocess.run(["xdotool", "key", "--delay", "150", "Up", "Return"], check=True)
        code = wait_exit(process)
        if code != 0:
            fail("exit code %d" % code)
        ini = read_ini()
        if "[State]" not in ini or "MinimizeToTray=1" not in ini:
            fail("the settings were not saved on Exit from the tray menu")
    finally:
        trayer.terminate()


def iconified(frame):
    return frame.getState().contains(pyatspi.STATE_ICONIFIED)


def notray():
    openbox = start_background("openbox", "--sm-disable")
    try:
        process = start_program()
        frame = wait_for("the Harkwell frame", find_frame)
        wid = window_id()
        subprocess.run(["xdotool", "windowfocus", "--sync", wid, "key", "ctrl+h"], check=True)
        wait_for("the user told", told_no_tray)
        wait_for("the window iconified", lambda: iconified(frame))
        state = subprocess.run(["xprop", "-id", wid, "WM_STATE"], capture_output=True, text=True).stdout
        if "Iconic" not in state:
            fail("the window is not iconic but %r" % state)
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.mpris.MediaPlayer2.harkwell", "--object-path",
                        "/org/mpris/MediaPlayer2", "--method", "org.mpris.MediaPlayer2.Raise"],
                       check=True, capture_output=True)
        wait_for("the window raised", lambda: not iconified(frame))
        subprocess.run(["xdotool", "windowfocus", "--sync", wid, "key", "ctrl+h"], check=True)
        wait_for("the window iconified again", lambda: iconified(frame))
        if told_no_tray() != 1:
            fail("the missing tray was announced %d times" % told_no_tray())
        process.terminate()
        wait_exit(process)
    finally:
        openbox.terminate()


CASES = {"tray": tray, "notray": notray}

if __name__ == "__main__":
    CASES[sys.argv[1]]()
    print("PASS " + sys.argv[1])
