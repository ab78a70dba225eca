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

bar = 28  # the menu bar's height, about, with the default interface font


def xdo(*args):
    subprocess.run(["xdotool", *args], check=True)
    time.sleep(0.25)


def visible():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                           capture_output=True, text=True)
    return found.stdout.split()


def choose(editor, key, path):
    before = set(visible())
    xdo("key", key)
    dialog = None
    for _ in range(300):  # a safety net of a minute, not a measurement
        fresh = [w for w in visible() if w not in before and w != editor]
        if fresh:
            dialog = fresh[-1]
            break
        time.sleep(0.2)
    if dialog is None:
        sys.exit("no file dialog appeared")
    time.sleep(1.5)  # the chooser's first frames
    xdo("windowfocus", "--sync", dialog)
    xdo("key", "ctrl+l")
    xdo("type", "--delay", "20", path)
    time.sleep(0.5)
    xdo("key", "Return")
    for _ in range(300):
        if dialog not in visible():
            break
        time.sleep(0.2)
    time.sleep(1.0)  # the answer reaches the editor's main loop
    xdo("windowfocus", "--sync", editor)


editor = subprocess.run(["xdotool", "search", "--sync", "--name", "^velku mapper$"], check=True,
                        capture_output=True, text=True, timeout=30).stdout.split()[0]
time.sleep(1.0)  # the first frames
xdo("windowfocus", "--sync", editor)
if sys.argv[1] == "open":
    choose(editor, "ctrl+o", sys.argv[2])
    xdo("type", "--delay", "40", ":outline " + sys.argv[3])
    xdo("key", "Return")
else:
    xdo("mousemove", "--window", editor, "150", str(120 + bar), "click", "1")
    choose(editor, "ctrl+d", sys.argv[2])
    xdo("key", "ctrl+s")
xdo("key", "ctrl+q")
