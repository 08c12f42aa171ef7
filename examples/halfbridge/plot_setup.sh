# What plot_gates.sh and plot_modes.sh share, sourced by both after they set
# `script` (their name) and `default_picture`: gnuplot present, the arguments
# [--force] [path/to/sinepwm] [picture.png] read into `sinepwm` and `picture`
# (an existing picture is replaced only with --force), `here` (their folder)
# and a scratch `folder` removed when the script ends.
command -v gnuplot >/dev/null || { echo "$script: needs gnuplot (Debian package gnuplot-nox)" >&2; exit 1; }
here="$(cd "$(dirname "$0")" && pwd)"
force=no
if [ "${1:-}" = --force ]; then
  force=yes
  shift
fi
sinepwm="$(realpath "${1:-$here/../../build/release/sinepwm/sinepwm}")"
picture="$(realpath -m "${2:-$default_picture}")"
if [ -e "$picture" ] && [ "$force" = no ]; then
  echo "$script: $picture exists; give --force to replace it" >&2
  exit 1
fi
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
