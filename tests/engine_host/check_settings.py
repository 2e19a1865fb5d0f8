#!/usr/bin/env python3
"""Checks a settings dump (dump-settings) for expected values: check_settings.py FILE KEY=VALUE...
VALUE is read as JSON (7, 1.0, "text"); an integer and a float never match each other."""
import json
import sys

settings = json.load(open(sys.argv[1]))
for pair in sys.argv[2:]:
    key, want = pair.split("=", 1)
    want = json.loads(want)
    got = settings.get(key)
    if got != want or type(got) is not type(want):
        sys.exit("%s: %r, expected %r" % (key, got, want))
print("ok", len(settings), "settings")
