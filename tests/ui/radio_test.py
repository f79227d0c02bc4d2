#!/usr/bin/python3
"""The Internet Radio dialog in the real program, read through AT-SPI and the
transcript, against a loopback server standing in for the station directory
and for the station's stream (a short MP3 made with ffmpeg at test time).

radio_search:    Ctrl+R opens the dialog on its named favourites list; a search
                 speaks "Searching", then "Found 3 stations", one named row per
                 station; Enter plays the station (the sound reaches SDL's disk
                 driver); Add to Favorites keeps two; Ctrl+D on the playing
                 stream finds it already kept.
radio_favorites: an M3U imported; Ctrl+Down, Ctrl+Up, F2, Delete and Ctrl+C on
                 the favourites; exported to the exact bytes and imported again;
                 Ctrl+D on a stream not kept yet adds it.
radio_silent:    a search against a server that never answers leaves the dialog
                 answering keys, and Escape closes it at once.
"""
import http.server
import os
import subprocess
import sys
import threading
import time
import urllib.parse

import pyatspi

from playback_test import MEDIA, first_sound, key, output_samples, said, wait_status
from ui_driver import (INI, WORK, choose_exit, fail, find_frame, find_window, spoken, start_program, wait_exit,
                       wait_for, window_id)

STREAM_BYTES = b""


class Directory(http.server.BaseHTTPRequestHandler):
    """Radio Browser's search and country answers, a silent search, and an
    endless MP3 stream."""
    protocol_version = "HTTP/1.0"

    def answer(self, body, content_type="application/json"):
        data = body.encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def stations(self):
        base = "http://127.0.0.1:%d" % self.server.server_address[1]
        return ('[{"name":"Loopback Jazz","url_resolved":"%s/stream/jazz","country":"Germany","bitrate":128},'
                '{"name":"\\tLoopback \\"Blues\\" ","url":"%s/stream/blues","url_resolved":"","country":"Austria"},'
                '{"name":"Loopback Talk","url_resolved":"%s/stream/talk","bitrate":64}]' % (base, base, base))

    def do_GET(self):
        path, _, query = self.path.partition("?")
        fields = urllib.parse.parse_qs(query)
        if path == "/json/countries":
            return self.answer('[{"name":"Germany"},{"name":"Austria"}]')
        if path == "/json/stations/search" and fields.get("name") == ["loopback"]:
            return self.answer(self.stations())
        if path == "/json/stations/search" and fields.get("name") == ["silent"]:
            time.sleep(120)
            return None
        if path.startswith("/stream/"):
            self.send_response(200)
            self.send_header("Content-Type", "audio/mpeg")
            self.send_header("icy-name", "Loopback Radio")
            self.end_headers()
            try:
                while True:
                    self.wfile.write(STREAM_BYTES)
                    time.sleep(0.5)
            except (BrokenPipeError, ConnectionResetError):
                return None
        self.send_response(404)
        self.end_headers()
        return None

    def log_message(self, *arguments):
        pass


def start_directory():
    global STREAM_BYTES
    os.makedirs(MEDIA, exist_ok=True)
    tone = os.path.join(MEDIA, "radio.mp3")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=660:duration=1",
                    "-ac", "2", "-b:a", "128k", "-write_xing", "0", "-id3v2_version", "0", tone], check=True)
    with open(tone, "rb") as data:
        STREAM_BYTES = data.read()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Directory)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % server.server_address[1]
    with open(INI, "w", encoding="utf-8") as ini:
        ini.write("[Services]\nRadioBrowserServers=%s\nTuneInBase=%s\nIHeartBase=%s\n" % (base, base, base))
    return server, base


def label_of(node):
    """The node's name, else the name of the label it is labelled by."""
    if node.name:
        return node.name
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and relation.getNTargets() > 0:
            return relation.getTarget(0).name
    return ""


def field(window, label):
    return wait_for("the field %r" % label, lambda: pyatspi.findDescendant(
        window, lambda node: node.getRole() == pyatspi.ROLE_TEXT and label_of(node) == label
        and node.getState().contains(pyatspi.STATE_SHOWING)))


def rows_of(node):
    return [cell.name for cell in pyatspi.findAllDescendants(
        node, lambda child: child.getRole() in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM))]


def selected_rows(node):
    return [cell.name for cell in pyatspi.findAllDescendants(
        node, lambda child: child.getRole() in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM)
        and child.getState().contains(pyatspi.STATE_SELECTED))]


def lists_of(dialog):
    return pyatspi.findAllDescendants(
        dialog, lambda node: node.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST))


def list_named(dialog, name):
    return wait_for("the list named %r" % name,
                    lambda: next((node for node in lists_of(dialog) if node.name == name), None))


