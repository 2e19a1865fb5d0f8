#!/usr/bin/env python3
"""The pause control, the spectrum grid and the pads' progress bars in the program's window under
a virtual display (Xvfb), played with the pointer as a user plays them, with the sound going to a
JACK server of its own on the dummy driver (no sound card needed): four loop rows and a one-shot
start, the grid lights and moves and the bars fill; the pause button pauses (the overlay covers
the screen and everything stands still); a click on the overlay resumes.

Every step waits for the screen to show it before the next, and checks what it sees: the grid's
area changes while the music plays, stays the same while paused, and changes again after the
resume. The screenshots go to OUTDIR as grid-window-*.png and pause-window-*.png, with two
close-ups: grid-window-close-up.png (the spectrum in every shot, in order) and
bars-window-filling.png (pad A1's bar while playing). The display is a free one that Xvfb picks.
Exits 77 (skipped) when Xvfb, xdotool, ImageMagick or jackd is missing, except in CI, where that
fails.

usage: window_shots.py PROGRAM OUTDIR
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

W, H = 1280, 720
PADS = {"A1": (171, 149), "B1": (171, 234), "D1": (171, 405), "F1": (171, 575), "S1": (563, 232)}
PAUSE = (1106, 253)
OVERLAY = (640, 420)
GRID = (24, 16, 240, 56)                 # x, y, w, h: the cells' area inside the spectrum's frame


def need(tool):
    if shutil.which(tool) is None:
        in_ci = os.environ.get("CI", "") not in ("", "0", "false")
        print(("missing in CI, so nothing was tested: " if in_ci else "skipped: no ") + tool)
        sys.exit(1 if in_ci else 77)


def start_xvfb():
    """An Xvfb on a display number it picks itself; returns the process and the display."""
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % (W, H), "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            raise SystemExit("Xvfb did not start")
        number += chunk
    os.close(r)
    return xvfb, ":" + number.decode().strip()


def run(args, env, **kw):
    return subprocess.run(args, env=env, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, **kw).stdout


def mean(env, x, y, w, h):
    """The mean brightness (0..1) of a screen rectangle."""
    out = run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "-colorspace", "gray",
               "-format", "%[fx:mean]", "info:"], env)
    return float(out.decode().strip() or 0)


def grid_pixels(env):
    """The grid's area as raw bytes, to tell whether it changed."""
    x, y, w, h = GRID
    return run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "gray:-"], env)


def wait_for(what, check, timeout=20.0):
    end = time.time() + timeout
    while time.time() < end:
        if check():
            return
        time.sleep(0.05)
    raise SystemExit("timed out waiting for " + what)


def click(env, at):
    run(["xdotool", "mousemove", str(at[0]), str(at[1]), "click", "1"], env)


def shot(env, outdir, name):
    run(["import", "-window", "root", os.path.join(outdir, name + ".png")], env)


def close_up(outdir, shots, crop, name):
    """The same rectangle of several screenshots, enlarged four times, one under the other."""
    parts = [os.path.join(outdir, s + ".png") for s in shots]
    subprocess.run(["convert"] + [x for p in parts for x in ("(", p, "-crop", crop, "+repage", "-scale", "400%", ")")]
                   + ["-background", "black", "-splice", "0x4", "-append", os.path.join(outdir, name + ".png")], check=True)


def main():
    program, outdir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    for tool in ("Xvfb", "xdotool", "import", "jackd", "jack_lsp"):
        need(tool)
    os.makedirs(outdir, exist_ok=True)
    home = tempfile.mkdtemp(prefix="traxelo-grid-window-")
    server = "traxelo-grid-%d" % os.getpid()
    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, HOME=home, TRAXELO_WINDOW_SECONDS="120", TRAXELO_WINDOW_SIZE="%dx%d" % (W, H),
               JACK_DEFAULT_SERVER=server, TRAXELO_AUDIO_TYPE="JACK", JACK_NO_AUDIO_RESERVATION="1")
    jack = subprocess.Popen(["jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", "44100", "-p", "256"],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    app = None
    try:
        wait_for("jackd", lambda: "system:playback_1" in subprocess.run(["jack_lsp"], env=env, capture_output=True, text=True).stdout)
        time.sleep(0.5)
        app = subprocess.Popen([program, "--fresh", "--set", "int", "mainTutor", "1", "--data-dir", os.path.join(home, "data")], env=env,
                               stdout=subprocess.DEVNULL, stderr=open(os.path.join(home, "window.log"), "w"))
        wait_for("the main screen", lambda: mean(env, 0, 0, W, H) > 0.05)
        time.sleep(1.5)
        silent = grid_pixels(env)

        for pad in ("A1", "B1", "D1", "F1"):
            click(env, PADS[pad])
            time.sleep(0.1)
        time.sleep(1.2)
        click(env, PADS["S1"])
        time.sleep(0.4)
        shot(env, outdir, "grid-window-playing-1")
        first = grid_pixels(env)
        time.sleep(0.3)
        shot(env, outdir, "grid-window-playing-2")
        second = grid_pixels(env)
        if first == silent or first == second:
            raise SystemExit("the grid does not move with the music")

        click(env, PAUSE)
        time.sleep(0.6)
        shot(env, outdir, "pause-window-paused")
        held = grid_pixels(env)
        time.sleep(1.0)
        shot(env, outdir, "pause-window-paused-later")
        if grid_pixels(env) != held:
            raise SystemExit("the grid moved while paused")

        click(env, OVERLAY)
        time.sleep(0.8)
        shot(env, outdir, "pause-window-resumed")
        if grid_pixels(env) == held:
            raise SystemExit("the grid did not move after the resume")
        time.sleep(1.0)
        shot(env, outdir, "grid-window-resumed-later")

        # Close-ups, four times the size, in the order taken: the spectrum's frame (moving,
        # standing still while paused, moving again) and the bar of pad A1 (filling).
        order = ["grid-window-playing-1", "grid-window-playing-2", "pause-window-paused", "pause-window-paused-later",
                 "pause-window-resumed", "grid-window-resumed-later"]
        close_up(outdir, order, "276x80+10+8", "grid-window-close-up")
        close_up(outdir, [order[0], order[1], order[4], order[5]], "80x30+135+160", "bars-window-filling")

        run(["xdotool", "keydown", "Escape"], env)
        time.sleep(0.1)
        run(["xdotool", "keyup", "Escape"], env)
        app.wait(timeout=10)
        print("the program quit with status", app.returncode)
    finally:
        if app is not None and app.poll() is None:
            app.send_signal(signal.SIGTERM)
            app.wait(timeout=10)
        for p in (xvfb, jack):
            p.send_signal(signal.SIGTERM)
            p.wait(timeout=10)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
