"""Black-box runs of hbloss with the options that choose the window (--end,
--periods with --frequency) and the figures beyond the report (--currents,
--efficiency, --per-period): console and CSV files byte for byte against the
reference of measure_reference.py on text tables, stepped tables and raw
files; cases worked by hand; the refusals of the command line.
"""

import math
import os
import threading
import unittest

import rawfiles as rf
from harness import TRACEBACK_HEADING, failure_report, records, skip_under_wine
from measure_reference import Asked, block, figure_fields, figure_headings, measure, periods_csv
from reference import real_field, ref_points, ref_results, report
from test_hbloss import BANNER, CLOSING, LOCATE_LINES, PLAIN_LABELS, HblossTest, control, table
from test_hbloss_runs import NAMED_LABELS, NO_REPORT, Run, rows_of, shortest, stepped_table

# Each option alone, and together.
ASKED = [
    Asked(currents=True),
    Asked(efficiency=True),
    Asked(end=None, per_period=2.0e6),
    Asked(end=1.3e-6),
    Asked(periods=3, frequency=1.0e6),
    Asked(end=1.5e-6, periods=2, frequency=2.0e6, currents=True, efficiency=True, per_period=4.0e6),
    Asked(periods=1, frequency=5.0e5, currents=True, per_period=5.0e5),
]


def grid_rows(count, dt, f):
    """Rows on a time grid, each signal a different function of time."""
    rows = []
    for k in range(count):
        t = k * dt
        rows.append((t, 24 + 24 * math.sin(f * t), 48.0 + 0.01 * k, 12 + math.cos(f * t), 3 * math.sin(f * t + 1),
                     2 * math.cos(f * t) - 1, 5 + 0.5 * math.sin(2 * f * t)))
    return rows


class MeasureTest(HblossTest):
    def run_asked(self, asked, rows_or_bytes, t1="0", labels=PLAIN_LABELS, name="data.txt", folder=None, args=None):
        data = rows_or_bytes if isinstance(rows_or_bytes, bytes) else table(rows_or_bytes)
        return self.run_in({"input.txt": control(name, t1, labels), name: data}, stdin="\n\n",
                           args=asked.args() if args is None else args, dir=folder)

    def expected_table_run(self, rows, t1, asked, name="data.txt"):
        """stdout, status and the periods CSV (or None) of a table without step lines."""
        points = ref_points(rows, t1)
        out, figs, _, periods = block(points, t1, asked, NO_REPORT)
        tail = records(f" Periods written to {name}.periods.csv") if asked.per_period is not None else b""
        csv = periods_csv([(1, periods)] if figs else [], asked) if asked.per_period is not None else None
        return BANNER + out + tail + CLOSING, 0 if figs else 1, csv

    def assert_table_run(self, run, rows, t1, asked):
        stdout, status, csv = self.expected_table_run(rows, t1, asked)
        self.assertEqual(run.stdout, stdout)
        self.assertEqual((run.status, run.stderr), (status, b""))
        self.assertEqual(run.files.get("data.txt.periods.csv"), csv)
        self.assertNotIn("data.txt.runs.csv", run.files)


