#!/usr/bin/env python3
"""Times hbloss and sinepwm against the bare reference programs.

Each comparison runs the two programs alternately (A B A B ...), after one
warm-up run of each, and reports the median wall time and CPU time (user +
system) of each, the medians of the pairwise ratios A/B and the peak
resident memory of each (the maximum resident set size that /usr/bin/time
reports). The goals are stated for wall time; the CPU ratio is the steadier
cross-check on a shared machine. Ratios, not absolute times,
are the figures to compare across machines.

    bench/run.py --build build/bench [--runs 7] [--work /dev/shm/hbt-bench]

The work folder holds the generated tables and the programs' working folders;
a RAM-backed one (the default, /dev/shm) keeps disk write-back out of the
timings.
"""
import argparse
import filecmp
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

LABELS = "time V_sw V_bus V_load I_lo I_hi I_load"
# vmax, deadt, t_rf, freq_ac, phi0_deg, freq, num_cyc, t_dp: 250 kHz carrier,
# 60 Hz reference, dead-time pulses on; num_cyc 6, 24 and 48 give 25,000,
# 100,000 and 200,000 periods.
PWM_PARAMS = ["6.0", "4.0e-8", "5.0e-9", "60.0", "-90.0", "250000.0", None, "1.0e-8"]
PWM_NAMES = ["vmax", "deadt", "t_rf", "freq_ac", "phi0_deg", "freq", "num_cyc", "t_dp"]
WAVEFORM_FILES = ["ahi.txt", "alo.txt", "bhi.txt", "blo.txt", "alo1.txt", "alo2.txt", "ahi1.txt", "ahi2.txt",
                  "blo1.txt", "blo2.txt", "bhi1.txt", "bhi2.txt"]
PIN = []  # taskset prefix when --cpu is given


def run_once(argv, cwd, stdin_text, discard_stdout=False):
    """Runs one program; returns (wall s, CPU s, peak RSS MiB, stdout, page faults).

    discard_stdout True sends the output to /dev/null; a path sends it to
    that file (made anew), whose text is then not returned.

    The peak comes from /usr/bin/time: a child forked from Python would count
    Python's own resident memory, which the kernel carries over exec. The CPU
    time (user + system) is that of time and the program it waited for, as
    wait4 reports them."""
    with tempfile.TemporaryFile() as stdin, tempfile.TemporaryFile() as stdout, tempfile.TemporaryFile() as stderr, \
            tempfile.NamedTemporaryFile("r") as peak:
        stdin.write(stdin_text.encode())
        stdin.seek(0)
        start = time.perf_counter()
        into = open(discard_stdout, "wb") if isinstance(discard_stdout, str) else None
        proc = subprocess.Popen(PIN + ["/usr/bin/time", "-f", "%M %R", "-o", peak.name] + argv, cwd=cwd, stdin=stdin,
                                stdout=into or (subprocess.DEVNULL if discard_stdout else stdout), stderr=stderr)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
        if into:
            into.close()
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            stderr.seek(0)
            sys.exit(f"{argv[0]} failed with status {proc.returncode}: "
                     f"{stderr.read().decode(errors='replace')[:500]}")
        stdout.seek(0)
        peak_kib, faults = (int(x) for x in peak.read().split()[-2:])  # %M in KiB, %R minor page faults
        return wall, usage.ru_utime + usage.ru_stime, peak_kib / 1024.0, stdout.read().decode(errors="replace"), faults


def compare(name_a, cmd_a, name_b, cmd_b, runs):
    """cmd_x = (argv, cwd, stdin[, discard_stdout]). Alternates A and B; prints and returns the figures."""
    run_once(*cmd_a)  # warm-up: page cache, CPU frequency
    run_once(*cmd_b)
    figures = {"a": [], "b": []}
    for _ in range(runs):
        for key, cmd in (("a", cmd_a), ("b", cmd_b)):
            figures[key].append(run_once(*cmd))
    med = statistics.median
    wall_ratios = [a[0] / b[0] for a, b in zip(figures["a"], figures["b"])]
    cpu_ratios = [a[1] / b[1] for a, b in zip(figures["a"], figures["b"])]
    result = {
        "time_a": med(f[0] for f in figures["a"]), "time_b": med(f[0] for f in figures["b"]),
        "ratio": med(wall_ratios), "cpu_ratio": med(cpu_ratios),
        "out_a": figures["a"][-1][3], "out_b": figures["b"][-1][3],
        "peak_a": max(f[2] for f in figures["a"]), "peak_b": max(f[2] for f in figures["b"]),
    }
    for key, name in (("a", name_a), ("b", name_b)):
        f = figures[key]
        print(f"  {name:<12} wall median {med(x[0] for x in f):7.3f} s   CPU median {med(x[1] for x in f):7.3f} s"
              f"   peak {max(x[2] for x in f):7.1f} MiB   page faults {med(x[4] for x in f):,.0f}")
    print(f"  ratio {name_a}/{name_b}: wall median {result['ratio']:.3f} (min {min(wall_ratios):.3f},"
          f" max {max(wall_ratios):.3f}), CPU median {result['cpu_ratio']:.3f}; {runs} pairs")
    return result


