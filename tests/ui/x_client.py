#!/usr/bin/python3
"""A second X client for the hotkey tests, over Xlib through ctypes: it maps a
window of its own (so another program than Harkwell has the focus) and grabs
key combinations on the root window when asked, reporting whether the server
granted them. Commands on standard input, one per line, answers on standard
output:
    window            -> the window id, once it is mapped
    grab KEYSYM MASK  -> "granted" or "refused" (BadAccess)
    ungrab KEYSYM MASK
"""
import ctypes
import ctypes.util
import sys

xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
xlib.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xlib.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XStringToKeysym.restype = ctypes.c_ulong
xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xlib.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_int]
xlib.XUngrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong]


class XErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p), ("resourceid", ctypes.c_ulong),
                ("serial", ctypes.c_ulong), ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(XErrorEvent))
errors = []


@ERROR_HANDLER
def on_error(_display, event):
    errors.append(event.contents.error_code)
    return 0


xlib.XSetErrorHandler(on_error)
display = xlib.XOpenDisplay(None)
if not display:
    sys.exit("no X display")
root = xlib.XDefaultRootWindow(display)


def grab(keysym, mask, release=False):
    code = xlib.XKeysymToKeycode(display, xlib.XStringToKeysym(keysym.encode()))
    del errors[:]
    if release:
        xlib.XUngrabKey(display, code, mask, root)
    else:
        xlib.XGrabKey(display, code, mask, root, 0, 1, 1)
    xlib.XSync(display, 0)
    return "refused" if errors else "granted"


for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == "window":
        window = xlib.XCreateSimpleWindow(display, root, 600, 400, 200, 100, 0, 0, 0xFFFFFF)
        xlib.XStoreName(display, window, b"Other program")
        xlib.XMapWindow(display, window)
        xlib.XSync(display, 0)
        print(window, flush=True)
    elif words[0] in ("grab", "ungrab"):
        print(grab(words[1], int(words[2]), words[0] == "ungrab"), flush=True)
