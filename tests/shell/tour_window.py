#!/usr/bin/env python3
"""The first-run tour in the program's window, under a virtual display (Xvfb), walked with the
pointer as a user walks it: a fresh start shows the tour over the screen and a click on a pad
reaches the tour, not the pad; nine clicks walk its hints (each reported as "bTutorial"), after
which a click on the pad plays it; the tutorial button shows the tour again and the back key
(Escape) closes it; a second start on the same data folder shows no tour.

Every step waits for the program to report it before the next. With TRAXELO_SHOTS_DIR set, the
screenshots are kept there as tour-window-*.png. Exits 77 (skipped) when Xvfb, xdotool or
ImageMagick is missing, except in CI (the environment variable CI set), where that fails.

usage: tour_window.py PROGRAM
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
PAD_A1 = (171, 150)
TUTORIAL_BUTTON = (1106, 553)
TOUR_CLICK = "nameButton=bTutorial"
PAD_CLICK = "nameButton=bDrum"


def mean(env, rect):
    x, y, w, h = rect
    out = run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "-colorspace", "gray",
               "-format", "%[fx:mean]", "info:"], env)
    return float(out.decode().strip() or 0)


class Session:
    """The program in the window on a display of its own."""

    def __init__(self, program, home, fresh, shots):
        self.shots = shots
        self.xvfb, display = start_xvfb(W, H)
        self.env = dict(os.environ, DISPLAY=display)
        app_env = dict(self.env, HOME=home, TRAXELO_WINDOW_SECONDS="120", TRAXELO_WINDOW_SIZE="%dx%d" % (W, H))
        self.log_path = os.path.join(home, "window-%d.log" % time.monotonic_ns())
        self.log = open(self.log_path, "w")
        args = [program] + (["--fresh"] if fresh else []) + ["--data-dir", os.path.join(home, "data")]
        self.app = subprocess.Popen(args, env=app_env, stdout=self.log, stderr=subprocess.STDOUT)
        wait_for("the main screen", lambda: mean(self.env, (0, 0, W, H)) > 0.03)
        time.sleep(1.0)

    def shot(self, name):
        if self.shots:
            run(["import", "-window", "root", os.path.join(self.shots, name + ".png")], self.env)

    def count(self, text):
        self.log.flush()
        with open(self.log_path) as f:
            return f.read().count(text)

    def click(self, at, text, what):
        """Clicks and waits until the program has reported `text` once more."""
        before = self.count(text)
        run(["xdotool", "mousemove", str(at[0]), str(at[1]), "click", "1"], self.env)
        wait_for(what, lambda: self.count(text) > before)
        time.sleep(0.15)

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
    home = tempfile.mkdtemp(prefix="traxelo-tour-window-")
    s = None
    try:
        s = Session(program, home, True, shots)
        s.shot("tour-window-1-loops")
        # The overlay lies over the pads: the click is the tour's.
        for step in range(1, 10):
            s.click(PAD_A1, TOUR_CLICK, "tour click %d" % step)
            if s.count(PAD_CLICK) != 0:
                raise Failed("a click on the tour reached the pad under it (step %d)" % step)
            if step in (1, 4, 8):
                s.shot("tour-window-%d-%s" % (step + 1, {1: "skins", 4: "uptools", 8: "load"}[step]))
        s.shot("tour-window-10-done")
        s.click(PAD_A1, PAD_CLICK, "the pad's click after the tour")
        if s.count(TOUR_CLICK) != 9:
            raise Failed("the tour took %d clicks, not 9" % s.count(TOUR_CLICK))

        # The tutorial button shows it again; the back key closes it and the app goes on.
        run(["xdotool", "mousemove", str(TUTORIAL_BUTTON[0]), str(TUTORIAL_BUTTON[1]), "click", "1"], s.env)
        time.sleep(0.5)
        s.shot("tour-window-11-restarted")
        s.click(PAD_A1, TOUR_CLICK, "a click on the restarted tour")
        run(["xdotool", "key", "Escape"], s.env)
        time.sleep(0.5)
        if s.app.poll() is not None:
            raise Failed("the back key over the tour ended the program")
        s.click(PAD_A1, PAD_CLICK, "the pad's click after the back key")
        s.close()
        s = None

        s = Session(program, home, False, shots)
        s.click(PAD_A1, PAD_CLICK, "the pad's click at the next start")
        if s.count(TOUR_CLICK) != 0:
            raise Failed("the next start showed the tour")
        s.close()
        s = None
        print("ok: nine clicks walked the tour, its button restarted it, the back key closed it, the next start had none")
        return 0
    except Failed as e:
        print("FAILED:", e)
        if s is not None:
            s.log.flush()
            with open(s.log_path) as f:
                print(f.read()[-4000:])
        return 1
    finally:
        if s is not None:
            s.close()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
