#!/usr/bin/env python3
"""The audio settings panel in the program's window, under a virtual display (Xvfb), used as a user
uses it, with a JACK server of the check's own (dummy driver) and a tone client on it.

The window starts on the device type ALSA, which has no device here: the null device plays and
the notice says so. F2 opens the panel; Escape, held past its repeat delay, closes it without a
back key reaching the screen, and the keys play the pads again. The gear opens it again: choosing
JACK's output "system" there opens JACK at once and choosing the input "tone" makes the tone the
input; the close button closes the panel, and the notice is gone. At the next start, without a
type asked for, the window opens the same setup, kept in the settings store.

Every step waits for the program's log line or for what the screen shows before the next. With
TRAXELO_SHOTS_DIR set, the screenshots are kept there as audio-panel-*.png. Exits 77 (skipped)
when Xvfb, xdotool, ImageMagick or jackd is missing, except in CI (the environment variable CI
set), where a missing tool fails the check.

usage: audio_panel_window.py PROGRAM
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import jack_server  # noqa: E402

W, H = 1280, 720
# Screen points at 1280 x 720 (the design at two thirds).
WORDMARK = (240, 672)                  # nothing to press: a click there gives the window the keys
GEAR = (434, 668)                      # the audio settings button
NOTICE = (25, 38, 250, 20)             # x, y, w, h: the notice's line in the spectrum's frame
A1 = (171, 149)
# The panel, centred: its device selector's rows.
OUTPUT_BOX, INPUT_BOX = (700, 210), (700, 240)
CLOSE = (875, 110)
ITEM = 22                              # the height of an item of a box's list, which opens under it


class Failed(Exception):
    pass


def run(args, env):
    return subprocess.run(args, env=env, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout


def pixel(env, x, y):
    out = run(["import", "-window", "root", "-crop", "1x1+%d+%d" % (x, y), "txt:-"], env).decode()
    rgb = out.strip().splitlines()[-1].rsplit("(", 1)[1].split(")")[0].split(",")
    return tuple(int(float(v.strip().rstrip("%"))) for v in rgb[:3])


def reddish(p):
    return p[0] > 150 and p[0] - p[2] > 60


def notice_shows(env):
    """Whether the notice's reddish letters are on the screen."""
    x, y, w, h = NOTICE
    out = run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "txt:-"], env).decode()
    for line in out.splitlines()[1:]:
        rgb = line.rsplit("(", 1)[1].split(")")[0].split(",")
        if reddish(tuple(int(float(v.strip().rstrip("%"))) for v in rgb[:3])):
            return True
    return False


