"""The raw files engineers really have, made here as the simulators lay them
out (rawfiles.py): a run stopped before the simulator finished its file, the
UTF-16 `.log.raw` of a stepped run's measurements, headers cut short or with
lines longer than a block, flags another simulator's file may carry, and
files of real size, whose reports the reference averaging computes.
"""

import rawfiles as rf
from harness import records
from reference import ref_points, ref_results, report
from test_hbloss import BANNER, CLOSING, LOCATE_LINES, control
from test_hbloss_runs import NO_REPORT, rows_of
from test_raw import (NAMES, NOTE, OPENING, READING_ROWS, ROWS, RawTest, ascii_values, expected, log_note,
                      replace_line, run_blocks, runs_of_rows)

STOPPED = (" Note: {} holds {} bytes after its {} points (a run stopped before the simulator finished the file); "
           "they are not read")


def step_lines(count):
    return [f"Step Information: (Run: {k + 1}/{count})" for k in range(count)]


def stepped_output(runs, t1, name="sim.raw", notes=()):
    """The console of a stepped LTspice file without its log: the given
    notes, the log's note, the blocks and the CSV line."""
    return (BANNER + records(*notes) + log_note(name, len(runs)) + run_blocks(runs, t1, step_lines(len(runs)))
            + records(f" Runs written to {name}.runs.csv") + CLOSING)


def split_as(values, runs):
    """`values` cut into pieces as long as the runs."""
    out, start = [], 0
    for rows in runs:
        out.append(values[start:start + len(rows)])
        start += len(rows)
    return out


class StoppedRuns(RawTest):
    def test_the_counted_points_are_read_and_the_rest_passed_over_with_a_note(self):
        finished = rows_of(21, 59)
        rows = rf.stopped_run(finished, 100)
        point_bytes = 8 + 6 * 4
        held_bytes = (len(rows) - 59) * point_bytes
        ng = rf.ngspice_binary([(NAMES, finished)])
        text = rf.ltspice_text(NAMES, rows, points=59)
        text_after = text.index(b"\r\n59\t\t") + 2
        cases = [
            # (case, file bytes, notes before the report, values read)
            ("LTspice UTF-16 binary, compressed (the note of compression follows)",
             rf.ltspice_binary(NAMES, rows, "real forward", points=59),
             [STOPPED.format("sim.raw", held_bytes, 59), NOTE.format("sim.raw")], rf.stored(finished)),
            ("8-bit binary, double",
             rf.ltspice_binary(NAMES, rows, "real double forward", utf16=False, points=59),
             [STOPPED.format("sim.raw", len(rows[59:]) * 7 * 8, 59)], finished),
            ("fast access: the columns are where the count puts them",
             rf.ltspice_binary(NAMES, finished, "real forward fastaccess nocompression") + bytes(range(200)),
             [STOPPED.format("sim.raw", 200, 59)], rf.stored(finished)),
            ("ngspice binary and bytes that are no plot", ng + b"\x00\x00garbage",
             [STOPPED.format("sim.raw", 9, 59)], finished),
            ("text: lines after the counted points, from the first of them", text,
             [STOPPED.format("sim.raw", len(text) - text_after, 59)], ascii_values(finished)),
            ("text: blank lines before them are not counted", text[:text_after] + b"\r\n \r\n" + text[text_after:],
             [STOPPED.format("sim.raw", len(text) - text_after, 59)], ascii_values(finished)),
        ]
        t1 = finished[3][0] + 1e-10
        for case, data, notes, values in cases:
            with self.subTest(case):
                run = self.run_raw(data, t1=repr(t1), dir=self.folder(case))
                self.assert_report(run, records(*notes) + expected(values, t1))

    def test_blank_lines_after_text_data_bring_no_note(self):
        data = rf.ltspice_text(NAMES, ROWS) + b"\r\n  \r\n\t\r\n"
        self.assert_report(self.run_raw(data), expected(ascii_values(ROWS)))

    def test_a_stopped_stepped_run_reports_the_runs_of_its_counted_points(self):
        runs = runs_of_rows([6, 8], seed=4)
        counted = [r for run in runs for r in run]
        # The held rows begin a third run, which is not read.
        data = rf.ltspice_binary(NAMES, counted + runs_of_rows([5], seed=9)[0], "real forward nocompression stepped",
                                 points=len(counted))
        run = self.run_raw(data, name="sweep.raw")
        self.assertEqual(run.stdout, stepped_output([rf.stored(r) for r in runs], 0.0, "sweep.raw",
                                                    [STOPPED.format("sweep.raw", 5 * 32, len(counted))]))
        self.assertEqual(run.status, 0, run.stderr)

    def test_the_note_comes_before_locates_lines_too(self):
        data = rf.ltspice_binary(NAMES, ROWS, utf16=False, points=1)
        run = self.run_raw(data)
        self.assertEqual(run.stdout, BANNER + records(STOPPED.format("sim.raw", 96, 1)) + LOCATE_LINES)
        self.assertEqual(run.status, 1)


