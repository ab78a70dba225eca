#!/usr/bin/env python3
"""Asks the X window titled "velku mapper" to close, the way a window manager
does: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW.

usage: window_close.py   (DISPLAY names the server; waits up to 20 s for the window)
"""
import ctypes
import sys
import time

x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                         ctypes.POINTER(ctypes.c_uint)]
x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


def find(d, w, title):
    name = ctypes.c_char_p()
    if x.XFetchName(d, w, ctypes.byref(name)) and name.value == title:
        return w
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    kids, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not x.XQueryTree(d, w, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(kids), ctypes.byref(n)):
        return None
    for i in range(n.value):
        found = find(d, kids[i], title)
        if found:
            return found
    return None


def main():
    d = x.XOpenDisplay(None)
    if not d:
        sys.exit("no display")
    deadline = time.time() + 20
    w = None
    while w is None and time.time() < deadline:
        w = find(d, x.XDefaultRootWindow(d), b"velku mapper")
        if w is None:
            time.sleep(0.1)
    if w is None:
        sys.exit("no window")
    # The message waits in the program's queue until its loop reads it.
    e = Event()
    e.client.type = 33  # ClientMessage
    e.client.window = w
    e.client.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
    e.client.format = 32
    e.client.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
    e.client.data[1] = 0  # CurrentTime
    x.XSendEvent(d, w, 0, 0, ctypes.byref(e))
    x.XFlush(d)


main()