def open_radio(window):
    key(window, "ctrl+r")
    dialog = wait_for("the Internet Radio dialog", lambda: find_window("Internet Radio"))
    favorites = list_named(dialog, "Favorites")
    wait_for("the favourites list focused", lambda: favorites.getState().contains(pyatspi.STATE_FOCUSED))
    return dialog


def show_tab(dialog, index):
    tabs = pyatspi.findDescendant(dialog, lambda node: node.getRole() == pyatspi.ROLE_PAGE_TAB_LIST)
    tabs.querySelection().selectChild(index)


def button(dialog, name):
    found = wait_for("the button %r" % name, lambda: pyatspi.findDescendant(
        dialog, lambda node: node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name.replace("_", "") == name))
    found.queryAction().doAction(0)


def search(dialog, term):
    show_tab(dialog, 1)
    entry = field(dialog, "Search")
    entry.queryComponent().grabFocus()
    wait_for("the search field focused", lambda: entry.getState().contains(pyatspi.STATE_FOCUSED))
    subprocess.run(["xdotool", "type", "--delay", "30", term], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)


def spoken_count(line):
    return spoken().count(line)


def exit_program(process, frame):
    choose_exit(frame, "Exit")
    if wait_exit(process) != 0:
        fail("non-zero exit code")


def radio_search():
    server, base = start_directory()
    process = start_program()
    frame = wait_for("the Harkwell frame", find_frame)
    window = window_id()
    dialog = open_radio(window)
    search(dialog, "loopback")
    said("!Searching")
    said("!Found 3 stations")
    results = list_named(dialog, "Stations:")
    wait_for("one named row per station", lambda: rows_of(results) == [
        "Loopback Jazz (Germany) [128k]", 'Loopback "Blues" (Austria)', "Loopback Talk [64k]"])
    wait_for("the result list focused", lambda: results.getState().contains(pyatspi.STATE_FOCUSED))
    subprocess.run(["xdotool", "key", "Return"], check=True)
    wait_status(frame, "the station playing", lambda text: "Playing" in text)
    button(dialog, "Add to Favorites")
    said("!Added to favorites")
    subprocess.run(["xdotool", "key", "Down"], check=True)
    time.sleep(0.3)
    button(dialog, "Add to Favorites")
    wait_for("a second favourite", lambda: spoken_count("!Added to favorites") == 2)
    show_tab(dialog, 0)
    favorites = list_named(dialog, "Favorites")
    wait_for("the favourites listed", lambda: rows_of(favorites) == ['Loopback "Blues"', "Loopback Jazz"])
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    wait_for("the dialog closed", lambda: find_window("Internet Radio") is None)
    key(window, "ctrl+d")
    said("!Stream already in favorites")
    time.sleep(2)
    exit_program(process, frame)
    samples = output_samples()
    first_sound(samples)  # fails when no sound arrived
    server.shutdown()


def write_m3u(path, base):
    with open(path, "w", encoding="utf-8") as listing:
        listing.write("#EXTM3U\n#EXTINF:-1,Alpha\n%s/stream/a\n#EXTINF:-1,Bravo\n%s/stream/b\n"
                      "#EXTINF:-1,Charlie\n%s/stream/c\n/local/file.mp3\n" % (base, base, base))


def choose_file(path):
    """Types a whole path into the GTK file chooser in front and accepts it."""
    time.sleep(1.0)
    subprocess.run(["xdotool", "key", "ctrl+a"], check=True)
    subprocess.run(["xdotool", "type", "--delay", "20", path], check=True)
    time.sleep(0.3)
    subprocess.run(["xdotool", "key", "Return"], check=True)


def favourite_key(favorites, combination, expected):
    favorites.queryComponent().grabFocus()
    wait_for("the favourites list focused", lambda: favorites.getState().contains(pyatspi.STATE_FOCUSED))
    subprocess.run(["xdotool", "key", combination], check=True)
    if expected:
        said(expected)


