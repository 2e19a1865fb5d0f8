#!/usr/bin/env python3
"""The theme button in the program's window, under a virtual display (Xvfb), used with the pointer
as a user uses it, at a phone's 2400 x 1080 and a desktop's 1280 x 720: the screen opens orange, a
click on the theme button turns it green, a second click turns it orange again, and a third leaves
it green for the next start, which opens green.

The theme is read from the screen itself: the preset caption at the top right is drawn in the
theme's colour (orange #EFC589, green #C9EB31), so its red and green means tell the two apart.
With TRAXELO_SHOTS_DIR set, the screenshots are kept there as skins-window-*.png. Exits 77
(skipped) when Xvfb, xdotool or ImageMagick is missing, except in CI (the environment variable CI
set), where that fails.

usage: skins_window.py PROGRAM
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

# Per screen size: the theme button's centre and the preset caption's rectangle, in screen points.
SIZES = {
    (1280, 720): {"button": (1106, 453), "caption": (930, 32, 250, 34)},
    (2400, 1080): {"button": (2140, 680), "caption": (1870, 45, 380, 50)},
}


def means(env, rect):
    """Mean red, green and blue (0..1) of a rectangle of the screen."""
    x, y, w, h = rect
    out = run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y),
               "-format", "%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]", "info:"], env)
    return [float(v) for v in out.decode().split()]


def theme(env, rect):
    r, g, _ = means(env, rect)
    if r > g + 0.01:
        return "orange"
    if g > r + 0.01:
        return "green"
    return "unknown"


def click(env, at):
    # A finger's pace: the press and the release reach the program in different frames, also on a
    # busy machine.
    run(["xdotool", "mousemove", str(at[0]), str(at[1])], env)
    time.sleep(0.1)
    run(["xdotool", "mousedown", "1"], env)
    time.sleep(0.15)
    run(["xdotool", "mouseup", "1"], env)


class Session:
    """The program in the window at one size on a display of its own."""

    def __init__(self, program, data, size, fresh):
        self.size = size
        self.xvfb, display = start_xvfb(*size)
        self.env = dict(os.environ, DISPLAY=display)
        app_env = dict(self.env, TRAXELO_WINDOW_SECONDS="120", TRAXELO_WINDOW_SIZE="%dx%d" % size)
        self.log_path = data + "-window-%d.log" % time.monotonic_ns()
        self.log = open(self.log_path, "w")
        # The tour seen: on a fresh start its overlay would take the clicks.
        args = [program] + (["--fresh"] if fresh else []) + ["--set", "int", "mainTutor", "1", "--data-dir", data]
        self.app = subprocess.Popen(args, env=app_env, stdout=self.log, stderr=subprocess.STDOUT)
        w_, h_ = size
        wait_for("the main screen", lambda: means(self.env, (0, 0, w_, h_))[1] > 0.05)
        time.sleep(1.0)

    def shot(self, shots, name):
        if shots:
            run(["import", "-window", "root", os.path.join(shots, name + ".png")], self.env)

    def close(self):
        if self.app.poll() is None:
            self.app.send_signal(signal.SIGTERM)
            self.app.wait(timeout=10)
        self.xvfb.send_signal(signal.SIGTERM)
        self.xvfb.wait(timeout=10)
        self.log.close()


def main():
    program = os.path.abspath(sys.argv[1])
    for tool in ("Xvfb", "xdotool", "import"):
        need(tool)
    shots = os.environ.get("TRAXELO_SHOTS_DIR")
    if shots:
        os.makedirs(shots, exist_ok=True)
    home = tempfile.mkdtemp(prefix="traxelo-skins-window-")
    sessions = []
    try:
        for size, at in SIZES.items():
            tag = "%dx%d" % size
            data = os.path.join(home, "data-" + tag)
            s = Session(program, data, size, fresh=True)
            sessions.append(s)
            caption = at["caption"]
            if theme(s.env, caption) != "orange":
                raise Failed("a fresh start is not orange at " + tag)
            s.shot(shots, "skins-window-orange-" + tag)
            for press, want in enumerate(("green", "orange", "green")):
                click(s.env, at["button"])
                wait_for("the %s theme at %s" % (want, tag), lambda: theme(s.env, caption) == want)
                time.sleep(0.3)
                if press == 0:
                    s.shot(shots, "skins-window-green-" + tag)
            s.close()

            # The next start opens in the theme last chosen.
            s = Session(program, data, size, fresh=False)
            sessions.append(s)
            if theme(s.env, caption) != "green":
                raise Failed("the next start at %s does not show the green theme" % tag)
            s.shot(shots, "skins-window-green-after-restart-" + tag)
            s.close()
        print("the theme button switched the theme in the window at both sizes, and the theme survived a restart")
    except Failed as e:
        print("FAILED:", e)
        for s in sessions:
            if not s.log.closed:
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
