"""Black-box runs of hbloss on the simulators' own raw waveform files, made
here by the writers of rawfiles.py from known values: every layout gives the
report of the same values read as a text table (computed by the reference
averaging of test_hbloss), and every bad file its console line or its failure
report.
"""

import os
import threading

import rawfiles as rf
from harness import TRACEBACK_HEADING, failure_report, records, runs_under_wine, skip_under_wine
from reference import ref_points, ref_results, report
from test_hbloss import BANNER, CLOSING, LOCATE_LINES, PLAIN_LABELS, HblossTest, control
from test_hbloss_runs import HBLOSS_RUN, NO_REPORT, rows_of

NAMES = ["time", "V(sw)", "V(bus)", "V(out)", "Ix(U2:D)", "Ix(U1:D)", "I(Rload)"]
# Different values in every trace; 0.1 and 1/3 are not 4-byte floats, so the
# rounding of LTspice's traces shows.
ROWS = [
    (0.0, 1.0, 48.0, 11.0, -3.0, 0.5, 7.0),
    (1.0e-6, 47.5, 48.25, 12.5, -2.0, 4.0, 0.1),
    (2.5e-6, 0.25, 47.75, 12.0, 3.5, 1 / 3, 7.25),
    (3.0e-6, 48.5, 48.5, 11.5, -4.0, 5.0, 6.0),
]
# The routines active when a fault of the raw file ends the run: its header,
# its size and its plots are read as the file is opened; a fault in text data
# or in a later plot's header is held until the rows of that run are read, or
# until the run after the last good one is asked for. A fault in a row names
# the source's routine that reads the rows, next_line, as a text export's
# does; the run after the last is asked for by the driver itself.
OPENING = ("hbloss           raw_runs         raw_runs",) + HBLOSS_RUN
NEXT_RUN = ("hbloss           report_runs      llcloop",) + HBLOSS_RUN
READING_ROWS = ("hbloss           next_line        raw_source", "hbloss           read_table       llcloop",
                "hbloss           report_runs      llcloop") + HBLOSS_RUN
MESSAGES = {24: "end-of-file during read", 39: "error during read", 59: "free-format I/O syntax error",
            64: "input conversion error"}
NOTE = " Note: {} holds compressed waveforms; for exact losses simulate with .options plotwinsize=0"
SIGNALS = ("V_sw", "V_bus", "V_load", "I_lo", "I_hi", "I_load")


def position_note(names, labels=PLAIN_LABELS) -> bytes:
    """The note of positional labels on a file of more than six traces: the
    variable each label takes (the k-th label word after the time takes
    variable k)."""
    column = {word: k + 1 for k, word in enumerate(labels.split()[1:])}
    taken = " ".join(f"{label}={names[column[label]]}" for label in SIGNALS)
    return records(f" Note: the labels take the traces by position: {taken}; name them in input.txt to choose others")


def log_note(raw_name: str, runs: int) -> bytes:
    """The note of a stepped LTspice file without a log of one .step line a run."""
    log = raw_name.rsplit(".", 1)[0] + ".log"
    return records(f" Note: no {log} with {runs} .step lines beside {raw_name}: the runs are numbered only")


def expected(rows, t1=0.0):
    return report(ref_results(ref_points(rows, t1), t1))


def ascii_values(rows):
    """The values a %.15e text file gives back (16 significant digits)."""
    return [tuple(float(rf.e15(v)) for v in r) for r in rows]


class RawTest(HblossTest):
    def run_raw(self, data, labels=PLAIN_LABELS, t1="0", name="sim.raw", dir=None, extra=None):
        files = {"input.txt": control(name, t1, labels), name: data}
        files.update(extra or {})
        return self.run_in(files, stdin="\n\n", dir=dir)

    def assert_failure(self, run, report_number, diagnosis, routines, name="sim.raw", stdout=BANNER):
        self.assertEqual(run.stdout, stdout)
        self.assertEqual(run.status, report_number, run.stderr)
        self.assertEqual(run.stderr, failure_report(report_number, MESSAGES[report_number], 192,
                                                    self.abspath(name, run.dir), diagnosis, TRACEBACK_HEADING,
                                                    *routines))


