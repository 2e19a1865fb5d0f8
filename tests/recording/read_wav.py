#!/usr/bin/env python3
"""Reads a WAV file with Python's wave module and prints what it found: the format on one line,
then the samples as runs of equal values, "value x count", one per line."""
import struct
import sys
import wave

with wave.open(sys.argv[1], "rb") as w:
    print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes(), w.getcomptype())
    data = w.readframes(w.getnframes())
values = struct.unpack("<%dh" % (len(data) // 2), data)
run_value, run_length = None, 0
for v in values:
    if v == run_value:
        run_length += 1
        continue
    if run_value is not None:
        print(run_value, "x", run_length)
    run_value, run_length = v, 1
if run_value is not None:
    print(run_value, "x", run_length)
