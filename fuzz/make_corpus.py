#!/usr/bin/env python3
"""Writes the loader's fuzz corpus: small valid seeds (corpus/seed-*) and malformed files
(corpus/bad-*) that the loader must refuse with an error. Deterministic; run it again to rebuild.
The MP3 seeds need sox (with MP3 support); without it the MP3 cases are built from a frame
header made here instead."""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus")
rng = random.Random(20261222)


def riff(chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def chunk(cid, data, size=None):
    return cid + struct.pack("<I", len(data) if size is None else size & 0xFFFFFFFF) + data + (b"\0" if len(data) % 2 else b"")


def fmt(tag=1, channels=1, rate=8000, bits=16, align=None, size=None):
    align = channels * bits // 8 if align is None else align
    data = struct.pack("<HHIIHH", tag, channels & 0xFFFF, rate & 0xFFFFFFFF, (rate * align) & 0xFFFFFFFF, align & 0xFFFF, bits)
    return chunk(b"fmt ", data, size)


def pcm16(n=400, amp=8000):
    return b"".join(struct.pack("<h", int(amp * ((i % 40) / 20 - 1))) for i in range(n))


def good_wav():
    return riff([fmt(), chunk(b"data", pcm16())])


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def make_mp3():
    sox = shutil.which("sox")
    if sox:
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "s.mp3")
            r = subprocess.run([sox, "-n", "-r", "44100", "-c", "1", "-C", "64", path, "synth", "0.3", "sine", "440"],
                               capture_output=True)
            if r.returncode == 0 and os.path.getsize(path) > 0:
                return open(path, "rb").read()
    # Fallback: silent MPEG-1 layer III frames (128 kbit/s, 44.1 kHz, mono): header + zero side info.
    frame = bytes([0xFF, 0xFB, 0x90, 0xC4]) + bytes(413)
    return frame * 12