class Layouts(RawTest):
    def test_every_layout_gives_the_report_of_its_values(self):
        single = rf.stored(ROWS)
        cases = [
            # (layout, file bytes, the values it holds)
            ("LTspice XVII binary, UTF-16 header", rf.ltspice_binary(NAMES, ROWS), single),
            ("UTF-16 header with a byte-order mark", rf.ltspice_binary(NAMES, ROWS, bom=True), single),
            ("LTspice IV binary, 8-bit header",
             rf.ltspice_binary(NAMES, ROWS, "real forward", utf16=False, command=rf.LTSPICE_IV), single),
            ("double", rf.ltspice_binary(NAMES, ROWS, "real double forward nocompression"), ROWS),
            ("fast access", rf.ltspice_binary(NAMES, ROWS, "real forward fastaccess nocompression"), single),
            ("fast access, double", rf.ltspice_binary(NAMES, ROWS, "real double forward fastaccess nocompression"),
             ROWS),
            ("command in another case, backannotation lines",
             rf.ltspice_binary(NAMES, ROWS, command="Analog Devices Inc. ltSPICE",
                               extra=("Backannotation: u1 1 2 3 4 5", "Backannotation: u2 6 7")), single),
            ("LTspice text, CR LF, 3-digit exponents", rf.ltspice_text(NAMES, ROWS), ascii_values(ROWS)),
            ("LTspice text, LF, 2-digit exponents",
             rf.ltspice_text(NAMES, ROWS, exponent_digits=2, newline="\n"), ascii_values(ROWS)),
            ("ngspice binary", rf.ngspice_binary([(NAMES, ROWS)]), ROWS),
            ("ngspice text of write", rf.ngspice_text([(NAMES, ROWS)]), ascii_values(ROWS)),
            ("ngspice text of the batch writer", rf.ngspice_text([(NAMES, ROWS)], writer="batch"),
             ascii_values(ROWS)),
            ("ngspice batch: operating point, then the transient",
             rf.ngspice_binary([(NAMES[1:], [ROWS[0][1:]], "Operating Point"), (NAMES, ROWS)]), ROWS),
            ("ngspice batch text: operating point, then the transient",
             rf.ngspice_text([(NAMES[1:], [ROWS[0][1:]], "Operating Point"), (NAMES, ROWS)], writer="batch"),
             ascii_values(ROWS)),
        ]
        for layout, data, values in cases:
            with self.subTest(layout):
                run = self.run_raw(data, dir=self.folder(layout))
                self.assert_report(run, expected(values))

    def test_a_text_table_is_still_read_as_one(self):
        # "Title:" only counts at the very start of the file.
        table = records(" Title:\ttime", *("\t".join(repr(v) for v in r) for r in ROWS))
        self.assert_report(self.run_raw(table, name="sim.txt"), expected(ROWS))

    def test_positions_take_the_first_six_traces_and_need_them_held(self):
        names = NAMES + ["V(extra)", "I(extra)"]
        rows = [r + (99.0, -99.0) for r in ROWS]
        data = rf.ngspice_binary([(names, rows)])
        labels = "time V_bus V_sw V_load I_hi I_lo I_load"
        run = self.run_raw(data, labels=labels)
        columns = (3, 2, 4, 6, 5, 7)  # of V_sw, V_bus, V_load, I_lo, I_hi, I_load
        self.assert_report(run, position_note(names, labels) + report(ref_results(ref_points(rows, 0.0, columns), 0.0)))
        # Six traces: the labels take them all, and no note is due.
        self.assert_report(self.run_raw(rf.ngspice_binary([(NAMES, ROWS)]), labels=labels, dir=self.folder("six")),
                           report(ref_results(ref_points(ROWS, 0.0, columns), 0.0)))

        short = rf.ngspice_binary([(NAMES[:5], [r[:5] for r in ROWS])])
        run = self.run_raw(short, dir=self.folder("short"))
        self.assertEqual(run.stdout, BANNER + records(
            " Label I_hi is in column 6, but sim.raw holds only 5 variables (the time and 4 traces)",
            " Label I_load is in column 7, but sim.raw holds only 5 variables (the time and 4 traces)"))
        self.assertEqual(run.status, 1)


