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

bar = 28


def xdo(*args):
    subprocess.run(["xdotool", *args], check=True)
    time.sleep(0.25)


def at(x, y):
    return [str(x), str(y + bar)]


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


def until(what, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline:
        got = what()
        if got:
            return got
        time.sleep(0.1)
    sys.exit("gave up waiting")


def editor_window():
    return until(lambda: next((w for w, has_class in top_windows().items() if has_class), None))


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
    time.sleep(1.0)  # the first frames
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
    xdo("mousemove", "--window", window, *at(900, 600), "click", "1")
    until(lambda: recovered_text(folder), 60)


def click_middle_button(question):
    """Clicks the middle one of the box's three buttons: SDL lays them out
    in one centred row near the bottom, so the box's centre line crosses the
    middle button; the points are tried upward until the box goes."""
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", question], capture_output=True,
                              text=True).stdout
    values = dict(line.split("=") for line in geometry.split() if "=" in line)
    width, height = int(values["WIDTH"]), int(values["HEIGHT"])
    for y in range(height - 6, height // 3, -4):
        if question not in top_windows():
            return
        subprocess.run(["xdotool", "mousemove", "--window", question, str(width // 2), str(y), "click", "1"])
        time.sleep(0.15)
    sys.exit("no button found")


def recover():
    window = editor_window()
    question = until(box)
    time.sleep(0.5)
    xdo("windowfocus", "--sync", question)
    xdo("key", "Return")  # "recover"
    until(lambda: question not in top_windows())
    xdo("windowfocus", "--sync", window)
    xdo("key", "ctrl+q")
    question = until(box)
    time.sleep(0.5)
    click_middle_button(question)


if sys.argv[1] == "edit":
    edit(sys.argv[2])
else:
    recover()
