#!/usr/bin/env python3
"""Chooses files in the editor's real file dialogs (zenity's GTK chooser)
as a person would, with X key and pointer events from xdotool.

usage: window_dialogs.py open MAP OUTLINE   Ctrl+O chooses MAP, then ":outline OUTLINE"
       window_dialogs.py attach FILE        a click on the node "Root" at world
                                            (100, 100), Ctrl+D chooses FILE, Ctrl+S
Both end with Ctrl+Q. DISPLAY names the server; the chooser is any visible
window that appears after the key, and Ctrl+L opens its location field.
"""
import subprocess
import sys
import time

from window_util import editor, until, xdo


def visible():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                           capture_output=True, text=True)
    return found.stdout.split()


def choose(window, key, path):
    before = set(visible())
    xdo("key", key)
    dialog = until(lambda: ([w for w in visible() if w not in before and w != window] or [None])[-1],
                   "a file dialog", 60)
    # GTK maps the chooser before its file list and key bindings are
    # ready, and shows nothing a script could wait for.
    time.sleep(1.5)
    xdo("windowfocus", "--sync", dialog)
    xdo("key", "ctrl+l")
    xdo("type", "--delay", "20", path)
    time.sleep(0.5)  # the location field's completion settles before Return
    xdo("key", "Return")
    until(lambda: dialog not in visible(), "the dialog to close", 60)
    # The answer comes to the editor's loop from the dialog's own thread, in
    # no order with the keys that follow, and changes nothing on screen
    # that is certain to differ.
    time.sleep(1.0)
    xdo("windowfocus", "--sync", window)


window, bar = editor()
if sys.argv[1] == "open":
    choose(window, "ctrl+o", sys.argv[2])
    xdo("type", "--delay", "40", ":outline " + sys.argv[3])
    xdo("key", "Return")
else:
    xdo("mousemove", "--window", window, "150", str(120 + bar), "click", "1")
    choose(window, "ctrl+d", sys.argv[2])
    xdo("key", "ctrl+s")
xdo("key", "ctrl+q")