class TimeAndCompression(RawTest):
    def test_negative_times_count_as_their_magnitude_and_bring_the_note(self):
        marked = [ROWS[0], (-ROWS[1][0],) + ROWS[1][1:], ROWS[2], (-ROWS[3][0],) + ROWS[3][1:]]
        data = rf.ltspice_binary(NAMES, marked, "real forward", utf16=False)
        run = self.run_raw(data, name="long name.raw")
        self.assert_report(run, records(NOTE.format("long name.raw")) + expected(rf.stored(ROWS)))

    def test_when_the_note_is_due(self):
        minus_zero = [(-0.0,) + ROWS[0][1:]] + ROWS[1:]
        cases = [
            # (case, file, note expected)
            ("UTF-16 header without nocompression", rf.ltspice_binary(NAMES, ROWS, "real forward"), True),
            ("UTF-16 header with nocompression", rf.ltspice_binary(NAMES, ROWS), False),
            ("8-bit header without nocompression",
             rf.ltspice_binary(NAMES, ROWS, "real forward", utf16=False, command=rf.LTSPICE_IV), False),
            ("a time of -0 is not below zero", rf.ltspice_binary(NAMES, minus_zero, "real forward", utf16=False),
             False),
            ("ngspice text with a time below zero",
             rf.ngspice_text([(NAMES, [(-1e-9,) + ROWS[0][1:]] + ROWS[1:])]), True),
        ]
        for case, data, note in cases:
            with self.subTest(case):
                run = self.run_raw(data, dir=self.folder(case))
                self.assertEqual(run.status, 0, run.stderr)
                body = run.stdout[len(BANNER):]
                self.assertEqual(body.startswith(records(NOTE.format("sim.raw"))), note, body[:200])

    def test_a_last_row_before_the_start_time_is_not_the_last_point(self):
        # Times 0, 1, 2.5, 3, then back to 0.5 (µs): from t1 = 1.5 µs the last
        # point stored is the one at 3 µs, whose bus voltage the high side takes.
        rows = ROWS + [(0.5e-6, 2.0, 40.0, 10.0, 1.0, 2.0, 3.0)]
        for case, data, values in [("binary", rf.ngspice_binary([(NAMES, rows)]), rows),
                                   ("text", rf.ngspice_text([(NAMES, rows)]), ascii_values(rows))]:
            with self.subTest(case):
                run = self.run_raw(data, t1="1.5e-6", dir=self.folder(case))
                self.assert_report(run, expected(values, 1.5e-6))

    def test_the_note_comes_before_locates_lines_too(self):
        data = rf.ltspice_binary(NAMES, ROWS[:1], "real forward")
        run = self.run_raw(data)
        self.assertEqual(run.stdout, BANNER + records(NOTE.format("sim.raw")) + LOCATE_LINES)
        self.assertEqual(run.status, 1)


def runs_of_rows(lengths, seed=0):
    """Runs of the given lengths, each starting at time 0 as the simulator's
    steps do, with values in float32 range and different in every run."""
    runs = []
    for k, n in enumerate(lengths):
        rows = rows_of(seed * 10 + k, n)
        runs.append([(0.0,) + rows[0][1:]] + rows[1:])
    return runs


def run_blocks(runs, t1, steps):
    """The step line and the report of each run (rows as the reader gets them)."""
    out = b""
    for step, rows in zip(steps, runs):
        out += records((" " + step).encode("utf-8"))
        points = ref_points(rows, t1)
        out += report(ref_results(points, t1)) if len(points) >= 2 else records(NO_REPORT)
    return out


