#!/usr/bin/env python3
"""Searches inside the documents and reads one in place, as a person would,
with X key events from xdotool: ":grep bravoword", Down, Return (the second
hit's node is chosen and its collapsed parent opens), ":accent gold" on it,
":preview", Page Down, Escape, ":body read" to show the keys reach the map
again, ":w", Ctrl+Q.

usage: window_papers.py INDEX_FOLDER COUNT [SHOT_FOLDER]   (DISPLAY names the server)
It waits until the editor's text cache in INDEX_FOLDER holds COUNT files,
so the documents have been read before it searches. With SHOT_FOLDER it
leaves pictures of the results panel and the preview there.
"""
import os
import subprocess
import sys
import time

from window_util import editor, status_quiet, until, xdo

index, count = sys.argv[1], int(sys.argv[2])
shots = sys.argv[3] if len(sys.argv) > 3 else None


def command(text):
    xdo("type", "--delay", "40", ":" + text)
    xdo("key", "Return")


def shot(name):
    if shots:
        time.sleep(1.0)
        tool = "/work/shared/tools/x11shot.py"
        subprocess.run(["python3", tool, os.path.join(shots, name), window], check=False)


def cached():
    try:
        return len([f for f in os.listdir(index) if f.endswith(".vktext")])
    except FileNotFoundError:
        return 0


window, _ = editor()
until(lambda: cached() >= count, "the documents to be read", 60)
# The last result reaches the window after its cache file is written.
until(lambda: status_quiet(window), "the status line to stop showing the reading", 60)
command("grep bravoword")
shot("results.png")
xdo("key", "Down")
xdo("key", "Return")
command("accent gold")
command("preview")
xdo("key", "Next")  # Page Down
shot("preview.png")
xdo("key", "Escape")
command("body read")
command("w")
xdo("key", "ctrl+q")