def instructions(argv, cwd, stdin_text):
    """Instructions executed by one run, counted by callgrind: unlike times,
    the same on every run and every load of the machine."""
    with tempfile.TemporaryFile() as stdin:
        stdin.write(stdin_text.encode())
        stdin.seek(0)
        done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv, cwd=cwd,
                              stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    collected = re.search(rb"Collected : (\d+)", done.stderr)
    return int(collected.group(1))


def compare_instructions(name_a, cmd_a, name_b, cmd_b):
    ia, ib = instructions(*cmd_a), instructions(*cmd_b)
    print(f"  instructions: {name_a} {ia / 1e6:,.0f} M, {name_b} {ib / 1e6:,.0f} M, ratio {ia / ib:.3f}")
    return ia


def make_table(build, work, lines):
    path = os.path.join(work, f"table_{lines}.txt")
    if not os.path.exists(path):
        subprocess.run([os.path.join(build, "bench", "make_table"), str(lines), path], check=True)
    return path


def make_raw(build, work, table, extra):
    path = os.path.join(work, os.path.basename(table).removesuffix(".txt") + f"_{6 + extra}traces.raw")
    if not os.path.exists(path):
        subprocess.run([os.path.join(build, "bench", "make_raw"), table, str(extra), path], check=True)
    return path


def hbloss_dir(work, table, t1, suffix=""):
    d = os.path.join(work, "hbloss_" + os.path.basename(table).removesuffix(".txt").replace(".", "_") + suffix)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "input.txt"), "w", newline="") as f:
        f.write(f"{table}\r\n{t1}     $t1  time starting to do power averaging\r\n{LABELS}\r\n")
    return d


def report_values(stdout):
    """The figures after "=" on the report lines, as floats (the notes before
    the report, such as the one naming positional labels, are passed over)."""
    values = []
    for line in stdout.splitlines():
        if "=" in line and not line.lstrip().startswith("Note:"):
            values.append(float(line.split("=", 1)[1]))
    return values


def check_same_sums(result):
    a, b = report_values(result["out_a"]), report_values(result["out_b"])
    if len(a) != 4 or any(abs(x - y) > 1e-13 * max(abs(y), 1e-300) for x, y in zip(a, b)):
        sys.exit(f"hbloss and bare_reader disagree: {a} vs {b}")
    print(f"  same results: {a}")


def pwm_dirs(work, num_cyc):
    params = list(PWM_PARAMS)
    params[6] = str(num_cyc)
    dirs = []
    for who in ("sinepwm", "bare_writer"):
        d = os.path.join(work, f"{who}_{num_cyc}")
        os.makedirs(d, exist_ok=True)
        dirs.append(d)
    with open(os.path.join(dirs[0], "input_fullbr.txt"), "w", newline="") as f:
        for value, name in zip(params, PWM_NAMES):
            f.write(f"{value}     {name}\r\n")
    return dirs, params


def mode_dir(work, num_cyc, name):
    """A working folder for sinepwm alone, with the benchmark's parameters."""
    params = list(PWM_PARAMS)
    params[6] = str(num_cyc)
    d = os.path.join(work, f"sinepwm_{name}_{num_cyc}")
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "input_fullbr.txt"), "w", newline="") as f:
        for value, field in zip(params, PWM_NAMES):
            f.write(f"{value}     {field}\r\n")
    return d


