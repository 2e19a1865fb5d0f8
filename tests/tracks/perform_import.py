#!/usr/bin/env python3
"""End-to-end checks of the user track pads in `traxelo perform`, with sound files made here.

    perform_import.py TRAXELO WORKDIR formats   WAV and MP3 files of every kind: each is chosen in
                                                the browser under a storage root, and what the
                                                listener hears after the pad is pressed is the
                                                loops of a run without the import plus the track
    perform_import.py TRAXELO WORKDIR large     a 38 MB MP3 imports streamed: progress messages,
                                                and the resident memory grows by less than 32 MB
    perform_import.py TRAXELO WORKDIR back      the back key closes the browser, a second press
                                                quits, and the recording under way is completed
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import time
import wave
import zlib
from array import array

TRAXELO, WORK, CASE = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3]
RATE = 44100
FRAME = 1.0 / 60.0


def sox(*args):
    subprocess.run(["sox", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def perform(name, lines, root, render=True, watch_memory=False):
    """Runs a script; returns (stderr text, rendered samples or None, peak resident kB)."""
    script = os.path.join(WORK, name + ".perform")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    out = os.path.join(WORK, name + ".wav")
    cmd = [TRAXELO, "perform", script, "--data-dir", os.path.join(WORK, name + "-data"), "--fresh", "--set", "int", "mainTutor", "1",
           "--storage-root", root]
    if render:
        cmd += ["--render-to", out]
    err_path = os.path.join(WORK, name + ".log")
    with open(err_path, "w") as err:
        p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=err)
        peak = 0
        while p.poll() is None:
            if watch_memory:
                try:
                    with open("/proc/%d/status" % p.pid) as s:
                        for line in s:
                            if line.startswith("VmHWM:"):
                                peak = max(peak, int(line.split()[1]))
                except OSError:
                    pass
            time.sleep(0.01)
    with open(err_path) as f:
        log = f.read()
    assert p.returncode == 0, (name, p.returncode, log[-2000:])
    samples = None
    if render:
        with wave.open(out, "rb") as w:
            assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (2, 2, RATE), w.getparams()
            samples = array("h", w.readframes(w.getnframes()))
    return log, samples, peak


def window(samples, start, end, channel=0):
    a, b = int(start * RATE), int(end * RATE)
    return [samples[2 * i + channel] / 32768.0 for i in range(a, min(b, len(samples) // 2))]


def rms(xs):
    return math.sqrt(sum(x * x for x in xs) / max(1, len(xs)))


def frequency(xs):
    """The frequency of a steady tone, from its rising zero crossings."""
    ups = [i for i in range(1, len(xs)) if xs[i - 1] < 0.0 <= xs[i]]
    if len(ups) < 3:
        return 0.0
    return (len(ups) - 1) * RATE / (ups[-1] - ups[0])


def png(width, height):
    """A small PNG of coloured noise (the cover picture of the ID3 tag)."""
    raw = b"".join(b"\x00" + bytes((x * 7 + y * 13 + (x * y) % 251) % 256 for x in range(width * 3))
                   for y in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def with_id3_picture(mp3_path, out_path):
    """Prepends an ID3v2.3 tag with a title and an attached picture (APIC) to an MP3."""
    data = open(mp3_path, "rb").read()
    if data[:3] == b"ID3":
        data = data[10 + ((data[6] << 21) | (data[7] << 14) | (data[8] << 7) | data[9]):]
    def frame(kind, body):
        return kind + struct.pack(">I", len(body)) + b"\x00\x00" + body
    picture = png(96, 96)
    frames = frame(b"TIT2", b"\x00Cover test") + frame(b"APIC", b"\x00image/png\x00\x03cover\x00" + picture)
    frames += b"\x00" * 512                                   # padding, as taggers leave it
    tag = b"ID3\x03\x00\x00" + syncsafe(len(frames)) + frames
    open(out_path, "wb").write(tag + data)
    return len(picture)


def mp3_frames(path):
    """The audio frames of an MPEG-1 layer III file (no tags, no information frame)."""
    data = open(path, "rb").read()
    pos = 0
    if data[:3] == b"ID3":
        pos = 10 + ((data[6] << 21) | (data[7] << 14) | (data[8] << 7) | data[9])
    kbps = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0]
    rates = [44100, 48000, 32000, 0]
    out, first = [], True
    while pos + 4 <= len(data) and data[pos] == 0xFF and (data[pos + 1] & 0xE0) == 0xE0:
        br, rate = kbps[data[pos + 2] >> 4], rates[(data[pos + 2] >> 2) & 3]
        if br == 0 or rate == 0:
            break
        length = 144 * br * 1000 // rate + ((data[pos + 2] >> 1) & 1)
        piece = data[pos:pos + length]
        if not (first and (b"Xing" in piece[:64] or b"Info" in piece[:64])):
            out.append(piece)
        first = False
        pos += length
    return b"".join(out)


def q(word):
    """A script word, in double quotes."""
    return '"' + word.replace("\\", "\\\\").replace('"', '\\"') + '"'


def browse_and_play(root, folder, name, play_at):
    """The clicks of an import: open the browser on L1, open the folder, choose the file, then
    press the loaded pad to play it."""
    return ["0.5 down L1", "0.55 up L1",
            "1.0 click %s" % q(folder),
            "1.5 click %s" % q(os.path.join(folder, name)),
            "%.2f down L1" % play_at, "%.2f up L1" % (play_at + 0.05)]


LOOPS = ["0.2 click A1", "0.3 click C1"]


def case_formats():
    root = os.path.join(WORK, "formats-root")
    music = os.path.join(root, "Music")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(music)
    tone = 660
    files = {
        "tone.wav": (["-r", "44100", "-c", "2", "-b", "16"], None),
        "cbr.mp3": (["-r", "44100", "-c", "2", "-C", "128"], None),
        "vbr.mp3": (["-r", "44100", "-c", "2", "-C", "-4.2"], None),
        "mono 22k.mp3": (["-r", "22050", "-c", "1", "-C", "64"], None),
        "48k.mp3": (["-r", "48000", "-c", "2", "-C", "160"], None),
    }
    for name, (opts, _) in files.items():
        sox("-n", *opts, os.path.join(music, name), "synth", "2.5", "sine", str(tone), "vol", "0.5")
    sox("-n", "-r", "44100", "-c", "2", "-C", "128", os.path.join(WORK, "plain.mp3"), "synth", "2.5", "sine", str(tone), "vol", "0.5")
    picture = with_id3_picture(os.path.join(WORK, "plain.mp3"), os.path.join(music, "tagged cover.mp3"))
    assert picture > 1000, picture

    play_at = 3.0
    base_log, base, _ = perform("formats-base", LOOPS + ["6 quit"], root)
    for name in sorted(os.listdir(music)):
        log, out, _ = perform("formats-" + name.replace(" ", "_"), LOOPS + browse_and_play(root, music, name, play_at) + ["6 quit"], root)
        path = os.path.join(music, name)
        assert "StartCoroutine in Path: " + path in log, (name, log[-3000:])
        for bad in ("Unknown error", "Invalid audio data", "No data in an audio file", "lasterror"):
            assert bad not in log, (name, bad)
        diff = [a - b for a, b in zip(window(out, 0, 5.5), window(base, 0, 5.5))]
        # Until the pad is pressed the import has not touched the loops: sample for sample the same.
        before = diff[: int((play_at - 0.05) * RATE)]
        assert max(abs(x) for x in before) == 0.0, (name, max(abs(x) for x in before))
        # After the press, what is added is the track alone: its tone at its level.
        after = diff[int((play_at + 0.2) * RATE): int((play_at + 2.0) * RATE)]
        f, level = frequency(after), rms(after)
        assert abs(f - tone) < 3.0, (name, f)
        assert 0.15 < level < 0.4, (name, level)     # a 0.5 sine: 0.35 stereo at unity, 0.25 mono at the centre
        print("ok %-16s tone %.1f Hz, level %.3f" % (name, f, level))


def case_large():
    root = os.path.join(WORK, "large-root")
    music = os.path.join(root, "Music")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(music)
    seed = os.path.join(WORK, "seed.mp3")
    sox("-n", "-r", "44100", "-c", "2", "-C", "128", seed, "synth", "10", "sine", "440", "vol", "0.5")
    frames = mp3_frames(seed)
    big = os.path.join(music, "long set.mp3")
    with open(big, "wb") as f:
        written = 0
        while written + len(frames) <= 38_000_000:
            f.write(frames)
            written += len(frames)
    size = os.path.getsize(big)
    assert 30_000_000 < size <= 38_000_000, size

    play_at = 4.0
    script = LOOPS + browse_and_play(root, music, "long set.mp3", play_at) + ["7 quit"]
    _, _, base_peak = perform("large-base", LOOPS + ["0.5 down L1", "0.55 up L1", "1.0 click %s" % q(music), "7 quit"],
                              root, watch_memory=True)
    log, out, peak = perform("large", script, root, watch_memory=True)
    progress = [int(line.rsplit(" ", 1)[1]) for line in log.splitlines() if "progress %: " in line]
    assert len(progress) >= 5 and progress == sorted(progress) and progress[-1] > 50, progress
    assert "Unknown error" not in log and "lasterror" not in log
    grown = (peak - base_peak) / 1024.0
    assert grown < 32.0, "resident memory grew by %.1f MB" % grown
    after = window(out, play_at + 0.3, play_at + 2.0)
    assert rms(after) > 0.1, rms(after)
    os.remove(big)
    print("ok 38 MB import: %d progress messages, up to %d%%; resident memory %.1f MB over the run without it"
          % (len(progress), progress[-1], grown))


def case_back():
    root = os.path.join(WORK, "back-root")
    music = os.path.join(root, "Music")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(music)
    sox("-n", "-r", "44100", "-c", "2", os.path.join(music, "tone.wav"), "synth", "1", "sine", "440")
    data = os.path.join(WORK, "back-data")
    shutil.rmtree(data, ignore_errors=True)
    # An empty pad opens nothing while the mix recorder writes, so the browser opens first.
    lines = ["0.2 click A1", "0.3 down L1", "0.35 up L1",
             "0.5 key down back", "0.55 key up back",
             "0.7 click RecButton_Rec",
             "2.7 key down back", "2.75 key up back", "9 log not reached"]
    script = os.path.join(WORK, "back.perform")
    open(script, "w").write("\n".join(lines) + "\n")
    r = subprocess.run([TRAXELO, "perform", script, "--data-dir", data, "--fresh", "--set", "int", "mainTutor", "1", "--storage-root", root],
                       capture_output=True, text=True)
    assert r.returncode == 0, r.stderr[-2000:]
    log = r.stderr
    order = ["Added, total actions: 2", "Back pressed, action index = 1", "Removed, total actions: 1",
             "Back pressed, action index = 0", "Action Quit"]
    at = 0
    for text in order:
        found = log.find(text, at)
        assert found >= 0, (text, log[-3000:])
        at = found
    assert "not reached" not in log
    # The recording that ran when the app quit is complete and listed at the next start.
    dump = os.path.join(WORK, "back-dump.perform")
    settings = os.path.join(WORK, "back-settings.json")
    open(dump, "w").write("0 dump-settings %s\n0 quit\n" % settings)
    subprocess.run([TRAXELO, "perform", dump, "--data-dir", data, "--storage-root", root],
                   check=True, capture_output=True)
    import json
    s = json.load(open(settings))
    path = s["SavedSamplePath_0"]
    with wave.open(path, "rb") as w:
        seconds = w.getnframes() / w.getframerate()
    assert abs(seconds - 2.0) < 0.1, seconds
    assert s["iTunesL1"] == 0 and s["Listener"] == 0, s
    print("ok back key: browser closed, then quit; recording of %.2f s completed" % seconds)


os.makedirs(WORK, exist_ok=True)
{"formats": case_formats, "large": case_large, "back": case_back}[CASE]()
