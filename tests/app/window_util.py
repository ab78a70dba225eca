"""What the scripts that drive the editor under Xvfb share.

X delivers a client's events in the order they were sent, so nothing waits
between two of them: a key typed after a click is handled after the click.
A script waits only for what happens outside that order (a window appears,
the first frame is on screen, a file is written), by asking again until a
deadline.
"""
import ctypes
import ctypes.util
import subprocess
import sys
import time

PANEL = (19, 18, 24)       # the menu bar
PANEL_LINE = (33, 31, 38)  # the rule along its bottom edge


def xdo(*args):
    subprocess.run(["xdotool", *args], check=True)


def until(what, why, seconds=30):
    """what()'s first true answer, asked until seconds have passed."""
    deadline = time.monotonic() + seconds
    while True:
        got = what()
        if got:
            return got
        if time.monotonic() > deadline:
            sys.exit("gave up waiting for " + why)
        time.sleep(0.05)


class _Image(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int)]


class _Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("rest", ctypes.c_byte * 256)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_x = ctypes.CDLL(ctypes.util.find_library("X11"))
_x.XOpenDisplay.restype = ctypes.c_void_p
_x.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_Attributes)]
_x.XGetImage.restype = ctypes.POINTER(_Image)
_x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                         ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x.XGetPixel.restype = ctypes.c_ulong
_x.XGetPixel.argtypes = [ctypes.POINTER(_Image), ctypes.c_int, ctypes.c_int]
_x.XDestroyImage.argtypes = [ctypes.POINTER(_Image)]
_x.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
_ignore = _ERROR_HANDLER(lambda display, event: 0)  # a window not yet viewable
_x.XSetErrorHandler(_ignore)
_display = None


def _column(window, x, rows):
    """The colours of the window's pixels at x in rows 0..rows-1, or None."""
    global _display
    if _display is None:
        _display = _x.XOpenDisplay(None)
        if not _display:
            sys.exit("cannot open the display")
    attributes = _Attributes()
    if not _x.XGetWindowAttributes(_display, window, ctypes.byref(attributes)):
        return None
    rows = min(rows, attributes.height)
    if x < 0:
        x += attributes.width
    image = _x.XGetImage(_display, window, x, 0, 1, rows, 0xFFFFFFFF, 2)  # ZPixmap
    if not image:
        return None
    colours = []
    for y in range(rows):
        p = _x.XGetPixel(image, 0, y)
        colours.append(((p >> 16) & 255, (p >> 8) & 255, p & 255))
    _x.XDestroyImage(image)
    return colours


def canvas_top(window):
    """The menu bar's height, which is where the canvas starts: the row
    below the bar's edge rule, seen by the window's right edge, where no
    menu title is. None until a frame shows the bar."""
    colours = _column(int(window), -4, 200)
    if not colours or colours[0] != PANEL:
        return None
    for y in range(1, len(colours)):
        if colours[y - 1] == PANEL_LINE and colours[y] not in (PANEL, PANEL_LINE):
            return y
    return None


def editor(name="^velku mapper$"):
    """The editor's window, focused once its first frame is on screen, and
    the height of its menu bar: a world point (x, y) in a view at the
    origin and zoom 1 is the window point (x, y + that height)."""
    window = subprocess.run(["xdotool", "search", "--sync", "--name", name], check=True,
                            capture_output=True, text=True, timeout=30).stdout.split()[0]
    bar = until(lambda: canvas_top(window), "the editor's first frame")
    xdo("windowfocus", "--sync", window)
    return window, bar
