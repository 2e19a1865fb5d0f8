#!/usr/bin/env python3
"""The program refuses an invalid configuration: exit status 3 and the message on standard error.

    check_refusal.py TRAXELO ASSETS_DIR CORPUS_DIR WORK_DIR

For each case an assets folder is made in WORK_DIR that shares everything with ASSETS_DIR but
its streaming-assets folder, which holds files of the corpus (or lacks one); a short scripted
performance then runs on it.
"""
import os
import shutil
import subprocess
import sys

traxelo, assets, corpus, work = sys.argv[1:5]

CASES = [
    # (build file, project file, message on standard error); None: the file is missing
    ("valid", "valid", None),
    ("build_type_capital", "valid", "zor_builds: build_params: build_type field has invalid value!"),
    ("truncated", "valid", "zor_builds.txt parsing failed!"),
    ("bundle_number", "valid", "zor_builds: build_params: bundle field parsing failed!"),
    ("valid", "banner_x_invalid", "zor_project: project_info: banner_position: x filed has invalid value!"),
    ("valid", "empty", "zor_project.txt parsing failed!"),
    (None, "valid", "Problem reading file! Message: Could not find file"),
]

failures = 0
for i, (build, project, message) in enumerate(CASES):
    root = os.path.join(work, "refusal-%d" % i)
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(os.path.join(root, "assets", "streaming"))
    for entry in os.listdir(assets):
        if entry != "streaming":
            os.symlink(os.path.join(assets, entry), os.path.join(root, "assets", entry))
    for name, kind, folder in ((build, "zor_builds.txt", "builds"), (project, "zor_project.txt", "project")):
        if name is not None:
            shutil.copy(os.path.join(corpus, folder, name + ".txt"), os.path.join(root, "assets", "streaming", kind))
    script = os.path.join(root, "run.perform")
    with open(script, "w") as f:
        f.write("0.5 log started\n1 quit\n")
    run = subprocess.run([traxelo, "perform", script, "--data-dir", os.path.join(root, "data"), "--fresh",
                          "--storage-root", "none", "--assets", os.path.join(root, "assets")],
                         capture_output=True, text=True, timeout=120)
    expected_status = 0 if message is None else 3
    problems = []
    if run.returncode != expected_status:
        problems.append("exit status %d, expected %d" % (run.returncode, expected_status))
    if message is not None:
        if ("traxelo: invalid configuration: " + message) not in run.stderr:
            problems.append("no message %r on standard error" % message)
        if ("[error] ZorConfigParser: " + message) not in run.stderr:
            problems.append("the message was not logged at error level")
        if "started" in run.stderr:
            problems.append("the performance ran although the configuration is invalid")
    if problems:
        failures += 1
        print("case %s / %s: %s\n%s" % (build, project, "; ".join(problems), run.stderr[-2000:]))
    shutil.rmtree(root, ignore_errors=True)

print("%d of %d cases failed" % (failures, len(CASES)))
sys.exit(1 if failures else 0)
