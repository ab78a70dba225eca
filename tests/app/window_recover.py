#!/usr/bin/env python3
"""Works in the running editor as a person would, for the recovery test.

usage: window_recover.py edit RECOVER_FOLDER
         A new node titled "Kill survivor" by double-click; then, on a German
         keyboard layout, Shift+7 (which types "/") searches for "Root" and
         the found node is retitled "Found". Waits until a recovery file in
         RECOVER_FOLDER holds both, so that the editor can be killed.
       window_recover.py recover
         Answers the recovery question with Return ("recover"), then quits
         with Ctrl+Q and clicks "save" in the unsaved-changes question.
DISPLAY names the server. The map open in the editor has one node, "Root",
at world (100, 100), and a saved view at the origin with zoom 1.
"""
import glob
import re
import subprocess
import sys
import time
import zipfile

from window_util import canvas_top, until, xdo


def top_windows():
    """The root's children: {id: has a class}. The editor's window has its
    class; SDL's message boxes have none (and no name xdotool finds)."""
    listing = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    found = {}
    for line in listing.splitlines():
        match = re.match(r'\s*(0x[0-9a-f]+) "velku mapper": \((.*?)\)', line)
        if match:
            found[str(int(match.group(1), 16))] = bool(match.group(2).strip())
    return found


def box():
    return next((w for w, has_class in top_windows().items() if not has_class), None)


def viewable(window):
    state = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    return "IsViewable" in state


def editor_window():
    return until(lambda: next((w for w, has_class in top_windows().items() if has_class), None),
                 "the editor's window")


def question_box():
    """SDL's message box, once it is on screen, focused."""
    question = until(lambda: (lambda w: w if w and viewable(w) else None)(box()), "the question")
    xdo("windowfocus", "--sync", question)
    return question


def recovered_text(folder):
    for name in glob.glob(folder + "/*.vkmap"):
        try:
            text = zipfile.ZipFile(name).read("map").decode()
        except Exception:
            continue  # being replaced right now
        if "Kill survivor" in text and "title Found" in text:
            return text
    return None


def edit(folder):
    window = editor_window()
    bar = until(lambda: canvas_top(window), "the editor's first frame")

    def at(x, y):
        return [str(x), str(y + bar)]

    xdo("windowfocus", "--sync", window)
    xdo("mousemove", "--window", window, *at(600, 300), "click", "--repeat", "2", "--delay", "60", "1")
    xdo("type", "--delay", "40", "Kill survivor")
    xdo("mousemove", "--window", window, *at(900, 600), "click", "1")  # keeps the title
    subprocess.run(["setxkbmap", "de"], check=True)
    try:
        xdo("key", "shift+7")  # "/" on this layout
        xdo("type", "--delay", "40", "Root")
        xdo("key", "Return")
        xdo("key", "Escape")  # ends the search; Root keeps the focus
    finally:
        subprocess.run(["setxkbmap", "us"], check=True)
    xdo("type", "--delay", "40", "Found")
    xdo("mousemove", "--window", window, *at(1000, 700), "click", "1")  # not where the last click was: no double click
    until(lambda: recovered_text(folder), "a recovery file with both edits", 60)


def click_middle_button(question):
    """Clicks the middle one of the box's three buttons: SDL lays them out
    in one centred row near the bottom, so the box's centre line crosses the
    middle button; the points are tried upward until the box goes (a
    click that hit no button leaves it standing)."""
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", question], capture_output=True,
                              text=True).stdout
    values = dict(line.split("=") for line in geometry.split() if "=" in line)
    width, height = int(values["WIDTH"]), int(values["HEIGHT"])
    for y in range(height - 6, height // 3, -4):
        if question not in top_windows():
            return
        subprocess.run(["xdotool", "mousemove", "--window", question, str(width // 2), str(y), "click", "1"])
        deadline = time.monotonic() + 0.3
        while question in top_windows() and time.monotonic() < deadline:
            time.sleep(0.02)
    sys.exit("no button found")


def recover():
    window = editor_window()
    question = question_box()
    xdo("key", "Return")  # "recover"
    until(lambda: question not in top_windows(), "the question to go")
    xdo("windowfocus", "--sync", window)
    xdo("key", "ctrl+q")
    click_middle_button(question_box())


if sys.argv[1] == "edit":
    edit(sys.argv[2])
else:
    recover()
