#!/usr/bin/env python3
"""The follow-us panel in the program's window, under a virtual display (Xvfb), used with the
pointer as a user uses it: the follow-us button opens the panel (the shade darkens the screen and
the six links grow out of the list), a click on the Facebook link closes it and hands the link to
the user's browser through xdg-open, the button opens it again and a click on the shade closes it.
The xdg-open here is a stand-in on PATH that records its arguments: it must have been given the
link, alone, as one argument. A second start with no xdg-open on PATH shows the other side: the
link is reported as "Bad Url" and the panel still closes.

Every step waits for the screen to show it before the next. With TRAXELO_SHOTS_DIR set, the
screenshots are kept there as follow-us-window-*.png. Exits 77 (skipped) when Xvfb, xdotool or
ImageMagick is missing, except in CI (the environment variable CI set), where that fails.

usage: follow_us_window.py PROGRAM
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xdisplay import Failed, need, run, start_xvfb, wait_for  # noqa: E402

W, H = 1280, 720
# Screen points at 1280 x 720 (the design at two thirds).
FOLLOW_US = (1213, 553)
FACEBOOK = (1213, 325)
SHADE = (300, 400)
FACEBOOK_URL = "https://www.facebook.com/sonvale"
# A dark rectangle of the loop rows that the shade darkens further, and the Facebook badge's area.
ROWS = (20, 130, 100, 80)
BADGE = (1190, 305, 46, 40)


def mean(env, rect):
    x, y, w, h = rect
    out = run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "-colorspace", "gray",
               "-format", "%[fx:mean]", "info:"], env)
    return float(out.decode().strip() or 0)


def click(env, at):
    run(["xdotool", "mousemove", str(at[0]), str(at[1]), "click", "1"], env)


class Session:
    """The program in the window on a display of its own, with PATH as given."""

    def __init__(self, program, home, path, shots):
        self.shots = shots
        self.xvfb, display = start_xvfb(W, H)
        # The tools of this check run with its own PATH; the program gets the one under test.
        self.env = dict(os.environ, DISPLAY=display)
        app_env = dict(self.env, HOME=home, PATH=path, TRAXELO_WINDOW_SECONDS="120", TRAXELO_WINDOW_SIZE="%dx%d" % (W, H))
        self.log_path = os.path.join(home, "window-%d.log" % time.monotonic_ns())
        self.log = open(self.log_path, "w")
        self.app = subprocess.Popen([program, "--fresh", "--set", "int", "mainTutor", "1", "--data-dir", os.path.join(home, "data")], env=app_env,
                                    stdout=self.log, stderr=subprocess.STDOUT)
        wait_for("the main screen", lambda: mean(self.env, (0, 0, W, H)) > 0.05)
        time.sleep(1.0)

    def shot(self, name):
        if self.shots:
            run(["import", "-window", "root", os.path.join(self.shots, name + ".png")], self.env)

    def logged(self, text):
        self.log.flush()
        with open(self.log_path) as f:
            return text in f.read()

    def close(self):
        if self.app.poll() is None:
            self.app.send_signal(signal.SIGTERM)
            self.app.wait(timeout=10)
        self.xvfb.send_signal(signal.SIGTERM)
        self.xvfb.wait(timeout=10)
        self.log.close()


def open_panel(s, rows_closed, name=None):
    click(s.env, FOLLOW_US)
    if name:
        time.sleep(0.12)
        s.shot(name)
    wait_for("the panel to open", lambda: mean(s.env, ROWS) < rows_closed * 0.6 and mean(s.env, BADGE) > 0.12)
    time.sleep(0.4)


def main():
    program = os.path.abspath(sys.argv[1])
    for tool in ("Xvfb", "xdotool", "import"):
        need(tool)
    shots = os.environ.get("TRAXELO_SHOTS_DIR")
    if shots:
        os.makedirs(shots, exist_ok=True)
    home = tempfile.mkdtemp(prefix="traxelo-follow-us-window-")
    sessions = []
    try:
        # The stand-in browser launcher: records its arguments, one a line.
        bin_dir = os.path.join(home, "bin")
        os.makedirs(bin_dir)
        record = os.path.join(home, "xdg-open-args")
        with open(os.path.join(bin_dir, "xdg-open"), "w") as f:
            f.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" > '%s'\nexit 0\n" % record)
        os.chmod(os.path.join(bin_dir, "xdg-open"), 0o755)

        s = Session(program, home, bin_dir + ":" + os.environ.get("PATH", "/usr/bin:/bin"), shots)
        sessions.append(s)
        rows_closed = mean(s.env, ROWS)
        s.shot("follow-us-window-closed")
        open_panel(s, rows_closed, "follow-us-window-opening")
        s.shot("follow-us-window-open")
        click(s.env, FACEBOOK)
        wait_for("xdg-open to be run", lambda: os.path.exists(record) and os.path.getsize(record) > 0)
        with open(record) as f:
            args = f.read()
        if args != FACEBOOK_URL + "\n":
            raise Failed("xdg-open was given %r" % args)
        wait_for("the panel to close", lambda: abs(mean(s.env, ROWS) - rows_closed) < 0.01)
        time.sleep(0.3)
        s.shot("follow-us-window-after-link")
        wait_for("the outcome in the log", lambda: s.logged("Opening link with xdg-open: " + FACEBOOK_URL))
        time.sleep(0.5)
        if s.logged("Bad Url") or s.logged("Link not opened"):
            raise Failed("a link that xdg-open took was reported as not opened")

        open_panel(s, rows_closed)
        click(s.env, SHADE)
        wait_for("the shade to close the panel", lambda: abs(mean(s.env, ROWS) - rows_closed) < 0.01)
        s.close()

        # No xdg-open anywhere: the link is a bad one, and the panel closes as always.
        empty = os.path.join(home, "empty")
        os.makedirs(empty)
        s = Session(program, home, empty, None)
        sessions.append(s)
        open_panel(s, rows_closed)
        click(s.env, FACEBOOK)
        wait_for("\"Bad Url\" in the log", lambda: s.logged("Bad Url"))
        if not s.logged("xdg-open was not found"):
            raise Failed("the reason is not in the log")
        wait_for("the panel to close", lambda: abs(mean(s.env, ROWS) - rows_closed) < 0.01)
        print("the panel opened, closed, and handed the link to xdg-open; without it the link was a bad one")
    except Failed as e:
        print("FAILED:", e)
        for s in sessions:
            s.log.flush()
            with open(s.log_path) as f:
                sys.stdout.write(f.read()[-3000:])
        sys.exit(1)
    finally:
        for s in sessions:
            try:
                s.close()
            except Exception:
                pass
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
