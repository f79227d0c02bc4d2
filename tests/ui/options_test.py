#!/usr/bin/python3
"""The Options dialog, global hotkeys and MPRIS of the real program, through
AT-SPI, the speech transcript, the settings file, a second X client and
playerctl on the test's private session bus.

pages:    Ctrl+comma opens the dialog with its 13 tabs; on every page every
          control a user can reach has a name Orca reads (its own or its
          label's), and a page's controls show only while it is selected.
values:   the guarded numbers (mid EQ 9000 kept, 300 taken; MaxVoices 250 and
          SequenceMs 0 taken), FLAC greys the bitrate, amplify off lowers
          150 % to 100 %, an impulse response picked and then cancelled stays,
          and French translates the menu at once.
hotkeys:  a stored hotkey fires while another X client has the focus; a
          combination that client holds is said to be in use when assigned;
          a stored Ctrl+Alt+F7 cannot work; switching hotkeys off releases
          the grabs, the media keys' too.
mpris:    playerctl plays, pauses, seeks, skips, opens a file, reads the title
          and sets the volume; the interfaces introspect; PropertiesChanged and Seeked
          follow; the XF86AudioPlay key pauses; a second copy takes an
          instance name.
mpris_radio: a station's stream titles are the published title, each new
          one announced by PropertiesChanged; no length, no seeking; Quit
          ends the program.
"""
import http.server
import os
import re
import subprocess
import sys
import threading
import time

import pyatspi
from gi.repository import GLib

from ui_driver import (INI, WORK, choose_exit, dismiss, fail, find_alert, find_frame, find_window, menu_bar_of,
                       read_ini, spoken, start_program, wait_exit, wait_for, window_id)

MEDIA = os.path.join(WORK, "media")
PAGES = ["Playback", "Recording", "Downloads", "Speech", "Movement", "Global Hotkeys", "Effects", "Advanced",
         "YouTube", "SoundTouch", "Speedy", "Signalsmith", "MIDI"]
# What a user reaches with Tab: these must carry a name.
REACHABLE = {pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT,
             pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST,
             pyatspi.ROLE_SCROLL_PANE, pyatspi.ROLE_PAGE_TAB}
# Fields and choices show their value as their name: their label must come
# from a label linked to them.
LABELLED = {pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_COMBO_BOX,
            pyatspi.ROLE_TABLE, pyatspi.ROLE_SCROLL_PANE}


def write_ini(text):
    with open(INI, "w", encoding="utf-8") as ini:
        ini.write(text)


def focus_window(title):
    """Without a window manager a new dialog does not get the keyboard."""
    found = wait_for("the window " + title, lambda: subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)],
        capture_output=True, text=True).stdout.split())
    subprocess.run(["xdotool", "windowfocus", "--sync", found[-1]], check=True)


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "80", *keys], check=True)


def said(line, seconds=20):
    wait_for("%r spoken" % line, lambda: line in spoken(), seconds)


def start(*arguments):
    process = start_program(*arguments)
    frame = wait_for("the Harkwell frame", find_frame)
    return process, frame, window_id()


def finish(process, frame, exit_name="Exit"):
    choose_exit(frame, exit_name)
    if wait_exit(process) != 0:
        fail("non-zero exit code")


def tabs_of(dialog):
    tab_list = pyatspi.findDescendant(dialog, lambda node: node.getRole() == pyatspi.ROLE_PAGE_TAB_LIST)
    tabs = list(tab_list) if tab_list is not None else []
    return tab_list, [tab.name if tab is not None else None for tab in tabs]


def open_options(window):
    subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "ctrl+comma"], check=True)
    dialog = wait_for("the Options dialog", lambda: find_window("Options"))
    wait_for("the Options tabs", settled(lambda: len(tabs_of(dialog)[1]) == len(PAGES) and all(tabs_of(dialog)[1])))
    focus_window("Options")
    return dialog


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def labels_of(node):
    labels = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            labels += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return " ".join(text for text in labels if text)