class TextTables(MeasureTest):
    def test_each_option_alone_and_together_against_the_reference(self):
        for seed, (count, t1) in enumerate([(40, "0"), (25, "2.5e-7"), (60, "1e-7")]):
            rows = rows_of(seed, count)
            for asked in ASKED:
                with self.subTest(seed=seed, args=asked.args()):
                    run = self.run_asked(asked, rows, t1=t1, folder=self.folder(f"{seed}-{asked.args()}"))
                    self.assert_table_run(run, rows, float(t1), asked)

    def test_boundaries_and_end_times_on_stored_points_and_between_them(self):
        rows = grid_rows(201, 1e-6, 2 * math.pi * 1e4)  # 0 to 200 µs, 1 µs apart
        for asked in [Asked(end=100e-6, per_period=2e4, currents=True), Asked(end=100.5e-6, per_period=2.5e4),
                      Asked(periods=4, frequency=2e4, per_period=2e4), Asked(periods=3, frequency=3e4, per_period=7e4),
                      Asked(end=150e-6, periods=2, frequency=1e4, per_period=1e4, currents=True, efficiency=True)]:
            for t1 in ("0", "3.25e-6"):
                with self.subTest(args=asked.args(), t1=t1):
                    run = self.run_asked(asked, rows, t1=t1, folder=self.folder(f"{t1}-{asked.args()}"))
                    self.assert_table_run(run, rows, float(t1), asked)

    def test_end_times_before_between_and_after_the_first_points(self):
        rows = [(1e-6 * k, 10.0 + k, 48.0 + k, 5.0 - k, 2.0 * k, -1.0 + k, 3.0 + 0.5 * k) for k in range(1, 6)]
        # t1 = 0.5 µs lies before point 1: the window's start and an end
        # before point 2 are both on the line through points 1 and 2.
        for end in (0.75e-6, 1e-6, 1.5e-6, 2e-6, 4.5e-6, 5e-6, 7e-6):
            asked = Asked(end=end, currents=True, per_period=4e6)
            with self.subTest(end=end):
                run = self.run_asked(asked, rows, t1="0.5e-6", folder=self.folder(repr(end)))
                self.assert_table_run(run, rows, 0.5e-6, asked)
        run = self.run_asked(Asked(end=7e-6), rows, t1="0.5e-6", folder=self.folder("note"))
        self.assertIn(records(" Note: the run ends at  5.000000000000000E-006 s, before the end time"
                              "  7.000000000000000E-006 s"), run.stdout)

    def test_the_periods_reaching_before_the_first_point(self):
        rows = grid_rows(11, 1e-6, 1e5)  # 0 to 10 µs
        for periods, frequency, reported in [(1, 1e5, True), (2, 2e5, True), (11, 1e6, False),
                                              (1, 99999.99999, True), (1, 99999.9, False)]:
            asked = Asked(periods=periods, frequency=frequency, per_period=1e6)
            with self.subTest(periods=periods, frequency=frequency):
                run = self.run_asked(asked, rows, folder=self.folder(f"{periods}-{frequency}"))
                self.assert_table_run(run, rows, 0.0, asked)
                self.assertEqual(run.status, 0 if reported else 1)
                if not reported:
                    self.assertIn(records(f" No report for this run: the {periods} periods reach before the start"
                                          " time"), run.stdout)
                    self.assertEqual(run.files["data.txt.periods.csv"],
                                     records(",".join(["run", "period", "start_s", "end_s"] + figure_headings(asked))))

    def test_too_few_points_give_the_lines_of_today_before_any_check_of_the_periods(self):
        rows = rows_of(3, 4)
        run = self.run_asked(Asked(periods=1000, frequency=1.0, per_period=1.0), rows, t1=repr(rows[3][0]))
        self.assertEqual((run.stdout, run.status), (BANNER + LOCATE_LINES, 1))
        self.assertNotIn("data.txt.periods.csv", run.files)

    def test_an_end_time_not_after_the_start_time_stops_before_the_table_is_opened(self):
        for end, t1 in [("1e-6", "1e-6"), ("-5", "0"), ("1.5d-7", "2.e-7")]:
            with self.subTest(end=end, t1=t1):
                folder = self.folder(end)
                run = self.run_in({"input.txt": control("missing.txt", t1, PLAIN_LABELS)}, stdin="\n\n",
                                  args=["--end", end], dir=folder)
                line = (" The end time" + real_field(float(end.replace("d", "e"))) + " s is not after the start time" +
                        real_field(float(t1)) + " s")
                self.assertEqual(run.stdout, BANNER + records(line))
                self.assertEqual((run.status, run.stderr), (1, b""))
                self.assertNotIn("missing.txt", run.files)

    def test_the_labels_are_checked_before_the_end_time(self):
        run = self.run_in({"input.txt": control("missing.txt", "1e-6", "time V_sw V_bus V_load I_lo I_hi")},
                          stdin="\n\n", args=["--end", "0"])
        self.assertEqual(run.stdout, BANNER + records(
            " Label I_load not found: add it (exact case) to the labels line of input.txt"))
        self.assertEqual(run.status, 1)

    def test_rows_after_the_end_time_are_still_read(self):
        data = table(rows_of(5, 6)) + b"1e-3 1 2 3 x 5 6\r\n"
        run = self.run_asked(Asked(end=1e-9 * 2), data)
        self.assertEqual(run.status, 59)
        self.assertIn(b'value "x"', run.stderr)

    def test_a_failure_leaves_no_periods_file_and_an_old_one_unchanged(self):
        folder = self.folder("bad")
        old = b"old periods\r\n"
        (folder / "data.txt.periods.csv").write_bytes(old)
        data = table(rows_of(5, 6)) + b"1e-3 1 2 3 x 5 6\r\n"
        run = self.run_asked(Asked(per_period=1e6), data, folder=folder)
        self.assertEqual(run.status, 59)
        self.assertEqual(run.files["data.txt.periods.csv"], old)

    def test_a_periods_file_name_that_is_a_folder_is_refused_before_the_report(self):
        for stepped in (False, True):
            with self.subTest(stepped=stepped):
                folder = self.folder(f"stepped {stepped}")
                (folder / "data.txt.periods.csv").mkdir()
                data = (stepped_table([Run("Step Information: R=1  (Run: 1/1)", rows_of(4, 9))]) if stepped
                        else table(rows_of(4, 9)))
                labels = NAMED_LABELS if stepped else PLAIN_LABELS
                run = self.run_in({"input.txt": control("data.txt", "0", labels), "data.txt": data},
                                  stdin="\n\n", args=Asked(per_period=1e7).args(), dir=folder)
                self.assertEqual((run.stdout, run.status), (BANNER, 30))
                self.assertEqual(run.stderr, failure_report(
                    30, "open failure", 195, self.abspath("data.txt.periods.csv", dir=folder), "Is a directory",
                    TRACEBACK_HEADING, "hbloss           report_runs      llcloop",
                    "hbloss           llcloop          llcloop"))
                self.assertEqual(sorted(p.name for p in folder.iterdir()), ["data.txt", "data.txt.periods.csv",
                                                                            "input.txt"])

    @skip_under_wine("named pipes")
    def test_a_run_from_a_pipe_gives_what_a_regular_file_gives(self):
        rows = rows_of(11, 80)
        asked = ASKED[5]
        regular = self.run_asked(asked, rows, folder=self.folder("regular"))
        folder = self.folder("pipe")
        os.mkfifo(folder / "data.txt")
        writer = threading.Thread(target=lambda: (folder / "data.txt").write_bytes(table(rows)))
        writer.start()
        run = self.run_in({"input.txt": control("data.txt", "0", PLAIN_LABELS)}, stdin="\n\n", args=asked.args(),
                          dir=folder)
        writer.join()
        self.assertEqual(run.stdout, regular.stdout)
        self.assertEqual(run.files["data.txt.periods.csv"], regular.files["data.txt.periods.csv"])


