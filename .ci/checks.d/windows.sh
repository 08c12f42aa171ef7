#!/usr/bin/env bash
# Windows build: cross-compiles both programs with mingw-w64, runs the unit
# tests and the black-box tests against the .exe files under wine, and makes
# the Windows bundle.
set -euo pipefail
cd "$(dirname "$0")/../.."

missing=()
for pkg in g++-mingw-w64-x86-64-posix wine wine64 googletest; do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# A prefix of the build's own, no debug channels, no debugger on a crash.
export WINEPREFIX="$PWD/build/windows/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES=winedbg.exe=d
mkdir -p "$WINEPREFIX"

# One persistent wineserver for all test runs: without it every start of a
# program pays about 3 s of server start-up. wineboot starts wine's own
# services now, with no pipe of ours: started later by the first test, they
# would inherit its output pipes and keep them open after the program ends.
trap 'wineserver -k || true' EXIT
wineserver -p
wineboot -i </dev/null >"$WINEPREFIX/../wineboot.log" 2>&1 || { cat "$WINEPREFIX/../wineboot.log"; exit 1; }

cmake --workflow --preset windows
cmake --build --preset windows --target bundle
