#!/usr/bin/env python3
"""`traxelo perform` with and without --mic-input: with a 1 kHz tone as the microphone, a pad
pressed at 0.5 s and again at 4.0 s holds 3.5 s (154350 samples at 44.1 kHz) and plays it back;
without the option the performance has no microphone, whatever the machine has.

usage: check_perform.py PROGRAM WORKDIR
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import wave


def main():
    program, work = os.path.abspath(sys.argv[1]), sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    tone = os.path.join(work, "tone.wav")
    with wave.open(tone, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(44100)
        w.writeframes(b"".join(struct.pack("<h", int(16000 * math.sin(2 * math.pi * 1000 * i / 44100)))
                               for i in range(44100 * 10)))
    script = os.path.join(work, "mic.perform")
    with open(script, "w") as f:
        f.write("0.5 click M1\n4.0 click M1\n5.0 click M1\n9.0 quit\n")
    out = os.path.join(work, "out.wav")

    def run(*extra):
        return subprocess.run([program, "perform", script, "--fresh", "--set", "int", "mainTutor", "1", "--data-dir", os.path.join(work, "data"),
                               "--storage-root", os.path.join(work, "none")] + list(extra),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)

    r = run("--mic-input", tone, "--render-to", out)
    if r.returncode != 0 or "M1: recorded 154350 samples at 44100 Hz" not in r.stdout:
        print("with --mic-input:", r.returncode, r.stdout[-2000:])
        return 1
    with wave.open(out) as w:
        rate, frames = w.getframerate(), w.getnframes()
        data = struct.unpack("<%dh" % (frames * 2), w.readframes(frames))
    loud = [k for k in range(frames // 441)
            if math.sqrt(sum(x * x for x in data[2 * k * 441:2 * (k + 1) * 441:2]) / 441) / 32768 > 0.05]
    if not loud or abs(loud[0] * 441 / rate - 5.0) > 0.05 or abs((loud[-1] - loud[0] + 1) * 441 / rate - 3.5) > 0.03:
        print("the played recording is not 3.5 s of tone from 5.0 s:", loud[:1], loud[-1:])
        return 1

    r = run()
    if r.returncode != 0 or "Microphone not Connected" not in r.stdout or "recorded" in r.stdout:
        print("without --mic-input:", r.returncode, r.stdout[-2000:])
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