class Utf16Values(RawTest):
    def test_the_log_raw_of_a_stepped_run_holds_no_transient_analysis(self):
        steps = [(0.01 * (k + 1), 1.5 + k, -2.25e-3 * k) for k in range(9)]
        data = rf.ltspice_log_raw("duty", ["eff", "ploss"], steps)
        self.assertTrue(data.endswith(b"\n\x00"))
        run = self.run_raw(data, name="sweep.log.raw")
        self.assertEqual(run.stdout, BANNER + records(
            ' sweep.log.raw holds no transient analysis ("Plotname: Transient Analysis")'))
        self.assertEqual((run.status, run.stderr), (1, b""))

    def test_a_transient_plot_in_utf16_text_is_read_to_the_last_byte(self):
        for case, newline in [("CR LF", "\r\n"), ("LF", "\n")]:
            with self.subTest(case):
                data = rf.ltspice_text(NAMES, ROWS, "real forward nocompression", utf16=True, newline=newline)
                self.assert_report(self.run_raw(data, dir=self.folder(case)), expected(ascii_values(ROWS)))

    def test_a_bad_value_in_utf16_text_names_its_record(self):
        data = rf.ltspice_text(NAMES, ROWS, "real forward nocompression", utf16=True)
        bad = data.replace(rf.e15(ROWS[2][3], 3).encode("utf-16-le"), "1.0.0".encode("utf-16-le"), 1)
        run = self.run_raw(bad)
        first = data.decode("utf-16-le").split("\r\n").index("Values:") + 1
        self.assert_failure(run, 59, f'record {first + 2 * 7 + 3 + 1} of unit 192: value "1.0.0"', READING_ROWS)


