#!/usr/bin/env bash
# The include graph of the three rooms has no cycle: a header and the source
# of the same name are one module, `freefmt` includes neither program and
# neither program the other, and inside a room a module includes only modules
# on lower floors. Prints each room's floors (floor 0 includes no other
# module of its room); a cycle or a room included from the wrong side fails
# the check and names the modules.
set -euo pipefail
cd "$(dirname "$0")/../.."

git ls-files -- 'freefmt/*.cpp' 'freefmt/*.h' 'hbloss/*.cpp' 'hbloss/*.h' 'sinepwm/*.cpp' 'sinepwm/*.h' |
  python3 -c '
import re
import sys
from pathlib import Path

include = re.compile(r"^\s*#\s*include\s+\"((?:freefmt|hbloss|sinepwm)/[\w.]+)\"", re.M)

def module(path):
    p = Path(path)
    return str(p.parent / p.stem)

uses = {}
for name in sys.stdin.read().split():
    if Path(name).stem.endswith("_test"):
        continue  # tests may use modules above the one they test
    m = module(name)
    uses.setdefault(m, set())
    room = m.split("/", 1)[0]
    for target in include.findall(Path(name).read_text(encoding="utf-8")):
        target_room = target.split("/", 1)[0]
        if target_room != room and target_room != "freefmt":
            sys.exit(f"includes: {name} includes {target}: only freefmt is shared between the rooms")
        if target_room == room and module(target) != m:
            uses[m].add(module(target))

floor = {}
def floor_of(m, path):
    if m in floor:
        return floor[m]
    if m in path:
        cycle = path[path.index(m):] + [m]
        sys.exit("includes: a cycle: " + " -> ".join(cycle))
    below = [floor_of(u, path + [m]) for u in sorted(uses.get(m, ())) if u in uses]
    floor[m] = 1 + max(below) if below else 0
    return floor[m]

for m in sorted(uses):
    floor_of(m, [])
for room in ("freefmt", "hbloss", "sinepwm"):
    levels = {}
    for m, f in floor.items():
        if m.startswith(room + "/"):
            levels.setdefault(f, []).append(m.split("/", 1)[1])
    for f in sorted(levels):
        print(f"includes: {room} floor {f}: " + " ".join(sorted(levels[f])))
print(f"includes: {len(floor)} modules, no cycle")
'