def label_of(node):
    """The text Orca reads for a control: its labels', else its name."""
    return labels_of(node) or node.name or ""


def show_page(dialog, name):
    # The tree of a dialog that has just opened may still be filling in.
    def select():
        tab_list, names = tabs_of(dialog)
        index = names.index(name)
        if not tab_list[index].getState().contains(pyatspi.STATE_SELECTED):
            tab_list.querySelection().selectChild(index)
            return None
        return True
    wait_for("the %s page" % name, settled(select))
    time.sleep(0.2)


def settled(probe):
    """A probe of the accessibility tree that answers nothing, rather than
    failing, while the tree is changing under it."""
    def attempt():
        try:
            return probe()
        except (TypeError, AttributeError, ValueError, GLib.GError):
            return None
    return attempt


def control(dialog, role, label):
    return wait_for("the %r control" % label, settled(lambda: pyatspi.findDescendant(
        dialog() if callable(dialog) else dialog,
        lambda node: node.getRole() == role and showing(node) and label_of(node) == label)))


def set_text(dialog, label, text, role=pyatspi.ROLE_TEXT):
    field = control(dialog, role, label)
    field.queryEditableText().setTextContents(text)


def click(title, label):
    """Presses a button from the keyboard: a button that opens a modal dialog
    must not be pressed through AT-SPI, whose call would wait for it."""
    focus_window(title)
    button = control(lambda: find_window(title), pyatspi.ROLE_PUSH_BUTTON, label)
    button.queryComponent().grabFocus()
    wait_for("the %r button focused" % label, lambda: button.getState().contains(pyatspi.STATE_FOCUSED))
    key("space")


def set_check(dialog, label, wanted):
    box = control(dialog, pyatspi.ROLE_CHECK_BOX, label)
    if box.getState().contains(pyatspi.STATE_CHECKED) != wanted:
        box.queryAction().doAction(0)
    wait_for("%r %s" % (label, "checked" if wanted else "cleared"),
             lambda: box.getState().contains(pyatspi.STATE_CHECKED) == wanted)


def choose(dialog, label, entry):
    combo = control(dialog, pyatspi.ROLE_COMBO_BOX, label)
    menu = combo[0]
    entries = [item.name for item in menu]
    combo.querySelection().selectChild(entries.index(entry))
    wait_for("%r set to %r" % (label, entry), lambda: combo.name == entry)
    return combo


def ini_value(key):
    found = re.search(r"^%s=(.*)$" % re.escape(key), read_ini(), re.MULTILINE)
    return found.group(1) if found else None


# --- pages -----------------------------------------------------------------

def pages():
    process, frame, window = start()
    dialog = open_options(window)
    names = tabs_of(dialog)[1]
    if names != PAGES:
        fail("the tabs are %r" % names)
    for name in PAGES:
        show_page(dialog, name)
        reachable = pyatspi.findAllDescendants(
            dialog, lambda node: node.getRole() in REACHABLE and showing(node))
        unnamed = [node.getRoleName() for node in reachable
                   if not (labels_of(node) if node.getRole() in LABELLED else label_of(node)).strip()]
        if unnamed:
            fail("on the %s page these controls have no name: %r" % (name, unnamed))
        if len(reachable) < 3:
            fail("the %s page shows only %d controls" % (name, len(reachable)))
    # A page's controls show only while it is selected.
    show_page(dialog, "Downloads")
    folder = control(dialog, pyatspi.ROLE_TEXT, "Downloads folder:")
    show_page(dialog, "Playback")
    if showing(folder):
        fail("the downloads folder field still shows on the Playback page")
    if pyatspi.findDescendant(dialog, lambda node: showing(node) and label_of(node) == "Output folder:"):
        fail("the recording folder shows on the Playback page")
    click("Options", "Cancel")
    wait_for("the dialog closed", lambda: find_window("Options") is None)
    finish(process, frame)


# --- values ----------------------------------------------------------------

def make_impulse_response():
    os.makedirs(MEDIA, exist_ok=True)
    path = os.path.join(MEDIA, "hall.wav")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "aevalsrc=exp(-20*t)*sin(2*PI*1000*t):s=44100:d=0.3", path], check=True)
    return path


