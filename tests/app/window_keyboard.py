#!/usr/bin/env python3
"""Keyboard work in the running editor with real X events from xdotool: a
title typed, a word selected with Shift+Ctrl+Left and cut, pasted into
another node's title, a branch with a document copied and pasted under
another node, an outline put on the clipboard by another program (Tk)
pasted as nodes, Ctrl+S, Ctrl+Q.

usage: window_keyboard.py MAP   (DISPLAY names the server)
The map holds "Branch" at world (100, 250) with a document and a child,
and "Target" at (100, 400), each 208 wide, with the view at the origin and
zoom 1: a world point (x, y) is the window point (x, y + the menu bar's
height). The end waits for the saved file to change.
"""
import os
import sys
import tkinter

from window_util import editor, until, xdo

path = sys.argv[1]
window, bar = editor()


def at(x, y):
    return [str(x), str(y + bar)]


def click(window, x, y, repeat=1):
    xdo("mousemove", "--window", window, *at(x, y), "click", "--repeat", str(repeat), "--delay", "60", "1")


before = os.stat(path).st_mtime_ns

click(window, 700, 600, repeat=2)  # a new node, its title open
xdo("type", "--delay", "30", "alpha beta")
xdo("key", "shift+ctrl+Left")
xdo("key", "ctrl+x")
click(window, 150, 420)  # keeps "alpha " and selects Target
xdo("key", "F2")
xdo("type", "--delay", "30", " ")
xdo("key", "ctrl+v")
click(window, 900, 480)  # keeps "Target beta"
click(window, 150, 270)  # Branch
xdo("key", "ctrl+c")
click(window, 150, 420)  # Target
xdo("key", "ctrl+v")

# Another program's clipboard: Tk owns it and answers the editor's request
# while this script waits for the save below.
tk = tkinter.Tk()
tk.withdraw()
tk.clipboard_clear()
tk.clipboard_append("- Reading\n  - Paper one\n  - Paper two\n")
tk.update()
click(window, 900, 480)  # nothing selected: the paste goes to the middle
xdo("key", "ctrl+v")
xdo("key", "ctrl+s")



def saved():
    tk.update()
    return os.stat(path).st_mtime_ns != before


until(saved, "the map to be saved")
xdo("key", "ctrl+q")
