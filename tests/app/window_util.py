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


def _pixels(window, box):
    """The colours of the window's pixels in box, a function of its width
    and height giving (x, y, w, h): rows of (r, g, b). None when the window
    cannot be read."""
    global _display
    if _display is None:
        _display = _x.XOpenDisplay(None)
        if not _display:
            sys.exit("cannot open the display")
    attributes = _Attributes()
    if not _x.XGetWindowAttributes(_display, int(window), ctypes.byref(attributes)):
        return None
    x, y, w, h = box(attributes.width, attributes.height)
    image = _x.XGetImage(_display, int(window), x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
    if not image:
        return None
    rows = []
    for j in range(h):
        row = []
        for i in range(w):
            p = _x.XGetPixel(image, i, j)
            row.append(((p >> 16) & 255, (p >> 8) & 255, p & 255))
        rows.append(row)
    _x.XDestroyImage(image)
    return rows


def canvas_top(window):
    """The menu bar's height, which is where the canvas starts: the row
    below the bar's edge rule, seen by the window's right edge, where no
    menu title is. None until a frame shows the bar."""
    rows = _pixels(window, lambda w, h: (w - 4, 0, 1, min(200, h)))
    colours = [row[0] for row in rows or []]
    if not colours or colours[0] != PANEL:
        return None
    for y in range(1, len(colours)):
        if colours[y - 1] == PANEL_LINE and colours[y] not in (PANEL, PANEL_LINE):
            return y
    return None


def status_quiet(window):
    """Whether the right half of the status line shows nothing in gold: no
    progress of documents being read and no fresh message, only the dim
    hint."""
    rows = _pixels(window, lambda w, h: (w // 2, h - 20, w // 2, 16))
    if rows is None:
        return False
    return not any(r >= 130 and r - b >= 60 for row in rows for (r, g, b) in row)


def editor(name="^velku mapper$"):
    """The editor's window, focused once its first frame is on screen, and
    the height of its menu bar: a world point (x, y) in a view at the
    origin and zoom 1 is the window point (x, y + that height)."""
    window = subprocess.run(["xdotool", "search", "--sync", "--name", name], check=True,
                            capture_output=True, text=True, timeout=30).stdout.split()[0]
    bar = until(lambda: canvas_top(window), "the editor's first frame")
    xdo("windowfocus", "--sync", window)
    return window, bar
