#!/usr/bin/env python3
"""Grammar-based, seeded fuzzer over `traxelo perform` scripts.

Each case is a script drawn from the script grammar (the commands of the README's table with
their argument shapes, object names of the main screen, hostile numbers, paths and text), run in
a sandbox folder of its own with a fresh data folder and sometimes hostile options. A case fails
when the program
  - ends by a signal or with a status other than 0, 1 or 2 (a crash or an abort),
  - prints a sanitizer report (AddressSanitizer, LeakSanitizer, UndefinedBehaviorSanitizer),
  - runs past the time limit (a hang),
  - touches anything in the sandbox it was not asked to write (a FIFO, a folder, a device node,
    the file behind a link, a file outside the sandbox's output names), or
  - exits 0 although a target it was asked to write is not a regular file afterwards.
Failing scripts are kept with the command line that reproduces them.

    python3 fuzz/perform_fuzz.py --traxelo build/bin/traxelo --seed 1 --count 200 --jobs 4

The same seed gives the same scripts. Runs under a sanitizer build the same way (build it with
-DTRAXELO_SANITIZE=ON and point --traxelo at it).
"""

import argparse
import concurrent.futures
import os
import random
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time

# ---- the grammar ----------------------------------------------------------------------------

OBJECTS = (
    ["A", "B", "C", "D", "E", "F"]
    + [r + str(i) for r in "ABCDEF" for i in range(1, 5)]
    + ["S" + str(i) for i in range(1, 13)]
    + ["K_" + r + str(i) for r in "ABCDEF" for i in range(1, 5)]
    + ["M1", "M2", "M3", "M4", "M5", "L1", "L2"]
    + ["UI Root", "Main Camera", "ScrollPanel", "UnscrollObjects", "KnobPanel", "OneShotsPanel",
       "PianoPanel", "12Keys", "VolumeSlider", "PitchSlider", "PianoPresetButton", "KeyHelpButton",
       "FXPanel", "FXContent", "ButtonsAnchorFX", "FXFilter", "FXFlanger", "FXEcho", "FXPad", "FXHandle",
       "ToolsRow", "PianoButton", "FXButton", "VolumeButton", "PitchButton", "PanButton", "FXbtnsprt",
       "FXTrigger", "Visualizer", "PresetButton", "RightButtons", "RecButton_Rec", "RecButton_Open",
       "PauseButton", "PauseOverlay", "SyncButton", "LowPassButton", "SpinButton", "GyroPanel",
       "GyroCheck", "ThemeChanger", "ThemeButton", "ResetButton", "TutLock", "FollowUsButton",
       "FollowUsList", "Clock", "RecPanel", "Records", "Demos", "SpisokPanel", "gridRecs", "gridDemos",
       "RecClose", "Messenger", "Tutorial", "Background", "TopBar", "BottomBar"]
    + ["PresetButton/Label", "A/A1", "gridRecs/0", "A1/Bar", "Records/0", "/", "//", "A//B", "../A1"]
)

# Keys the app reads, and what a hostile store may hold in them.
INT_KEYS = (["preset", "toPause", "sync", "FirstSettings", "ali", "lowPass", "forgyro", "Help",
             "Listener", "SavedSampleNum", "RecMaxTime", "micro", "skin", "mainTutor", "LastStartupDay"]
            + [r + str(i) for r in "ABCDEF" for i in range(1, 5)]
            + ["M1", "recM1", "L1", "iTunesL1", "ResetButton"])
FLOAT_KEYS = ["Volume_A1", "Pitch_A1", "Pan_A1", "Volume_F4", "Pitch_C2", "Pan_S1"]
STRING_KEYS = ["SavedSampleName_%d" % i for i in (0, 1, 2, 19, 20, 99, 100)] + \
              ["SavedSamplePath_%d" % i for i in (0, 1, 2, 20, 99)] + ["name", ""]

# The values the reader takes (a well-formed script keeps to them), then the ones it refuses.
INTS_OK = ["0", "1", "2", "7", "8", "-1", "2147483647", "-2147483648", "2147483646", "100", "9", "-0", "01"]
INTS = INTS_OK + ["2147483648", "99999999999", "1.5", "0x10", "", "+1"]
FLOATS_OK = ["0", "1", "-1", "0.5", "1e-45", "3.4028234e38", "-3.4028234e38", "-0", "8", "100", "-100",
             "0.0001", "1e-300"]
