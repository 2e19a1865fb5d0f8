#!/usr/bin/env python3
"""The input path through the real JUCE device, on a JACK server of its own (dummy driver): a tone
client of this script plays a 1000 Hz sine into the graph, the program chooses it as its input the
way the audio settings panel does (the script command audio-device), a microphone pad records it,
and the recording played back is found in what the program rendered. Then the kept setup opens
again at the next start, and a device that does not exist is refused while the one that plays
goes on.

Run 1 (a fresh data folder, the device type ALSA, which has no device here): the null device plays
and the notice says so; `audio-device type=JACK input=tone` opens JACK with the tone as input (the
notice goes away); M1 records 1.5 s and plays it back; the render must hold the tone there (a pure
1000 Hz sine, window after window) and silence before. The input callbacks are counted.
Run 2 (the same data folder, no type asked for): the kept setup opens JACK with the tone as input;
`audio-device input=nosuch` fails with the inputs JACK has, and JACK plays on.

Exits 77 (skipped) when jackd is missing, except in CI, where that fails.

usage: jack_input_check.py PROGRAM
"""
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import jack_server  # noqa: E402

program = os.path.abspath(sys.argv[1])
in_ci = os.environ.get("CI", "") not in ("", "0", "false")
if not jack_server.available():
    print(("missing in CI, so nothing was tested: " if in_ci else "skipped: no ") + "jackd")
    sys.exit(1 if in_ci else 77)

FREQUENCY, AMPLITUDE = 1000.0, 0.5
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def find(node, name):
    if isinstance(node, dict):
        if node.get("name") == name:
            return node
        node = [node.get(k) for k in ("children", "objects", "roots") if k in node]
    if isinstance(node, list):
        for child in node:
            found = find(child, name)
            if found is not None:
                return found
    return None


def notice_alpha(tree_file):
    with open(tree_file) as f:
        notice = find(json.load(f), "DeviceNotice")
    return None if notice is None else notice.get("widget", {}).get("alpha")


def perform(tmp, name, lines, env, extra=()):
    script = os.path.join(tmp, name + ".perform")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    run = subprocess.run([program, "perform", script, "--realtime", "--data-dir", os.path.join(tmp, "data"),
                          "--storage-root", os.path.join(tmp, "storage")] + list(extra),
                         env=env, capture_output=True, text=True, timeout=120)
    return run.returncode, run.stdout + run.stderr


def read_render(path):
    with wave.open(path) as w:
        rate, channels, frames = w.getframerate(), w.getnchannels(), w.getnframes()
        data = struct.unpack("<%dh" % (frames * channels), w.readframes(frames))
    return rate, [data[i * channels] / 32768.0 for i in range(frames)], [data[i * channels + 1] / 32768.0 for i in range(frames)]


def sine_fit(samples, rate):
    """Amplitude of the best 1000 Hz sine through the samples, and the largest residual."""
    n = len(samples)
    c = sum(x * math.cos(2 * math.pi * FREQUENCY * k / rate) for k, x in enumerate(samples)) * 2 / n
    s = sum(x * math.sin(2 * math.pi * FREQUENCY * k / rate) for k, x in enumerate(samples)) * 2 / n
    worst = max(abs(x - c * math.cos(2 * math.pi * FREQUENCY * k / rate) - s * math.sin(2 * math.pi * FREQUENCY * k / rate))
                for k, x in enumerate(samples))
    return math.hypot(c, s), worst


