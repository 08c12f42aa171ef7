#!/usr/bin/env bash
# clang-tidy 14 with the committed .clang-tidy over every C++ source of the
# project: the programs, the library, the unit tests and the benchmarks from
# the clang preset's compile database, the fuzz targets from the fuzz
# preset's. Any finding fails the check.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset clang >/dev/null
cmake --preset fuzz >/dev/null

# The sources a compile database names below the given folders.
sources() {
  python3 - "$@" <<'PY'
import json, os, sys
database, folders = sys.argv[1], sys.argv[2:]
root = os.getcwd()
for entry in json.load(open(database)):
    path = os.path.relpath(os.path.join(entry["directory"], entry["file"]), root)
    if path.split(os.sep)[0] in folders:
        print(path)
PY
}

jobs="${TIDY_JOBS:-8}"
status=0
sources build/clang/compile_commands.json freefmt hbloss sinepwm bench tests |
  xargs -P "$jobs" -n 1 clang-tidy-14 -p build/clang --quiet || status=1
sources build/fuzz/compile_commands.json fuzz |
  xargs -P "$jobs" -n 1 clang-tidy-14 -p build/fuzz --quiet || status=1
if [ "$status" -ne 0 ]; then
  echo "tidy: findings above (checks in .clang-tidy)"
  exit 1
fi
echo "tidy: no finding"
