#!/usr/bin/env python3
"""The full main screen through the real JUCE device path on a JACK server of its own (the dummy
driver: no sound card needed), for 60 s at a 256-frame buffer: the program must open the JACK
device, and its callbacks must come with no xrun. Prints the program's timing line (callbacks,
xruns, late callbacks, the gaps between callbacks by their ratio to a block, how long the
callbacks took) and the server's own xrun reports.

The server is started and stopped here, by its pid, under a name of its own, so it meets no
other JACK server. Exits 77 (skipped) when jackd is missing, except in CI, where that fails.

The suite runs it without --require-no-xrun: on a shared, loaded machine the server's own
dummy driver wakes late now and then and JACK counts that as an xrun, so the count is reported,
not asserted (no timed assertions in the suite). Run it by hand with --require-no-xrun on a quiet
machine for the figure.

usage: jack_check.py PROGRAM [SECONDS] [--require-no-xrun]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

program = os.path.abspath(sys.argv[1])
args = [a for a in sys.argv[2:] if not a.startswith("--")]
seconds = float(args[0]) if args else 60.0
strict = "--require-no-xrun" in sys.argv
in_ci = os.environ.get("CI", "") not in ("", "0", "false")
if shutil.which("jackd") is None:
    print(("missing in CI, so nothing was tested: " if in_ci else "skipped: no ") + "jackd")
    sys.exit(1 if in_ci else 77)

tmp = tempfile.mkdtemp(prefix="traxelo-jack-")
name = "traxelo-check-%d" % os.getpid()
env = dict(os.environ, JACK_DEFAULT_SERVER=name, TRAXELO_AUDIO_TYPE="JACK", JACK_NO_AUDIO_RESERVATION="1")
server_log = os.path.join(tmp, "jackd.log")
def start_server(realtime):
    mode = ["--realtime", "-P", "70"] if realtime else ["--no-realtime"]
    with open(server_log, "w") as out:
        return subprocess.Popen(["jackd"] + mode + ["-n", name, "-d", "dummy", "-r", "44100", "-p", "256"],
                                env=env, stdout=out, stderr=subprocess.STDOUT)


def server_xruns():
    """The server's own xrun reports, and those that name a client that had not finished."""
    with open(server_log, errors="replace") as f:
        lines = [l for l in f if "xrun" in l.lower()]
    return len(lines), sum(1 for l in lines if "not finished" in l)


# Real-time scheduling where the system grants it; without it the server still runs.
server = start_server(True)
time.sleep(0.5)
if server.poll() is not None:
    print("jackd cannot run in real time here; starting it without")
    server = start_server(False)
try:
    # The server is up when a client can list its ports.
    deadline = time.time() + 30
    while time.time() < deadline:
        if server.poll() is not None:
            sys.exit("jackd stopped at once")
        probe = subprocess.run(["jack_lsp"], env=env, capture_output=True, text=True)
        if "system:playback_1" in probe.stdout:
            break
        time.sleep(0.2)
    else:
        sys.exit("jackd did not come up")

    # Every row, the one-shots now and then, an effect, for the whole run.
    # The tour seen first: on a fresh start its overlay would take the clicks.
    lines = ["0.1 set int mainTutor 1", "0.5 click A1", "0.6 click B1", "0.7 click C2", "0.8 click D1", "0.9 click E3", "1.0 click F1",
             "1.5 click FXbtnsprt", "2 click FXFilter"]
    t = 3.0
    k = 0
    while t < seconds:
        lines.append("%.2f click S%d" % (t, k % 12 + 1))
        k += 1
        t += 1.7
    lines.append("%.2f quit" % (seconds + 1.0))
    script = os.path.join(tmp, "jack.perform")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    run = subprocess.run([program, "perform", script, "--realtime", "--rate", "44100", "--block", "256",
                          "--data-dir", os.path.join(tmp, "data"), "--fresh", "--storage-root", os.path.join(tmp, "storage")],
                         env=env, capture_output=True, text=True, timeout=seconds + 120)
    log = run.stdout + run.stderr
    timing = [l for l in log.splitlines() if "callbacks of" in l]
    failures = []
    if run.returncode != 0:
        failures.append("the program exited with %d" % run.returncode)
    if not timing:
        failures.append("no real device was used (no timing line); the log ends:\n" + log[-2000:])
    else:
        line = timing[-1]
        print(line)
        reports, unfinished = server_xruns()
        print("server: %d xrun reports, %d of them with a client not finished" % (reports, unfinished))
        if "(JACK)" not in line:
            failures.append("the device was not JACK's")
        m = re.search(r"(\d+) callbacks of .*?, (\d+) xruns, (\d+) late", line)
        if not m:
            failures.append("unreadable timing line")
        else:
            callbacks, xruns, late = (int(v) for v in m.groups())
            expected = seconds * 44100 / 256
            if callbacks < 0.5 * expected:
                failures.append("only %d callbacks, expected about %d" % (callbacks, expected))
            if strict and xruns != 0:
                failures.append("%d xruns" % xruns)
    print("\n".join(failures) if failures else "ok: the JACK device played the screen")
    sys.exit(1 if failures else 0)
finally:
    server.terminate()
    try:
        server.wait(10)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()
    shutil.rmtree(tmp, ignore_errors=True)
