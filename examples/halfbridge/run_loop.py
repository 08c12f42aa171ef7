#!/usr/bin/env python3
"""Runs the users' whole workflow with the ngspice circuit simulator.

In a fresh folder: sinepwm writes the gate waveforms from input_fullbr.txt,
ngspice simulates the half-bridge of halfbridge.cir with them and exports
sim.txt, hbloss reads sim.txt as input.txt says. hbloss's report is printed
beside the simulator's own average powers over the same window, with their
relative differences.

With --sweep, ngspice simulates halfbridge_sweep.cir instead: the same
half-bridge with loads of 5, 10 and 20 Ohm, one table per load. They are
joined into one table in the layout of a stepped export (the heading once, a
step line before each run's rows), and hbloss, reading it with the labels of
input_sweep.txt, must agree with the simulator run by run.

With --raw, hbloss reads the simulator's own binary raw file of the same
run (sim.raw; with --sweep, sweep.raw, whose three plots are the runs), with
the same labels: it must agree with the simulator as above, and with hbloss
on the 16-digit text table within a relative 1e-9.

With --currents, hbloss is run again with --currents over the last 200
carrier periods before 1.95 ms (--end, --periods, --frequency): its mean and
RMS of the three currents must agree within 0.5 % with the simulator's own
measurements (meas tran ... avg and rms) over the same window. The
simulator's measurements add trapezoids of the current (and of its square)
over the time points of the window; hbloss adds (a + b)/2 * dt and
(a*a + a*b + b*b)/3 * dt per step, exact for the straight line between two
points, with the window's ends on those lines.

Per time step the simulator's trapezoid of v*i and hbloss's mean current times
mean voltage differ by dv*di*dt/4. That is negligible for the smooth load, and
at the hard-switching steps it moves energy between the two switches with
equal and opposite sign, so the tolerances are tight for the load power and for
the sum of the two losses and looser for each loss.

Exit status: 0 when every figure is within its tolerance, 1 when one is not or
a step fails, 77 when ngspice is not installed (nothing is run then).
EMULATOR, when set, is a command put in front of the two programs (for
instance wine for a Windows build).
"""

import argparse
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
INPUTS = ("halfbridge.cir", "halfbridge_stage.inc", "input_fullbr.txt", "input.txt")
SWEEP_INPUTS = ("halfbridge_sweep.cir", "halfbridge_stage.inc", "input_fullbr.txt")
SWEEP_LOADS = ("5", "10", "20")  # as halfbridge_sweep.cir steps them
SKIPPED = 77

# (name, hbloss report text, simulator vector)
FIGURES = (
    ("low switch loss (W)", "Power loss for low side (W)=", "avg_p_lo"),
    ("high switch loss (W)", "Power loss for hi side (W)=", "avg_p_hi"),
    ("load power (W)", "Average load power (W)=", "avg_p_load"),
)
# The window of --currents, as halfbridge.cir measures it.
CURRENT_WINDOW = ["--end", "1.95e-3", "--periods", "200", "--frequency", "250000"]
# (name, hbloss report text, simulator measurement)
CURRENT_FIGURES = (
    ("mean low-side current (A)", "Mean current low side (A)=", "avg_vi_lo"),
    ("RMS low-side current (A)", "RMS current low side (A)=", "rms_vi_lo"),
    ("mean high-side current (A)", "Mean current hi side (A)=", "avg_vi_hi"),
    ("RMS high-side current (A)", "RMS current hi side (A)=", "rms_vi_hi"),
    ("mean load current (A)", "Mean load current (A)=", "avg_vi_load"),
    ("RMS load current (A)", "RMS load current (A)=", "rms_vi_load"),
)
CURRENT_TOLERANCE = 5e-3
RAW_AGREEMENT = 1e-9  # hbloss on the raw file against hbloss on the 16-digit table
TOLERANCE = {
    "low switch loss (W)": 5e-3,
    "high switch loss (W)": 5e-3,
    "sum of the losses (W)": 1e-4,
    "load power (W)": 1e-5,
}


class LoopFailed(Exception):
    pass


def run(command, folder, console_input=""):
    try:
        done = subprocess.run(command, cwd=folder, input=console_input.encode(),
                              capture_output=True, timeout=900)
    except OSError as refused:
        raise LoopFailed(f"{shlex.join(command)} could not be started: {refused.strerror}") from None
    output = done.stdout.decode("latin-1") + done.stderr.decode("latin-1")
    if done.returncode != 0:
        raise LoopFailed(f"{shlex.join(command)} ended with status "
                         f"{done.returncode}:\n{output}")
    return output


def simulate(folder, netlist="halfbridge.cir"):
    """ngspice -b goes on after errors and still ends with status 0, so its
    output is searched for error lines as well. Returns the simulator's
    figures of each run in order, and its output."""
    log = run(["ngspice", "-b", netlist], folder)
    errors = [line for line in log.splitlines() if re.search(r"error", line, re.I)]
    if errors:
        raise LoopFailed("ngspice reported:\n" + "\n".join(errors))
    printed = re.findall(r"^(avg_p_\w+) = (\S+)", log, re.M)
    runs = []
    for name, value in printed:
        if name == FIGURES[0][2]:
            runs.append({})
        if runs:
            runs[-1][name] = float(value)
    return [{name: figures[vector] for name, _, vector in FIGURES if vector in figures}
            for figures in runs], log