def wait_for(what, condition, timeout=60.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            if condition():
                return
        except (subprocess.CalledProcessError, IndexError, ValueError):
            pass                        # a grab can fail while the display is still starting
        time.sleep(0.1)
    raise Failed("timed out waiting for " + what)


def main():
    program = os.path.abspath(sys.argv[1])
    in_ci = os.environ.get("CI", "") not in ("", "0", "false")
    for tool in ("Xvfb", "xdotool", "import", "jackd", "jack_lsp"):
        if shutil.which(tool) is None:
            print(("missing in CI, so nothing was tested: " if in_ci else "skipped: no ") + tool)
            return 1 if in_ci else 77
    shots_dir = os.environ.get("TRAXELO_SHOTS_DIR")
    tmp = tempfile.mkdtemp(prefix="traxelo-audio-panel-")
    home, data = os.path.join(tmp, "home"), os.path.join(tmp, "data")
    os.makedirs(home)
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % (W, H), "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    server = tone = app = None
    logs = []
    try:
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                raise Failed("Xvfb did not start")
            number += chunk
        server = jack_server.Server()
        tone = jack_server.Tone(server, "tone")
        env = dict(server.env, DISPLAY=":" + number.decode().strip(), HOME=home,
                   TRAXELO_WINDOW_SECONDS="300", TRAXELO_WINDOW_SIZE="%dx%d" % (W, H))

        def start(extra_env):
            path = os.path.join(tmp, "app%d.log" % len(logs))
            logs.append(path)
            # The tour seen: on a fresh start its overlay would take the clicks.
            return subprocess.Popen([program, "--data-dir", data, "--set", "int", "mainTutor", "1"] + ([] if len(logs) > 1 else ["--fresh"]),
                                    env=dict(env, **extra_env), stdout=open(path, "w"), stderr=subprocess.STDOUT)

        def log():
            with open(logs[-1], errors="replace") as f:
                return f.read()

        def logged(text, what=None):
            wait_for(what or repr(text), lambda: text in log())

        def xdo(*args):
            run(["xdotool"] + [str(a) for a in args], env)

        def click(at):
            xdo("mousemove", at[0], at[1], "click", 1)

        def key(name):
            xdo("keydown", name)
            time.sleep(0.15)
            xdo("keyup", name)

        def focused():
            """Whether the keyboard focus is on one of the program's windows."""
            focus = run(["xdotool", "getwindowfocus"], env).decode().strip()
            return focus in run(["xdotool", "search", "--pid", str(app.pid)], env).decode().split()

        def windows():
            return set(run(["xdotool", "search", "--onlyvisible", "--name", ""], env).decode().split())

        def choose(box, item, expected, what):
            """Opens a box's list (a window of its own) and clicks its item-th entry (from 1)."""
            for _ in range(3):
                before = windows()
                click(box)
                try:
                    wait_for("the list for " + what, lambda: windows() - before, 10)
                    time.sleep(0.3)
                    click((box[0] - 100, box[1] + item * ITEM + 4))
                    logged(expected, what + " chosen in the panel")
                    return
                except Failed:
                    pass                # the list did not open, or the click missed: again
            raise Failed("choosing " + what + " in the panel")

        def shot(name):
            if shots_dir:
                os.makedirs(shots_dir, exist_ok=True)
                run(["import", "-window", "root", os.path.join(shots_dir, "audio-panel-" + name + ".png")], env)

        # ---- the first start: no device, the notice; the panel chooses JACK with the tone
        app = start({"TRAXELO_AUDIO_TYPE": "ALSA"})
        logged("window: open at")
        if "using the null device" not in log():
            print("skipped: ALSA opened a device here, and the check starts from the null device")
            return 77
        wait_for("the no-device notice", lambda: notice_shows(env))
        # The click gives the window the keys; a key sent before the server has moved the focus
        # there would be lost, so F2 waits for the focus to be on the program's window.
        click(WORDMARK)
        wait_for("the window to take the keys after a click", focused)
        key("F2")
        logged("window: the audio settings are open", "F2 to open the audio settings")
        time.sleep(0.5)
        shot("no-device")
        # Escape closes it, and the keys are the screen's again: 1 plays A1 (and stops it).
        xdo("keydown", "Escape")
        time.sleep(1.0)                 # held past the key's repeat delay: no repeat is a back key
        xdo("keyup", "Escape")
        logged("window: the audio settings are closed", "Escape to close the panel")
        key("1")
        wait_for("A1 to light from its key", lambda: pixel(env, *A1)[0] > 150)
        key("1")
        wait_for("A1 to stop from its key", lambda: pixel(env, *A1)[0] < 100)
        if "Action Quit" in log():
            raise Failed("the Escape that closed the panel reached the screen as its back key")

        # The gear opens it again; JACK's output and the tone as input are chosen in it.
        click(GEAR)
        wait_for("the gear to open the panel again", lambda: log().count("window: the audio settings are open") == 2)
        time.sleep(0.5)
        choose(OUTPUT_BOX, 1, "audio: JACK: output system, input none", "JACK's output")      # system, << none >>
        time.sleep(1.0)                 # the panel lays itself out again for the open device
        choose(INPUT_BOX, 2, "audio: JACK: output system, input tone, 44100 Hz, 256 frames", "the tone as input")   # system, tone, << none >>
        time.sleep(0.5)
        shot("jack")
        click(CLOSE)
        wait_for("the close button", lambda: log().count("window: the audio settings are closed") == 2)
        wait_for("the notice to go away", lambda: not notice_shows(env))
        time.sleep(0.5)
        shot("closed")
        app.terminate()
        app.wait(30)

        # ---- the next start opens the kept setup
        app = start({})
        logged("window: open at")
        if "audio: output device system (JACK: output system, input tone, 44100 Hz, 256 frames)" not in log():
            raise Failed("the next start did not open the kept setup; its log:\n" + log()[-2000:])
        time.sleep(1.0)
        if notice_shows(env):
            raise Failed("the notice shows at the next start, though JACK plays")
        print("ok: the panel chose JACK with the tone as input, and the next start opened it again")
        return 0
    except Failed as e:
        print("FAILED: %s" % e)
        if logs:
            with open(logs[-1], errors="replace") as f:
                print("the program's log ends:\n" + f.read()[-3000:])
        return 1
    finally:
        if app is not None and app.poll() is None:
            app.terminate()
            try:
                app.wait(30)
            except subprocess.TimeoutExpired:
                app.kill()
        if tone is not None:
            tone.close()
        if server is not None:
            server.stop()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
