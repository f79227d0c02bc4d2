#!/usr/bin/python3
"""The real program's scheduler through AT-SPI, the transcript and the sound
SDL's disk driver received. The check runs every second here
(HARKWELL_SCHEDULER_PERIOD_MS), so the test waits only for the wall clock to
reach the minute it typed.

schedule: Ctrl+S lists the events; Add fills the form (name, the file, the
          date and time one minute ahead through their labelled spin
          controls, each read with its name and value), OK says "Schedule
          added"; the event fires at its minute, says "Scheduled event:
          NAME" and the file is heard; Enter on its line turns it on and
          off again.
"""
import os
import subprocess
import sys
import time

import pyatspi

from playback_test import MEDIA, RATE, make_tone, output_samples, said, tone_of
from ui_driver import choose_exit, fail, find_frame, find_window, spoken, start_program, wait_exit, wait_for, window_id

EVENT = "Tone at a minute"


def descendants(root, role):
    return pyatspi.findAllDescendants(root, lambda node: node.getRole() == role)


def list_rows(dialog):
    return [node.name for node in pyatspi.findAllDescendants(
        dialog, lambda node: node.getRole() in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM))]


def button(dialog, name):
    found = pyatspi.findDescendant(dialog, lambda node: node.getRole() == pyatspi.ROLE_PUSH_BUTTON
                                   and (node.name or "").replace("_", "") == name)
    if found is None:
        fail("no button %r" % name)
    return found


def spin_named(dialog, name):
    return next((node for node in descendants(dialog, pyatspi.ROLE_SPIN_BUTTON) if node.name == name), None)


def set_spin(dialog, name, value):
    spin = spin_named(dialog, name)
    if spin is None:
        names = [node.name for node in descendants(dialog, pyatspi.ROLE_SPIN_BUTTON)]
        fail("no spin control named %r among %r" % (name, names))
    spin.queryValue().currentValue = value
    wait_for("%s at %d" % (name, value), lambda: int(spin.queryValue().currentValue) == value)


def labels_of(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(index).name for index in range(relation.getNTargets())]
    return names


def text_field_after(dialog, label):
    """The text field that label is the label of, once the new dialog's tree
    has its relations (they can come a moment after the window)."""
    def find():
        for node in descendants(dialog, pyatspi.ROLE_TEXT):
            if label in labels_of(node):
                return node
        return None
    return wait_for("a text field labelled %r" % label, find, 10)


def fill_form(form, song, when):
    name = text_field_after(form, "Name:")
    name.queryEditableText().setTextContents(EVENT)
    text_field_after(form, "File:").queryEditableText().setTextContents(song)
    # Each part of the date and time is a spin control with a name and a value.
    for label, value in (("Year:", when.tm_year), ("Month:", when.tm_mon), ("Day:", when.tm_mday),
                         ("Hour:", when.tm_hour), ("Minute:", when.tm_min)):
        set_spin(form, label, value)
    for spin in descendants(form, pyatspi.ROLE_SPIN_BUTTON):
        if spin.name not in labels_of(spin):
            fail("the spin control %r is not labelled by its name (%r)" % (spin.name, labels_of(spin)))


def schedule():
    os.makedirs(MEDIA)
    song = make_tone("tone.wav", 660, 20, "Scheduled tone")
    os.environ["HARKWELL_SCHEDULER_PERIOD_MS"] = "1000"
    process = start_program()
    frame = wait_for("the Harkwell frame", find_frame)
    window = window_id()

    subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "ctrl+s"], check=True)
    scheduler = wait_for("the Scheduler dialog", lambda: find_window("Scheduler"))
    listing = wait_for("its list", lambda: pyatspi.findDescendant(
        scheduler, lambda node: node.getRole() in (pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE)))
    if not (listing.name or "").startswith("Scheduled events (Enter = toggle"):
        fail("the list is named %r" % listing.name)

    # A button that opens a modal dialog is pressed with its key: an AT-SPI
    # action would wait for the dialog to close.
    button(scheduler, "Add...")
    subprocess.run(["xdotool", "key", "alt+a"], check=True)
    form = wait_for("the Add Scheduled Event dialog", lambda: find_window("Add Scheduled Event"))
    # One minute ahead, seconds dropped: the next minute boundary.
    when = time.localtime(time.time() + 60)
    fill_form(form, song, when)
    button(form, "OK").queryAction().doAction(0)
    said("!Schedule added")
    line = "[On] %s - Play @ %s (Once)" % (EVENT, time.strftime("%Y-%m-%d %H:%M", when))
    wait_for("the new line", lambda: line in list_rows(scheduler))
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    wait_for("the Scheduler closed", lambda: find_window("Scheduler") is None)

    # The check runs every second: the event fires within a second or two of its minute.
    due = time.mktime(when) - when.tm_sec
    wait_for("the event's announcement", lambda: any("Scheduled event: " + EVENT in text for text in spoken()),
             seconds=max(due - time.time(), 0) + 20)
    if time.time() < due:
        fail("the event fired before its minute")
    wait_for("the tone on the output", lambda: heard(660))

    subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "ctrl+s"], check=True)
    scheduler = wait_for("the Scheduler dialog again", lambda: find_window("Scheduler"))
    fired = line.replace("[On]", "[Off]")
    wait_for("the fired event off", lambda: list_rows(scheduler) == [fired])
    subprocess.run(["xdotool", "key", "Return"], check=True)
    said("!Enabled")
    wait_for("the event on", lambda: list_rows(scheduler) == [line])
    subprocess.run(["xdotool", "key", "Return"], check=True)
    said("!Disabled")
    wait_for("the event off again", lambda: list_rows(scheduler) == [fired])
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    wait_for("the Scheduler closed", lambda: find_window("Scheduler") is None)

    choose_exit(frame, "Exit")
    if wait_exit(process) != 0:
        fail("non-zero exit code")


def heard(frequency):
    samples = output_samples()
    frames = len(samples) // 2
    if frames < RATE:
        return False
    found, level = tone_of(samples, frames - RATE // 2, RATE // 4)
    return abs(found - frequency) < 15 and level > 0.05


CASES = {"schedule": schedule}

if __name__ == "__main__":
    CASES[sys.argv[1]]()
    print("PASS " + sys.argv[1])
