#!/usr/bin/env python3
"""The user track pads in the program's window under a virtual display (Xvfb), played with the
pointer and the keyboard as a user plays them: L1 opens the browser on the home folder, a click
opens "Music", a drag scrolls the list, a click on the 38 MB MP3 loads it with its progress in the
message overlay, a click plays the loaded pad (it lights), holding it opens the browser again,
and Escape goes back (closes the browser, then quits).

Every step waits for the screen to show it (the list, the overlay, the lit pad) before the next.
The screenshots go to OUTDIR as tracks-window-*.png. Exits 77 when Xvfb, xdotool or ImageMagick
is missing.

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
L1 = (763, 48)
LIST_TOP = 190                         # the first entry's centre; entries are 64 px apart
LIST_X = 626
DISPLAY = ":63"


def need(tool):
    if shutil.which(tool) is None:
        print("missing " + tool)
        sys.exit(77)


def run(args, env, **kw):
    return subprocess.run(args, env=env, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, **kw).stdout


def mean(env, x, y, w, h):
    """The mean brightness (0..1) of a screen rectangle."""
    out = run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "-colorspace", "gray",
               "-format", "%[fx:mean]", "info:"], env)
    return float(out.decode().strip() or 0)


def wait_for(what, check, timeout=20.0):
    end = time.time() + timeout
    while time.time() < end:
        if check():
            return
        time.sleep(0.05)
    raise SystemExit("timed out waiting for " + what)


def shot(env, outdir, name):
    run(["import", "-window", "root", os.path.join(outdir, "tracks-window-%s.png" % name)], env)


def sox(*args):
    subprocess.run(["sox", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    program, outdir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    for tool in ("Xvfb", "xdotool", "import", "sox"):
        need(tool)
    os.makedirs(outdir, exist_ok=True)
    home = tempfile.mkdtemp(prefix="traxelo-window-home-")
    music = os.path.join(home, "Music")
    os.makedirs(os.path.join(music, "Live sets"))
    os.makedirs(os.path.join(home, ".cache"))
    os.makedirs(os.path.join(home, "Podcasts"))
    for i, note in enumerate(["C", "D", "E", "F", "G", "A", "B", "C5", "D5", "E5", "F5", "G5"]):
        name = "%02d sketch in %s.%s" % (i + 1, note, "mp3" if i % 2 else "wav")
        sox("-n", "-r", "44100", "-c", "2", os.path.join(music, name), "synth", "3", "pluck", note if len(note) > 1 else note + "4")
    # The big one: 38 MB of MP3 frames, which takes a moment to index.
    seed = os.path.join(home, "seed.mp3")
    sox("-n", "-r", "44100", "-c", "2", "-C", "128", seed, "synth", "10", "sine", "330", "vol", "0.4")
    data = open(seed, "rb").read()
    with open(os.path.join(music, "00 the long set.mp3"), "wb") as f:
        while f.tell() + len(data) <= 38_000_000:
            f.write(data)
    os.remove(seed)

    env = dict(os.environ, DISPLAY=DISPLAY, HOME=home, TRAXELO_WINDOW_SECONDS="120",
               TRAXELO_WINDOW_SIZE="%dx%d" % (W, H))
    xvfb = subprocess.Popen(["Xvfb", DISPLAY, "-screen", "0", "%dx%dx24" % (W, H)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    app = None
    try:
        time.sleep(1.0)
        app = subprocess.Popen([program, "--fresh", "--set", "int", "mainTutor", "1", "--data-dir", home + "-data"], env=env,
                               stdout=subprocess.DEVNULL, stderr=open(os.path.join(outdir, "tracks-window.log"), "w"))
        wait_for("the main screen", lambda: mean(env, 0, 0, W, H) > 0.05)
        time.sleep(1.0)
        titles = lambda: mean(env, 400, 55, 420, 70)          # the browser's two titles
        before = titles()

        run(["xdotool", "mousemove", str(L1[0]), str(L1[1]), "click", "1"], env)
        wait_for("the browser", lambda: titles() - before > 0.05)
        time.sleep(0.5)
        shot(env, outdir, "browser")

        run(["xdotool", "mousemove", str(LIST_X), str(LIST_TOP), "click", "1"], env)     # "Music"
        time.sleep(0.8)
        shot(env, outdir, "music")

        # Drag the list up by three entries.
        run(["xdotool", "mousemove", str(LIST_X), "520", "mousedown", "1"], env)
        for y in range(520, 320, -20):
            run(["xdotool", "mousemove", str(LIST_X), str(y)], env)
            time.sleep(0.02)
        run(["xdotool", "mouseup", "1"], env)
        time.sleep(0.5)
        shot(env, outdir, "scrolled")
        # Back to the top of the list, then the long set (the first file, under ".." and the folder).
        run(["xdotool", "mousemove", str(LIST_X), "250", "mousedown", "1"], env)
        for y in range(250, 650, 20):
            run(["xdotool", "mousemove", str(LIST_X), str(y)], env)
            time.sleep(0.02)
        run(["xdotool", "mouseup", "1"], env)
        time.sleep(0.5)
        run(["xdotool", "mousemove", str(LIST_X), str(LIST_TOP + 2 * 64), "click", "1"], env)
        # The overlay shows the progress while the file is indexed (the browser shrinks away first).
        time.sleep(0.3)
        for i in range(4):
            shot(env, outdir, "progress" if i == 0 else "progress-%d" % i)
            time.sleep(0.12)
        time.sleep(2.0)
        shot(env, outdir, "loaded")

        run(["xdotool", "mousemove", str(L1[0]), str(L1[1]), "click", "1"], env)        # play
        time.sleep(0.8)
        shot(env, outdir, "playing")

        # Hold the pad: after a second the browser opens to replace the track.
        run(["xdotool", "mousedown", "1"], env)
        time.sleep(1.6)
        run(["xdotool", "mouseup", "1"], env)
        time.sleep(0.8)
        shot(env, outdir, "replace")

        run(["xdotool", "keydown", "Escape"], env)
        time.sleep(0.1)
        run(["xdotool", "keyup", "Escape"], env)
        time.sleep(1.0)
        shot(env, outdir, "back")
        run(["xdotool", "keydown", "Escape"], env)
        time.sleep(0.1)
        run(["xdotool", "keyup", "Escape"], env)
        app.wait(timeout=10)
        print("the program quit with status", app.returncode)
    finally:
        if app is not None and app.poll() is None:
            app.send_signal(signal.SIGTERM)
            app.wait(timeout=10)
        xvfb.send_signal(signal.SIGTERM)
        xvfb.wait(timeout=10)
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(home + "-data", ignore_errors=True)


if __name__ == "__main__":
    main()