def every_run_reported(runs, t1):
    return all(len(ref_points(rows, t1)) >= 2 for rows in runs)


class SteppedFiles(RawTest):
    def test_a_stepped_file_splits_into_runs_where_the_time_starts_again(self):
        runs = runs_of_rows([5, 9, 2, 6])
        t1 = runs[0][2][0]
        flat = [r for run in runs for r in run]
        # LTspice IV writes the first point of a step twice; that repeat goes.
        repeated = runs[0] + [runs[1][0]] + runs[1] + [runs[2][0]] + runs[2] + runs[3]
        steps = [f"Step Information: (Run: {k + 1}/4)" for k in range(4)]
        cases = [
            ("XVII binary", rf.ltspice_binary(NAMES, flat, "real forward nocompression stepped"), rf.stored(flat)),
            ("IV binary with repeated first points",
             rf.ltspice_binary(NAMES, repeated, "real forward stepped", utf16=False), rf.stored(flat)),
            ("fast access", rf.ltspice_binary(NAMES, flat, "real forward fastaccess nocompression stepped"),
             rf.stored(flat)),
            ("text", rf.ltspice_text(NAMES, repeated, "real forward stepped"), ascii_values(flat)),
        ]
        for case, data, values in cases:
            with self.subTest(case):
                run = self.run_raw(data, t1=repr(t1), dir=self.folder(case))
                split, start = [], 0
                for rows in runs:
                    split.append(values[start:start + len(rows)])
                    start += len(rows)
                self.assertEqual(run.stdout, BANNER + log_note("sim.raw", 4) + run_blocks(split, t1, steps)
                                 + records(" Runs written to sim.raw.runs.csv") + CLOSING)
                self.assertFalse(every_run_reported(split, t1))  # the run of two points starts before t1
                self.assertEqual(run.status, 1, run.stderr)
                self.assertEqual(run.files["sim.raw.runs.csv"].split(b"\r\n")[0],
                                 b"run,loss_lo_W,loss_hi_W,load_W,loss_percent")

    def test_a_point_repeated_later_in_a_run_or_unstepped_is_kept(self):
        rows = rf.stored(runs_of_rows([4])[0])
        doubled = rows[:2] + [rows[1]] + rows[2:]
        for case, flags in [("stepped", "real forward nocompression stepped"),
                            ("not stepped", "real forward nocompression")]:
            with self.subTest(case):
                first_doubled = [rows[0]] + rows
                run = self.run_raw(rf.ltspice_binary(NAMES, first_doubled, flags), dir=self.folder(case + "1"))
                kept = rows if case == "stepped" else first_doubled
                body = run.stdout[len(BANNER):]
                self.assertIn(report(ref_results(ref_points(kept, 0.0), 0.0)), body)
                run = self.run_raw(rf.ltspice_binary(NAMES, doubled, flags), dir=self.folder(case + "2"))
                self.assertIn(report(ref_results(ref_points(doubled, 0.0), 0.0)), run.stdout)

    def test_one_stepped_run_is_a_step_block(self):
        rows = runs_of_rows([5])
        run = self.run_raw(rf.ltspice_binary(NAMES, rows[0], "real forward nocompression stepped"))
        self.assertEqual(run.stdout, BANNER + log_note("sim.raw", 1)
                         + run_blocks([rf.stored(rows[0])], 0.0, ["Step Information: (Run: 1/1)"])
                         + records(" Runs written to sim.raw.runs.csv") + CLOSING)

    def test_step_lines_from_the_log_in_its_encodings(self):
        runs = runs_of_rows([4, 3, 5], seed=3)
        data = rf.ltspice_binary(NAMES, [r for run in runs for r in run], "real forward nocompression stepped")
        values = [rf.stored(r) for r in runs]
        log_lines = ["Circuit: * C:\\sims\\halfbridge.asc", "", ".step rload=5 c=47µ", ".step rload=10 c=47µ",
                     ".step rload=20 c=47µ", "Date: Mon Dec 21 10:00:00 2026"]
        text = "\r\n".join(log_lines) + "\r\n"
        named = [f"Step Information: rload={r} c=47µ  (Run: {k + 1}/3)" for k, r in enumerate((5, 10, 20))]
        plain = [f"Step Information: (Run: {k + 1}/3)" for k in range(3)]
        cases = [
            ("UTF-16LE", text.encode("utf-16-le"), named),
            ("UTF-16LE with a byte-order mark", b"\xff\xfe" + text.encode("utf-16-le"), named),
            ("UTF-8", text.encode("utf-8"), named),
            ("Windows-1252", text.encode("cp1252"), named),
            ("lines ending in CR CR LF", text.replace("\r\n", "\r\r\n").encode("utf-8"), named),
            ("fewer .step lines than runs", "\r\n".join(log_lines[:4]).encode(), plain),
            (".step lines of another run", (text + ".step rload=40 c=47µ\r\n").encode(), plain),
        ]
        for case, log, steps in cases:
            with self.subTest(case):
                run = self.run_raw(data, name="sweep.raw", dir=self.folder(case), extra={"sweep.log": log})
                note = b"" if steps is named else log_note("sweep.raw", 3)
                self.assertEqual(run.stdout, BANNER + note + run_blocks(values, 0.0, steps)
                                 + records(" Runs written to sweep.raw.runs.csv") + CLOSING)
                self.assertEqual(run.status, 0, run.stderr)
                if steps is named:
                    csv = run.files["sweep.raw.runs.csv"].decode("utf-8").split("\r\n")
                    self.assertEqual(csv[0], "run,rload,c,loss_lo_W,loss_hi_W,load_W,loss_percent")
                    self.assertTrue(csv[2].startswith("2,10,47µ,"), csv[2])

    def test_no_log_is_made_when_there_is_none(self):
        runs = runs_of_rows([3, 3])
        run = self.run_raw(rf.ltspice_binary(NAMES, [r for x in runs for r in x], "real forward stepped"))
        self.assertNotIn("sim.log", run.files)
        self.assertEqual(run.status, 0, run.stderr)

    def test_a_log_that_is_not_a_readable_file_is_passed_over(self):
        runs = runs_of_rows([3, 4])
        data = rf.ltspice_binary(NAMES, [r for x in runs for r in x], "real forward nocompression stepped")
        plain = [f"Step Information: (Run: {k + 1}/2)" for k in range(2)]
        cases = {"a folder": lambda path: path.mkdir()}
        if not runs_under_wine():
            cases["a named pipe"] = os.mkfifo
            cases["a device"] = lambda path: path.symlink_to("/dev/zero")
        for case, make in cases.items():
            with self.subTest(case):
                folder = self.folder(case)
                make(folder / "sim.log")
                run = self.run_raw(data, dir=folder)
                self.assertEqual(run.stdout, BANNER + log_note("sim.raw", 2)
                                 + run_blocks([rf.stored(r) for r in runs], 0.0, plain)
                                 + records(" Runs written to sim.raw.runs.csv") + CLOSING)
                self.assertEqual((run.status, run.stderr), (0, b""))

    def test_ngspice_plots_are_runs(self):
        runs = runs_of_rows([4, 6, 3], seed=7)
        steps = [f"Step Information: (Run: {k + 1}/3)" for k in range(3)]
        op = (NAMES[1:], [runs[0][0][1:]], "Operating Point")
        cases = [
            ("binary", rf.ngspice_binary([op] + [(NAMES, r) for r in runs]), runs),
            ("text of write", rf.ngspice_text([(NAMES, r) for r in runs] + [op]), [ascii_values(r) for r in runs]),
            ("text of the batch writer", rf.ngspice_text([(NAMES, r) for r in runs], writer="batch"),
             [ascii_values(r) for r in runs]),
        ]
        for case, data, values in cases:
            with self.subTest(case):
                run = self.run_raw(data, dir=self.folder(case))
                self.assertEqual(run.stdout, BANNER + run_blocks(values, 0.0, steps)
                                 + records(" Runs written to sim.raw.runs.csv") + CLOSING)

    def test_a_fault_in_a_later_run_of_a_text_file_comes_after_the_blocks_before(self):
        runs = runs_of_rows([4, 5, 3], seed=5)
        good = rf.ltspice_text(NAMES, [r for x in runs for r in x], "real forward stepped")
        lines = good.split(b"\r\n")
        first = lines.index(b"Values:") + 1
        bad_record = first + 7 * 6 + 3  # in point 7, the third of run 2
        lines[bad_record] = b"\t1.0.0"
        run = self.run_raw(b"\r\n".join(lines))
        block = run_blocks([ascii_values(runs[0])], 0.0, ["Step Information: (Run: 1/3)"])
        self.assert_failure(run, 59, f'record {bad_record + 1} of unit 192: value "1.0.0"', READING_ROWS,
                            stdout=BANNER + log_note("sim.raw", 3) + block)
        self.assertNotIn("sim.raw.runs.csv", run.files)

        plots = rf.ngspice_text([(NAMES, r) for r in runs])
        broken = plots.replace(b"No. Points: 3\n", b"No. Points: x\n")
        run = self.run_raw(broken, dir=self.folder("later header"))
        blocks = run_blocks([ascii_values(r) for r in runs[:2]], 0.0,
                            ["Step Information: (Run: 1/2)", "Step Information: (Run: 2/2)"])
        self.assert_failure(run, 59, 'header line 6 of plot 3 of unit 192: wants a count after "No. Points:", '
                                     'read "No. Points: x"', NEXT_RUN, stdout=BANNER + blocks)


