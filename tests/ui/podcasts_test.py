#!/usr/bin/python3
"""The Podcasts dialog in the real program, read through AT-SPI, with a
loopback server standing in for the iTunes directory and a podcast's host.

podcasts: Ctrl+Shift+P opens the dialog; a search lists one named row per
          result; Subscribe adds the show; Enter on it loads its episodes into
          a named list of one row per episode and focuses it; the description
          box reads the focused episode's notes; Enter plays the episode from
          the server (its sound reaches SDL's disk driver) and its JSON
          chapters answer the chapter seek unit.
"""
import http.server
import json
import os
import subprocess
import sys
import threading
import time

import pyatspi

from playback_test import MEDIA, first_sound, key, output_samples, said
from ui_driver import (INI, choose_exit, fail, find_frame, find_window, program_windows, spoken, start_program,
                       wait_exit, wait_for, window_id)

CHAPTERS = {"version": "1.2.0", "chapters": [{"startTime": 0, "title": "Opening"},
                                             {"startTime": 12, "title": "The middle part"},
                                             {"startTime": 24, "title": "Closing"}]}


class PodcastHost(http.server.BaseHTTPRequestHandler):
    """The feed, its episode and chapters, and the search answer."""
    files = {}

    def do_GET(self):
        path = self.path.split("?")[0]
        if path not in self.files:
            self.send_error(404)
            return
        body, content_type = self.files[path]
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def log_message(self, *arguments):
        pass


def serve(base_files):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), PodcastHost)
    server.daemon_threads = True
    base = "http://127.0.0.1:%d" % server.server_address[1]
    PodcastHost.files = base_files(base)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, base


def feed(base):
    return ("""<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:podcast="https://podcastindex.org/namespace/1.0"><channel>
<title>Loopback Show</title>
<item><title>First &amp; finest</title><pubDate>Mon, 01 Jan 2024 10:00:00 GMT</pubDate>
<description><![CDATA[<p>First episode notes.</p><p>Second paragraph.</p>]]></description>
<enclosure url="%s/episodes/first.mp3" type="audio/mpeg" length="1"/>
<podcast:chapters url="%s/episodes/first.json" type="application/json+chapters"/></item>
<item><title>Second</title><description>Plain notes.</description>
<enclosure url="%s/episodes/second.mp3" type="audio/mpeg"/></item>
</channel></rss>""" % (base, base, base)).encode("utf-8")


def rows_of(node):
    return [child.name for child in pyatspi.findAllDescendants(
        node, lambda n: n.getRole() in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM))]


def named_list(dialog, label):
    """The list (a table on GTK) whose accessible name is its label."""
    return pyatspi.findDescendant(dialog, lambda n: n.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE,
                                                                      pyatspi.ROLE_LIST)
                                  and label in (n.name or ""))


def showing(node):
    return node is not None and node.getState().contains(pyatspi.STATE_SHOWING)


def labelled(dialog, role, label):
    """The control of `role` whose label (the labelled-by relation) reads `label`."""
    def matches(node):
        if node.getRole() != role:
            return False
        for relation in node.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and any(
                    label in (relation.getTarget(i).name or "") for i in range(relation.getNTargets())):
                return True
        return False
    return pyatspi.findDescendant(dialog, matches)


def focused(node):
    return node is not None and node.getState().contains(pyatspi.STATE_FOCUSED)


