#!/usr/bin/env python3
"""Holds the shipped manuals to the features the project's README names: the
installed README, the Windows README.txt and the manual pages must each say
what the README says the programs do, so that none of them falls behind again.

    python3 tests/manual_features.py README.md build/release/dist/README \\
        build/release/dist/README.txt build/release/man/hbloss.1 build/release/man/sinepwm.1

Each feature is a phrase every document of its program must hold (letter case,
line breaks and roff's escaped hyphens do not count).
"""

import re
import sys
from pathlib import Path

BOTH = ("hbloss", "sinepwm")
FEATURES = [
    # (feature, phrase, programs whose manual page must hold it)
    ("raw files", "raw file", ("hbloss",)),
    ("traces by name", "V_sw=V(", ("hbloss",)),
    ("sweeps", "Step Information:", ("hbloss",)),
    ("the .log of a stepped raw file", ".log", ("hbloss",)),
    ("compressed waveforms", "plotwinsize=0", ("hbloss",)),
    ("names of up to 4,096 bytes", "4,096 bytes", ("hbloss",)),
    ("the 68 characters of old names", "68 characters", ("hbloss",)),
    ("names in double quotes", "double quotes", ("hbloss",)),
    ("the decimal comma", "a comma ends a value", BOTH),
    ("UTF-16 input files", "UTF-16", BOTH),
    ("the bus voltage of the last point", "bus voltage of the last point", ("hbloss",)),
    ("the notes before a report", "Note:", ("hbloss",)),
]


def normalized(path: Path) -> str:
    text = path.read_text(encoding="utf-8")
    if path.suffix == ".1":
        text = text.replace("\\-", "-").replace("\\(aq", "'")
        # A phrase may run over two roff lines, one of them a font macro.
        text = re.sub(r"^\.(B|I|BR|RB|IR|RI|BI|IB) ", "", text, flags=re.M)
    # Quotes and line breaks may differ between the documents.
    return " ".join(text.replace('"', "").split()).lower()


def main() -> int:
    readme, *shipped = [Path(p) for p in sys.argv[1:]]
    documents = {readme: normalized(readme)}
    documents.update({p: normalized(p) for p in shipped})
    faults = []
    for feature, phrase, programs in FEATURES:
        wanted = " ".join(phrase.replace('"', "").split()).lower()
        for path, text in documents.items():
            page_of = path.stem if path.suffix == ".1" else None
            if page_of is not None and page_of not in programs:
                continue
            if wanted not in text:
                faults.append(f"{path}: says nothing of {feature} (no \"{phrase}\")")
    for fault in faults:
        print(fault)
    print("every manual names every feature" if not faults else f"{len(faults)} features missing")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