def main():
    os.makedirs(OUT, exist_ok=True)
    for f in os.listdir(OUT):
        if f.startswith(("seed-", "bad-")):
            os.remove(os.path.join(OUT, f))
    wav = good_wav()
    mp3 = make_mp3()
    write("seed-mono16.wav", wav)
    write("seed-stereo-float.wav", riff([fmt(3, 2, 22050, 32), chunk(b"data", b"".join(struct.pack("<f", ((i % 50) - 25) / 30) for i in range(600)))]))
    write("seed-8bit.wav", riff([fmt(1, 1, 11025, 8), chunk(b"LIST", b"INFOtest"), chunk(b"data", bytes((i * 7) & 0xFF for i in range(500)))]))
    write("seed-tone.mp3", mp3)
    id3 = b"ID3\x03\x00\x00\x00\x00\x00\x20" + bytes(32)
    write("seed-id3.mp3", id3 + mp3)

    # Empty and random files under both names.
    write("bad-empty.wav", b"")
    write("bad-empty.mp3", b"")
    for i in range(8):
        n = rng.choice([1, 3, 16, 100, 1000, 4096, 20000, 70000])
        write("bad-random-%d.wav" % i, bytes(rng.getrandbits(8) for _ in range(n)))
        write("bad-random-%d.mp3" % i, bytes(rng.getrandbits(8) for _ in range(n)))
    # RIFF headers that are not WAVE, or random bytes behind a WAV signature.
    write("bad-riff-avi.wav", b"RIFF" + struct.pack("<I", 100) + b"AVI " + bytes(92))
    write("bad-riff-random.wav", b"RIFF\xff\xff\xff\xffWAVE" + bytes(rng.getrandbits(8) for _ in range(300)))
    # Truncated inside the header, at many points.
    for cut in (4, 8, 11, 12, 16, 19, 20, 24, 30, 35, 36, 40, 43, 44):
        write("bad-wav-cut-%02d.wav" % cut, wav[:cut])
    # Sizes that lie: data size 0; format chunk sizes of 0, -1 and huge; another chunk of -1 or huge.
    write("bad-data-size-0.wav", riff([fmt(), chunk(b"data", pcm16(), 0)]))
    for label, size in (("0", 0), ("minus1", -1), ("huge", 0x7FFFFFF0)):
        write("bad-fmt-size-%s.wav" % label, riff([fmt(size=size), chunk(b"data", pcm16())]))
    for label, size in (("minus1", -1), ("huge", 0x7FFFFFF0)):
        write("bad-list-size-%s.wav" % label, riff([chunk(b"LIST", b"INFOabcd", size), fmt(), chunk(b"data", pcm16())]))
    write("bad-meta-4gb.wav", riff([fmt(), chunk(b"id3 ", b"x" * 10, 0xFFFFFFFF), chunk(b"data", pcm16())]))
    # Formats that are not sane.
    for label, args in (("channels-0", dict(channels=0)), ("channels-65535", dict(channels=65535, align=2)),
                        ("rate-0", dict(rate=0)), ("rate-4g", dict(rate=0xFFFFFFF0)), ("bits-13", dict(bits=13, align=2)),
                        ("adpcm", dict(tag=2)), ("align-wrong", dict(align=7)), ("float-16", dict(tag=3, bits=16))):
        write("bad-fmt-%s.wav" % label, riff([fmt(**args), chunk(b"data", pcm16())]))
    write("bad-data-before-fmt.wav", riff([chunk(b"data", pcm16()), fmt()]))
    write("bad-no-data.wav", riff([fmt(), chunk(b"LIST", b"INFO")]))
    write("bad-data-empty-tail.wav", riff([fmt()]) + b"data" + struct.pack("<I", 1000))
    nan = struct.pack("<f", float("nan"))
    write("bad-float-nan.wav", riff([fmt(3, 1, 8000, 32), chunk(b"data", nan * 64)]))
    write("bad-float-huge.wav", riff([fmt(3, 1, 8000, 32), chunk(b"data", struct.pack("<f", 1e30) * 64)]))
    write("bad-float-inf.wav", riff([fmt(3, 1, 8000, 32), chunk(b"data", struct.pack("<f", float("inf")) * 64)]))
    # MP3: ID3 tags that lie, frames cut short, headers that are not MPEG audio.
    write("bad-id3-too-long.mp3", b"ID3\x03\x00\x00\x7f\x7f\x7f\x7f" + mp3[:200])
    write("bad-id3-not-syncsafe.mp3", b"ID3\x03\x00\x00\x00\x00\x80\x00" + mp3)
    write("bad-id3-only.mp3", id3)
    write("bad-mp3-cut-3.mp3", mp3[:3])
    write("bad-mp3-cut-first-frame.mp3", mp3[:200])
    write("bad-id3-then-cut.mp3", id3 + mp3[:100])
    write("bad-mp3-bitrate-15.mp3", (bytes([0xFF, 0xFB, 0xF0, 0xC4]) + bytes(413)) * 6)
    write("bad-mp3-rate-3.mp3", (bytes([0xFF, 0xFB, 0x9C, 0xC4]) + bytes(413)) * 6)
    write("bad-mp3-sync-noise.mp3", b"".join(bytes([0xFF, 0xFB]) + bytes(rng.getrandbits(8) for _ in range(30)) for _ in range(40)))
    write("bad-wav-named-mp3.mp3", b"RIFF" + struct.pack("<I", 4) + b"WAVE")
    write("bad-text.wav", b"this is not a sound file\n" * 20)
    write("bad-text.mp3", b"ID3 looks like a tag but is text\n" * 20)
    n = len([f for f in os.listdir(OUT) if f.startswith("bad-")])
    print("corpus: %d malformed files, %d seeds in %s" % (n, len([f for f in os.listdir(OUT) if f.startswith("seed-")]), OUT))


if __name__ == "__main__":
    sys.exit(main())