class ByHand(MeasureTest):
    def test_a_triangle_current(self):
        # 0 -> 2 A over 1 s in every current: mean 1, RMS 2/sqrt(3), peak 2.
        rows = [(0.0, 1.0, 2.0, 1.0, 0.0, 0.0, 0.0), (1.0, 1.0, 2.0, 1.0, 2.0, 2.0, 2.0)]
        run = self.run_asked(Asked(currents=True), rows)
        rms = 2 / math.sqrt(3)
        for text, value in [("Mean current low side (A)=", 1.0), ("RMS current low side (A)=", rms),
                            ("Peak current low side (A)=", 2.0), ("Mean load current (A)=", 1.0),
                            ("RMS load current (A)=", rms), ("Peak load current (A)=", 2.0)]:
            line = next(l for l in run.stdout.decode().split("\r\n") if l.startswith(" " + text))
            self.assertAlmostEqual(float(line[len(text) + 1:]), value, places=14)

    def test_the_rms_of_a_sine_over_whole_periods(self):
        f, amplitude = 50.0, 3.0
        rows = [(k / (1000 * f), 0.0, 0.0, 0.0, amplitude * math.sin(2 * math.pi * k / 1000), 0.0, 0.0)
                for k in range(0, 3001)]
        run = self.run_asked(Asked(periods=2, frequency=f, currents=True), rows)
        line = next(l for l in run.stdout.decode().split("\r\n") if l.startswith(" RMS current low side (A)="))
        self.assertAlmostEqual(float(line.split("=")[1]), amplitude / math.sqrt(2), delta=1e-5)

    def test_an_end_on_a_point_equals_the_table_cut_at_that_point(self):
        rows = rows_of(21, 30)
        for k in (1, 7, 29):
            with self.subTest(point=k + 1):
                cut = self.run_asked(Asked(currents=True), rows[:k + 1], folder=self.folder(f"cut{k}"))
                ended = self.run_asked(Asked(end=rows[k][0], currents=True), rows, folder=self.folder(f"end{k}"))
                self.assertEqual(ended.stdout, cut.stdout)
                self.assertEqual((ended.status, cut.status), (0, 0))

    def test_one_period_that_is_the_whole_window_gives_todays_report(self):
        rows = [(k * 1e-5, 10 * math.sin(k), 48.0, 12.0 + k % 3, math.cos(k), 0.5 * k, 5.0) for k in range(201)]
        today = self.run_asked(Asked(), rows, t1="1e-3", args=[], folder=self.folder("today"))
        one = self.run_asked(Asked(), rows, t1="1e-3", args=["--periods", "1", "--frequency", "1000"],
                             folder=self.folder("one"))
        self.assertEqual(one.stdout, today.stdout)
        self.assertEqual(today.stdout, BANNER + report(ref_results(ref_points(rows, 1e-3), 1e-3)) + CLOSING)

    def test_the_periods_add_up_to_the_window(self):
        rows = grid_rows(401, 1e-6, 2 * math.pi * 1e4)
        asked = Asked(periods=4, frequency=1e4, currents=True, per_period=1e4)
        figs, start, end, periods, _ = measure(ref_points(rows, 0.0), 0.0, asked)
        run = self.run_asked(asked, rows)
        lines = run.files["data.txt.periods.csv"].decode().split("\r\n")[1:-1]
        self.assertEqual(len(lines), 4)
        load = sum(float(l.split(",")[6]) * (float(l.split(",")[3]) - float(l.split(",")[2])) for l in lines)
        self.assertAlmostEqual(load / (end - start), figs[0][2], places=10)
        mean_square = sum(float(l.split(",")[9]) ** 2 * (float(l.split(",")[3]) - float(l.split(",")[2]))
                          for l in lines)
        self.assertAlmostEqual(math.sqrt(mean_square / (end - start)), figs[2][0][1], places=10)