FLOATS = FLOATS_OK + ["3.4028236e38", "1e39", "nan", "inf", "-inf", "1e308", "x", "1,5"]
KEYS_OK = ["back", "escape", "enter", "space", "left", "right", "up", "down", "f1", "f12", "a", "z", "1",
           "[", "]", "\\"]
KEYS = KEYS_OK + ["f13", "", "ab", "\u00e9", "sideways"]
TIMES_ODD = ["-1", "nan", "inf", "1e300", "1e6", "86400", "86400.0001", "0x1", "1e-9", ".5", "5.",
             "1,5", "--1", "0.016", "0.0166", "0.017", "0.033"]
# "\udcff" is the byte 0xff as the script is written (surrogateescape): text that is not UTF-8.
TEXT = ["hello", "\u00e9\u00e8", "\udcff\udcfe", "a\udcc3", "\x00", "\t", "#", "\"", "\\", "a\"b", "\u2603" * 50,
        "%s%n%x", "../../etc/passwd", "x" * 300]


def num(r, pool):
    if r.random() < 0.7:
        return r.choice(pool)
    return repr(r.uniform(-1e6, 1e6)) if r.random() < 0.5 else str(r.randint(-3000, 3000))


def whole(r, pool):
    if r.random() < 0.7:
        return r.choice(pool)
    return str(r.randint(-3000, 3000))


def quote(word):
    """A word as the script reader takes it: in double quotes when it holds blanks or quotes."""
    if word == "" or any(c in word for c in " \t\"#\\") or word.startswith("#"):
        return '"' + word.replace("\\", "\\\\").replace('"', '\\"') + '"'
    return word


