#!/usr/bin/env python3
# The Playlist Manager dialog under Xvfb, read through AT-SPI and driven by
# keys: the list's name, its lines and selection after a move, a delete and a
# paste, and Enter playing the focused line and closing the dialog.
# Usage (through tests/ui/run_under_xvfb.sh): playlist_manager_dialog_test.py english|french
import os
import subprocess
import sys
import time

import pyatspi

CASES = {
    "english": {
        "language": "en",
        "title": "Playlist Manager",
        "hint": "Alt+Up/Down: Move  |  Delete: Remove  |  Enter: Play  |  Ctrl+V: Paste  |  Esc: Close",
        "removed": "SPEAK! 1 removed",
        "pasted": "SPEAK! 2 files pasted",
    },
    "french": {
        "language": "fr",
        "title": "Gestionnaire de liste de lecture",
        "hint": "Alt+Haut/Bas : Déplacer  |  Suppr : Retirer  |  Entrée : Lire  |  Ctrl+V : Coller  |  Échap : Fermer",
        "removed": "SPEAK! 1 retirés",
        "pasted": "SPEAK! 2 fichiers collés",
    },
}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message, flush=True)


def walk(node):
    yield node
    try:
        for child in node:
            if child is not None:
                yield from walk(child)
    except Exception:
        return


def find_dialog(title):
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        for node in walk(app):
            if node.getRoleName() == "frame" and node.name == title:
                return node
    return None


def find_table(dialog):
    return next((n for n in walk(dialog) if n.getRoleName() in ("table", "tree table")), None)


def rows(table):
    """(text, selected) of every line."""
    result = []
    for node in walk(table):
        if node.getRoleName() == "table cell":
            result.append((node.name, node.getState().contains(pyatspi.STATE_SELECTED)))
    return result


def press(title, keys):
    window = subprocess.run(["xdotool", "search", "--name", f"^{title}$"], capture_output=True, text=True).stdout.split()
    if window:
        subprocess.run(["xdotool", "windowfocus", "--sync", window[-1]], check=False)
    subprocess.run(["xdotool", "key", keys], check=True)


def wait_for(predicate, seconds=10.0):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    return predicate()


def display_ready():
    return subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True).returncode == 0


def main():
    case = CASES[sys.argv[1]]
    # On a loaded machine the X server may still be starting.
    check(wait_for(display_ready, 60), "the X server answers")
    env = dict(os.environ, HARKWELL_TEST_LANGUAGE=case["language"])
    harness = subprocess.Popen([os.environ["HARKWELL_PROGRAM"]], stdout=subprocess.PIPE, text=True, env=env)
    output = ""
    try:
        dialog = wait_for(lambda: find_dialog(case["title"]), 30)
        check(dialog is not None, "the dialog opens with its translated title")
        if dialog is None:
            return
        table = wait_for(lambda: find_table(dialog))
        check(table is not None and table.name == case["hint"], f"the list is named by the hint: {table and table.name!r}")
        expected = [("1. alpha.mp3", False), ("2. bravo.mp3", True), ("3. charlie.mp3", False), ("4. delta.mp3", False)]
        check(wait_for(lambda: rows(table) == expected), f"opening selects the current entry: {rows(table)}")

        press(case["title"], "alt+Down")
        expected = [("1. alpha.mp3", False), ("2. charlie.mp3", False), ("3. bravo.mp3", True), ("4. delta.mp3", False)]
        check(wait_for(lambda: rows(table) == expected), f"Alt+Down moves the selected line: {rows(table)}")

        press(case["title"], "Delete")
        expected = [("1. alpha.mp3", False), ("2. charlie.mp3", False), ("3. delta.mp3", True)]
        check(wait_for(lambda: rows(table) == expected), f"Delete removes it and selects its place: {rows(table)}")

        press(case["title"], "ctrl+v")
        expected = [("1. alpha.mp3", False), ("2. charlie.mp3", False), ("3. delta.mp3", False), ("4. one", True),
                    ("5. two", False)]
        check(wait_for(lambda: rows(table) == expected), f"Ctrl+V inserts after the focused line: {rows(table)}")

        press(case["title"], "Return")
        output, _ = harness.communicate(timeout=30)
    finally:
        if harness.poll() is None:
            harness.kill()
        if not output:
            output = harness.communicate()[0] or ""
    lines = output.splitlines()
    print("\n".join(lines), flush=True)
    check(lines[:3] == [case["removed"], case["pasted"], "PLAY 3 autoplay"], "spoken texts and the played line")
    check(len(lines) > 3 and lines[3].startswith("CLOSED open=0 current=3 entries=/music/alpha.mp3;/music/charlie.mp3;"),
          "Enter closes the dialog and the controller is no longer open")


if __name__ == "__main__":
    main()
    print("FAILED" if failures else "PASSED", flush=True)
    sys.exit(1 if failures else 0)
