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

It also writes sweep/sweep_table.txt, the export of a stepped simulation of
the same half-bridge with loads of 5, 10 and 20 ohm: the heading once, with
ten traces in the simulator's order (node voltages, then currents), and
before each run's rows its step line, "Step Information: Rload=5  (Run: 1/3)".
sweep/input.txt finds the six signals among them by name.

    python3 examples/make_table.py [--force] [FOLDER]

writes FOLDER/halfbridge_table.txt and FOLDER/sweep/sweep_table.txt (FOLDER is
the current folder unless given). An existing file is never replaced without
--force, so the committed examples are not overwritten by accident; to
regenerate them:

    python3 examples/make_table.py --force examples
"""

import argparse
import math
import sys
from pathlib import Path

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


SWEEP_LOADS = (5, 10, 20)  # ohm
SWEEP_PERIODS = 15
SWEEP_TRACES = ("V(nbus)", "V(ngh)", "V(ngl)", "V(nout)", "V(nsw)", "I(L1)", "I(Rload)", "Ix(U1:D)", "Ix(U2:D)")


def sample_times(periods=PERIODS):
    times = set()
    for k in range(periods):
        start = k * PERIOD
        for edge in (start, start + DUTY * PERIOD):
            times.update(edge + EDGE * j / 8 for j in range(9))
            times.update(edge + EDGE + (DUTY * PERIOD - EDGE) * j / 40 for j in range(1, 40))
    times.add(periods * PERIOD)
    return sorted(times)


def signals(t, load_current=5.0):
    settled = 1.0 - math.exp(-t / SETTLE)
    vbus = 48.0 + 0.05 * math.sin(2 * math.pi * t / PERIOD)
    phase = (t % PERIOD) / PERIOD
    # Inductor current: rises while the high side conducts, falls after.
    ramp = phase / DUTY if phase < DUTY else (1.0 - phase) / (1.0 - DUTY)
    il = load_current * settled + RIPPLE * (2.0 * ramp - 1.0)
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


def sweep_row(t, r_load):
    """The traces of SWEEP_TRACES at time t: the six signals of a load of
    r_load ohm (24 V across it), the two gate voltages and the inductor
    current."""
    vbus, vsw, vload, ihi, ilo, _ = signals(t, 24.0 / r_load)
    iload = vload / r_load
    gate_hi = 12.0 if ihi > 0.5 * (ihi - ilo) else 0.0
    return {"V(nbus)": vbus, "V(ngh)": gate_hi + vsw, "V(ngl)": 12.0 - gate_hi, "V(nout)": vload,
            "V(nsw)": vsw, "I(L1)": ihi - ilo, "I(Rload)": iload, "Ix(U1:D)": ihi, "Ix(U2:D)": ilo}


def write_table(path, lines):
    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("ascii"))
    print(f"wrote {path}")


def main():
    parser = argparse.ArgumentParser(description="Writes the example tables.")
    parser.add_argument("folder", nargs="?", default=".", type=Path,
                        help="where to write them (default: the current folder)")
    parser.add_argument("--force", action="store_true", help="replace files that exist")
    args = parser.parse_args()
    table = args.folder / "halfbridge_table.txt"
    sweep_table = args.folder / "sweep" / "sweep_table.txt"
    existing = [str(p) for p in (table, sweep_table) if p.exists()]
    if existing and not args.force:
        sys.exit(f"make_table.py: {', '.join(existing)} already there; give --force to replace")

    lines = ["time\tV(nbus)\tV(nsw)\tV(nout)\tIx(U1:D)\tIx(U2:D)\tI(Rload)"]
    for t in sample_times():
        lines.append("\t".join([exported(t, 15)] + [exported(v, 6) for v in signals(t)]))
    write_table(table, lines)

    lines = ["\t".join(("time",) + SWEEP_TRACES)]
    for run, r_load in enumerate(SWEEP_LOADS, start=1):
        lines.append(f"Step Information: Rload={r_load}  (Run: {run}/{len(SWEEP_LOADS)})")
        for t in sample_times(SWEEP_PERIODS):
            row = sweep_row(t, r_load)
            lines.append("\t".join([exported(t, 15)] + [exported(row[name], 6) for name in SWEEP_TRACES]))
    write_table(sweep_table, lines)


if __name__ == "__main__":
    main()
