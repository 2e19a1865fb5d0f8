#!/usr/bin/env python3
"""A second start on a data folder in use: it says so on standard error, exits with status 4,
and leaves the store alone (even asked for a fresh store), while the first goes on."""
import json
import os
import subprocess
import sys
import tempfile
import time

traxelo = sys.argv[1]
root = tempfile.mkdtemp(prefix="traxelo-single-")
data = os.path.join(root, "data")


def script(name, text):
    path = os.path.join(root, name)
    with open(path, "w") as f:
        f.write(text)
    return path


holder = subprocess.Popen([traxelo, "perform", script("hold.perform", "0 set int probe 7\n6 quit\n"),
                           "--data-dir", data, "--fresh", "--realtime", "--storage-root", os.path.join(root, "storage")],
                          stderr=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
lock = os.path.join(data, "traxelo.lock")
deadline = time.time() + 60
while time.time() < deadline:
    try:
        with open(lock) as f:
            if f.read().strip() == str(holder.pid) and os.path.exists(os.path.join(data, "settings.db")):
                break
    except OSError:
        pass
    time.sleep(0.05)
else:
    holder.kill()
    sys.exit("the first start never took the folder")
time.sleep(0.5)  # let it write its first setting

second = subprocess.run([traxelo, "perform", script("second.perform", "0 set int probe 9\n0 quit\n"),
                         "--data-dir", data, "--fresh"], capture_output=True, text=True, timeout=120)
still_running = holder.poll() is None
holder.wait(timeout=120)
dump = os.path.join(root, "after.json")
subprocess.run([traxelo, "perform", script("dump.perform", "0 dump-settings %s\n0 quit\n" % dump),
                "--data-dir", data], check=True, capture_output=True, timeout=120)
with open(dump) as f:
    settings = json.load(f)

failures = []
if second.returncode != 4:
    failures.append("status %d, not 4" % second.returncode)
if "in use by another Traxelo (process %d)" % holder.pid not in second.stderr:
    failures.append("stderr does not name the holder: %r" % second.stderr)
if not still_running:
    failures.append("the first instance stopped")
if settings.get("probe") != 7:
    failures.append("the store was touched: probe = %r" % settings.get("probe"))
if holder.returncode != 0:
    failures.append("the first instance exited with %d" % holder.returncode)
print("\n".join(failures) if failures else "ok: refused with status 4, store untouched")
sys.exit(1 if failures else 0)
