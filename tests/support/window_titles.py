#!/usr/bin/env python3
"""Starts a program on the current X display and waits until one of its top-level windows is
titled as expected, then ends the program. Exit status 0 when the title showed, 1 when the
program ended or the time ran out first (the titles seen are printed).

    window_titles.py --wait TITLE [--seconds N] -- PROGRAM [ARGS...]
"""
import argparse
import ctypes
import ctypes.util
import subprocess
import sys
import time


def open_display():
    x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                             ctypes.POINTER(ctypes.c_uint)]
    x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                     ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                     ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                     ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_void_p)]
    x.XFree.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("window_titles: no X display")
    return x, display


def _children(x, display, window):
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not x.XQueryTree(display, window, ctypes.byref(root), ctypes.byref(parent),
                        ctypes.byref(children), ctypes.byref(count)):
        return []
    found = [children[i] for i in range(count.value)]
    if children:
        x.XFree(children)
    return found


def _property(x, display, window, name, kind):
    """The property's bytes, or None when the window has none."""
    got, fmt = ctypes.c_ulong(), ctypes.c_int()
    items, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    if x.XGetWindowProperty(display, window, name, 0, 1024, 0, kind, ctypes.byref(got),
                            ctypes.byref(fmt), ctypes.byref(items), ctypes.byref(after),
                            ctypes.byref(data)) != 0 or not data.value:
        return None
    size = items.value * (fmt.value // 8 if fmt.value != 32 else ctypes.sizeof(ctypes.c_long))
    value = ctypes.string_at(data.value, size)
    x.XFree(data)
    return value


def titles(x, display):
    """The _NET_WM_NAME of each top-level window: a child of the root window, or under a window
    manager the child of the frame it put around the window."""
    name = x.XInternAtom(display, b"_NET_WM_NAME", 0)
    utf8 = x.XInternAtom(display, b"UTF8_STRING", 0)
    found = []
    for top in _children(x, display, x.XDefaultRootWindow(display)):
        for window in [top] + _children(x, display, top):
            title = _property(x, display, window, name, utf8)
            if title is not None:
                found.append(title.decode("utf-8", "replace"))
                break
    return found


def has_window_manager(x, display):
    """Whether a window manager has announced itself on the root window."""
    check = x.XInternAtom(display, b"_NET_SUPPORTING_WM_CHECK", 0)
    window = x.XInternAtom(display, b"WINDOW", 0)
    return _property(x, display, x.XDefaultRootWindow(display), check, window) is not None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wait", required=True, metavar="TITLE")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("program", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.program[1:] if args.program[:1] == ["--"] else args.program

    x, display = open_display()
    program = subprocess.Popen(command)
    seen = set()
    try:
        deadline = time.monotonic() + args.seconds
        while time.monotonic() < deadline and program.poll() is None:
            now = titles(x, display)
            seen.update(now)
            if args.wait in now:
                return 0
            time.sleep(0.2)
        print("window_titles: no window titled %r; seen: %s" % (args.wait, sorted(seen) or "none"))
        return 1
    finally:
        if program.poll() is None:
            program.terminate()
            try:
                program.wait(10)
            except subprocess.TimeoutExpired:
                program.kill()
                program.wait()


if __name__ == "__main__":
    sys.exit(main())
