#!/usr/bin/env python3
"""Renders the manual pages as a user's man does, and as groff with every
warning on: no warning may come out, and each page must hold the sections a
reader looks for. Exit status 77 (groff or man not installed) shows the test
as skipped.

    python3 tests/manual_pages.py build/release/man/hbloss.1 build/release/man/sinepwm.1
"""

import os
import shutil
import subprocess
import sys

SECTIONS = ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "EXIT STATUS", "STDOUT AND STDERR", "EXAMPLES")


def check(page: str) -> list:
    faults = []
    groff = subprocess.run(["groff", "-ww", "-man", "-Tutf8", "-z", page], capture_output=True, text=True)
    if groff.returncode != 0 or groff.stderr:
        faults.append(f"groff -ww: status {groff.returncode}\n{groff.stderr}")
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
    man = subprocess.run(["man", "--warnings=w", "-l", page], capture_output=True, text=True, env=env)
    if man.returncode != 0 or man.stderr:
        faults.append(f"man -l: status {man.returncode}\n{man.stderr}")
    headings = {line.strip() for line in man.stdout.splitlines() if line and not line[0].isspace()}
    faults += [f"no section {name}" for name in SECTIONS if name not in headings]
    return faults


def main() -> int:
    if not (shutil.which("groff") and shutil.which("man")):
        print("groff or man is not installed: skipped")
        return 77
    failed = False
    for page in sys.argv[1:]:
        faults = check(page)
        print(f"{page}: {'ok' if not faults else 'FAILED'}")
        for fault in faults:
            print("  " + fault)
        failed = failed or bool(faults)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