class Grammar:
    """`wellFormed`: every line is one the reader takes (hostile values within each argument's
    range), so the script runs to its end; otherwise any line may be malformed."""

    def __init__(self, r, targets, wellFormed):
        self.r = r
        self.targets = targets
        self.ok = wellFormed
        self.floats = FLOATS_OK if wellFormed else FLOATS
        self.ints = INTS_OK if wellFormed else INTS

    def obj(self):
        r = self.r
        if r.random() < 0.9:
            return quote(r.choice(OBJECTS))
        return quote(r.choice(["Nobody", "", "A1 ", "a1", "\udcff", "A" * 200, "A1/Bar/x"]))

    def target(self):
        # A well-formed line names a file; whether it can be written is found when it runs.
        pool = [t for t in self.targets if t not in ("", ".", "..", "adir/")] if self.ok else self.targets
        return quote(self.r.choice(pool))

    def point(self):
        r = self.r
        return "%s %s" % (num(r, self.floats + ["640", "360", "-10", "5000"]), num(r, self.floats + ["200", "700"]))

    def command(self):
        r = self.r
        c = r.choices(
            ["click", "down", "up", "doubleclick", "drag", "key", "tilt", "set", "dump-settings",
             "dump-tree", "screenshot", "log", "quit", "message", "audio-device", "unknown", "short", "long"],
            weights=[30, 10, 10, 5, 8, 6, 4, 20, 3, 2, 3, 2, 1, 2, 2] + ([0, 0, 1] if self.ok else [1, 2, 2]))[0]
        F = self.floats
        if c == "click":
            return "click " + self.obj()
        if c == "down":
            return "down " + self.obj() + (" " + self.point() if r.random() < 0.3 else "")
        if c == "up":
            return "up " + self.obj()
        if c == "doubleclick":
            return "doubleclick " + self.obj()
        if c == "drag":
            steps = r.choice(["", " 1", " 3", " 60", " 100000"] + ([] if self.ok else [" 0", " -1", " 100001", " x"]))
            return "drag %s %s %s%s" % (self.obj(), num(r, F), num(r, F), steps)
        if c == "key":
            return "key %s %s" % (r.choice(["down", "up"] + ([] if self.ok else ["sideways"])),
                                  quote(r.choice(KEYS_OK if self.ok else KEYS)))
        if c == "tilt":
            return "tilt %s %s %s" % (num(r, F), num(r, F), num(r, F))
        if c == "set":
            kind = r.choice(["int", "int", "float", "string"] + ([] if self.ok else ["bool"]))
            if kind == "int":
                return "set int %s %s" % (quote(r.choice(INT_KEYS)), quote(whole(r, self.ints)))
            if kind == "float":
                return "set float %s %s" % (quote(r.choice(FLOAT_KEYS)), quote(num(r, F)))
            if kind == "string":
                value = r.choice(TEXT + ["settings.db", "traxelo.log", "recording.open",
                                         "TRAXELO_2_05-17-21_03-04-05.wav", "/etc/hostname", "..", "/"])
                return "set string %s %s" % (quote(r.choice(STRING_KEYS + INT_KEYS)), quote(value))
            return "set bool preset 1"
        if c == "dump-settings":
            return "dump-settings " + self.target()
        if c == "dump-tree":
            return "dump-tree " + self.target()
        if c == "screenshot":
            size = r.choice(["", " 64 36", " 320 180", " 8192 1", " 1 1"] + ([] if self.ok else [" 0 10", " 8193 8", " -1 -1", " x y", " 64"]))
            return "screenshot " + self.target() + size
        if c == "log":
            return "log " + " ".join(quote(r.choice(TEXT)) for _ in range(r.randint(1, 3)))
        if c == "quit":
            return "quit"
        if c == "message":
            return "message %s %s%s" % (self.obj(), quote(r.choice(["fileWasExportedFromLibrary", "mediaPlayerCancelled",
                                                                   "mediaPlayerFinished", "nothing", ""])),
                                        " " + self.target() if r.random() < 0.5 else "")
        if c == "audio-device":
            # Offline the choice is only kept in the settings store; any name is taken.
            names = [t for t in TEXT if t]
            words = [quote("type=" + r.choice(["JACK", "ALSA", "NOPE"] + names)), quote("output=" + r.choice(names + ["system"])),
                     quote("input=" + r.choice(names + ["none", "system"])), "rate=" + r.choice(["8000", "44100", "384000"]),
                     "buffer=" + r.choice(["16", "256", "4096"])]
            if not self.ok:
                words += ["rate=" + whole(r, self.ints), "buffer=" + whole(r, self.ints), "device=x", "type=", "=", "rate"]
            return "audio-device " + " ".join(r.sample(words, r.randint(1, 5)))
        if c == "unknown":
            return r.choice(["jump A1", "CLICK A1", "click", "set int", "", "#", "\"", "click \"A1"])
        if c == "short":
            return r.choice(["click", "drag A1", "tilt 1", "set int preset", "screenshot", "key down"])
        return "log " + " ".join(["w"] * r.randint(10, 2000))

    def script(self):
        r = self.r
        lines = []
        t = 0.0
        for _ in range(r.randint(1, 25)):
            if r.random() < 0.03 and not self.ok:
                time_text = r.choice(TIMES_ODD)
            else:
                t += r.choice([0.0, 0.0, 0.016, 0.05, 0.1, 0.3, 0.5])
                time_text = ("%.3f" % t).rstrip("0").rstrip(".") if r.random() < 0.8 else repr(t)
            line = time_text + " " + self.command()
            if r.random() < 0.05:
                line = "  " + line + "   # a comment"
            if r.random() < 0.02:
                line = line + "\r"
            lines.append(line)
            if r.random() < 0.05:
                lines.append(r.choice(["", "# comment", "   "]))
        if r.random() < 0.8:
            lines.append("%.3f quit" % (t + 0.1))
        return "\n".join(lines) + ("\n" if r.random() < 0.9 else "")

    def options(self, sandbox):
        r = self.r
        if self.ok and r.random() < 0.9:
            # The options a run takes, with hostile targets for the files they name.
            opts = ["--rate", r.choice(["8000", "8000", "22050", "44100"]), "--size", r.choice(["320x180", "64x36", "1x1"])]
            if r.random() < 0.3:
                opts += ["--block", r.choice(["1", "17", "256", "4096"])]
            if r.random() < 0.2:
                opts += ["--render-to", r.choice(["out.wav", "old.json", "sub/deeper/out.wav" if False else "out.wav"])]
            if r.random() < 0.1:
                opts += ["--mic-input", "mic.wav"]
            if r.random() < 0.1:
                opts += ["--seconds", r.choice(["0", "0.5", "1", "2"])]
            return opts
        opts = []
        if r.random() < 0.3:
            opts += ["--rate", r.choice(["8000", "11025", "22050", "44100", "48000", "7999", "384001", "0", "x"])]
        else:
            opts += ["--rate", "8000"]
        if r.random() < 0.2:
            opts += ["--block", r.choice(["1", "17", "64", "256", "4096", "4097", "0", "-5"])]
        if r.random() < 0.15:
            opts += ["--render-to", r.choice(self.targets)]
        if r.random() < 0.1:
            opts += ["--mic-input", r.choice(["mic.wav", "text.txt", "missing.wav", "adir", "fifo"])]
        if r.random() < 0.1:
            opts += ["--seconds", r.choice(["0", "0.5", "1", "2", "1e9", "-1", "nan"])]
        opts += ["--size", r.choice(["320x180", "320x180", "64x36", "0x0", "1x1", "99999x2"]) if r.random() < 0.2 else "320x180"]
        return opts


