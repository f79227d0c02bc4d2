#!/usr/bin/python3
"""The program's own update in the real program, against a releases server on
127.0.0.1, read through AT-SPI and the speech transcript.

update: Check for Updates (command 112) speaks "Update available. 9.9.9" and
        asks; Yes opens the progress dialog, whose bar and text are readable;
        Cancel ends the download with nothing applied and nothing shown.
"""
import hashlib
import http.server
import json
import os
import platform
import sys
import threading
import time

import pyatspi

from ui_driver import (INI, PROGRAM, WORK, choose_exit, fail, find_alert, find_frame, find_window, menu_bar_of,
                       spoken, start_program, wait_exit, wait_for)

ARCHIVE = "harkwell-9.9.9-linux-%s.tar.gz" % platform.machine()
# Bytes that do not compress, sent slowly enough for the dialog to be read.
PAYLOAD = os.urandom(4 * 1024 * 1024)
PIECE = 32 * 1024


class ReleaseHandler(http.server.BaseHTTPRequestHandler):
    """The releases API, the checksum list and a slow download host."""

    def do_GET(self):
        base = "http://127.0.0.1:%d" % self.server.server_address[1]
        if self.path.startswith("/repos/Brackenlee/Harkwell/releases"):
            release = [{"tag_name": "v9.9.9", "body": "**Version:** 9.9.9", "assets": [
                {"name": ARCHIVE, "browser_download_url": base + "/download/" + ARCHIVE},
                {"name": "SHA256SUMS", "browser_download_url": base + "/download/SHA256SUMS"}]}]
            self.answer(json.dumps(release, indent=2).encode())
        elif self.path == "/download/SHA256SUMS":
            self.answer(("%s  %s\n" % (hashlib.sha256(PAYLOAD).hexdigest(), ARCHIVE)).encode())
        elif self.path == "/download/" + ARCHIVE:
            self.send_response(200)
            self.send_header("Content-Length", str(len(PAYLOAD)))
            self.end_headers()
            try:
                for start in range(0, len(PAYLOAD), PIECE):
                    self.wfile.write(PAYLOAD[start:start + PIECE])
                    time.sleep(0.25)
            except (BrokenPipeError, ConnectionResetError):
                pass
        else:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()

    def answer(self, body):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *arguments):
        pass


def menu_item(frame, name):
    return wait_for("the menu item " + repr(name), lambda: pyatspi.findDescendant(
        menu_bar_of(frame), lambda node: node.getRole() == pyatspi.ROLE_MENU_ITEM and node.name == name))


def button(window, name):
    return wait_for("the button " + repr(name), lambda: pyatspi.findDescendant(
        window, lambda node: node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == name))


def listing(folder):
    found = {}
    for base, folders, files in os.walk(folder):
        for name in files:
            path = os.path.join(base, name)
            # The settings file and the database are the user's data, written as the program runs.
            if name != "Harkwell.ini" and not name.startswith("Harkwell.db"):
                with open(path, "rb") as data:
                    found[os.path.relpath(path, folder)] = hashlib.sha256(data.read()).hexdigest()
    return found


def leftovers():
    return [name for name in os.listdir(WORK) if name.startswith(".harkwell-update-")]


def update():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), ReleaseHandler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % server.server_address[1]
    with open(INI, "w", encoding="utf-8") as ini:
        ini.write("[Playback]\nCheckForUpdates=0\n[Services]\nUpdateApiBase=%s\nUpdateWebBase=%s\n" % (base, base))
    program_folder = os.path.dirname(PROGRAM)
    before = listing(program_folder)

    process = start_program()
    frame = wait_for("the Harkwell frame", find_frame)
    menu_item(frame, "Check for Updates...").queryAction().doAction(0)
    wait_for("the update announced", lambda: "!Update available. 9.9.9" in spoken())
    question = wait_for("the question", lambda: find_alert("A new version of Harkwell is available!"))
    button(question, "Yes").queryAction().doAction(0)

    dialog = wait_for("the progress dialog", lambda: find_window("Downloading Update"))
    bar = wait_for("its bar", lambda: pyatspi.findDescendant(
        dialog, lambda node: node.getRole() == pyatspi.ROLE_PROGRESS_BAR))
    wait_for("the bar moving", lambda: bar.queryValue().currentValue > 0)
    text = wait_for("its text", lambda: pyatspi.findDescendant(
        dialog, lambda node: node.getRole() == pyatspi.ROLE_LABEL and (node.name or "").startswith("Downloading: ")))
    if " MB / 4.0 MB (" not in text.name:
        fail("the progress text reads %r" % text.name)

    button(dialog, "Cancel").queryAction().doAction(0)
    wait_for("the dialog closed", lambda: find_window("Downloading Update") is None)
    wait_for("the work folder removed", lambda: not leftovers())
    time.sleep(1)
    if find_alert("Failed to download update.") is not None:
        fail("a cancelled download reported a failure")
    after = listing(program_folder)
    if after != before:
        changed = sorted(name for name in set(before) | set(after) if before.get(name) != after.get(name))
        fail("the program folder changed: %s" % ", ".join(changed))
    choose_exit(frame, "Exit")
    if wait_exit(process) != 0:
        fail("non-zero exit code")
    server.shutdown()


CASES = {"update": update}

if __name__ == "__main__":
    CASES[sys.argv[1]]()
    print("PASS " + sys.argv[1])