def stepped_table(folder):
    """Joins ngspice's tables of the sweep into one, in the layout of a
    stepped export: the heading once, then for each run its step line and
    its rows."""
    with open(folder / "sweep.txt", "wb") as joined:
        for k, load in enumerate(SWEEP_LOADS, start=1):
            lines = (folder / f"run_{load}").read_bytes().splitlines(keepends=True)
            if k == 1:
                joined.write(lines[0])
            joined.write(f"Step Information: Rload={load}  (Run: {k}/{len(SWEEP_LOADS)})\n".encode())
            joined.writelines(lines[1:])


def run_blocks(report):
    """hbloss's output cut at its step lines: the step line and the text up
    to the next one, for each run."""
    parts = re.split(r"^ (Step Information: .*?)\r?$", report, flags=re.M)
    return list(zip(parts[1::2], parts[2::2]))


def report_block(report):
    """hbloss's report lines, from "-->> Average" to the closing "-->>"."""
    lines = report.replace("\r", "").splitlines()
    start = next((i for i, line in enumerate(lines) if "-->> Average" in line), 0)
    end = next((i for i in range(start + 1, len(lines)) if lines[i].strip() == "-->>"),
               len(lines) - 1)
    return "\n".join(lines[start:end + 1])


def report_figures(report):
    figures = {}
    for name, text, _ in FIGURES:
        found = re.search(re.escape(text) + r"\s*(\S+)", report)
        if found:
            figures[name] = float(found.group(1))
    return figures


def with_sum(figures):
    if all(name in figures for name, _, _ in FIGURES[:2]):
        figures["sum of the losses (W)"] = (figures["low switch loss (W)"]
                                            + figures["high switch loss (W)"])
    return figures


def checked(hbloss_figures, simulator, report, log):
    missing = [name for name, _, _ in FIGURES
               if name not in hbloss_figures or name not in simulator]
    if missing:
        raise LoopFailed("no figure for " + ", ".join(missing)
                         + f"\nhbloss:\n{report}\nngspice:\n{log}")
    return with_sum(hbloss_figures), with_sum(simulator)


def read_raw_instead(folder, raw_name):
    """input.txt naming the raw file in place of the table, its other lines kept."""
    control = (folder / "input.txt").read_bytes()
    (folder / "input.txt").write_bytes(raw_name.encode() + control[control.index(b"\n"):])


def currents(folder, hbloss, log):
    """hbloss --currents over CURRENT_WINDOW beside the simulator's measurements."""
    measured = dict((name, float(value)) for name, value in
                    re.findall(r"^((?:avg|rms)_vi_\w+)\s*=\s*(\S+)", log, re.M))
    report = run(hbloss + CURRENT_WINDOW, folder, "\n\n")
    print(" ".join(["hbloss --currents"] + CURRENT_WINDOW) + ":")
    print(report_block(report))
    ours, theirs = {}, {}
    for name, text, vector in CURRENT_FIGURES:
        found = re.search(re.escape(text) + r"\s*(\S+)", report)
        if not found or vector not in measured:
            raise LoopFailed(f"no figure for {name}\nhbloss:\n{report}\nngspice:\n{log}")
        ours[name], theirs[name] = float(found.group(1)), measured[vector]
    return [("currents over the last 200 carrier periods to 1.95 ms", ours, theirs)]


def loop(folder, sinepwm, hbloss, raw=False, with_currents=False):
    """The figures of hbloss and of the simulator, as (title, hbloss, ngspice)
    per run, and with `raw` the figures of hbloss on the raw file and on the
    table, as (title, raw, table)."""
    for name in INPUTS:
        shutil.copy(HERE / name, folder / name)
    run(sinepwm, folder, "\n")
    simulator, log = simulate(folder)
    report = run(hbloss, folder, "\n\n")
    print(report_block(report))
    table_figures = checked(report_figures(report), simulator[0] if simulator else {}, report, log)
    if with_currents:
        return [], currents(folder, [*hbloss, "--currents"], log)
    if not raw:
        return [("", *table_figures)], []
    read_raw_instead(folder, "sim.raw")
    raw_report = run(hbloss, folder, "\n\n")
    print("from sim.raw:")
    print(report_block(raw_report))
    raw_figures = checked(report_figures(raw_report), simulator[0] if simulator else {}, raw_report, log)
    return [("from sim.raw", *raw_figures)], [("sim.raw against sim.txt", raw_figures[0], table_figures[0])]