def podcasts():
    os.makedirs(MEDIA)
    episode = os.path.join(MEDIA, "first.mp3")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=520:duration=40",
                    "-ac", "2", "-b:a", "128k", episode], check=True)
    with open(episode, "rb") as data:
        audio = data.read()

    def files(base):
        answer = {"resultCount": 2, "results": [
            {"collectionName": "Loopback Show", "artistName": "Tester", "feedUrl": base + "/feed.xml"},
            {"collectionName": "Apple only", "artistName": "Nobody"}]}
        return {"/feed.xml": (feed(base), "application/rss+xml"),
                "/episodes/first.mp3": (audio, "audio/mpeg"),
                "/episodes/second.mp3": (audio, "audio/mpeg"),
                "/episodes/first.json": (json.dumps(CHAPTERS).encode(), "application/json+chapters"),
                "/search": (b"\n\n\n" + json.dumps(answer).encode(), "text/javascript; charset=utf-8")}

    server, base = serve(files)
    with open(INI, "w", encoding="utf-8") as ini:
        ini.write("[Services]\nITunesSearchBase=%s\n" % base)

    process = start_program()
    frame = wait_for("the Harkwell frame", find_frame)
    window = window_id()
    key(window, "ctrl+shift+p")
    dialog = wait_for("the Podcasts dialog", lambda: find_window("Podcasts"))
    subscriptions = wait_for("the named subscription list", lambda: named_list(dialog, "Subscriptions"))
    if rows_of(subscriptions):
        fail("a fresh program lists subscriptions: %r" % rows_of(subscriptions))
    wait_for("the focus on the subscription list", lambda: focused(subscriptions))

    # The Search tab: search, one row per result with a feed, subscribe.
    subprocess.run(["xdotool", "key", "ctrl+Next"], check=True)
    field = wait_for("the labelled search field", lambda: labelled(dialog, pyatspi.ROLE_TEXT, "Search iTunes"))
    wait_for("the Search tab showing with the focus in its field", lambda: showing(field) and focused(field))
    subprocess.run(["xdotool", "type", "--delay", "40", "loopback"], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    said("!Searching")
    said("!1 results")
    results = wait_for("the named result list", lambda: named_list(dialog, "Results"))
    wait_for("one row per result", lambda: rows_of(results) == ["Loopback Show - Tester"])
    subprocess.run(["xdotool", "key", "alt+u"], check=True)
    said("!Subscribed")

    # Back on the Subscriptions tab: the show, its episodes, its notes.
    subprocess.run(["xdotool", "key", "ctrl+Prior"], check=True)
    wait_for("the subscription row", lambda: rows_of(subscriptions) == ["Loopback Show"])
    wait_for("the focus on the subscription list", lambda: focused(subscriptions))
    subprocess.run(["xdotool", "key", "Return"], check=True)
    said("!Loading episodes")
    said("!2 episodes")
    episodes = wait_for("the named episode list", lambda: named_list(dialog, "Episodes"))
    wait_for("one row per episode", lambda: rows_of(episodes) == [
        "First & finest (01 Jan 2024) - First episode notes. Second paragraph.", "Second - Plain notes."])
    wait_for("the focus on the episode list", lambda: focused(episodes))
    description = wait_for("the labelled description box", lambda: labelled(dialog, pyatspi.ROLE_TEXT, "Description"))
    wait_for("the first episode's notes in the description box", lambda: description.queryText().getText(0, -1)
             == "First episode notes.\n\nSecond paragraph.")

    # Enter plays the focused episode from the server, with its chapters.
    subprocess.run(["xdotool", "key", "Return"], check=True)
    said("!Playing")
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    wait_for("the dialog closed", lambda: find_window("Podcasts") is None)
    wait_for("sound from the server", lambda: len(output_samples()) > 44100 * 2 * 3 and first_sound(output_samples()))
    for _ in range(12):
        key(window, "period")
        time.sleep(0.3)
        if "!1 chapter" in spoken():
            break
    said("!1 chapter")
    key(window, "Right")
    wait_for("the next chapter announced", lambda: any(line.startswith("!Chapter 2") and "The middle part" in line
                                                      for line in spoken()))
    choose_exit(frame, "Exit")
    if wait_exit(process) != 0:
        fail("non-zero exit code")
    server.shutdown()


CASES = {"podcasts": podcasts}

if __name__ == "__main__":
    CASES[sys.argv[1]]()
    print("PASS " + sys.argv[1])
