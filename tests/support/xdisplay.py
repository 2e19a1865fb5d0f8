"""What the window checks share: a virtual display (Xvfb) of their own, the tools they need, and
waiting for the program to show what it did.

A check imports it after putting this folder on its path:
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
"""
import os
import shutil
import subprocess
import sys
import time


class Failed(Exception):
    pass


def need(tool):
    """Exits 77 (skipped) when the tool is missing, or 1 in CI (the environment variable CI set),
    where a missing tool means nothing was tested."""
    if shutil.which(tool) is None:
        in_ci = os.environ.get("CI", "") not in ("", "0", "false")
        print(("missing in CI, so nothing was tested: " if in_ci else "skipped: no ") + tool)
        sys.exit(1 if in_ci else 77)


def run(args, env):
    return subprocess.run(args, env=env, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout


def wait_for(what, check, timeout=30.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if check():
            return
        time.sleep(0.05)
    raise Failed("timed out waiting for " + what)


def start_xvfb(width, height):
    """An Xvfb on a free display number it picks itself; returns the process and the display."""
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % (width, height), "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    try:
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                xvfb.wait()
                raise Failed("Xvfb did not start")
            number += chunk
    finally:
        os.close(r)
    return xvfb, ":" + number.decode().strip()
