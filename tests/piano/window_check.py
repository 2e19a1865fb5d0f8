#!/usr/bin/env python3
"""The piano in the program's window, under a virtual display (Xvfb), played as a user plays it:
the tool button opens the panel, a mouse click holds a key, a drag slides from E over F to G, the
computer keyboard plays C# and A, the set button steps to set 2, the key help shows the letters,
and B sounds on set 2. The record button records it all; the recording must hold exactly those
notes, in that order, and no other.

Every step waits for what the screen shows (a key lit, a label changed) before the next, so a slow
machine only makes it slower. With TRAXELO_SHOTS_DIR set, the screenshots are kept there as
piano-window-*.png. Exits 77 (skipped) when Xvfb, xdotool or ImageMagick is missing, except in CI
(the environment variable CI set), where a missing tool fails the check.

usage: window_check.py PROGRAM
"""
import array
import glob
import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import wave

W, H = 1280, 720
# Screen points at 1280 x 720 (the design at two thirds).
PIANO_TOOL = (547, 668)
SHOTS_TOOL = (635, 668)                # lit when the screen opens (the one-shot pads are shown)
RECORD = (1106, 153)
RECORD_LIT = (1090, 135)
SET_BUTTON = (720, 165)
SET_NUMBER = (732, 123, 30, 30)       # x, y, w, h of the set number's badge
HELP_BUTTON = (814, 165)
WHITE_Y = 470                          # the white keys' lower half
WHITE_X = {"C": 609, "D": 662, "E": 716, "F": 769, "G": 822, "A": 875, "B": 928}
BLACK = {"C#": (634, 330)}
HELP_C = (596, 490, 26, 24)           # the letter under C

NOTES = {"C": 60, "C#": 61, "D": 62, "D#": 63, "E": 64, "F": 65, "F#": 66, "G": 67, "G#": 68, "A": 69, "A#": 70, "B": 71}


class Failed(Exception):
    pass


def run(args, env, **kw):
    return subprocess.run(args, env=env, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, **kw).stdout


def pixel(env, x, y):
    out = run(["import", "-window", "root", "-crop", "1x1+%d+%d" % (x, y), "txt:-"], env).decode()
    # "0,0: (…16-bit…)  #…  srgb(r,g,b)": the 8-bit values of the last part.
    line = out.strip().splitlines()[-1]
    rgb = line.rsplit("(", 1)[1].split(")")[0].split(",")
    return tuple(int(float(v.strip().rstrip("%"))) for v in rgb[:3])


def region(env, x, y, w, h):
    return run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "txt:-"], env)


def lit(p):
    return p[0] - p[2] > 50 and p[0] > 120


def white(p):
    return min(p) > 180 and abs(p[0] - p[2]) < 30


def dark(p):
    return max(p) < 90


