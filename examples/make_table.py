#!/usr/bin/env python3
"""Writes halfbridge_table.txt: a table in the layout the simulator exports
(heading line, tab-separated values, CR LF), with the kind of signals a
half-bridge gives: a 48 V bus, a switch node that swings between the rails
with 40 ns edges at 100 kHz and 50 % duty, an output filter that settles to
24 V on a 4.8 ohm load, and the two switch currents carrying the inductor
current in turn. Samples are dense at the edges and sparse between them, as
a simulator's time steps are.

The columns are time, V(nbus), V(nsw), V(nout), Ix(U1:D) (high side),
Ix(U2:D) (low side), I(Rload); input.txt labels them in that order.

Run from this folder: python3 make_table.py
"""

import math

PERIOD = 10e-6       # switching period, s
DUTY = 0.5
EDGE = 40e-9         # switching edge, s
PERIODS = 30
R_ON = 0.05          # switch on-resistance, ohm
R_LOAD = 4.8         # ohm
SETTLE = 25e-6       # output settling time constant, s
RIPPLE = 0.8         # inductor current ripple, A (half peak to peak)


def exported(x, digits):
    """A number as the simulator writes it: e.g. 4.800012e+001."""
    x += 0.0  # no negative zero
    mantissa, exponent = f"{x:.{digits}e}".split("e")
    return f"{mantissa}e{exponent[0]}{int(exponent[1:]):03d}"


def sample_times():
    times = set()
    for k in range(PERIODS):
        start = k * PERIOD
        for edge in (start, start + DUTY * PERIOD):
            times.update(edge + EDGE * j / 8 for j in range(9))
            times.update(edge + EDGE + (DUTY * PERIOD - EDGE) * j / 40 for j in range(1, 40))
    times.add(PERIODS * PERIOD)
    return sorted(times)


def signals(t):
    settled = 1.0 - math.exp(-t / SETTLE)
    vbus = 48.0 + 0.05 * math.sin(2 * math.pi * t / PERIOD)
    phase = (t % PERIOD) / PERIOD
    # Inductor current: rises while the high side conducts, falls after.
    ramp = phase / DUTY if phase < DUTY else (1.0 - phase) / (1.0 - DUTY)
    il = 5.0 * settled + RIPPLE * (2.0 * ramp - 1.0)
    vload = 24.0 * settled + 0.02 * math.sin(2 * math.pi * t / PERIOD - 1.0)
    # Share of the inductor current in the high side: 0 to 1 across the rising
    # edge, 1 to 0 across the falling one.
    into_edge = t % PERIOD
    if into_edge < EDGE:
        share = into_edge / EDGE
    elif into_edge < DUTY * PERIOD:
        share = 1.0
    elif into_edge < DUTY * PERIOD + EDGE:
        share = 1.0 - (into_edge - DUTY * PERIOD) / EDGE
    else:
        share = 0.0
    vsw = share * vbus - il * R_ON
    ihi = share * il
    ilo = -(1.0 - share) * il
    return vbus, vsw, vload, ihi, ilo, vload / R_LOAD


def main():
    lines = ["time\tV(nbus)\tV(nsw)\tV(nout)\tIx(U1:D)\tIx(U2:D)\tI(Rload)"]
    for t in sample_times():
        lines.append("\t".join([exported(t, 15)] + [exported(v, 6) for v in signals(t)]))
    with open("halfbridge_table.txt", "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("ascii"))


if __name__ == "__main__":
    main()