class HeadersAndFlags(RawTest):
    def test_a_header_cut_before_its_marker_is_the_end_of_the_file(self):
        utf16 = rf.ltspice_binary(NAMES, ROWS)
        marker = utf16.index("Binary:".encode("utf-16-le"))
        points = utf16.index("No. Points:".encode("utf-16-le"))
        eight = rf.ltspice_binary(NAMES, ROWS, utf16=False)
        cases = [
            ("UTF-16, after the last variable line", utf16[:marker]),
            ("UTF-16, inside the marker", utf16[:marker + 6]),
            ("UTF-16, at an odd byte", utf16[:marker - 3]),
            ("UTF-16, inside the count of points", utf16[:points + 2 * 13]),
            ("UTF-16 with a byte-order mark, inside a variable line",
             rf.ltspice_binary(NAMES, ROWS, bom=True)[:marker - 8]),
            ("8-bit, inside the marker", eight[:eight.index(b"Binary:") + 3]),
        ]
        for case, data in cases:
            with self.subTest(case):
                self.assert_failure(self.run_raw(data, dir=self.folder(case)), 24,
                                    'header of unit 192: ends without a "Binary:" or "Values:" line', OPENING)

    def test_header_lines_longer_than_a_block(self):
        long_line = "Backannotation: u1 " + "n001 " * 60_000  # 300 KB
        for case, utf16 in [("8-bit", False), ("UTF-16", True)]:
            with self.subTest(case):
                data = rf.ltspice_binary(NAMES, ROWS, utf16=utf16, extra=(long_line, "Backannotation: u2 1 2"))
                self.assert_report(self.run_raw(data, dir=self.folder(case)), expected(rf.stored(ROWS)))

    def test_a_header_line_over_16_mib_is_refused(self):
        data = rf.ltspice_binary(NAMES, ROWS, utf16=False, extra=("Backannotation: " + "x" * (16 << 20),))
        self.assert_failure(self.run_raw(data), 59, "header line 9 of unit 192: longer than 16777216 bytes", OPENING)

    def test_flags_of_a_file_that_is_not_ltspices_are_passed_over(self):
        runs = runs_of_rows([4, 5], seed=6)
        flat = [r for run in runs for r in run]
        single = expected(flat)  # one run, row-major, every value 8 bytes
        plain = rf.ngspice_binary([(NAMES, flat)])
        cases = [
            ("fastaccess stepped", replace_line(plain, "Flags: real\n", "Flags: real forward fastaccess stepped\n")),
            ("stepped double", replace_line(plain, "Flags: real\n", "Flags: real double stepped\n")),
            ("a Command line of another simulator",
             replace_line(plain, "Flags: real\n", "Flags: real fastaccess stepped\nCommand: ngspice-44, Build Mon\n")),
        ]
        for case, data in cases:
            with self.subTest(case):
                self.assert_report(self.run_raw(data, dir=self.folder(case)), single)


class RealSize(RawTest):
    """Files over 128 KiB and 256 rows: the reader's blocks end inside them."""

    def test_big_files_in_every_layout(self):
        rows = [(0.0,) + rows_of(31, 1)[0][1:]] + rows_of(32, 5199)
        t1 = rows[300][0] + 1e-10
        named = "time V_sw=V(sw) V_bus=V(bus,out) V_load=V(out,sw) I_lo=Ix(U2:D) I_hi=Ix(U1:D) I_load=I(Rload)"

        def with_difference(values):
            return [(r[0], r[1], r[2] - r[3], r[3] - r[1]) + r[4:] for r in values]
        cases = [
            # (layout, file bytes, labels, values read)
            ("float32, row-major", rf.ltspice_binary(NAMES, rows), None, rf.stored(rows)),
            ("float64, row-major", rf.ltspice_binary(NAMES, rows, "real double forward nocompression"), None, rows),
            ("float32, fast access", rf.ltspice_binary(NAMES, rows, "real forward fastaccess nocompression"), None,
             rf.stored(rows)),
            ("float64, fast access",
             rf.ltspice_binary(NAMES, rows, "real double forward fastaccess nocompression", utf16=False), None, rows),
            ("float32, row-major, a trace V(a,b)", rf.ltspice_binary(NAMES, rows), named,
             with_difference(rf.stored(rows))),
            ("float64, fast access, a trace V(a,b)",
             rf.ltspice_binary(NAMES, rows, "real double forward fastaccess nocompression"), named,
             with_difference(rows)),
            ("ngspice", rf.ngspice_binary([(NAMES, rows)]), None, rows),
        ]
        for layout, data, labels, values in cases:
            with self.subTest(layout):
                self.assertGreater(len(data), 128 << 10)
                run = self.run_raw(data, t1=repr(t1), dir=self.folder(layout),
                                   **({"labels": labels} if labels else {}))
                self.assert_report(run, expected(values, t1))

    def test_a_big_stepped_file(self):
        runs = runs_of_rows([2100, 1900, 2300], seed=8)
        flat = [r for run in runs for r in run]
        t1 = runs[0][500][0]
        for case, flags in [("row-major", "real forward nocompression stepped"),
                            ("fast access", "real forward fastaccess nocompression stepped")]:
            with self.subTest(case):
                data = rf.ltspice_binary(NAMES, flat, flags)
                self.assertGreater(len(data), 128 << 10)
                run = self.run_raw(data, t1=repr(t1), dir=self.folder(case))
                self.assertEqual(run.stdout, stepped_output(split_as(rf.stored(flat), runs), t1))
                self.assertEqual(run.status, 0, run.stderr)