def sweep(folder, sinepwm, hbloss, raw=False):
    for name in SWEEP_INPUTS:
        shutil.copy(HERE / name, folder / name)
    shutil.copy(HERE / "input_sweep.txt", folder / "input.txt")
    run(sinepwm, folder, "\n")
    simulator, log = simulate(folder, "halfbridge_sweep.cir")
    stepped_table(folder)
    table_runs = sweep_runs(folder, hbloss, "sweep.txt", simulator, log)
    if not raw:
        return table_runs, []
    read_raw_instead(folder, "sweep.raw")
    raw_runs = sweep_runs(folder, hbloss, "sweep.raw", simulator, log)
    return raw_runs, [(f"sweep.raw against sweep.txt, run {k}", r[1], t[1])
                      for k, (r, t) in enumerate(zip(raw_runs, table_runs), start=1)]


def sweep_runs(folder, hbloss, data_name, simulator, log):
    """hbloss's figures of each run of `data_name`, beside the simulator's."""
    report = run(hbloss, folder, "\n\n")
    blocks = run_blocks(report)
    if len(blocks) != len(SWEEP_LOADS) or len(simulator) != len(SWEEP_LOADS):
        raise LoopFailed(f"{len(blocks)} report blocks and {len(simulator)} simulator runs for "
                         f"{len(SWEEP_LOADS)} loads\nhbloss:\n{report}\nngspice:\n{log}")
    if not (folder / f"{data_name}.runs.csv").is_file():
        raise LoopFailed(f"hbloss wrote no {data_name}.runs.csv")
    print(f"from {data_name}:")
    runs = []
    for (step, block), figures in zip(blocks, simulator):
        print(step)
        print(report_block(block))
        runs.append((step, *checked(report_figures(block), figures, report, log)))
    return runs


def figures_within(ours_by_name, theirs_by_name, tolerances):
    """Prints a row for each figure named in `tolerances` (its relative
    tolerance); whether every one is within it."""
    all_within = True
    for name, tolerance in tolerances.items():
        ours, theirs = ours_by_name[name], theirs_by_name[name]
        relative = (ours - theirs) / abs(theirs)
        within = abs(relative) <= tolerance
        all_within = all_within and within
        print(f"{name:28}{ours:22.15g}{theirs:22.15g}{relative:12.2e}{tolerance:11.0e}"
              + ("" if within else "  OUT OF TOLERANCE"))
    return all_within


def compare(title, hbloss_figures, simulator):
    print()
    if title:
        print(title)
    print(f"{'':28}{'hbloss':>22}{'ngspice':>22}{'relative':>12}{'tolerance':>11}")
    return figures_within(hbloss_figures, simulator, TOLERANCE)


def compare_currents(title, hbloss_figures, simulator):
    print()
    print(title)
    print(f"{'':28}{'hbloss':>22}{'ngspice':>22}{'relative':>12}{'tolerance':>11}")
    return figures_within(hbloss_figures, simulator, dict.fromkeys(hbloss_figures, CURRENT_TOLERANCE))


def agree(title, raw_figures, table_figures):
    """hbloss's figures from the raw file against those from the table."""
    print()
    print(title)
    return figures_within(raw_figures, table_figures, dict.fromkeys(raw_figures, RAW_AGREEMENT))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    # By default the programs that examples/run.sh (cmake --workflow --preset build) makes.
    parser.add_argument("--sinepwm", default=REPO / "build/programs/sinepwm/sinepwm")
    parser.add_argument("--hbloss", default=REPO / "build/programs/hbloss/hbloss")
    parser.add_argument("--keep", type=Path,
                        help="run in this folder (made if missing) and keep its files")
    parser.add_argument("--sweep", action="store_true",
                        help="simulate three loads and check hbloss on their stepped table")
    parser.add_argument("--raw", action="store_true",
                        help="check hbloss on the simulator's binary raw file too")
    parser.add_argument("--currents", action="store_true",
                        help="check hbloss --currents against the simulator's measurements")
    args = parser.parse_args()
    for option, path in (("--sinepwm", args.sinepwm), ("--hbloss", args.hbloss)):
        if not Path(path).is_file():
            print(f"run_loop.py: {option} {path}: no such program; build it first "
                  "(bash examples/run.sh builds build/programs) or name the built one", file=sys.stderr)
            return 2

    if shutil.which("ngspice") is None:
        print("ngspice is not installed: the loop is skipped")
        return SKIPPED
    prefix = shlex.split(os.environ.get("EMULATOR", ""))
    sinepwm = prefix + [str(Path(args.sinepwm).resolve())]
    hbloss = prefix + [str(Path(args.hbloss).resolve())]

    if args.currents:
        def steps(folder, *programs_and_raw):
            return loop(folder, *programs_and_raw, with_currents=True)
        check = compare_currents
    else:
        steps, check = (sweep if args.sweep else loop), agree
    try:
        if args.keep:
            args.keep.mkdir(parents=True, exist_ok=True)
            runs, agreements = steps(args.keep.resolve(), sinepwm, hbloss, args.raw)
        else:
            with tempfile.TemporaryDirectory(prefix="halfbridge-loop-") as folder:
                runs, agreements = steps(Path(folder), sinepwm, hbloss, args.raw)
    except LoopFailed as failure:
        print(f"loop failed: {failure}", file=sys.stderr)
        return 1
    results = [compare(*figures) for figures in runs] + [check(*pair) for pair in agreements]
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
