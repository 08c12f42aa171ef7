#!/usr/bin/env bash
# Draws one carrier period of the gate waveforms of half-bridge a (ahi.txt,
# alo.txt) as sinepwm writes them for input_fullbr.txt: the whole period, and
# the two switching moments close up, where the edges and the dead time show.
#
#   bash examples/halfbridge/plot_gates.sh [--force] [path/to/sinepwm] [picture.png]
#
# The picture goes to gate_waveforms.png in the current folder unless named.
# An existing picture is never replaced without --force, so the committed one
# is not overwritten by accident; to regenerate it:
#
#   bash examples/halfbridge/plot_gates.sh --force build/release/sinepwm/sinepwm \
#       examples/halfbridge/gate_waveforms.png
#
# Needs gnuplot (Debian package gnuplot-nox).
set -euo pipefail
script=plot_gates.sh
default_picture=gate_waveforms.png
# shellcheck source=plot_setup.sh
source "$(dirname "$0")/plot_setup.sh" "$@"
cp "$here/input_fullbr.txt" "$folder/"
(cd "$folder" && printf '\n' | "$sinepwm" >/dev/null)

# Carrier period 51 (from 200 us to 204 us): the reference is below its middle
# there, so the low-side pulse is shorter than the high-side one.
period_start=200e-6
period=4e-6
# The high-side gate starts to fall at its second point in the period and has
# risen again at its fifth.
read -r hi_falls hi_rises < <(awk -v t0="$period_start" -v p="$period" '
  { t = $1 + 0 } t > t0 && t < t0 + p { n++; if (n == 1) f = t; if (n == 4) r = t }
  END { printf "%.12e %.12e\n", f, r }' "$folder/ahi.txt")

gnuplot <<EOF
set terminal pngcairo size 1000,700 font "sans,10"
set output "$picture"
set datafile separator whitespace
us = 1e6
ns = 1e9
set multiplot title "sinepwm gate waveforms of half-bridge a, one carrier period (250 kHz carrier, 40 ns dead time, 5 ns edges)"
set ylabel "gate voltage (V)"
set yrange [-0.5:7]
set key top right
set grid
set size 1,0.5
set origin 0,0.45
set xlabel "time (us)"
set xrange [$period_start*us:($period_start+$period)*us]
plot "$folder/ahi.txt" using (\$1*us):2 with lines lw 2 title "ahi (high side)", \
     "$folder/alo.txt" using (\$1*us):2 with lines lw 2 title "alo (low side)"
set size 0.5,0.45
set origin 0,0
set xlabel "time from the start of the fall of ahi (ns)"
set xrange [-20:80]
set key center right
set arrow 1 from 0,3 to 40,3 heads
set label 1 "dead time" at 20,3.4 center
plot "$folder/ahi.txt" using ((\$1-$hi_falls)*ns):2 with linespoints lw 2 pt 7 ps 0.6 title "ahi", \
     "$folder/alo.txt" using ((\$1-$hi_falls)*ns):2 with linespoints lw 2 pt 7 ps 0.6 title "alo"
set origin 0.5,0
set xlabel "time to the end of the rise of ahi (ns)"
set xrange [-80:20]
set key center left
set arrow 1 from -45,3 to -5,3 heads
set label 1 "dead time" at -25,3.4 center
plot "$folder/ahi.txt" using ((\$1-$hi_rises)*ns):2 with linespoints lw 2 pt 7 ps 0.6 title "ahi", \
     "$folder/alo.txt" using ((\$1-$hi_rises)*ns):2 with linespoints lw 2 pt 7 ps 0.6 title "alo"
unset multiplot
EOF
echo "wrote $picture"