class SteppedEdges(RawTest):
    def test_a_start_time_at_or_before_the_first_reads_every_run_from_its_start(self):
        runs = runs_of_rows([5, 7, 4], seed=2)
        flat = [r for run in runs for r in run]
        data = rf.ltspice_binary(NAMES, flat, "real forward fastaccess nocompression stepped")
        for t1 in (0.0, -2e-7):
            with self.subTest(t1=t1):
                run = self.run_raw(data, t1=repr(t1), dir=self.folder(repr(t1)))
                self.assertEqual(run.stdout, stepped_output(split_as(rf.stored(flat), runs), t1))
                self.assertEqual(run.status, 0, run.stderr)

    def test_a_run_of_only_its_doubled_first_point_has_no_report(self):
        runs = runs_of_rows([4, 1], seed=3)
        doubled = runs[0] + runs[1] * 2  # LTspice IV writes a step's first point twice
        cases = [
            ("text", rf.ltspice_text(NAMES, doubled, "real forward stepped"), [ascii_values(r) for r in runs]),
            ("binary", rf.ltspice_binary(NAMES, doubled, "real forward stepped", utf16=False, command=rf.LTSPICE_IV),
             [rf.stored(r) for r in runs]),
            ("fast access", rf.ltspice_binary(NAMES, doubled, "real forward fastaccess stepped", utf16=False,
                                              command=rf.LTSPICE_IV), [rf.stored(r) for r in runs]),
        ]
        for case, data, values in cases:
            with self.subTest(case):
                run = self.run_raw(data, dir=self.folder(case))
                blocks = run_blocks(values, 0.0, step_lines(2))
                self.assertIn(records(NO_REPORT), blocks)
                self.assertEqual(run.stdout, BANNER + log_note("sim.raw", 2) + blocks
                                 + records(" Runs written to sim.raw.runs.csv") + CLOSING)
                self.assertEqual(run.status, 1, run.stderr)


class Numbers(RawTest):
    TINY = "0." + "0" * 500 + "1e100"  # 1e-401: below the smallest double

    def test_values_beyond_the_range_of_a_double(self):
        good = rf.ltspice_text(NAMES, ROWS)
        lines = good.split(b"\r\n")
        first = lines.index(b"Values:") + 1
        huge = list(lines)
        huge[first + 9] = b"\t0.5e400"
        self.assert_failure(self.run_raw(b"\r\n".join(huge)), 64, f'record {first + 10} of unit 192: value "0.5e400"',
                            READING_ROWS)
        tiny = list(lines)
        tiny[first] = f"0\t\t{self.TINY}".encode()
        self.assert_report(self.run_raw(b"\r\n".join(tiny), dir=self.folder("tiny")), expected(ascii_values(ROWS)))

    def test_a_time_below_the_smallest_double_in_a_table_reads_as_zero(self):
        lines = ["time\tV(sw)\tV(bus)\tV(out)\tIx(U2:D)\tIx(U1:D)\tI(Rload)"]
        lines += ["\t".join([self.TINY if k == 0 and i == 0 else repr(v) for k, v in enumerate(r)])
                  for i, r in enumerate(ROWS)]
        run = self.run_in({"input.txt": control("sim.txt", "0", "time V_sw V_bus V_load I_lo I_hi I_load"),
                           "sim.txt": records(*lines)}, stdin="\n\n")
        self.assert_report(run, expected(ROWS))


if __name__ == "__main__":
    import unittest
    unittest.main()
