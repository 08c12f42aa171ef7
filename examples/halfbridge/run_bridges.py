#!/usr/bin/env python3
"""Drives simulated bridges with sinepwm's modes in the ngspice circuit simulator.

In a fresh folder for each case, sinepwm writes the gate waveforms from
input_bridges.txt with the case's options, and ngspice simulates the bridge
they drive on a 48 V bus:

- three legs (threephase.cir, a star-connected RL load), at the index 1 and
  with the third harmonic at 1.15: the fundamental of each line-to-line
  voltage, fitted over the second of the two reference cycles, must be
  (sqrt(3)/2) * m_eff * V_bus within 2 %, m_eff being the effective index
  sinepwm reports (the third harmonic, the same in every leg, cancels
  between two legs);
- the unipolar full bridge (fullbridge.cir, an RL load between the two
  legs): the load voltage must take the three levels 0, +V_bus and -V_bus,
  each for a tenth of the cycle or more; the bipolar full bridge beside it
  only the two levels +-V_bus.

Exit status: 0 when every case is within its bounds, 1 when one is not or a
step fails, 77 when ngspice is not installed (nothing is run then).
EMULATOR, when set, is a command put in front of sinepwm (for instance wine
for a Windows build).
"""

import argparse
import math
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parent.parent
SKIPPED = 77
V_BUS = 48.0
FUNDAMENTAL_TOLERANCE = 0.02
LEVEL_BAND = 1.0  # V: a load voltage this close to 0 or +-V_bus is at that level
LEAST_LEVEL_SHARE = 0.10
MOST_BETWEEN_SHARE = 0.02  # the edges, the dead times


class LoopFailed(Exception):
    pass


def run(command, folder, console_input=""):
    done = subprocess.run(command, cwd=folder, input=console_input.encode(), capture_output=True, timeout=900)
    output = done.stdout.decode("latin-1") + done.stderr.decode("latin-1")
    if done.returncode != 0:
        raise LoopFailed(f"{shlex.join(command)} ended with status {done.returncode}:\n{output}")
    return output


def parameters():
    """The eight values of input_bridges.txt, by name."""
    names = ("vmax", "deadt", "t_rf", "freq_ac", "phi0_deg", "freq", "num_cyc", "t_dp")
    values = [float(line.split()[0]) for line in (HERE / "input_bridges.txt").read_text().splitlines()[:8]]
    return dict(zip(names, values))


def effective_index(mod_index, p):
    """M * vmax / (y20 - y10): the carrier spans vmax and twice its overshoot."""
    per_sw = 1.0 / p["freq"]
    ddt = 0.5 * (p["deadt"] + (p["t_rf"] + p["t_rf"]))
    ddv = p["vmax"] / (0.5 * per_sw) * ddt / (1.0 - 4.0 * ddt / per_sw)
    return mod_index * p["vmax"] / (p["vmax"] + 2.0 * ddv)


def generate_and_simulate(folder, sinepwm, options, netlist):
    """sinepwm's files for `options`, simulated with `netlist`: the rows of
    legs.txt (time, then each leg's output voltage), and the modes line."""
    for name in (netlist, "bridge_leg.inc"):
        shutil.copy(HERE / name, folder / name)
    shutil.copy(HERE / "input_bridges.txt", folder / "input_fullbr.txt")
    console = run(sinepwm + options, folder, "\n")
    modes = re.search(r"^ Modes: .*effective (\d\.\d{3}).*$", console, re.M)
    if modes is None:
        raise LoopFailed(f"sinepwm printed no modes line:\n{console}")
    log = run(["ngspice", "-b", netlist], folder)
    errors = [line for line in log.splitlines() if re.search(r"error|aborted|too small", line, re.I)]
    if errors:
        raise LoopFailed("ngspice reported:\n" + "\n".join(errors))
    lines = (folder / "legs.txt").read_text().splitlines()[1:]
    return [[float(x) for x in line.split()] for line in lines], modes


def fundamental_peak(rows, first, second, freq_ac, start, end):
    """The amplitude of the reference frequency's component of the voltage
    between legs `first` and `second` over [start, end] (whole cycles):
    trapezoids of v * cos and v * sin over the simulator's own steps."""
    omega = 2.0 * math.pi * freq_ac
    a = b = 0.0
    for (ta, *va), (tb, *vb) in zip(rows, rows[1:]):
        if ta < start or tb > end:
            continue
        ya, yb = va[first] - va[second], vb[first] - vb[second]
        a += 0.5 * (ya * math.cos(omega * ta) + yb * math.cos(omega * tb)) * (tb - ta)
        b += 0.5 * (ya * math.sin(omega * ta) + yb * math.sin(omega * tb)) * (tb - ta)
    return 2.0 / (end - start) * math.hypot(a, b)


