#!/usr/bin/env python3
"""The desktop's screen saver while the program's window runs, under a virtual display (Xvfb)
whose screen saver starts after 2 s without input: before the program starts it does start; while
the window is open (the main screen keeps the app awake) it does not, however long the display
is left alone; the window gives it back as it closes (after 30 s), and it starts again.

The screen saver's state is read from the X server through the X screen saver extension
(libXss, loaded with ctypes). Exits 77 (skipped) when Xvfb, xdotool or libXss is missing,
except in CI (the environment variable CI set), where a missing tool fails the check.

usage: screen_saver_check.py PROGRAM
"""
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import sys
import tempfile
import time

TIMEOUT = 2                 # the screen saver's time-out, seconds without input
ON = 1                      # ScreenSaverOn


class Failed(Exception):
    pass


class Info(ctypes.Structure):
    _fields_ = [("window", ctypes.c_ulong), ("state", ctypes.c_int), ("kind", ctypes.c_int),
                ("til_or_since", ctypes.c_ulong), ("idle", ctypes.c_ulong), ("eventMask", ctypes.c_ulong)]


class Saver:
    """The screen saver's state on one display."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xss = ctypes.CDLL("libXss.so.1")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xss.XScreenSaverQueryInfo.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(Info)]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise Failed("cannot open the display " + display)
        self.root = self.x11.XDefaultRootWindow(self.dpy)

    def set_timeout(self, seconds):
        self.x11.XSetScreenSaver.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_int]
        self.x11.XSetScreenSaver(self.dpy, seconds, 0, 1, 1)
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XFlush(self.dpy)

    def on(self):
        info = Info()
        if not self.xss.XScreenSaverQueryInfo(self.dpy, self.root, ctypes.byref(info)):
            raise Failed("the X server has no screen saver extension")
        return info.state == ON

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


def wait_for(what, condition, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.1)
    raise Failed("timed out waiting for " + what)


def stays_off(saver, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if saver.on():
            return False
        time.sleep(0.1)
    return True


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    in_ci = os.environ.get("CI", "") not in ("", "0", "false")
    missing = [t for t in ("Xvfb", "xdotool") if shutil.which(t) is None]
    for lib in ("libXss.so.1", "libX11.so.6"):
        try:
            ctypes.CDLL(lib)
        except OSError:
            missing.append(lib)
    if missing:
        print(("missing in CI, so nothing was tested: " if in_ci else "skipped: no ") + ", ".join(missing))
        return 1 if in_ci else 77
    tmp = tempfile.mkdtemp(prefix="traxelo-screen-saver-")
    home, data = os.path.join(tmp, "home"), os.path.join(tmp, "data")
    os.makedirs(home)
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x720x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    app = None
    saver = None
    log_path = os.path.join(tmp, "app.log")
    try:
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                raise Failed("Xvfb did not start")
            number += chunk
        display = ":" + number.decode().strip()
        env = dict(os.environ, DISPLAY=display, HOME=home, TRAXELO_WINDOW_SIZE="1280x720", TRAXELO_WINDOW_SECONDS="30")
        saver = Saver(display)
        saver.set_timeout(TIMEOUT)

        # The display on its own: the screen saver starts.
        wait_for("the screen saver to start before the program runs", saver.on, 10 * TIMEOUT)

        with open(log_path, "w") as log:
            app = subprocess.Popen([program, "--fresh", "--data-dir", data], env=env, stdout=log, stderr=subprocess.STDOUT)
        wait_for("the window to hold the screen saver off",
                 lambda: "the screen saver is held off" in open(log_path, errors="replace").read(), 60)
        # Input ends the running screen saver; from then on nobody touches the display.
        subprocess.run(["xdotool", "mousemove", "10", "10", "mousemove", "20", "20"], env=env, check=True)
        wait_for("the screen saver to end on input", lambda: not saver.on(), 10)
        if not stays_off(saver, 4 * TIMEOUT):
            raise Failed("the screen saver started while the window was open")
        if app.poll() is not None:
            raise Failed("the program ended early (status %d)" % app.returncode)

        # The window closes by itself (TRAXELO_WINDOW_SECONDS) and gives the screen saver back.
        try:
            app.wait(timeout=120)
        except subprocess.TimeoutExpired:
            raise Failed("the program did not end when its window closed")
        text = open(log_path, errors="replace").read()
        if "the screen saver may start" not in text[text.find("the screen saver is held off"):]:
            raise Failed("the window did not give the screen saver back as it closed")
        wait_for("the screen saver to start after the window closed", saver.on, 10 * TIMEOUT)
        print("ok: the screen saver started before, was held off while the window was open, and started after")
        return 0
    except Failed as e:
        print("FAILED:", e)
        try:
            print(open(log_path, errors="replace").read()[-3000:])
        except OSError:
            pass
        return 1
    finally:
        if saver is not None:
            saver.close()
        if app is not None and app.poll() is None:
            app.kill()
            app.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