def pick_file(title, path):
    """Types a path into the toolkit's file chooser and accepts it."""
    wait_for("the file chooser", lambda: find_window(title))
    focus_window(title)
    key("ctrl+l")
    time.sleep(0.3)
    subprocess.run(["xdotool", "type", "--delay", "30", path], check=True)
    time.sleep(0.3)
    key("Return")
    wait_for("the file chooser closed", lambda: find_window(title) is None)


def values():
    write_ini("[Playback]\nAllowAmplify=1\nVolume=150\n")
    ir = make_impulse_response()
    process, frame, window = start()
    dialog = open_options(window)

    show_page(dialog, "Advanced")
    set_text(dialog, "Mid (200-5k):", "9000")
    set_text(dialog, "Bass (20-500):", "300")
    show_page(dialog, "MIDI")
    set_text(dialog, "Max voices (polyphony):", "250")
    show_page(dialog, "SoundTouch")
    set_text(dialog, "Sequence (ms):", "0")
    set_text(dialog, "Overlap:", "51")
    show_page(dialog, "Recording")
    bitrate = control(dialog, pyatspi.ROLE_COMBO_BOX, "Bitrate:")
    if bitrate.getState().contains(pyatspi.STATE_ENABLED):
        fail("the bitrate is enabled for WAV")
    choose(dialog, "Format:", "FLAC (lossless)")
    choose(dialog, "Format:", "MP3")
    wait_for("the bitrate enabled for MP3", lambda: bitrate.getState().contains(pyatspi.STATE_ENABLED))
    choose(dialog, "Format:", "FLAC (lossless)")
    wait_for("the bitrate greyed for FLAC", lambda: not bitrate.getState().contains(pyatspi.STATE_ENABLED))
    show_page(dialog, "Playback")
    set_check(dialog, "Allow volume above 100%", False)
    click("Options", "OK")
    wait_for("the dialog closed", lambda: find_window("Options") is None)
    said("!Volume 100%")
    time.sleep(0.5)
    expected = {"EQMidFreq": "1000.0", "EQBassFreq": "300.0", "MaxVoices": "250", "SequenceMs": "0",
                "OverlapMs": "8", "Format": "3", "AllowAmplify": "0", "Volume": "100"}
    for name, value in expected.items():
        if ini_value(name) != value:
            fail("%s is %r in the settings file, not %r" % (name, ini_value(name), value))

    # An impulse response picked and then cancelled stays loaded and stored.
    dialog = open_options(window)
    show_page(dialog, "Effects")
    click("Options", "Browse...")
    pick_file("Select Impulse Response file", ir)
    field = control(dialog, pyatspi.ROLE_TEXT, "IR File:")
    wait_for("the response's name shown", lambda: field.queryText().getText(0, -1) == "hall.wav")
    focus_window("Options")
    click("Options", "Cancel")
    wait_for("the dialog closed", lambda: find_window("Options") is None)
    if ini_value("ConvolutionIR") != ir:
        fail("ConvolutionIR is %r after Cancel" % ini_value("ConvolutionIR"))

    # French translates the menu at once; the mid frequency 300 is taken.
    dialog = open_options(window)
    show_page(dialog, "Advanced")
    set_text(dialog, "Mid (200-5k):", "300")
    show_page(dialog, "Playback")
    choose(dialog, "Language:", "Français")
    click("Options", "OK")
    dismiss("Le changement de langue prendra pleinement effet après le redémarrage.")
    bar = menu_bar_of(frame)
    wait_for("the menu in French", lambda: bar[0].name == "Fichier")
    finish(process, frame, "Quitter")
    if ini_value("Language") != "fr" or ini_value("ConvolutionIR") != ir or ini_value("EQMidFreq") != "300.0":
        fail("the settings file lost the language, the response or the mid frequency:\n" + read_ini())


# --- hotkeys ---------------------------------------------------------------

