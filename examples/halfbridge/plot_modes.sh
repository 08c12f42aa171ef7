#!/usr/bin/env bash
# Draws one carrier period of each mode of sinepwm: the carrier, each
# half-bridge's reference and the high-side gate waveforms the program writes
# for them (ahi.txt, bhi.txt, chi.txt). The carrier is slowed down to 2 kHz
# with a dead time of 20 us and edges of 5 us, so that the dead time and the
# edges show; the period drawn is the fourteenth (6.5 ms to 7 ms of a 60 Hz
# reference that starts at -90 degrees).
#
#   bash examples/halfbridge/plot_modes.sh [--force] [path/to/sinepwm] [picture.png]
#
# The picture goes to sinepwm_modes.png in the current folder unless named.
# An existing picture is never replaced without --force; to regenerate the
# committed one:
#
#   bash examples/halfbridge/plot_modes.sh --force build/release/sinepwm/sinepwm \
#       examples/halfbridge/sinepwm_modes.png
#
# Needs gnuplot (Debian package gnuplot-nox).
set -euo pipefail
script=plot_modes.sh
default_picture=sinepwm_modes.png
# shellcheck source=plot_setup.sh
source "$(dirname "$0")/plot_setup.sh" "$@"
# The modes drawn: folder name, options, the index, the third harmonic (1/0),
# regular sampling (1/0), the half-bridges and b's sign of the reference.
modes=(
  "bipolar|--mod-index 0.8|0.8|0|0|2|1"
  "unipolar|--unipolar --mod-index 0.8|0.8|0|0|2|-1"
  "three|--legs 3|1|0|0|3|1"
  "third|--legs 3 --third-harmonic --mod-index 1.15|1.15|1|0|3|1"
  "regular|--sampling regular --mod-index 0.8|0.8|0|1|2|1"
)
for mode in "${modes[@]}"; do
  IFS='|' read -r name options _ <<<"$mode"
  mkdir "$folder/$name"
  printf '6.0\n2.0e-5\n5.0e-6\n60.0\n-90.0\n2000.0\n1\n-1\n' >"$folder/$name/input_fullbr.txt"
  # shellcheck disable=SC2086
  (cd "$folder/$name" && printf '\n' | "$sinepwm" $options >/dev/null)
done

{
  cat <<EOF
set terminal pngcairo size 1100,1500 font "sans,10"
set output "$picture"
set datafile separator whitespace
vmax = 6.0; deadt = 2.0e-5; t_rf = 5.0e-6; f_ac = 60.0; phi0 = -90.0; per = 1.0/2000.0
t0 = 13*per
ddt = 0.5*(deadt + 2*t_rf); sl0 = vmax/(0.5*per); ddv = sl0*ddt/(1.0 - 4.0*ddt/per)
h = vmax*0.5
us = 1e6
carrier(x) = x < per/2 ? (vmax + ddv) - (vmax + 2*ddv)*x/(per/2) : -ddv + (vmax + 2*ddv)*(x - per/2)/(per/2)
shape(p, third) = third ? sin(p) + sin(3*p)/6 : sin(p)
phase(t, k) = 2*pi*f_ac*t + (phi0 - 120.0*k)*pi/180.0
ref(x, m, third, regular, k, sign) = h + sign*m*h*shape(phase(regular ? t0 : t0 + x, k), third)
set multiplot layout 5,1 title "sinepwm: one carrier period of each mode (2 kHz carrier, 20 us dead time, 5 us edges; period 14 of a 60 Hz reference)"
set xrange [0:per*us]
set yrange [-21:7]
set ytics ("0" 0, "6 V" 6, "ahi" -6, "bhi" -12, "chi" -18)
set grid xtics
# The records of the period drawn; its first is the last of the period before,
# whose time may lie a rounding below t0.
in(t) = t >= t0 - 1e-9 && t <= t0 + per + 1e-9
# A gate level of 0 to vmax drawn 4 units high, below the references.
gate(level, row) = level/vmax*4 - 6*row - 2
set xlabel "time in the period (us)"
set key outside right top
set samples 400
EOF
  for mode in "${modes[@]}"; do
    IFS='|' read -r name options m third regular legs sign <<<"$mode"
    echo "set title \"sinepwm $options\""
    plot="plot carrier(x/us) with lines lw 2 lc rgb 'gray50' title 'carrier'"
    plot+=", ref(x/us, $m, $third, $regular, 0, 1) with lines lw 2 lc rgb 'red' title 'reference a'"
    # In the bipolar full bridge b has no reference of its own: it is a crossed over.
    [ "$legs" = 3 ] && plot+=", ref(x/us, $m, $third, $regular, 1, 1) with lines lw 2 lc rgb 'blue' title 'reference b'"
    [ "$sign" = -1 ] && plot+=", ref(x/us, $m, $third, $regular, 0, -1) with lines lw 2 lc rgb 'blue' title 'reference b'"
    [ "$legs" = 3 ] && plot+=", ref(x/us, $m, $third, $regular, 2, 1) with lines lw 2 lc rgb 'dark-green' title 'reference c'"
    plot+=", '$folder/$name/ahi.txt' using ((\$1-t0)*us):(in(\$1) ? gate(\$2, 1) : NaN) with lines lw 2 lc rgb 'red' title 'ahi'"
    plot+=", '$folder/$name/bhi.txt' using ((\$1-t0)*us):(in(\$1) ? gate(\$2, 2) : NaN) with lines lw 2 lc rgb 'blue' title 'bhi'"
    [ "$legs" = 3 ] && plot+=", '$folder/$name/chi.txt' using ((\$1-t0)*us):(in(\$1) ? gate(\$2, 3) : NaN) with lines lw 2 lc rgb 'dark-green' title 'chi'"
    echo "$plot"
  done
  echo "unset multiplot"
} >"$folder/plot.gp"
gnuplot "$folder/plot.gp"
echo "wrote $picture"