class SteppedTables(MeasureTest):
    def expected(self, runs, t1, asked):
        out, rows_csv, periods = b"", [], []
        for r in runs:
            if r.step is None and not r.rows:
                continue
            if r.step is not None:
                out += records(" " + r.step.strip(" \t"))
            text, figs, window, run_periods = block(ref_points(r.rows, t1), t1, asked, NO_REPORT)
            out += text
            number = len(rows_csv) + 1
            fields = figure_fields(figs, asked)
            if asked.moves_window():
                fields += [shortest(window[0]), shortest(window[1])] if figs else ["", ""]
            value = r.step.split("R=")[1].split()[0] if r.step else ""
            rows_csv.append(",".join([str(number), value] + fields))
            if figs:
                periods.append((number, run_periods))
        heading = ["run", "R"] + figure_headings(asked) + (["window_start_s", "window_end_s"]
                                                           if asked.moves_window() else [])
        return out, records(",".join(heading), *rows_csv), periods_csv(periods, asked)

    def test_each_run_carries_the_lines_and_columns_asked_for(self):
        runs = [Run(None, rows_of(1, 12)),
                Run("Step Information: R=1  (Run: 1/3)", rows_of(2, 30)),
                Run("Step Information: R=2  (Run: 2/3)", rows_of(3, 1)),
                Run("Step Information: R=4  (Run: 3/3)", rows_of(4, 25))]
        for asked in ASKED + [Asked(periods=4, frequency=3e6, per_period=3e6, efficiency=True)]:
            with self.subTest(args=asked.args()):
                folder = self.folder(repr(asked.args()))
                run = self.run_in({"input.txt": control("data.txt", "0", NAMED_LABELS), "data.txt": stepped_table(runs)},
                                  stdin="\n\n", args=asked.args(), dir=folder)
                out, runs_csv, csv = self.expected(runs, 0.0, asked)
                tail = records(" Runs written to data.txt.runs.csv")
                if asked.per_period is not None:
                    tail += records(" Periods written to data.txt.periods.csv")
                self.assertEqual(run.stdout, BANNER + out + tail + CLOSING)
                self.assertEqual((run.status, run.stderr), (1, b""))  # run 2 has one row
                self.assertEqual(run.files["data.txt.runs.csv"], runs_csv)
                self.assertEqual(run.files.get("data.txt.periods.csv"), csv if asked.per_period is not None else None)

    def test_runs_whose_periods_reach_before_their_start_have_no_report(self):
        short, long = rows_of(5, 3), rows_of(6, 40)
        span = (short[-1][0] + long[-1][0]) / 2  # longer than the first run, shorter than the second
        runs = [Run("Step Information: R=1  (Run: 1/2)", short), Run("Step Information: R=2  (Run: 2/2)", long)]
        asked = Asked(periods=1, frequency=1 / span, per_period=4 / span)
        run = self.run_in({"input.txt": control("data.txt", "0", NAMED_LABELS), "data.txt": stepped_table(runs)},
                          stdin="\n\n", args=asked.args())
        out, runs_csv, csv = self.expected(runs, 0.0, asked)
        self.assertIn(b"periods reach before the start time", out)
        self.assertEqual(run.stdout, BANNER + out + records(" Runs written to data.txt.runs.csv",
                                                            " Periods written to data.txt.periods.csv") + CLOSING)
        self.assertEqual(run.status, 1)
        self.assertEqual(run.files["data.txt.runs.csv"], runs_csv)
        self.assertEqual(run.files["data.txt.periods.csv"], csv)


