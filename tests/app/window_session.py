#!/usr/bin/env python3
"""Edits a map in the running editor as a person would, with X key and
pointer events from xdotool: a new node by double-click, a child by Tab, a
node dragged, undo and redo, ":w" typed, Ctrl+Q.

usage: window_session.py   (DISPLAY names the server)
The map open in the editor has one node, "Root", at world (100, 100), 208
wide, and a saved view at the origin with zoom 1, so a world point (x, y)
is the window point (x, y + the menu bar's height).
"""
from window_util import editor, xdo

window, bar = editor()


def at(x, y):
    return [str(x), str(y + bar)]


xdo("mousemove", "--window", window, *at(600, 300), "click", "--repeat", "2", "--delay", "60", "1")
xdo("type", "--delay", "40", "Field notes")
xdo("key", "Tab")
xdo("type", "--delay", "40", "Child")
xdo("key", "Return")  # keeps the child's title and opens a sibling
xdo("key", "Escape")  # the empty sibling goes again
# Root moves 100 to the right and 40 down, in steps as a hand would.
xdo("mousemove", "--window", window, *at(150, 122), "mousedown", "1")
for step in range(1, 6):
    xdo("mousemove", "--window", window, *at(150 + 20 * step, 122 + 8 * step))
xdo("mouseup", "1")
xdo("key", "ctrl+z")
xdo("key", "ctrl+shift+z")
xdo("type", "--delay", "40", ":w")
xdo("key", "Return")
xdo("key", "ctrl+q")
