#!/usr/bin/env bash
# Builds both programs and runs them on the shipped examples, in a scratch
# folder so the examples stay as they are: sinepwm on input_fullbr.txt (one
# Enter), then hbloss on input.txt and its table (Enter to run, Enter to
# close), then hbloss on the stepped table of sweep/ and the CSV it writes.
# The programs alone are built (build/programs): no GoogleTest needed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
echo "building… (the programs alone: cmake --workflow --preset build, into build/programs)"
log=$(mktemp)
if ! cmake --workflow --preset build >"$log" 2>&1; then
  cat "$log"
  rm -f "$log"
  exit 1
fi
rm -f "$log"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/input_fullbr.txt examples/input.txt examples/halfbridge_table.txt "$work"/
cp -r examples/sweep "$work"/sweep
cd "$work"

echo "== sinepwm (input_fullbr.txt)"
printf '\n' | "$root/build/programs/sinepwm/sinepwm"
for f in ahi.txt alo.txt bhi.txt blo.txt; do
  printf '%s: %s records; first two and last:\n' "$f" "$(wc -l <"$f")"
  { head -n 2 "$f"; tail -n 1 "$f"; } | tr -d '\r' | sed 's/^/    /'
done

echo
echo "== hbloss (input.txt, halfbridge_table.txt)"
printf '\n\n' | "$root/build/programs/hbloss/hbloss"

echo
echo "== hbloss (sweep/input.txt, sweep/sweep_table.txt: three runs, traces by name)"
(cd sweep && printf '\n\n' | "$root/build/programs/hbloss/hbloss")
echo "sweep/sweep_table.txt.runs.csv:"
tr -d '\r' <sweep/sweep_table.txt.runs.csv | sed 's/^/    /'