class RawFiles(MeasureTest):
    NAMES = ["time", "V(sw)", "V(bus)", "V(out)", "Ix(U2:D)", "Ix(U1:D)", "I(Rload)"]

    def test_a_raw_file_gives_the_figures_of_the_values_it_holds(self):
        rows = rows_of(8, 50)
        held = rf.stored(rows)
        for asked in ASKED:
            with self.subTest(args=asked.args()):
                folder = self.folder(repr(asked.args()))
                run = self.run_in({"input.txt": control("sim.raw", "0", PLAIN_LABELS),
                                   "sim.raw": rf.ltspice_binary(self.NAMES, rows)},
                                  stdin="\n\n", args=asked.args(), dir=folder)
                stdout, status, csv = self.expected_table_run(held, 0.0, asked, name="sim.raw")
                self.assertEqual(run.stdout, stdout)
                self.assertEqual((run.status, run.stderr), (status, b""))
                self.assertEqual(run.files.get("sim.raw.periods.csv"), csv)


    def test_the_plots_of_a_raw_file_are_runs_with_the_lines_and_columns_asked_for(self):
        runs = [rows_of(20 + k, 15 + 10 * k) for k in range(3)]
        data = rf.ngspice_binary([(self.NAMES, r) for r in runs])
        for asked in (ASKED[3], ASKED[5], ASKED[6]):
            with self.subTest(args=asked.args()):
                run = self.run_in({"input.txt": control("sim.raw", "0", PLAIN_LABELS), "sim.raw": data},
                                  stdin="\n\n", args=asked.args(), dir=self.folder(repr(asked.args())))
                out, lines, periods = b"", [], []
                for k, rows in enumerate(runs, start=1):
                    out += records(f" Step Information: (Run: {k}/3)")
                    text, figs, window, run_periods = block(ref_points(rows, 0.0), 0.0, asked, NO_REPORT)
                    out += text
                    fields = figure_fields(figs, asked)
                    if asked.moves_window():
                        fields += [shortest(window[0]), shortest(window[1])] if figs else ["", ""]
                    lines.append(",".join([str(k)] + fields))
                    if figs:
                        periods.append((k, run_periods))
                tail = records(" Runs written to sim.raw.runs.csv")
                if asked.per_period is not None:
                    tail += records(" Periods written to sim.raw.periods.csv")
                self.assertEqual(run.stdout, BANNER + out + tail + CLOSING)
                heading = ["run"] + figure_headings(asked) + (["window_start_s", "window_end_s"]
                                                              if asked.moves_window() else [])
                self.assertEqual(run.files["sim.raw.runs.csv"], records(",".join(heading), *lines))
                if asked.per_period is not None:
                    self.assertEqual(run.files["sim.raw.periods.csv"], periods_csv(periods, asked))