def wait_for(what, condition, timeout=20.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            if condition():
                return
        except subprocess.CalledProcessError:
            pass                        # a grab can fail while the display is still starting
        time.sleep(0.05)
    raise Failed("timed out waiting for " + what)


def xdo(env, *args):
    run(["xdotool"] + [str(a) for a in args], env)


def amplitude(x, rate, hz):
    """Amplitude of a sine of `hz` in x, through a Hann window (neighbouring semitones, three
    bins apart in a 0.2 s window, leak in at well under 1 %)."""
    n = len(x)
    w = 2.0 * math.pi * hz / rate
    c = 2.0 * math.cos(w)
    s1 = s2 = 0.0
    for i, v in enumerate(x):
        s0 = v * (0.5 - 0.5 * math.cos(2.0 * math.pi * i / (n - 1))) + c * s1 - s2
        s2, s1 = s1, s0
    power = s1 * s1 + s2 * s2 - c * s1 * s2
    return 4.0 * math.sqrt(max(power, 0.0)) / n


def notes_heard(path):
    """The notes of the piano's octave that sound in the file, in the order they first appear."""
    with wave.open(path) as f:
        rate, ch = f.getframerate(), f.getnchannels()
        data = array.array("h", f.readframes(f.getnframes()))
    step = 4                                   # every note's fundamental is far below rate / 8
    mono = [data[i] / 32768.0 for i in range(0, len(data), ch * step)]
    rate //= step
    win, hop = rate // 5, rate // 10
    first = {}
    for n, start in enumerate(range(0, len(mono) - win, hop)):
        x = mono[start:start + win]
        if max(abs(v) for v in x) < 0.01:
            continue
        # A note sounds where its level is clear and among the window's strongest (the Hann window
        # keeps a loud note's leak into its neighbours' bins far below both limits).
        levels = {name: amplitude(x, rate, 440.0 * 2 ** ((midi - 69) / 12.0)) for name, midi in NOTES.items()}
        strongest = max(levels.values())
        for name, level in levels.items():
            if name not in first and level > 0.05 and level > 0.25 * strongest:
                first[name] = n
    return [name for name, _ in sorted(first.items(), key=lambda kv: kv[1])]


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    in_ci = os.environ.get("CI", "") not in ("", "0", "false")
    for tool in ("Xvfb", "xdotool", "import"):
        if shutil.which(tool) is None:
            print(("missing in CI, so nothing was tested: " if in_ci else "skipped: no ") + tool)
            return 1 if in_ci else 77
    shots_dir = os.environ.get("TRAXELO_SHOTS_DIR")
    tmp = tempfile.mkdtemp(prefix="traxelo-piano-window-")
    home, data = os.path.join(tmp, "home"), os.path.join(tmp, "data")
    os.makedirs(home)
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % (W, H), "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    app = None
    try:
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                raise Failed("Xvfb did not start")
            number += chunk
        env = dict(os.environ, DISPLAY=":" + number.decode().strip(), HOME=home,
                   TRAXELO_WINDOW_SECONDS="300", TRAXELO_WINDOW_SIZE="%dx%d" % (W, H))
        log = open(os.path.join(tmp, "app.log"), "w")
        app = subprocess.Popen([program, "--fresh", "--set", "int", "mainTutor", "1", "--data-dir", data], env=env, stdout=log, stderr=subprocess.STDOUT)

        def shot(name):
            if shots_dir:
                os.makedirs(shots_dir, exist_ok=True)
                run(["import", "-window", "root", os.path.join(shots_dir, "piano-window-" + name + ".png")], env)

        def key_at(name):
            return BLACK[name] if name in BLACK else (WHITE_X[name], WHITE_Y)

        wait_for("the window", lambda: lit(pixel(env, *SHOTS_TOOL)), 60)
        xdo(env, "mousemove", *PIANO_TOOL, "click", 1)
        wait_for("the piano panel", lambda: white(pixel(env, *key_at("C"))))
        shot("open")
        xdo(env, "mousemove", *RECORD, "click", 1)
        wait_for("the recording to start", lambda: lit(pixel(env, *RECORD_LIT)))

        # A click held on C.
        xdo(env, "mousemove", *key_at("C"), "mousedown", 1)
        wait_for("C held", lambda: lit(pixel(env, *key_at("C"))))
        shot("click-c")
        xdo(env, "mouseup", 1)
        wait_for("C released", lambda: white(pixel(env, *key_at("C"))))

        # A slide from E over F to G.
        xdo(env, "mousemove", *key_at("E"), "mousedown", 1)
        wait_for("E held", lambda: lit(pixel(env, *key_at("E"))))
        for x in range(WHITE_X["E"], WHITE_X["F"] + 1, 13):
            xdo(env, "mousemove", x, WHITE_Y)
        wait_for("the slide onto F", lambda: lit(pixel(env, *key_at("F"))) and white(pixel(env, *key_at("E"))))
        for x in range(WHITE_X["F"], WHITE_X["G"] + 1, 13):
            xdo(env, "mousemove", x, WHITE_Y)
        xdo(env, "mousemove", *key_at("G"))
        wait_for("the slide onto G", lambda: lit(pixel(env, *key_at("G"))) and white(pixel(env, *key_at("F"))))
        shot("slide-g")
        xdo(env, "mouseup", 1)
        wait_for("G released", lambda: white(pixel(env, *key_at("G"))))

        # The computer keyboard: W is C#, H is A.
        xdo(env, "keydown", "w")
        wait_for("C# held by its key", lambda: lit(pixel(env, *key_at("C#"))))
        shot("key-w")
        xdo(env, "keyup", "w")
        wait_for("C# released", lambda: dark(pixel(env, *key_at("C#"))))
        time.sleep(0.4)
        xdo(env, "keydown", "h")
        wait_for("A held by its key", lambda: lit(pixel(env, *key_at("A"))))
        xdo(env, "keyup", "h")
        wait_for("A released", lambda: white(pixel(env, *key_at("A"))))
        time.sleep(0.4)

        # The set button, then the key help.
        before = region(env, *SET_NUMBER)
        xdo(env, "mousemove", *SET_BUTTON, "click", 1)
        wait_for("the set number to change", lambda: region(env, *SET_NUMBER) != before)
        shot("set-2")
        before = region(env, *HELP_C)
        xdo(env, "mousemove", *HELP_BUTTON, "click", 1)
        wait_for("the key letters to show", lambda: region(env, *HELP_C) != before)
        shot("help")
        xdo(env, "keydown", "j")
        wait_for("B held by its key", lambda: lit(pixel(env, *key_at("B"))))
        xdo(env, "keyup", "j")
        time.sleep(1.0)

        xdo(env, "mousemove", *RECORD, "click", 1)
        wait_for("the recording to stop", lambda: not lit(pixel(env, *RECORD_LIT)))
        wait_for("the recording's file", lambda: glob.glob(os.path.join(home, "Music", "Traxelo2", "*.wav")))
        app.send_signal(signal.SIGTERM)
        app.wait(30)
        app = None
        files = glob.glob(os.path.join(home, "Music", "Traxelo2", "*.wav"))
        heard = notes_heard(files[0])
        expected = ["C", "E", "F", "G", "C#", "A", "B"]
        if heard != expected:
            raise Failed("the recording holds %s, expected %s" % (heard, expected))
        print("heard " + " ".join(heard))
        return 0
    except (Failed, subprocess.CalledProcessError) as e:
        print("FAILED: %s" % e)
        log_path = os.path.join(tmp, "app.log")
        if os.path.exists(log_path):
            print(open(log_path).read()[-3000:])
        return 1
    finally:
        if app is not None:
            app.kill()
            app.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