class TraceNames(RawTest):
    LABELS = "time V_sw=v(SW) V_bus=V(bus) V_load=V(out,0x) I_lo=Ix(U2:D) I_hi=ix(u1:d) I_load=I(Rload)"

    def test_names_pick_their_variables_and_v_a_b_is_a_difference(self):
        names = ["time", "V(0x)", "I(Rload)", "V(out)", "Ix(U1:D)", "V(sw)", "V(bus)", "Ix(U2:D)"]
        rows = [(r[0], -1.0 + k, r[6], r[3], r[5], r[1], r[2], r[4]) for k, r in enumerate(ROWS)]
        for case, data, values in [
            ("ngspice binary", rf.ngspice_binary([(names, rows)]), rows),
            ("LTspice binary", rf.ltspice_binary(names, rows), rf.stored(rows)),
            ("ngspice text", rf.ngspice_text([(names, rows)]), ascii_values(rows)),
        ]:
            with self.subTest(case):
                run = self.run_raw(data, labels=self.LABELS, dir=self.folder(case))
                # V_load = V(out) - V(0x), each a double before the difference.
                mapped = [(v[0], v[5], v[6], v[3] - v[1], v[7], v[4], v[2]) for v in values]
                self.assert_report(run, expected(mapped))

    def test_a_text_table_read_by_name_takes_v_a_b_too(self):
        heading = "time\tV(0x)\tI(Rload)\tV(out)\tIx(U1:D)\tV(sw)\tV(bus)\tIx(U2:D)"
        rows = [(r[0], -1.0 + k, r[6], r[3], r[5], r[1], r[2], r[4]) for k, r in enumerate(ROWS)]
        table = records(heading, *("\t".join(repr(v) for v in r) for r in rows))
        run = self.run_raw(table, labels=self.LABELS, name="sim.txt")
        self.assert_report(run, expected([(v[0], v[5], v[6], v[3] - v[1], v[7], v[4], v[2]) for v in rows]))

    def test_names_the_file_does_not_hold(self):
        data = rf.ngspice_binary([(NAMES, ROWS)])
        labels = "time V_sw=V(sw) V_bus=V(nbus) V_load=V(out,gnd) I_lo=Ix(U2:D) I_hi=Ix(U1:D) I_load=I(Rload)"
        run = self.run_raw(data, labels=labels)
        held = " time V(sw) V(bus) V(out) Ix(U2:D) Ix(U1:D) I(Rload)"
        self.assertEqual(run.stdout, BANNER + records(
            " Trace V(nbus) of label V_bus is not in the variables of sim.raw:" + held,
            " Trace V(out,gnd) of label V_load is not in the variables of sim.raw:" + held))
        self.assertEqual(run.status, 1)