def level_shares(rows, start):
    """The shares of the time from `start` on that the voltage from leg a to
    leg b spends at 0, +V_bus, -V_bus and between them."""
    shares = dict.fromkeys(("0", "+V_bus", "-V_bus", "between"), 0.0)
    for (ta, a1, b1), (tb, a2, b2) in zip(rows, rows[1:]):
        if ta < start:
            continue
        v = 0.5 * ((a1 - b1) + (a2 - b2))
        level = next((name for name, at in (("0", 0.0), ("+V_bus", V_BUS), ("-V_bus", -V_BUS))
                      if abs(v - at) < LEVEL_BAND), "between")
        shares[level] += tb - ta
    total = sum(shares.values())
    return {name: t / total for name, t in shares.items()}


def three_legs(folder, sinepwm, options, mod_index):
    p = parameters()
    rows, modes = generate_and_simulate(folder, sinepwm, options, "threephase.cir")
    m_eff = effective_index(mod_index, p)
    if f"{m_eff:.3f}" != modes.group(1):
        raise LoopFailed(f"sinepwm's effective index {modes.group(1)} is not {m_eff:.3f}")
    expected = math.sqrt(3.0) / 2.0 * m_eff * V_BUS
    cycle = 1.0 / p["freq_ac"]
    print(f"sinepwm {' '.join(options)}: m_eff {m_eff:.6f}, expected line-to-line peak {expected:.4f} V")
    within = True
    for name, first, second in (("v_ab", 0, 1), ("v_bc", 1, 2), ("v_ca", 2, 0)):
        peak = fundamental_peak(rows, first, second, p["freq_ac"], cycle, 2.0 * cycle)
        relative = (peak - expected) / expected
        ok = abs(relative) <= FUNDAMENTAL_TOLERANCE
        within = within and ok
        print(f"  {name} fundamental peak {peak:10.4f} V  relative {relative:+.2e}  tolerance "
              f"{FUNDAMENTAL_TOLERANCE:.0e}" + ("" if ok else "  OUT OF TOLERANCE"))
    return within


def full_bridge(folder, sinepwm, options, levels):
    """`levels`: the levels the load voltage must take; the others it must not."""
    p = parameters()
    rows, _ = generate_and_simulate(folder, sinepwm, options, "fullbridge.cir")
    shares = level_shares(rows, 1.0 / p["freq_ac"])
    print(f"sinepwm {' '.join(options)}: load voltage at "
          + ", ".join(f"{name} {share:.1%}" for name, share in shares.items()))
    within = shares["between"] <= MOST_BETWEEN_SHARE
    for name in ("0", "+V_bus", "-V_bus"):
        wanted = name in levels
        ok = shares[name] >= LEAST_LEVEL_SHARE if wanted else shares[name] <= MOST_BETWEEN_SHARE
        if not ok:
            print(f"  {name}: {shares[name]:.1%}, {'too little' if wanted else 'too much'}  OUT OF BOUNDS")
        within = within and ok
    if shares["between"] > MOST_BETWEEN_SHARE:
        print(f"  between the levels: {shares['between']:.1%}  OUT OF BOUNDS")
    return within


CASES = (
    (three_legs, ["--legs", "3"], 1.0),
    (three_legs, ["--legs", "3", "--third-harmonic", "--mod-index", "1.15"], 1.15),
    (full_bridge, ["--unipolar"], ("0", "+V_bus", "-V_bus")),
    (full_bridge, ["--legs", "2"], ("+V_bus", "-V_bus")),
)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    # By default the program that examples/run.sh (cmake --workflow --preset build) makes.
    parser.add_argument("--sinepwm", default=REPO / "build/programs/sinepwm/sinepwm")
    parser.add_argument("--keep", type=Path, help="run in sub-folders of this folder (made if missing) and keep them")
    args = parser.parse_args()
    if not Path(args.sinepwm).is_file():
        print(f"run_bridges.py: --sinepwm {args.sinepwm}: no such program; build it first "
              "(bash examples/run.sh builds build/programs) or name the built one", file=sys.stderr)
        return 2

    if shutil.which("ngspice") is None:
        print("ngspice is not installed: the loop is skipped")
        return SKIPPED
    sinepwm = shlex.split(os.environ.get("EMULATOR", "")) + [str(Path(args.sinepwm).resolve())]
    results = []
    try:
        for k, (case, options, bound) in enumerate(CASES, start=1):
            if args.keep:
                folder = args.keep.resolve() / f"case{k}"
                folder.mkdir(parents=True, exist_ok=True)
                results.append(case(folder, sinepwm, options, bound))
            else:
                with tempfile.TemporaryDirectory(prefix="bridges-loop-") as folder:
                    results.append(case(Path(folder), sinepwm, options, bound))
    except LoopFailed as failure:
        print(f"loop failed: {failure}", file=sys.stderr)
        return 1
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