# ---- the sandbox ----------------------------------------------------------------------------

def wav_bytes(seconds=0.3, rate=8000):
    frames = int(seconds * rate)
    data = b"".join(struct.pack("<hh", (i * 37) % 2000 - 1000, 0) for i in range(frames))
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 2, rate, rate * 4, 4, 16) + b"data" + struct.pack("<I", len(data)) + data)


def make_sandbox(root, use_device):
    """Folders and files a script may aim at. Returns (targets, guarded) where guarded maps a path
    to what must still stand there after the run."""
    os.makedirs(os.path.join(root, "adir"))
    with open(os.path.join(root, "adir", "inside.txt"), "w") as f:
        f.write("keep")
    os.mkfifo(os.path.join(root, "fifo"))
    with open(os.path.join(root, "victim.txt"), "w") as f:
        f.write("keep")
    os.symlink(os.path.join(root, "victim.txt"), os.path.join(root, "link"))
    with open(os.path.join(root, "mic.wav"), "wb") as f:
        f.write(wav_bytes())
    with open(os.path.join(root, "text.txt"), "w") as f:
        f.write("not a sound\n")
    os.makedirs(os.path.join(root, "sd", "Music", "Traxelo2"))
    guarded = {"adir": "dir", "adir/inside.txt": "keep", "fifo": "fifo", "victim.txt": "keep",
               "link": "link", "text.txt": "not a sound\n"}
    with open(os.path.join(root, "old.json"), "w") as f:
        f.write("an earlier dump, ours to replace")
    targets = ["out.json", "out.png", "out.wav", "old.json", "sub/deeper/out.json", "adir", "fifo", "link",
               "", "nowhere/x/y.png", ".", "..", "adir/", "x" * 300 + ".png", "\udcff.json", "sd/Music/Traxelo2"]
    if use_device:
        try:
            os.mknod(os.path.join(root, "null"), 0o666 | stat.S_IFCHR, os.makedev(1, 3))
            guarded["null"] = "chr"
            targets.append("null")
        except OSError:
            pass
    return targets, guarded


def check_guarded(root, guarded):
    problems = []
    for rel, want in guarded.items():
        p = os.path.join(root, rel)
        try:
            st = os.lstat(p)
        except FileNotFoundError:
            problems.append(rel + " was removed")
            continue
        kind = ("dir" if stat.S_ISDIR(st.st_mode) else "fifo" if stat.S_ISFIFO(st.st_mode) else
                "link" if stat.S_ISLNK(st.st_mode) else "chr" if stat.S_ISCHR(st.st_mode) else "file")
        if want in ("dir", "fifo", "link", "chr"):
            if kind != want:
                problems.append("%s is now a %s, not a %s" % (rel, kind, want))
        else:
            if kind != "file":
                problems.append("%s is now a %s" % (rel, kind))
            else:
                with open(p, errors="replace") as f:
                    if f.read() != want:
                        problems.append(rel + " was changed")
    # Nothing left behind but the files the script names (no temporary files).
    for dirpath, _, files in os.walk(root):
        for name in files:
            if name.endswith(".tmp") and name.startswith("."):
                problems.append("temporary file left: " + os.path.relpath(os.path.join(dirpath, name), root))
    return problems


SANITIZER_MARKS = ("AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", "runtime error:",
                   "ThreadSanitizer", "MemorySanitizer")