class OtherClient:
    """The second X client of x_client.py."""

    def __init__(self):
        here = os.path.dirname(os.path.abspath(__file__))
        self.process = subprocess.Popen(["/usr/bin/python3", os.path.join(here, "x_client.py")], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)

    def ask(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)


CTRL_ALT = 4 | 8


def assign(window_title, keys):
    focus_window(window_title)
    dialog = find_window(window_title)
    field = control(dialog, pyatspi.ROLE_TEXT, "Hotkey:")
    field.queryComponent().grabFocus()
    key(keys)
    return dialog, field


def hotkeys():
    # Ctrl+Alt+S toggles shuffle; Ctrl+Alt+F7 was stored by an older copy.
    write_ini("[Hotkeys]\nEnabled=1\nCount=2\nHotkey0=3,83,36\nHotkey1=3,118,34\n")
    other = OtherClient()
    process, frame, window = start()
    other_window = other.ask("window")
    time.sleep(1)
    subprocess.run(["xdotool", "windowfocus", "--sync", other_window], check=True)
    key("ctrl+alt+s")
    said("!Shuffle on")
    if other.ask("grab s %d" % CTRL_ALT) != "refused":
        fail("Harkwell's grab of Ctrl+Alt+S is not held")

    dialog = open_options(window)
    show_page(dialog, "Global Hotkeys")
    listing = control(dialog, pyatspi.ROLE_TABLE, "Assigned hotkeys:")
    lines = lambda: [cell.name for cell in pyatspi.findAllDescendants(
        listing, lambda node: node.getRole() in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM))]
    wait_for("the stored lines", lambda: lines() == ["Ctrl+Alt+S - Toggle Shuffle",
                                                     "Ctrl+Alt+F7 - YouTube Search (cannot work)"])
    # The program's own grabs are released while the Assign dialog records
    # keys, and the field's description says each combination.
    click("Options", "Add...")
    assign_dialog, field = assign("Add Global Hotkey", "ctrl+alt+s")
    wait_for("Ctrl+Alt+S recorded", lambda: field.queryText().getText(0, -1) == "Ctrl+Alt+S")
    key("ctrl+alt+k")
    wait_for("Ctrl+Alt+K recorded", lambda: field.queryText().getText(0, -1) == "Ctrl+Alt+K")
    if field.description != "Ctrl+Alt+K":
        fail("the key field's description is %r" % field.description)
    # Another program takes the combination before OK: a key another client
    # has grabbed never reaches the field, so this is how a user meets it.
    if other.ask("grab k %d" % CTRL_ALT) != "granted":
        fail("the other client could not take Ctrl+Alt+K")
    click("Add Global Hotkey", "OK")
    wait_for("the Assign dialog closed", lambda: find_window("Add Global Hotkey") is None)
    said("!Hotkey in use by another program: Ctrl+Alt+K")
    wait_for("the in-use line", lambda: lines()[-1:] == ["Ctrl+Alt+K - Play/Pause (in use)"])
    if "Hotkey2=3,75,0" not in read_ini():
        fail("the new hotkey is not saved:\n" + read_ini())
    if "Shuffle off" in " ".join(spoken()):
        fail("Ctrl+Alt+S fired while the Assign dialog had it")

    # Switched off, the grabs go.
    focus_window("Options")
    set_check(dialog, "Enable global hotkeys", False)
    if other.ask("grab s %d" % CTRL_ALT) != "granted":
        fail("Ctrl+Alt+S is still grabbed with hotkeys off")
    if other.ask("grab XF86AudioPlay 0") != "granted":
        fail("the media keys are still grabbed with hotkeys off")
    click("Options", "OK")
    wait_for("the dialog closed", lambda: find_window("Options") is None)
    if "[Hotkeys]\nEnabled=0\nCount=3" not in read_ini():
        fail("the switch is not saved:\n" + read_ini())
    finish(process, frame)
    other.close()


# --- mpris -----------------------------------------------------------------

