#!/usr/bin/env python3
"""Turns a PDF's notes into nodes in the running editor as a person would:
a click on the node that holds the PDF, ":notes" typed twice (the second
adds nothing), ":w" typed, Ctrl+Q.

usage: window_notes.py   (DISPLAY names the server)
The map open in the editor has one node, "Paper", at world (100, 100), 208
wide, with the PDF embedded, and a saved view at the origin with zoom 1, so
a world point (x, y) is the window point (x, y + the menu bar's height).
"""
from window_util import editor, xdo

window, bar = editor()
xdo("mousemove", "--window", window, "150", str(120 + bar), "click", "1")
for _ in range(2):
    xdo("type", "--delay", "40", ":notes")
    xdo("key", "Return")
xdo("type", "--delay", "40", ":w")
xdo("key", "Return")
xdo("key", "ctrl+q")