def radio_favorites():
    server, base = start_directory()
    playlist = os.path.join(WORK, "stations.m3u")
    write_m3u(playlist, base)
    process = start_program()
    frame = wait_for("the Harkwell frame", find_frame)
    window = window_id()
    dialog = open_radio(window)
    button(dialog, "Import...")
    choose_file(playlist)
    said("!Imported 3 stations")
    favorites = list_named(dialog, "Favorites")
    wait_for("three favourites", lambda: rows_of(favorites) == ["Alpha", "Bravo", "Charlie"])

    favourite_key(favorites, "ctrl+Down", "!Alpha moved below Bravo")
    wait_for("the new order", lambda: rows_of(favorites) == ["Bravo", "Alpha", "Charlie"])
    favourite_key(favorites, "ctrl+Up", "!Alpha moved to top")
    favourite_key(favorites, "F2", None)
    editor = wait_for("the Edit Station dialog", lambda: find_window("Edit Station"))
    del editor
    subprocess.run(["xdotool", "key", "ctrl+a"], check=True)
    subprocess.run(["xdotool", "type", "--delay", "30", "Alpha Prime"], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    said("!Station updated")
    wait_for("the edited name", lambda: rows_of(favorites) == ["Alpha Prime", "Bravo", "Charlie"])
    favourite_key(favorites, "Down", None)
    wait_for("Bravo selected", lambda: selected_rows(favorites) == ["Bravo"])
    favourite_key(favorites, "Delete", "!Station removed")
    wait_for("Bravo removed", lambda: rows_of(favorites) == ["Alpha Prime", "Charlie"])
    favourite_key(favorites, "ctrl+c", "!URL copied")

    exported = os.path.join(WORK, "exported.m3u")
    button(dialog, "Export...")
    choose_file(exported)
    said("!Exported 2 stations")
    with open(exported, "rb") as data:
        written = data.read()
    expected = ("\ufeff#EXTM3U\r\n#EXTINF:-1,Alpha Prime\r\n%s/stream/a\r\n#EXTINF:-1,Charlie\r\n%s/stream/c\r\n"
                % (base, base)).encode("utf-8")
    if written != expected:
        fail("the export holds %r" % written)
    button(dialog, "Import...")
    choose_file(exported)
    said("!Imported 2 stations")
    wait_for("the round trip", lambda: rows_of(favorites) == ["Alpha Prime", "Charlie", "Alpha Prime", "Charlie"])
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    wait_for("the dialog closed", lambda: find_window("Internet Radio") is None)
    exit_program(process, frame)

    # A stream that is not kept yet: Ctrl+D offers it in the Add Radio Station dialog.
    station = os.path.join(MEDIA, "station.m3u")
    with open(station, "w") as listing:
        listing.write("#EXTM3U\n%s/stream/new\n" % base)
    process = start_program(station)
    frame = wait_for("the Harkwell frame", find_frame)
    window = window_id()
    wait_status(frame, "the stream playing", lambda text: "Playing" in text)
    key(window, "ctrl+d")
    adder = wait_for("the Add Radio Station dialog", lambda: find_window("Add Radio Station"))
    url_field = field(adder, "Stream URL:")
    if url_field.queryText().getText(0, -1) != base + "/stream/new":
        fail("the URL field holds %r" % url_field.queryText().getText(0, -1))
    name_field = field(adder, "Station name:")
    wait_for("the name field focused", lambda: name_field.getState().contains(pyatspi.STATE_FOCUSED))
    if name_field.queryText().getText(0, -1) != "Loopback Radio":
        fail("the name field offers %r, not the station's own name" % name_field.queryText().getText(0, -1))
    subprocess.run(["xdotool", "key", "ctrl+a"], check=True)
    subprocess.run(["xdotool", "type", "--delay", "30", "New Station"], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    said("!Station added")
    exit_program(process, frame)
    server.shutdown()


def radio_silent():
    server, _ = start_directory()
    process = start_program()
    frame = wait_for("the Harkwell frame", find_frame)
    window = window_id()
    dialog = open_radio(window)
    search(dialog, "silent")
    said("!Searching")
    # Still answering keys: Tab moves on from the search field to the Search button.
    search_button = pyatspi.findDescendant(dialog, lambda node: node.getRole() == pyatspi.ROLE_PUSH_BUTTON
                                           and node.name.replace("_", "") == "Search")
    subprocess.run(["xdotool", "key", "Tab"], check=True)
    wait_for("the Search button focused", lambda: search_button.getState().contains(pyatspi.STATE_FOCUSED), seconds=5)
    show_tab(dialog, 0)
    favorites = list_named(dialog, "Favorites")
    favorites.queryComponent().grabFocus()
    wait_for("the favourites list focused again", lambda: favorites.getState().contains(pyatspi.STATE_FOCUSED))
    started = time.monotonic()
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    wait_for("the dialog closed", lambda: find_window("Internet Radio") is None, seconds=5)
    if "!No stations found" in spoken():
        fail("a result of the abandoned search was spoken")
    print("Escape closed the dialog in %.2f s" % (time.monotonic() - started))
    exit_program(process, frame)
    server.shutdown()


CASES = {"radio_search": radio_search, "radio_favorites": radio_favorites, "radio_silent": radio_silent}

if __name__ == "__main__":
    CASES[sys.argv[1]]()
    print("PASS " + sys.argv[1])