# The refusals: (arguments, the first line on stderr after "hbloss: ").
REFUSED = [
    (["--end", "abc"], "--end abc is not a number"),
    (["--end=1e400"], "--end=1e400 is not a number"),
    (["--end", "inf"], "--end inf is not a finite number"),
    (["--end", "NaN"], "--end NaN is not a finite number"),
    (["--end", ",1"], "--end ,1 is not a number"),
    (["--end", "2*1e-3"], "--end 2*1e-3 is not a number"),
    (["--end", "1e-3 $remark"], "--end 1e-3 $remark is not a number"),
    (["--end", "1e-3/"], "--end 1e-3/ is not a number"),
    (["--end="], "--end= is not a number"),
    (["--end", "--currents"], "--end --currents is not a number"),
    (["--end"], "--end needs a value"),
    (["--end", "1", "--end", "2"], "--end is given more than once"),
    (["--periods", "2.5", "--frequency", "50"], "--periods 2.5 is not an integer (digits alone, no sign or leading zero, at most 2147483647)"),
    (["--periods", "2.0", "--frequency", "50"], "--periods 2.0 is not an integer (digits alone, no sign or leading zero, at most 2147483647)"),
    (["--periods=+2", "--frequency", "50"], "--periods=+2 is not an integer (digits alone, no sign or leading zero, at most 2147483647)"),
    (["--periods", "2147483648", "--frequency", "50"],
     "--periods 2147483648 is not an integer (digits alone, no sign or leading zero, at most 2147483647)"),
    (["--periods", "0", "--frequency", "50"], "--periods 0 is below 1"),
    (["--periods", "2"], "--periods 2 needs --frequency"),
    (["--frequency", "50"], "--frequency 50 needs --periods"),
    (["--periods", "2", "--frequency", "0"], "--frequency 0 is not above 0"),
    (["--frequency=-50", "--periods", "2"], "--frequency=-50 is not above 0"),
    (["--per-period", "0"], "--per-period 0 is not above 0"),
    (["--currents=1"], "--currents takes no value"),
    (["--efficiency=yes"], "--efficiency takes no value"),
    (["--curr"], 'unknown argument "--curr"'),
    (["--currents", "extra"], 'unknown argument "extra"'),
    (["--currents", "--help"], "--help stands alone, with no other argument"),
    (["--end", "1", "--version"], "--version stands alone, with no other argument"),
]


class Refusals(MeasureTest):
    def test_refused_options_end_with_status_2_before_any_file(self):
        usage = self.run_in(args=["--help"]).stdout
        for args, fault in REFUSED:
            with self.subTest(args=args):
                folder = self.folder(repr(args))
                run = self.run_in(args=args, dir=folder)
                self.assertEqual((run.status, run.stdout), (2, b""))
                self.assertEqual(run.stderr, f"hbloss: {fault}\r\n".encode() + usage)
                self.assertEqual(run.files, {})

    def test_values_spelled_as_the_control_file_spells_them(self):
        rows = rows_of(12, 20)
        reference = self.run_asked(Asked(end=1.5e-6), rows, folder=self.folder("reference")).stdout
        for args in (["--end", "1.5e-6"], ["--end=1.5d-6"], ["--end", "15.e-7"], ["--end", "0.0000015"],
                     ["--end", "+1.5-6"]):
            with self.subTest(args=args):
                run = self.run_asked(Asked(), rows, args=args, folder=self.folder(repr(args)))
                self.assertEqual(run.stdout, reference)

    def test_help_lists_every_option(self):
        text = self.run_in(args=["--help"]).stdout.decode()
        for option in ("--end", "--periods", "--frequency", "--currents", "--efficiency", "--per-period"):
            self.assertIn(option, text)


if __name__ == "__main__":
    unittest.main()
