#!/usr/bin/env bash
# Windows build: cross-compiles both programs with mingw-w64, runs the unit
# tests and the black-box tests against the .exe files under wine, checks that
# a second build of the programs gives the same bytes, and makes the Windows
# bundle with its README.txt.
set -euo pipefail
cd "$(dirname "$0")/../.."

missing=()
for pkg in g++-mingw-w64-x86-64-posix wine wine64 googletest; do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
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

cmake --preset windows
cmake --build --preset windows
# Under a loaded wine a program now and then fails to start (it prints nothing
# and ends 1), whatever the test: the tests that failed run once more, and
# a real fault fails again.
if ! ctest --preset windows; then
  echo "windows: the failed tests once more, under the same wine"
  ctest --preset windows --rerun-failed
fi

# Reproducible executables: the programs built again in a folder of their own
# (no tests) must come out byte for byte the same.
again=build/windows-again
rm -rf "$again"
cmake --preset windows -B "$again" -DHBT_BUILD_TESTS=OFF >/dev/null
cmake --build "$again" --target hbloss sinepwm >/dev/null
for program in hbloss/hbloss.exe sinepwm/sinepwm.exe; do
  cmp "build/windows/$program" "$again/$program"
done
echo "a second build gives the same hbloss.exe and sinepwm.exe"
rm -rf "$again"

cmake --build --preset windows --target bundle
bundle=$(ls -d build/windows/bundle/halfbridge-tools-*-windows)
python3 - "$bundle"/README.txt "$bundle"/*.txt <<'PY'
import sys
for name in sys.argv[1:]:
    text = open(name, "rb").read()
    lines = text.split(b"\r\n")
    if not text.endswith(b"\r\n") or any(b"\r" in l or b"\n" in l for l in lines):
        sys.exit(f"{name}: every line must end with one CR LF")
PY
echo "the bundle's README.txt and example files have CR LF line ends"
