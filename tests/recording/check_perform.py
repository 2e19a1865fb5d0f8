#!/usr/bin/env python3
"""Checks what a scripted recording left behind: the settings name one recording in slot 0, and its
file is a 16-bit stereo WAV at the output rate holding about the recorded time."""
import json
import sys
import wave

settings = json.load(open(sys.argv[1]))
rate, seconds = int(sys.argv[2]), float(sys.argv[3])
path = settings["SavedSamplePath_0"]
assert settings["SavedSampleName_0"] == path.rsplit("/", 1)[1], settings
assert "SavedSampleName_1" not in settings, settings
assert settings["Listener"] == 0, settings
with wave.open(path, "rb") as w:
    assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (2, 2, rate), w.getparams()
    length = w.getnframes() / rate
    assert abs(length - seconds) < 0.05, length
print("ok", path, length)