def records_written(d):
    """The records of every waveform file in folder d (44 bytes each)."""
    return sum(os.path.getsize(os.path.join(d, n)) // 44 for n in os.listdir(d) if n != "input_fullbr.txt")


def remove_waveform_files(d):
    for n in os.listdir(d):
        if n != "input_fullbr.txt":
            os.remove(os.path.join(d, n))


def sinepwm_modes(sinepwm, work, runs, count_instructions):
    """Three legs with the third harmonic against the bipolar full bridge at
    the same number of records: 18 files against 12, so 16 reference cycles
    against 24 (66,666 against 100,000 periods, 5,999,958 against 6,000,012
    records), pulse files on. Goals: at most 1.1 x the bipolar bridge's time
    per record; regular sampling no slower than natural; memory flat."""
    three = ["--legs", "3", "--third-harmonic"]
    d_plain, d_three = mode_dir(work, 24, "plain"), mode_dir(work, 16, "three")
    d_regular = mode_dir(work, 16, "regular")
    print("\nsinepwm --legs 3 --third-harmonic (16 cycles) vs sinepwm (24 cycles), pulse files on")
    r = compare("three legs", ([sinepwm] + three, d_three, "\n"), "bipolar", ([sinepwm], d_plain, "\n"), runs)
    per_record = r["ratio"] * records_written(d_plain) / records_written(d_three)
    print(f"  records: {records_written(d_three):,} against {records_written(d_plain):,}; time per record "
          f"{per_record:.3f} x the bipolar bridge's (goal <= 1.1: {'met' if per_record <= 1.1 else 'MISSED'})")
    if count_instructions:
        # At a quarter of the records: 4 cycles against 6.
        d_plain_i, d_three_i = mode_dir(work, 6, "plain"), mode_dir(work, 4, "three")
        ia = instructions([sinepwm] + three, d_three_i, "\n")
        ib = instructions([sinepwm], d_plain_i, "\n")
        print(f"  instructions, 4 cycles against 6: three legs {ia / 1e6:,.0f} M, bipolar {ib / 1e6:,.0f} M; per "
              f"record {(ia / records_written(d_three_i)) / (ib / records_written(d_plain_i)):.3f}")
        for d in (d_plain_i, d_three_i):
            remove_waveform_files(d)
    print("\nsinepwm --legs 3 --third-harmonic: --sampling regular vs natural, 66,666 periods, pulse files on")
    q = compare("regular", ([sinepwm] + three + ["--sampling", "regular"], d_regular, "\n"), "natural",
                ([sinepwm] + three, d_three, "\n"), runs)
    print(f"  regular/natural {q['ratio']:.3f} (goal <= 1.0: {'met' if q['ratio'] <= 1.0 else 'MISSED'}); peaks: "
          f"bipolar {r['peak_b']:.1f} MiB, three legs {r['peak_a']:.1f} MiB, regular {q['peak_a']:.1f} MiB")
    for d in (d_plain, d_three, d_regular):
        remove_waveform_files(d)


def check_same_files(dir_a, dir_b):
    for name in WAVEFORM_FILES:
        if not filecmp.cmp(os.path.join(dir_a, name), os.path.join(dir_b, name), shallow=False):
            sys.exit(f"{name} differs between sinepwm and bare_writer")
    size = os.path.getsize(os.path.join(dir_a, WAVEFORM_FILES[0]))
    print(f"  the 12 waveform files are byte for byte the same ({size // 44} records each)")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default="build/bench", help="build folder (with hbloss/, sinepwm/, bench/)")
    ap.add_argument("--work", default="/dev/shm/hbt-bench", help="folder for tables and outputs")
    ap.add_argument("--runs", type=int, default=7, help="timed pairs per comparison")
    ap.add_argument("--cpu", help="pin every run to these CPUs (taskset's list: 3, or 3-5, or 3,7), for steadier "
                    "ratios; a program that works in more than one thread needs more than one")
    ap.add_argument("--instructions", action="store_true",
                    help="also count instructions under callgrind (25,000 and 100,000 periods for sinepwm)")
    ap.add_argument("--only", choices=["hbloss", "options", "raw", "sinepwm", "modes"], help="run one part only")
    args = ap.parse_args()
    if args.cpu is not None:
        PIN.extend(["taskset", "-c", args.cpu])
    build = os.path.abspath(args.build)
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    hbloss = os.path.join(build, "hbloss", "hbloss")
    sinepwm = os.path.join(build, "sinepwm", "sinepwm")
    bare_reader = os.path.join(build, "bench", "bare_reader")
    bare_writer = os.path.join(build, "bench", "bare_writer")
    pinned = f", pinned to CPUs {args.cpu}" if args.cpu is not None else ""
    print(f"machine: {os.cpu_count()} CPUs; {args.runs} pairs after one warm-up each{pinned}; work folder {work}")

    if args.only in (None, "hbloss"):
        # hbloss sums the table as it reads it: its time per line and its
        # memory must not depend on the table's length.
        sizes = (899_999, 9_000_000)
        per_line, vs_bare = {}, {}
        for lines in sizes:
            table = make_table(build, work, lines)
            d = hbloss_dir(work, table, "0.0")
            print(f"\nhbloss vs bare_reader, {lines:,} lines ({os.path.getsize(table) / 1e6:.0f} MB), t1 = 0")
            r = compare("hbloss", ([hbloss], d, "\n\n"), "bare_reader", ([bare_reader, table, "0.0"], d, ""),
                        args.runs)
            check_same_sums(r)
            if args.instructions and lines == sizes[0]:
                count = compare_instructions("hbloss", ([hbloss], d, "\n\n"), "bare_reader",
                                             ([bare_reader, table, "0.0"], d, ""))
                print(f"  hbloss instructions per line: {count / lines:,.0f} (goal <= 1,300: "
                      f"{'met' if count / lines <= 1300 else 'MISSED'})")
            per_line[lines] = r["time_a"] / lines
            vs_bare[lines] = r["ratio"]
            print(f"  hbloss time per line: {per_line[lines] * 1e9:.1f} ns; goals: ratio <= 0.45 "
                  f"({'met' if r['ratio'] <= 0.45 else 'MISSED'}), peak <= 8 MiB "
                  f"({'met' if r['peak_a'] <= 8.0 else 'MISSED'})")
        print(f"\nhbloss time per line, {sizes[1]:,} vs {sizes[0]:,} lines: "
              f"{per_line[sizes[1]] / per_line[sizes[0]]:.3f}")
        # The same, measured against the bare reader at each size: steadier
        # when the machine's load changes between the two sizes.
        print(f"hbloss/bare_reader ratio, {sizes[1]:,} vs {sizes[0]:,} lines: "
              f"{vs_bare[sizes[1]] / vs_bare[sizes[0]]:.3f}")

    if args.only in (None, "options"):
        # Every measurement option at once against none, on the same table:
        # the window to the table's last time and its last 900 carrier
        # periods, the currents, the efficiency and the periods' CSV.
        table = make_table(build, work, 899_999)
        d = hbloss_dir(work, table, "0.0", "_options")
        with open(table, "rb") as f:
            f.seek(-200, os.SEEK_END)
            last_time = f.read().splitlines()[-1].split(b"\t")[0].decode()
        options = ["--end", last_time, "--periods", "900", "--frequency", "250000", "--currents", "--efficiency",
                   "--per-period", "250000"]
        print(f"\nhbloss {' '.join(options)} vs hbloss without options, 899,999 lines")
        r = compare("options", ([hbloss] + options, d, "\n\n"), "none", ([hbloss], d, "\n\n"), args.runs)
        if args.instructions:
            compare_instructions("options", ([hbloss] + options, d, "\n\n"), "none", ([hbloss], d, "\n\n"))
        periods = os.path.getsize(table + ".periods.csv")
        print(f"  periods CSV {periods / 1e3:.0f} kB; goals: ratio <= 1.15 "
              f"({'met' if r['ratio'] <= 1.15 else 'MISSED'}), peak {r['peak_a']:.1f} MiB against "
              f"{r['peak_b']:.1f} MiB")

    if args.only in (None, "raw"):
        # The simulator's raw file of the same 899,999 points with 20 traces:
        # hbloss against cat reading the file to /dev/null, and against hbloss
        # reading the same six signals from the text table.
        table = make_table(build, work, 899_999)
        raw = make_raw(build, work, table, 14)
        d_raw = hbloss_dir(work, raw, "0.0")
        d_table = hbloss_dir(work, table, "0.0")
        print(f"\nhbloss on a raw file vs cat, 899,999 points, time and 20 traces "
              f"({os.path.getsize(raw) / 1e6:.0f} MB)")
        r = compare("hbloss", ([hbloss], d_raw, "\n\n"), "cat", (["cat", raw], d_raw, "", True), args.runs)
        print(f"  goals: ratio <= 1.2 ({'met' if r['ratio'] <= 1.2 else 'MISSED'}), peak <= 8 MiB "
              f"({'met' if r['peak_a'] <= 8.0 else 'MISSED'})")
        if args.instructions:
            count = instructions([hbloss], d_raw, "\n\n")
            print(f"  hbloss instructions: {count / 1e6:,.1f} M, {count / 899_999:.1f} a point (goal <= 50: "
                  f"{'met' if count / 899_999 <= 50 else 'MISSED'})")
        # The reading alone: from a start time at the last points nearly no
        # point is summed.
        d_end = hbloss_dir(work, raw, "4.1e-3", "_end")
        print(f"\nthe same, start time at the file's last points (the reading alone)")
        compare("hbloss", ([hbloss], d_end, "\n\n"), "cat", (["cat", raw], d_end, "", True), args.runs)
        print(f"\nhbloss on the raw file vs hbloss on the text table of the same points "
              f"({os.path.getsize(table) / 1e6:.0f} MB)")
        r = compare("hbloss raw", ([hbloss], d_raw, "\n\n"), "hbloss text", ([hbloss], d_table, "\n\n"), args.runs)
        a, b = report_values(r["out_a"]), report_values(r["out_b"])
        worst = max(abs(x - y) / max(abs(y), 1e-300) for x, y in zip(a, b))
        print(f"  results: raw {a}, text {b}; largest relative difference {worst:.1e} (4-byte traces)")

    if args.only in (None, "sinepwm"):
        # Goals: at most 0.60 x bare_writer's wall time at 100,000 periods,
        # and at most 1.2 x the time cat takes to copy sinepwm's twelve files
        # into one (in the work folder, RAM-backed by default); at most 300
        # instructions a record at 100,000 periods; peak memory at most 8 MiB
        # from 25,000 to 400,000 periods.
        pwm = {}
        for num_cyc in (24, 6, 48):
            (da, db), params = pwm_dirs(work, num_cyc)
            periods = int(num_cyc * (250000.0 / 60.0))
            print(f"\nsinepwm vs bare_writer, num_cyc {num_cyc}: {periods:,} periods, pulse files on")
            pwm[periods] = compare("sinepwm", ([sinepwm], da, "\n"), "bare_writer", ([bare_writer] + params, db, ""),
                                   args.runs)
            check_same_files(da, db)
            if args.instructions and num_cyc == 6:
                compare_instructions("sinepwm", ([sinepwm], da, "\n"), "bare_writer", ([bare_writer] + params, db, ""))
            if num_cyc == 24:
                print(f"\nsinepwm vs cat copying its twelve files into one, {periods:,} periods")
                copy = (["cat"] + WAVEFORM_FILES, da, "", os.path.join(da, "all_files.txt"))
                c = compare("sinepwm", ([sinepwm], da, "\n"), "cat", copy, args.runs)
                os.remove(os.path.join(da, "all_files.txt"))
                print(f"  goal: ratio <= 1.2 ({'met' if c['ratio'] <= 1.2 else 'MISSED'})")
                if args.instructions:
                    count = instructions([sinepwm], da, "\n")
                    records = records_written(da)
                    print(f"  sinepwm instructions: {count / 1e6:,.0f} M, {count / records:.1f} a record of {records:,} "
                          f"(goal <= 300: {'met' if count / records <= 300 else 'MISSED'})")
            for d in (da, db):
                for name in WAVEFORM_FILES:
                    os.remove(os.path.join(d, name))
        # The peak alone at 400,000 periods (1.1 GB of files a run).
        (da, _), _ = pwm_dirs(work, 96)
        peak_400k = max(run_once([sinepwm], da, "\n")[2] for _ in range(3))
        remove_waveform_files(da)
        ratio = pwm[100_000]["ratio"]
        peaks = [pwm[p]["peak_a"] for p in (25_000, 200_000)] + [peak_400k]
        print(f"\nsinepwm/bare_writer wall at 100,000 periods: {ratio:.3f} (goal <= 0.60: "
              f"{'met' if ratio <= 0.60 else 'MISSED'}); sinepwm peak {peaks[0]:.1f} MiB at 25,000, "
              f"{peaks[1]:.1f} MiB at 200,000 and {peaks[2]:.1f} MiB at 400,000 periods (goal <= 8 MiB: "
              f"{'met' if max(peaks) <= 8 else 'MISSED'})")

    if args.only in (None, "modes"):
        sinepwm_modes(sinepwm, work, args.runs, args.instructions)


if __name__ == "__main__":
    main()