def make_song(name, title, seconds=120):
    os.makedirs(MEDIA, exist_ok=True)
    path = os.path.join(MEDIA, name)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=%d" % seconds,
                    "-ac", "2", "-metadata", "title=" + title, "-metadata", "artist=Tester", path], check=True)
    return path


def playerctl(*arguments, player="harkwell"):
    result = subprocess.run(["playerctl", "-p", player, *arguments], capture_output=True, text=True, timeout=10)
    return result.stdout.strip()


class Monitor:
    """The signals the service sends, as gdbus monitor prints them."""

    def __init__(self):
        self.output = open(os.path.join(WORK, "monitor.log"), "w+", encoding="utf-8")
        self.process = subprocess.Popen(["gdbus", "monitor", "--session", "--dest", "org.mpris.MediaPlayer2.harkwell"],
                                        stdout=self.output, stderr=subprocess.DEVNULL)

    def text(self):
        self.output.flush()
        with open(self.output.name, encoding="utf-8") as log:
            return log.read()

    def saw(self, what, pattern):
        wait_for(what, lambda: re.search(pattern, self.text()))

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.output.close()


def player_property(name, destination="org.mpris.MediaPlayer2.harkwell"):
    return subprocess.run(["gdbus", "call", "--session", "--dest", destination, "--object-path",
                           "/org/mpris/MediaPlayer2", "--method", "org.freedesktop.DBus.Properties.Get",
                           "org.mpris.MediaPlayer2.Player", name], capture_output=True, text=True).stdout.strip()


def mpris():
    first, second = make_song("first.ogg", "First Song"), make_song("second.ogg", "Second Song")
    # Both copies of this case run side by side.
    write_ini("[Playback]\nAllowMultipleInstances=1\n")
    process, frame, window = start(first, second)
    wait_for("playing", lambda: playerctl("status") == "Playing")
    if playerctl("metadata", "title") != "First Song" or playerctl("metadata", "artist") != "Tester":
        fail("metadata: %r" % playerctl("metadata"))
    length = int(playerctl("metadata", "mpris:length") or 0)
    if not 119_000_000 <= length <= 121_000_000:
        fail("mpris:length is %r" % length)
    introspection = subprocess.run(
        ["gdbus", "introspect", "--session", "--dest", "org.mpris.MediaPlayer2.harkwell",
         "--object-path", "/org/mpris/MediaPlayer2"], capture_output=True, text=True).stdout
    for interface in ("org.mpris.MediaPlayer2 ", "org.mpris.MediaPlayer2.Player "):
        if "interface " + interface not in introspection:
            fail("no %s in:\n%s" % (interface, introspection))
    if "DesktopEntry = 'harkwell'" not in introspection:
        fail("DesktopEntry missing:\n" + introspection)

    monitor = Monitor()
    time.sleep(1)
    playerctl("play-pause")
    wait_for("paused", lambda: playerctl("status") == "Paused")
    monitor.saw("PlaybackStatus in PropertiesChanged", r"PropertiesChanged.*'PlaybackStatus': <'Paused'>")
    playerctl("position", "30")
    wait_for("at 30 s", lambda: 29.5 <= float(playerctl("position") or 0) <= 31)
    monitor.saw("Seeked after SetPosition", r"Player\.Seeked \(int64 (29|30)\d{6},\)")
    playerctl("position", "10+")
    wait_for("at 40 s", lambda: 39.5 <= float(playerctl("position") or 0) <= 41)
    monitor.saw("Seeked after Seek", r"Player\.Seeked \(int64 (39|40)\d{6},\)")
    playerctl("play")
    wait_for("playing again", lambda: playerctl("status") == "Playing")
    playerctl("volume", "0.5")
    said("!Volume 50%")
    if abs(float(playerctl("volume")) - 0.5) > 0.001:
        fail("the volume reads %r" % playerctl("volume"))
    playerctl("next")
    wait_for("the second song", lambda: playerctl("metadata", "title") == "Second Song")
    playerctl("previous")
    wait_for("the first song again", lambda: playerctl("metadata", "title") == "First Song")
    playerctl("stop")
    wait_for("stopped", lambda: playerctl("status") == "Stopped")
    third = make_song("third song.ogg", "Third Song")
    playerctl("open", "file://" + third.replace(" ", "%20"))
    wait_for("the opened song", lambda: playerctl("metadata", "title") == "Third Song")
    if playerctl("metadata", "xesam:url") != "file://" + third.replace(" ", "%20"):
        fail("xesam:url is %r" % playerctl("metadata", "xesam:url"))

    # The media key, grabbed as an X key where no desktop handles it.
    playerctl("play")
    wait_for("playing", lambda: playerctl("status") == "Playing")
    subprocess.run(["xdotool", "key", "XF86AudioPlay"], check=True)
    wait_for("paused by the media key", lambda: playerctl("status") == "Paused")

    # A second copy publishes itself under an instance name.
    copy = start_program()
    names = lambda: subprocess.run(["playerctl", "-l"], capture_output=True, text=True).stdout.split()
    wait_for("the second copy's name", lambda: "harkwell.instance%d" % copy.pid in names())
    copy.terminate()
    copy.wait(timeout=30)
    monitor.close()
    finish(process, frame)