tmp = tempfile.mkdtemp(prefix="traxelo-jack-input-")
server = jack_server.Server()
tone = None
try:
    tone = jack_server.Tone(server, "tone", FREQUENCY, AMPLITUDE)
    render = os.path.join(tmp, "render.wav")

    # ---- run 1: from the null device to JACK with the tone as input; a microphone pad records it
    env = dict(server.env, TRAXELO_AUDIO_TYPE="ALSA")
    status, log = perform(tmp, "record", [
        "0 dump-tree %s" % os.path.join(tmp, "before.json"),
        # The device opens while the line runs, which on a loaded machine can take a second or
        # more; the clock then catches up, and the lines due meanwhile run back to back. The
        # recording starts well after it, so that its 1.5 s are 1.5 s of the device's input too.
        "0.1 audio-device type=JACK input=tone",
        "2.9 dump-tree %s" % os.path.join(tmp, "after.json"),
        "3.0 click M1",             # records
        "4.5 click M1",             # stops after 1.5 s
        "5.0 click M1",             # plays it back
        # The render holds the device's samples, which can fall behind the wall clock under load
        # (the change of device, a late server): the playback, due to end at 6.5 s, has room.
        "9.0 quit"], env, ["--fresh", "--set", "int", "mainTutor", "1", "--render-to", render])
    check(status == 0, "run 1 exited with %d; the log ends:\n%s" % (status, log[-3000:]))
    started_null = "using the null device" in log
    if started_null:
        check(notice_alpha(os.path.join(tmp, "before.json")) == 1, "the no-device notice did not show with the null device")
        check(notice_alpha(os.path.join(tmp, "after.json")) == 0, "the no-device notice stayed after JACK opened")
    else:
        print("ALSA opened a device here, so the notice is not checked")
    check("audio: JACK: output system, input tone, 44100 Hz, 256 frames" in log, "the new setup was not logged")
    recorded = re.search(r"M1: recorded (\d+) samples at (\d+) Hz", log)
    inputs = re.search(r"audio: input tone \(JACK\): (\d+) callbacks brought input", log)
    if check(recorded is not None, "M1 recorded nothing; the log ends:\n" + log[-3000:]):
        frames, rate = int(recorded.group(1)), int(recorded.group(2))
        check(rate == 44100 and abs(frames - 1.5 * rate) <= 2, "M1 recorded %d samples at %d Hz, not 1.5 s" % (frames, rate))
    if check(inputs is not None, "the input callbacks were not counted"):
        # From 0.1 s to 9 s of real time at 256 frames a block: about 1530 callbacks.
        callbacks = int(inputs.group(1))
        print("input callbacks: %d" % callbacks)
        check(callbacks > 0.5 * 8.9 * 44100 / 256, "only %d callbacks brought input" % callbacks)

    # The render: silence until M1 plays, then the tone in 10 ms windows (10 whole cycles each).
    rate, left, right = read_render(render)
    loud = [i for i, x in enumerate(left) if abs(x) > 0.01]
    if check(loud, "the render is silent: the recording did not hold the tone"):
        first, last = loud[0], loud[-1]
        print("playback heard from %.3f s to %.3f s" % (first / rate, last / rate))
        # The input heard while it was recorded (3 s to 4.5 s) would come before 4 s even with the
        # render's clock a second behind the wall clock; the playback comes at 5 s.
        check(first / rate > 4.0, "sound before the recording played back (%.3f s)" % (first / rate))
        check(abs((last - first) / rate - 1.5) < 0.05, "the playback lasted %.3f s, not the 1.5 s recorded" % ((last - first) / rate))
        window = 441
        starts = range(first + window, last - 2 * window, window)
        fits = [sine_fit(left[s:s + window], rate) for s in starts]
        amplitudes = sorted(a for a, _ in fits)
        median = amplitudes[len(amplitudes) // 2]
        clean = sum(1 for a, worst in fits if abs(a - median) < 0.02 * median and worst < 0.02 * median)
        print("tone windows: %d of %d a clean %.0f Hz sine, median amplitude %.4f" % (clean, len(fits), FREQUENCY, median))
        check(0.05 < median <= AMPLITUDE, "the tone's amplitude %.4f is not the recorded tone's" % median)
        check(clean >= 0.9 * len(fits), "only %d of %d windows hold a clean %.0f Hz sine" % (clean, len(fits), FREQUENCY))
        check(max(abs(a - b) for a, b in zip(left[first:last], right[first:last])) < 1e-3, "the two sides differ")

    # ---- run 2: the kept setup opens again; a device that does not exist is refused
    status, log = perform(tmp, "again", [
        "0 audio-device input=nosuch",
        "0.5 dump-tree %s" % os.path.join(tmp, "again.json"),
        "1 quit"], dict(server.env))
    check("audio: output device system (JACK: output system, input tone, 44100 Hz, 256 frames)" in log,
          "the kept setup did not open at the next start; the log ends:\n" + log[-3000:])
    check(status == 1, "a device that does not exist gave the exit status %d, not 1" % status)
    check("no JACK input named nosuch (inputs: system, tone)" in log, "the refusal does not name the inputs JACK has")
    check(notice_alpha(os.path.join(tmp, "again.json")) == 0, "after the refusal the null device plays")
    check(re.search(r"audio: system \(JACK\): \d+ callbacks", log) is not None, "JACK did not play on after the refusal")

    print("\n".join(failures) if failures else "ok: the microphone recorded the JACK input, and the setup was kept")
    sys.exit(1 if failures else 0)
finally:
    if tone is not None:
        tone.close()
    server.stop()
    shutil.rmtree(tmp, ignore_errors=True)