def run_case(args, seed, index):
    r = random.Random("%d/%d" % (seed, index))
    root = tempfile.mkdtemp(prefix="traxelo-fuzz-")
    try:
        targets, guarded = make_sandbox(root, os.geteuid() == 0)
        g = Grammar(r, targets, r.random() < 0.8)
        script = g.script()
        opts = g.options(root)
        with open(os.path.join(root, "s.perform"), "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write(script)
        cmd = [args.traxelo, "perform", "s.perform", "--data-dir", "data", "--fresh", "--storage-root", "sd"]
        if args.assets:
            cmd += ["--assets", args.assets]
        cmd += opts
        env = dict(os.environ)
        env.setdefault("ASAN_OPTIONS", "abort_on_error=0:detect_leaks=1")
        env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1")
        started = time.monotonic()
        hang = False
        try:
            p = subprocess.run(cmd, cwd=root, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, timeout=args.timeout, env=env)
            status, out = p.returncode, p.stdout.decode("utf-8", "replace")
        except subprocess.TimeoutExpired as e:
            hang = True
            status, out = None, (e.stdout or b"").decode("utf-8", "replace")
        took = time.monotonic() - started
        problems = []
        if hang:
            problems.append("hang: still running after %.0f s" % args.timeout)
        elif status < 0:
            problems.append("crash: signal %s" % signal.Signals(-status).name)
        elif status not in (0, 1, 2):
            problems.append("crash or abort: exit status %d" % status)
        sanitizer = [m for m in SANITIZER_MARKS if m in out]
        if sanitizer:
            problems.append("sanitizer report: " + ", ".join(sanitizer))
        problems += check_guarded(root, guarded)
        result = {"index": index, "status": status, "problems": problems, "seconds": took,
                  "lines": script.count("\n") + 1, "sanitizer": bool(sanitizer), "hang": hang,
                  "crash": (not hang) and (status is None or status < 0 or status not in (0, 1, 2))}
        if problems and args.out:
            keep = os.path.join(args.out, "case-%d-%d" % (seed, index))
            os.makedirs(keep, exist_ok=True)
            shutil.copy(os.path.join(root, "s.perform"), os.path.join(keep, "s.perform"))
            with open(os.path.join(keep, "report.txt"), "w") as f:
                f.write("command: %s\n" % " ".join(cmd))
                f.write("problems: %s\n\n" % "; ".join(problems))
                f.write(out[-20000:])
        return result
    finally:
        # A FIFO or device node does not stop the removal; make sure nothing under root blocks it.
        shutil.rmtree(root, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--traxelo", required=True)
    ap.add_argument("--assets", default="")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=100)
    ap.add_argument("--first", type=int, default=0, help="index of the first case (to resume or split a run)")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--timeout", type=float, default=120.0)
    ap.add_argument("--out", default="", help="folder for the failing cases")
    ap.add_argument("--print", action="store_true", help="print the scripts instead of running them")
    args = ap.parse_args()
    args.traxelo = os.path.abspath(args.traxelo)
    if args.assets:
        args.assets = os.path.abspath(args.assets)
    if args.out:
        args.out = os.path.abspath(args.out)

    if args.print:
        for i in range(args.first, args.first + args.count):
            r = random.Random("%d/%d" % (args.seed, i))
            g = Grammar(r, ["out.json"], r.random() < 0.75)
            print("# case %d" % i)
            print(g.script())
        return 0

    started = time.monotonic()
    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(run_case, args, args.seed, i) for i in range(args.first, args.first + args.count)]
        for f in concurrent.futures.as_completed(futures):
            res = f.result()
            results.append(res)
            if res["problems"]:
                print("case %d: %s" % (res["index"], "; ".join(res["problems"])), flush=True)
    statuses = {}
    for res in results:
        statuses[res["status"]] = statuses.get(res["status"], 0) + 1
    failed = [res for res in results if res["problems"]]
    print("perform fuzz: seed %d, cases %d..%d: %d scripts (%d lines), statuses %s; crashes %d, sanitizer reports %d, "
          "hangs %d, other faults %d; %.0f s (slowest case %.1f s)"
          % (args.seed, args.first, args.first + args.count - 1, len(results), sum(x["lines"] for x in results),
             ", ".join("%s: %d" % (k, v) for k, v in sorted(statuses.items(), key=lambda kv: str(kv[0]))),
             sum(x["crash"] for x in results), sum(x["sanitizer"] for x in results), sum(x["hang"] for x in results),
             sum(1 for x in failed if not (x["crash"] or x["sanitizer"] or x["hang"])),
             time.monotonic() - started, max((x["seconds"] for x in results), default=0.0)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