class IcyStation(http.server.BaseHTTPRequestHandler):
    """An endless MP3 stream with ICY metadata whose title changes after a
    few seconds, as a station announces its next song."""
    payload = b""
    interval = 8000
    titles = ["Tester - First Song", "Tester - Second Song"]

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "audio/mpeg")
        self.send_header("icy-name", "Harkwell Test Radio")
        self.send_header("icy-metaint", str(self.interval))
        self.end_headers()
        started = time.monotonic()
        position = 0
        try:
            while True:
                chunk = (self.payload * 2)[position:position + self.interval]
                position = (position + self.interval) % len(self.payload)
                title = self.titles[0] if time.monotonic() - started < 6 else self.titles[1]
                text = ("StreamTitle='%s';" % title).encode()
                text += b"\0" * (-len(text) % 16)
                self.wfile.write(chunk + bytes([len(text) // 16]) + text)
                time.sleep(0.45)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def log_message(self, *arguments):
        pass


def mpris_radio():
    os.makedirs(MEDIA)
    tone = os.path.join(MEDIA, "radio.mp3")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=660:duration=2",
                    "-ac", "2", "-b:a", "128k", "-write_xing", "0", "-id3v2_version", "0", tone], check=True)
    with open(tone, "rb") as data:
        IcyStation.payload = data.read()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), IcyStation)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    station = os.path.join(MEDIA, "station.m3u")
    with open(station, "w") as listing:
        listing.write("#EXTM3U\nhttp://127.0.0.1:%d/stream\n" % server.server_address[1])
    monitor = Monitor()
    process, frame, _ = start(station)
    wait_for("the first title", lambda: playerctl("metadata", "title") == "Tester - First Song")
    if playerctl("status") != "Playing" or playerctl("metadata", "mpris:length"):
        fail("a live stream: status %r, length %r" % (playerctl("status"), playerctl("metadata", "mpris:length")))
    if player_property("CanSeek") != "(<false>,)":
        fail("CanSeek is %r for a live stream" % player_property("CanSeek"))
    wait_for("the second title", lambda: playerctl("metadata", "title") == "Tester - Second Song", 30)
    monitor.saw("the new title in PropertiesChanged",
                r"PropertiesChanged.*'Metadata': <\{[^\n]*'xesam:title': <'Tester - Second Song'>")
    monitor.close()
    # Quit ends the program as Exit does.
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.mpris.MediaPlayer2.harkwell", "--object-path",
                    "/org/mpris/MediaPlayer2", "--method", "org.mpris.MediaPlayer2.Quit"], check=True,
                   capture_output=True)
    if wait_exit(process) != 0:
        fail("non-zero exit code after Quit")
    server.shutdown()


CASES = {"pages": pages, "values": values, "hotkeys": hotkeys, "mpris": mpris, "mpris_radio": mpris_radio}

if __name__ == "__main__":
    CASES[sys.argv[1]]()
    print("PASS", sys.argv[1])