def replace_line(data: bytes, old: str, new: str) -> bytes:
    assert old.encode() in data, old
    return data.replace(old.encode(), new.encode(), 1)


class BadFiles(RawTest):
    def test_files_hbloss_cannot_use_end_with_a_console_line(self):
        # Complex data: each value a pair of 8-byte floats.
        complex_file = replace_line(rf.ngspice_binary([(NAMES, [sum(((v, 0.0) for v in r), ()) for r in ROWS])]),
                                    "Flags: real", "Flags: complex")
        no_time = rf.ngspice_binary([(["frequency"] + NAMES[1:], ROWS)])
        only_op = rf.ngspice_binary([(NAMES[1:], [ROWS[0][1:]], "Operating Point")])
        ac = replace_line(replace_line(complex_file, "Transient Analysis", "AC Analysis"), "\ttime\ttime",
                          "\tfrequency\tfrequency")
        cases = [
            ("complex", complex_file, "holds complex (AC) data: hbloss reads a transient analysis"),
            ("AC plot only", ac, "holds complex (AC) data: hbloss reads a transient analysis"),
            ("no time variable", no_time, "has no time variable: hbloss reads a transient analysis"),
            ("no transient plot", only_op, 'holds no transient analysis ("Plotname: Transient Analysis")'),
        ]
        for case, data, why in cases:
            with self.subTest(case):
                run = self.run_raw(data, dir=self.folder(case))
                self.assertEqual(run.stdout, BANNER + records(" sim.raw " + why))
                self.assertEqual(run.status, 1)
                self.assertEqual(run.stderr, b"")

    def test_faults_of_the_header_and_the_size_end_the_run_before_any_report(self):
        good = rf.ltspice_binary(NAMES, ROWS, utf16=False)
        points_line = f"No. Points: {len(ROWS):>12}"
        header_end = good.index(b"Binary:\n") + len(b"Binary:\n")
        point_bytes = 8 + 6 * 4
        cases = [
            ("no marker", good[:header_end - len(b"Binary:\n")], 24,
             'header of unit 192: ends without a "Binary:" or "Values:" line'),
            ("no count of points", replace_line(good, points_line + "\n", ""), 59,
             'header of unit 192: no "No. Points:" line'),
            ("a count that is no number", replace_line(good, points_line, "No. Points: 4x"), 59,
             'header line 6 of unit 192: wants a count after "No. Points:", read "No. Points: 4x"'),
            ("a negative count", replace_line(good, "No. Variables: 7", "No. Variables: -7"), 59,
             'header line 5 of unit 192: wants a count after "No. Variables:", read "No. Variables: -7"'),
            ("a variable line without its index", replace_line(good, "\t3\tV(out)", "\tV(out)"), 59,
             'header line 13 of unit 192: wants "<TAB><index><TAB><name>[<TAB><type>]", read '
             '"<TAB>V(out)<TAB>voltage"'),
            ("fewer variables listed than counted", replace_line(good, "No. Variables: 7", "No. Variables: 8"), 59,
             'header of unit 192: "No. Variables:" gives 8, "Variables:" lists 7'),
            ("a count beyond the file's size", replace_line(good, points_line, "No. Points: 99999999999999"), 24,
             f"data of unit 192: 99999999999999 points of 32 bytes from byte {header_end + 2} run past the end "
             f"of the file at byte {len(good) + 2}"),
            ("data that end early (a simulation still running)", good[:-5], 24,
             f"data of unit 192: 4 points of 32 bytes from byte {header_end} run past the end of the file at "
             f"byte {header_end + 4 * point_bytes - 5}"),
        ]
        for case, data, number, diagnosis in cases:
            with self.subTest(case):
                self.assert_failure(self.run_raw(data, dir=self.folder(case)), number, diagnosis, OPENING)

    def test_faults_of_text_data_name_their_record(self):
        good = rf.ltspice_text(NAMES, ROWS)
        lines = good.split(b"\r\n")
        first = next(i for i, l in enumerate(lines) if l == b"Values:") + 1  # index of the first data line
        def with_line(k, text):
            changed = list(lines)
            changed[first + k] = text.encode()
            return b"\r\n".join(changed)
        cases = [
            ("a bad value", with_line(9, "\t4.75e+00x"), 59, f'record {first + 10} of unit 192: value "4.75e+00x"'),
            ("a value too large", with_line(9, "\t1e400"), 64, f'record {first + 10} of unit 192: value "1e400"'),
            ("two values on a line", with_line(2, "\t1.0 2.0"), 59,
             f"record {first + 3} of unit 192: wants one value of point 1"),
            ("a point line without its time", with_line(7, "1"), 59,
             f"record {first + 8} of unit 192: wants the index and the time of point 2"),
            ("data that end early", b"\r\n".join(lines[:first + 20]), 24,
             f'end of file after record {first + 20} of unit 192, in point 3 of the 4 that "No. Points:" gives'),
        ]
        for case, data, number, diagnosis in cases:
            with self.subTest(case):
                self.assert_failure(self.run_raw(data, dir=self.folder(case)), number, diagnosis, READING_ROWS)

    def test_bytes_after_the_data_that_begin_a_title_are_a_plot(self):
        # Other bytes there are what a stopped run leaves (test_raw_edges).
        data = rf.ngspice_binary([(NAMES, ROWS)]) + b"Title: x\nNo. Points: y\n"
        run = self.run_raw(data)
        self.assert_failure(run, 59, 'header line 2 of plot 2 of unit 192: wants a count after "No. Points:", '
                                     'read "No. Points: y"', OPENING)

    @skip_under_wine("named pipes")
    def test_a_raw_file_through_a_pipe_is_refused_with_its_reason(self):
        os.mkfifo(self.dir / "sim.raw")

        def feed():
            try:
                with open(self.dir / "sim.raw", "wb") as pipe:
                    pipe.write(rf.ngspice_binary([(NAMES, ROWS)]))
            except BrokenPipeError:
                pass  # hbloss stops reading at the header's first bytes

        writer = threading.Thread(target=feed)
        writer.start()
        try:
            run = self.run_in({"input.txt": control("sim.raw", "0", PLAIN_LABELS)}, stdin="\n\n")
        finally:
            writer.join(timeout=60)
        self.assert_failure(run, 39, "unit 192: a raw file is read at given bytes, which a pipe cannot give", OPENING)

    def test_garbage_never_crashes(self):
        good = rf.ltspice_binary(NAMES, ROWS)
        for cut in range(0, len(good), 37):
            with self.subTest(cut=cut):
                damaged = good[:cut] + bytes((b ^ 0x5A) for b in good[cut:cut + 3]) + good[cut + 3:]
                run = self.run_raw(damaged, dir=self.folder(f"cut{cut}"))
                self.assertIn(run.status, (0, 1, 24, 59), run.stderr)
                if run.status in (24, 59):
                    self.assertTrue(run.stderr.startswith(b"runerr: severe ("), run.stderr)


if __name__ == "__main__":
    import unittest
    unittest.main()
