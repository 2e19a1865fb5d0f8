#!/usr/bin/env python3
"""The program's window under a virtual display (Xvfb): minimising the window sends the app to
the background and restoring it brings it back. There is no window manager, so the check marks
the window iconic and normal again through its WM_STATE property, as a window manager does, and
moves it a little (a window manager's configure event). The microphone pads report the pause in
the log ("M1 microphone disabled"), the window host reports both changes.

Exits 77 (skipped) when Xvfb or xdotool is missing, except in CI (the environment variable CI
set), where a missing tool fails the check.

usage: window_check.py PROGRAM
"""
import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xdisplay import Failed, need, start_xvfb, wait_for  # noqa: E402


class X:
    """Just enough Xlib (through ctypes) to set a window's WM_STATE."""

    def __init__(self, display):
        self.lib = ctypes.CDLL("libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XInternAtom.restype = ctypes.c_ulong
        self.lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                             ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
        self.lib.XFlush.argtypes = [ctypes.c_void_p]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = self.lib.XOpenDisplay(display.encode())
        if not self.dpy:
            raise Failed("cannot open the display")
        self.state = self.lib.XInternAtom(self.dpy, b"WM_STATE", 0)

    def set_state(self, window, state):
        data = (ctypes.c_long * 2)(state, 0)       # format 32 items are longs to Xlib
        self.lib.XChangeProperty(self.dpy, window, self.state, self.state, 32, 0, data, 2)
        self.lib.XFlush(self.dpy)

    def close(self):
        self.lib.XCloseDisplay(self.dpy)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    for tool in ("Xvfb", "xdotool"):
        need(tool)
    tmp = tempfile.mkdtemp(prefix="traxelo-mic-window-")
    home, data = os.path.join(tmp, "home"), os.path.join(tmp, "data")
    os.makedirs(home)
    xvfb, display = start_xvfb(1280, 720)
    app = None
    log_path = os.path.join(tmp, "app.log")
    try:
        env = dict(os.environ, DISPLAY=display, HOME=home, TRAXELO_WINDOW_SECONDS="120", TRAXELO_WINDOW_SIZE="960x540")
        # The atom WM_STATE must exist before the program starts, as it does where a window
        # manager runs (the toolkit looks it up once, and only if it exists).
        x = X(display)
        with open(log_path, "w") as log:
            app = subprocess.Popen([program, "--fresh", "--data-dir", data], env=env, stdout=log, stderr=subprocess.STDOUT)

        def logged(text):
            with open(log_path) as f:
                return text in f.read()

        def window():
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.pid)], env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.split()
            return int(out[0]) if out else 0

        wait_for("the window", lambda: logged("window: open") and window() != 0, 60)
        time.sleep(1.0)
        win = window()
        x.set_state(win, 3)                                    # IconicState
        subprocess.run(["xdotool", "windowmove", str(win), "10", "10"], env=env, check=True)
        wait_for("the pause", lambda: logged("window: minimised, the app is paused") and logged("M1 microphone disabled"))
        x.set_state(win, 1)                                    # NormalState
        subprocess.run(["xdotool", "windowmove", str(win), "20", "20"], env=env, check=True)
        wait_for("the resume", lambda: logged("window: restored, the app resumes"))
        x.close()
        print("minimised and restored: the app paused and resumed")
        return 0
    except Failed as e:
        print("FAILED:", e)
        with open(log_path) as f:
            sys.stdout.write(f.read()[-3000:])
        return 1
    finally:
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
