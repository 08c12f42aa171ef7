#!/usr/bin/env bash
# Packages: builds the .deb and the .tar.gz, unpacks the .deb into a scratch
# root (dpkg -x: no installation on this machine) and runs both programs from
# there on the examples the package carries, as a user would after
# installing it.
set -euo pipefail
cd "$(dirname "$0")/../.."
project=$PWD

cmake --workflow --preset package
deb=$(ls build/packages/halfbridge-tools_*.deb)
ls build/packages/halfbridge-tools-*.tar.gz >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
dpkg -x "$deb" "$root"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
case "$depends" in
  *libc6*) ;;
  *) echo "the package depends on no libc6: dpkg-shlibdeps did not run" >&2; exit 1 ;;
esac
for page in hbloss.1.gz sinepwm.1.gz; do
  test -f "$root/usr/share/man/man1/$page" || { echo "missing manual page $page" >&2; exit 1; }
done
for doc in copyright changelog.gz; do
  test -f "$root/usr/share/doc/halfbridge-tools/$doc" || { echo "missing $doc" >&2; exit 1; }
done
test -f "$root/usr/share/halfbridge-tools/README"

run="$scratch/run"
mkdir "$run"
cp "$root"/usr/share/halfbridge-tools/examples/* "$run"/
cd "$run"
"$root/usr/bin/sinepwm" --version
"$root/usr/bin/hbloss" --version
printf '\n' | "$root/usr/bin/sinepwm" >sinepwm.out
for f in ahi.txt alo.txt bhi.txt blo.txt; do
  test -s "$f" || { echo "sinepwm left no $f" >&2; exit 1; }
done
printf '\n\n' | "$root/usr/bin/hbloss" >hbloss.out
grep -q 'Power loss for low side (W)=' hbloss.out || { cat hbloss.out; exit 1; }
# The packaged (stripped) program prints what the build's own prints.
printf '\n\n' | "$project/build/release/hbloss/hbloss" | cmp - hbloss.out
tr -d '\r' <hbloss.out | sed -n '/-->>/,/-->>/p'
echo "the packaged programs ran on the packaged examples"
