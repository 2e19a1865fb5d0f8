#!/usr/bin/env python3
"""The program's window under a virtual display (Xvfb), with windows of this check's own over it:
a window that covers only part of it leaves it drawing; one that covers all of it stops the
drawing, like minimising does; taking it away brings the drawing back. A row plays meanwhile
(a click starts pad A1), so its progress bar and the clock's hand move and the window would
otherwise draw every frame. The window host reports each change with the frames drawn so far.

Exits 77 (skipped) when Xvfb or xdotool is missing, except in CI (the environment variable CI
set), where a missing tool fails the check.

usage: window_cover_check.py PROGRAM
"""
import ctypes
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xdisplay import Failed, need, start_xvfb, wait_for  # noqa: E402

SCREEN = (1280, 720)


class Cover:
    """A plain window of this check's own (Xlib through ctypes), mapped on top of the others."""

    def __init__(self, display):
        self.lib = ctypes.CDLL("libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.lib.XCreateSimpleWindow.restype = ctypes.c_ulong
        self.lib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                                 ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                                 ctypes.c_ulong]
        for name in ("XMapRaised", "XUnmapWindow"):
            getattr(self.lib, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.lib.XMoveResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                               ctypes.c_uint, ctypes.c_uint]
        self.lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = self.lib.XOpenDisplay(display.encode())
        if not self.dpy:
            raise Failed("cannot open the display")
        root = self.lib.XDefaultRootWindow(self.dpy)
        self.window = self.lib.XCreateSimpleWindow(self.dpy, root, 0, 0, 10, 10, 0, 0, 0x336699)

    def show(self, x, y, width, height):
        self.lib.XMoveResizeWindow(self.dpy, self.window, x, y, width, height)
        self.lib.XMapRaised(self.dpy, self.window)
        self.lib.XSync(self.dpy, 0)

    def hide(self):
        self.lib.XUnmapWindow(self.dpy, self.window)
        self.lib.XSync(self.dpy, 0)

    def close(self):
        self.lib.XCloseDisplay(self.dpy)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    for tool in ("Xvfb", "xdotool"):
        need(tool)
    tmp = tempfile.mkdtemp(prefix="traxelo-window-cover-")
    home, data = os.path.join(tmp, "home"), os.path.join(tmp, "data")
    os.makedirs(home)
    xvfb, display = start_xvfb(*SCREEN)
    app = None
    cover = None
    log_path = os.path.join(tmp, "app.log")

    def log_text():
        with open(log_path) as f:
            return f.read()

    def drawn(kind):
        """The frames drawn at each report of `kind` ("covered" or "uncovered"), in order."""
        pattern = r"window: %s (?:by other windows )?after (\d+) frames drawn" % kind
        return [int(n) for n in re.findall(pattern, log_text())]

    try:
        env = dict(os.environ, DISPLAY=display, HOME=home, TRAXELO_WINDOW_SECONDS="120", TRAXELO_WINDOW_SIZE="960x540")
        with open(log_path, "w") as log:
            # The tour seen: on a fresh start its overlay would take the click.
            app = subprocess.Popen([program, "--fresh", "--set", "int", "mainTutor", "1", "--data-dir", data], env=env,
                                   stdout=log, stderr=subprocess.STDOUT)

        def window():
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.pid)], env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.split()
            return int(out[0]) if out else 0

        wait_for("the window", lambda: "window: open" in log_text() and window() != 0, 60)
        time.sleep(1.0)
        win = window()
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(win)], env=env,
                                  stdout=subprocess.PIPE, text=True, check=True).stdout
        g = dict(line.split("=", 1) for line in geometry.split())
        x, y, width, height = int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])
        # Pad A1 (the first of the Drums row), where the main screen has it at any window size.
        subprocess.run(["xdotool", "mousemove", str(x + int(width * 0.133)), str(y + int(height * 0.207)), "click", "1"],
                       env=env, check=True)
        wait_for("pad A1 to play", lambda: "nameButton=bDrum1" in log_text(), 10)
        time.sleep(1.0)

        cover = Cover(display)
        # Half of the window covered: it goes on drawing, and says nothing.
        cover.show(x, y, width // 2, height)
        time.sleep(1.5)
        if drawn("covered"):
            raise Failed("a window covering half of it stopped the drawing")
        # All of it covered: the drawing stops until the cover goes.
        cover.show(0, 0, SCREEN[0], SCREEN[1])
        wait_for("the window to be covered", lambda: len(drawn("covered")) == 1, 10)
        time.sleep(2.0)
        cover.hide()
        wait_for("the window to be uncovered", lambda: len(drawn("uncovered")) == 1, 10)
        time.sleep(2.0)
        # Covered again, to read how much it drew after it was uncovered.
        cover.show(0, 0, SCREEN[0], SCREEN[1])
        wait_for("the window to be covered again", lambda: len(drawn("covered")) == 2, 10)
        covered, uncovered = drawn("covered"), drawn("uncovered")
        print("frames drawn: %d when covered, %d when uncovered 2 s later, %d when covered again 2 s after that"
              % (covered[0], uncovered[0], covered[1]))
        # The one frame allowed is the uncovered part the server asks for at the moment the
        # cover goes, which may be drawn before the report.
        if uncovered[0] - covered[0] > 1:
            raise Failed("%d frames were drawn while the window was covered" % (uncovered[0] - covered[0]))
        if covered[1] - uncovered[0] < 5:
            raise Failed("the window did not draw again once uncovered (%d frames)" % (covered[1] - uncovered[0]))
        print("ok: nothing was drawn while the window was covered whole; half covered and uncovered it drew")
        return 0
    except Failed as e:
        print("FAILED:", e)
        sys.stdout.write(log_text()[-3000:])
        return 1
    finally:
        if cover is not None:
            cover.close()
        if app is not None:
            app.terminate()
            try:
                app.wait(10)
            except subprocess.TimeoutExpired:
                app.kill()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
