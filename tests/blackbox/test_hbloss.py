"""Black-box runs of hbloss: the dialogue, input.txt, the column labels, the
averaging and its report, and every way a run ends.

Expected report values are computed independently of the program by the
reference arithmetic (reference.py), with Python's IEEE double arithmetic in
the program's operation order.
"""

import unittest
from pathlib import Path

from harness import TRACEBACK_HEADING, ProgramTest, failure_report, records
from reference import real_field, ref_points, ref_results, report

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"

BANNER = records(
    " Welcome to Quorvane Half Bridge",
    "   Power Loss Calculator ",
    "   Input control is input.txt",
    " Please hit return to run the calculator or",
    " enter i for information on the calculator",
)
CLOSING = records("   Please enter again to close the program")
# The diagnosis of the report of a missing file, which the open created empty.
CREATED_INPUT_FILE = ("the file did not exist and was created empty: copy the example from "
                      "share/halfbridge-tools/examples (on Windows, from the programs' folder)")
CREATED_TABLE = "the file did not exist and was created empty: check the name on line 1 of input.txt"
LOCATE_LINES = records(
    " Internal error Array dimenension le than 1",
    " function=locate",
    " call src=         991",
)

# The information text: (fixed-format record, declared length, text).
INFORMATION = [
    (False, 40, "==>Half bridge switching loss calculator"),
    (False, 22, "For LTSpice simulation"),
    (False, 56, "Mini program to integrate power after LTSpice simulation"),
    (False, 21, "Basic output circuit:"),
    (False, 50, "Basic circuit is half bridge with bus voltage Vbus"),
    (False, 58, "Basic output power loop element from switching point (swp)"),
    (False, 55, "of half-bridge to output ground is swp-L-C-Rload-ground"),
    (False, 1, " "),
    (False, 51, "To use this program, you need to save the transient"),
    (False, 53, "simulation data to project.txt, where project is your"),
    (False, 51, "LTSpice project name as associated with project.asc"),
    (False, 52, "The data you need to select from LTSpice to be saved"),
    (False, 55, "are 6 variables: Vbus, Vswp, Vload, Id(lo),Id(hi),Iload"),
    (False, 1, " "),
    (False, 53, "You also need to enter some control data in input.txt"),
    (False, 50, "about the arrangement of data saved in project.txt"),
    (False, 1, " "),
    (False, 21, "---> input.txt format"),
    (False, 38, "There are 3 or more lines in input.txt"),
    (False, 31, "line 1 is project.txt file name"),
    (False, 52, "line 2 time (sec) after which power averaging starts"),
    (False, 52, "  this should be chosen after switching is stablized"),
    (False, 52, "line 3 or 4 column data symbols in the correct order"),
    (False, 11, "for example"),
    (False, 39, "time V_bus V_sw V_load I_hi I_lo I_load"),
    (False, 44, "Please use the exact capitalization as above"),
    (False, 46, "line starting with # will be treated as remark"),
    (False, 57, "For example, one input.txt might look like the following:"),
    (True, 10, "testIC.txt"),
    (True, 50, "2.e-6     $t1  time starting to do power averaging"),
    (True, 53, "#time\tV(nmid)\tV(n001)\tV(n008)\tI(R1)\tIx(U1:D)\tIx(U2:D)"),
    (False, 39, "time V_sw V_bus V_load I_load I_hi I_lo"),
    (False, 49, "The above symbol listing helps the calculator to "),
    (False, 31, "recognize the data in the file."),
    (False, 51, "It is recommended that you copy the first line from"),
    (False, 53, "project.txt and paste it to input.txt before editing "),
    (False, 29, "to generate V_bus, V_sw, etc."),
    (False, 1, " "),
    (False, 44, "---> How to display or label node in LTSpice"),
    (False, 52, "Press esc, and then left click on the nodes you want"),
    (False, 54, "to plot/save. The node number will be displayed at the"),
    (False, 50, "lower left text window.  Take note of such number."),
    (False, 59, "BTW, you can name nodes by labeling them (such as Nswp,n88)"),
    (False, 43, "by right clicking at the node on schematic."),
    (False, 1, " "),
    (False, 34, "---> How to save data from LTSpice"),
    (False, 52, "After running the simulation and plotting any of the"),
    (False, 52, "data curve, right click on the data displaying panel"),
    (False, 40, 'and select file -> "export data as text"'),
    (False, 56, "Then, you need to select which nodal voltage and element"),
    (False, 55, "current to be saved (hit ctrl for multiple selection). "),
    (False, 55, "In the data file project.txt each colum will be labeled"),
]
INFORMATION_TEXT = records(*((t if fixed else " " + t) for fixed, _, t in INFORMATION))


class RealFieldReference(unittest.TestCase):
    """The reference layout itself, on the values whose layout is known."""

    def test_known_fields(self):
        for x, field in [
            (1.0, "   1.00000000000000     "), (-1.0, "  -1.00000000000000     "),
            (0.1, "  0.100000000000000     "), (9.999999999999998, "  10.00000000000000     "),
            (999999999999999.0, "   999999999999999.     "), (999999999999999.8, "  1000000000000000.     "),
            (0.05, "  5.000000000000000E-002"), (1.0e15, "  1.000000000000000E+015"),
            (-1.0e-10, " -1.000000000000000E-010"), (5e-324, "  4.940656458412465E-324"),
            (0.0999999999999994, "  9.999999999999939E-002"), (1234567890123456.5, "  1.234567890123456E+015"),
        ]:
            self.assertEqual(real_field(x), field, x)


PLAIN_LABELS = "time V_sw V_bus V_load I_lo I_hi I_load"


def time_back_note(record: int, time: float, time_before: float) -> bytes:
    """The console line before the report of a table without step lines whose
    time goes back first at record `record` (counted from the heading, 1)."""
    return records(f" Note: the time goes back at record {record} ({real_field(time).strip()} s after "
                   f"{real_field(time_before).strip()} s); a table of several runs needs its step lines")


# ---- input files -----------------------------------------------------------

def control(*lines) -> bytes:
    return records(*lines)


def table(rows, heading="time\tV(sw)\tV(bus)\tV(load)\tIx(U2:D)\tIx(U1:D)\tI(R1)") -> bytes:
    return records(heading, *("\t".join(repr(float(v)) for v in row) for row in rows))


# Seven columns with different values in each, so that any column mix-up shows.
DISTINCT_ROWS = [
    (0.0, 1.0, 48.0, 11.0, -3.0, 0.5, 7.0),
    (1.0e-6, 47.5, 48.25, 12.5, -2.0, 4.0, 6.5),
    (2.5e-6, 0.25, 47.75, 12.0, 3.5, 0.0, 7.25),
    (3.0e-6, 48.5, 48.5, 11.5, -4.0, 5.0, 6.0),
]

GOOD_CONTROL = control("data.txt", "0", PLAIN_LABELS)
GOOD_REPORT = report(ref_results(ref_points(DISTINCT_ROWS, 0.0), 0.0))


class HblossTest(ProgramTest):
    PROGRAM_ENV = "HBLOSS"

    def run_calculator(self, control_bytes, rows_or_bytes=DISTINCT_ROWS, stdin="\n\n", data_name="data.txt"):
        data = rows_or_bytes if isinstance(rows_or_bytes, bytes) else table(rows_or_bytes)
        return self.run_in({"input.txt": control_bytes, data_name: data}, stdin=stdin)

    def assert_report(self, run, expected_report):
        self.assertEqual(run.stdout, BANNER + expected_report + CLOSING)
        self.assertEqual(run.status, 0, run.stderr)
        self.assertEqual(run.stderr, b"")


class Dialogue(HblossTest):
    def test_answers_starting_with_i_show_the_information_text_and_stop(self):
        for answer in ["i\n", "I\n", "information\r\n", "Iq"]:
            with self.subTest(answer=answer):
                run = self.run_in({}, stdin=answer, dir=self.folder(answer))
                self.assertEqual(run.stdout, BANNER + INFORMATION_TEXT)
                self.assertEqual(run.status, 0)
                self.assertEqual(run.stderr, b"")
                self.assertEqual(run.files, {}, "input.txt must not be touched")

    def test_information_records_keep_their_declared_lengths_and_tabs(self):
        run = self.run_in({}, stdin="i\n")
        lines = run.stdout[len(BANNER):].split(b"\r\n")
        self.assertEqual(lines[-1], b"")
        lines = lines[:-1]
        self.assertEqual(len(lines), 52)
        for line, (fixed, length, _) in zip(lines, INFORMATION):
            self.assertEqual(len(line), length + (0 if fixed else 1), line)
        self.assertEqual(sum(1 for l in lines if l.startswith(b" ")), 49)
        self.assertEqual(lines[30].count(b"\t"), 6)
        for row in (8, 14, 17, 38, 45):
            self.assertEqual(lines[row - 1], b"  ")

    def test_other_answers_run_the_calculator(self):
        for answer in ["\n", " i\n", "x\n", "\r\n", "run\n"]:
            with self.subTest(answer=answer):
                run = self.run_calculator(GOOD_CONTROL, stdin=answer + "\n")
                self.assert_report(run, GOOD_REPORT)
                self.assertEqual(run.files["input.txt"], GOOD_CONTROL, "input.txt is left as it was")

    def test_the_closing_answer_may_be_anything(self):
        run = self.run_calculator(GOOD_CONTROL, stdin="\nanything at all\nmore\n")
        self.assert_report(run, GOOD_REPORT)

    def test_each_answer_is_taken_at_enter_while_the_console_stays_open(self):
        # The console is read a line at a time: neither pause may wait for
        # more input, or for the end of it, once its Enter has come.
        run = self.run_in({"input.txt": GOOD_CONTROL, "data.txt": table(DISTINCT_ROWS)}, stdin="\n\n",
                          console_stays_open=True)
        self.assert_report(run, GOOD_REPORT)


class ControlFile(HblossTest):
    def test_layouts_that_give_the_same_labels_line(self):
        long_tail = PLAIN_LABELS.ljust(168) + " V_x V_sw I_lo I_load"  # past 168: never seen
        cases = {
            "remark, blank line, labels": control("data.txt", "0", "#time\tV(a)\tV(b)", "", PLAIN_LABELS),
            "blank-only lines": control("data.txt", "0", "   ", "", "#", PLAIN_LABELS),
            "remark after the start time": control("data.txt", "0     $t1  time starting to do power averaging",
                                                   PLAIN_LABELS),
            "blank line before the start time": control("data.txt", "", "0", PLAIN_LABELS),
            "lines after the labels line": control("data.txt", "0", PLAIN_LABELS, "time V_x V_x V_x I_lo",
                                                   "garbage 1e400 #"),
            "labels line longer than 168": control("data.txt", "0", long_tail),
            "LF line ends": ("data.txt\n0\n" + PLAIN_LABELS + "\n").encode(),
            "no line end after the labels": ("data.txt\r\n0\r\n" + PLAIN_LABELS).encode(),
            "blanks around the file name": control("   data.txt    ", "0", PLAIN_LABELS),
        }
        for name, content in cases.items():
            with self.subTest(name):
                self.assert_report(self.run_in({"input.txt": content, "data.txt": table(DISTINCT_ROWS)},
                                                stdin="\n\n", dir=self.folder(name)),
                                   GOOD_REPORT)

    def test_a_data_file_name_is_cut_after_68_characters(self):
        name = "d" * 64 + ".txt"
        run = self.run_calculator(control(name + "IGNORED", "0", PLAIN_LABELS), data_name=name)
        self.assert_report(run, GOOD_REPORT)
        self.assertNotIn(name + "IGNORED", run.files)

    def test_start_time_and_table_layout(self):
        rows = DISTINCT_ROWS
        text_rows = ["\t".join(repr(v) for v in r) for r in rows]
        cases = [
            # (name, t1 text, data bytes, points as the reading must store them)
            ("start at a sample time", "1e-6", table(rows), ref_points(rows, 1e-6)),
            ("start between samples", "2.e-6", table(rows), ref_points(rows, 2e-6)),
            ("extra columns and blank lines", "0",
             records("heading 1 2 3", text_rows[0] + "\t99\t98", "", "   ", text_rows[1], text_rows[2] + " 5",
                     text_rows[3]),
             ref_points(rows, 0.0)),
            ("a heading of numbers is passed over", "0",
             records("\t".join(["9"] * 7), *text_rows), ref_points(rows, 0.0)),
            ("an incomplete last line is not used", "0", table(rows) + b"4e-6\t1\t2\r\n", ref_points(rows, 0.0)),
            ("no heading loses the first line", "0", records(*text_rows), ref_points(rows[1:], 0.0)),
        ]
        for name, t1_text, data, points in cases:
            with self.subTest(name):
                run = self.run_in({"input.txt": control("data.txt", t1_text, PLAIN_LABELS), "data.txt": data},
                                  stdin="\n\n", dir=self.folder(name))
                self.assert_report(run, report(ref_results(points, float(t1_text))))


class ColumnLabels(HblossTest):
    def test_labels_set_the_columns_of_the_signals(self):
        # (labels line, columns of vm, vdhi, vload, aid1, aid2, aiload)
        cases = [
            ("time V_sw V_bus V_load I_load I_hi I_lo", (2, 3, 4, 7, 6, 5)),
            # The order the information text recommends: the low-side current keeps its own column.
            ("time V_bus V_sw V_load I_hi I_lo I_load", (3, 2, 4, 6, 5, 7)),
            ("V_sw,V_bus,V_load,I_load,I_hi,I_lo", (2, 3, 4, 7, 6, 5)),
            ("time\tV_swp\tV_bus2\tV_load\tI_load\tI_hi\tI_lo", (2, 3, 4, 7, 6, 5)),
            ("time I_load I_lo I_hi V_load V_bus V_sw", (7, 6, 5, 3, 4, 2)),
        ]
        for labels, columns in cases:
            with self.subTest(labels):
                run = self.run_calculator(control("data.txt", "0", labels))
                self.assert_report(run, report(ref_results(ref_points(DISTINCT_ROWS, 0.0, columns), 0.0)))

    def test_missing_or_unusable_labels_stop_before_the_data_file(self):
        not_found = " Label {} not found: add it (exact case) to the labels line of input.txt"
        past = " Label {} is in column {}, past column 7: drop extra labels in input.txt"
        no_labels = [" No labels line found in input.txt after the start time"] + [
            not_found.format(l) for l in ("V_sw", "V_bus", "V_load", "I_lo", "I_hi", "I_load")]
        cases = [
            ("lower-case label", ["time v_sw V_bus V_load I_load I_hi I_lo"], [not_found.format("V_sw")]),
            ("I_load alone is not I_lo", ["time V_sw V_bus V_load I_hi I_load"], [not_found.format("I_lo")]),
            ("an extra heading shifts I_lo past 7", ["time V_x V_sw V_bus V_load I_load I_hi I_lo"],
             [past.format("I_lo", 8)]),
            ("two labels missing, one past 7",
             ["time V_a V_b V_c V_load I_hi I_load I_z I_lo"],
             [not_found.format("V_sw"), not_found.format("V_bus"), past.format("I_lo", 9)]),
            ("I_lo cut at character 168", [("time V_sw V_bus V_load I_load I_hi").ljust(165) + "I_lo"],
             [not_found.format("I_lo")]),
            ("no labels line", ["# remark only", ""], no_labels),
            ("a tab line is the labels line", ["\t", PLAIN_LABELS], no_labels[1:]),
        ]
        for name, lines, expected in cases:
            with self.subTest(name):
                run = self.run_in({"input.txt": control("never.txt", "0", *lines)}, stdin="\n\n",
                                  dir=self.folder(name))
                self.assertEqual(run.stdout, BANNER + records(*expected))
                self.assertEqual(run.status, 1)
                self.assertEqual(run.stderr, b"")
                self.assertEqual(set(run.files), {"input.txt"}, "the data file is not opened")

    def test_a_label_ending_at_character_168_still_counts(self):
        labels = ("time V_bus V_load I_load I_hi I_lo").ljust(164) + "V_sw"  # V_sw in 165..168
        run = self.run_calculator(control("data.txt", "0", labels))
        self.assert_report(run, report(ref_results(ref_points(DISTINCT_ROWS, 0.0, (7, 2, 3, 6, 5, 4)), 0.0)))


class Averaging(HblossTest):
    def test_small_tables_against_the_reference(self):
        # (name, rows as (t, vm, vdhi, vload, aid1, aid2, aiload), t1, fields known in advance).
        # The known fields by hand, each step weighing mean current times mean voltage by its length:
        # 1 A * 5 V = 5 W; 2 A * 10 V = 20 W; the high side at 1 A sees the bus voltage of the last
        # point, 100 V, less the switch node's 0 V: 100 W; the load power is
        # |(-4.25 A * 20.5 V * 1 s) + (-4 A * 20 V * 2 s)| / 3 s = 82.375 W; the repeated time adds a
        # step of length 0, then 6 A * 30 V = 180 W.
        cases = [
            ("mean current times mean voltage", [(0, 0, 0, 0, 0, 0, 0), (1, 10, 0, 0, 2, 0, 0)], 0.0,
             {0: "   5.00000000000000     "}),
            ("constant signals", [(0.5, 10, 0, 0, 2, 0, 0), (1.25, 10, 0, 0, 2, 0, 0), (3, 10, 0, 0, 2, 0, 0),
                                  (3.5, 10, 0, 0, 2, 0, 0)], 0.75, {0: "   20.0000000000000     "}),
            ("bus voltage of the last point", [(0, 0, 30, 0, 0, 1, 0), (1, 0, 70, 0, 0, 1, 0),
                                               (2, 0, 100, 0, 0, 1, 0)], 0.0, {1: "   100.000000000000     "}),
            ("start before the first point", [(1e-6, 10, 48, 5, 1, 0.5, 2), (2e-6, 20, 48, 6, 3, 0.25, 2.5)],
             0.5e-6, {}),
            ("negative load power", [(0, 10, 50, 20, 1, 0.5, -4), (1, 12, 50, 21, 1.5, 0.5, -4.5),
                                     (3, 11, 50, 19, 1, 0.25, -3.5)], 0.0, {2: "   82.3750000000000     "}),
            ("exactly two points, realistic values", [(1.0000123e-5, 47.93, 48.01, 23.9, 0.01, 5.2, 4.98),
                                                      (1.0000456e-5, 0.12, 48.02, 23.91, -4.9, 0.02, 4.99)],
             1e-5, {}),
            ("repeated time at the start", [(1, 10, 0, 0, 2, 0, 1), (1, 30, 0, 0, 6, 0, 1),
                                            (2, 30, 0, 0, 6, 0, 1)], 1.0, {0: "   180.000000000000     "}),
        ]
        for name, rows, t1, known in cases:
            with self.subTest(name):
                run = self.run_in({"input.txt": control("data.txt", repr(t1), PLAIN_LABELS),
                                   "data.txt": table(rows)}, stdin="\n\n", dir=self.folder(name))
                results = ref_results(ref_points(rows, t1), t1)
                self.assert_report(run, report(results))
                for index, field in known.items():
                    self.assertEqual(real_field(results[index]), field)
                self.assertNotIn(b"NaN", run.stdout)

    def test_load_energy_zero_prints_infinity(self):
        rows = [(0, 10, 0, 0, 2, 0, 0), (1, 10, 0, 0, 2, 0, 0)]
        run = self.run_calculator(control("data.txt", "0", PLAIN_LABELS), rows)
        self.assert_report(run, report(ref_results(ref_points(rows, 0.0), 0.0)))
        self.assertIn(b" Percent power loss=                Infinity\r\n", run.stdout)

    def test_time_going_back_below_the_start(self):
        times = [0, 1, 2, 3, 0.5, 4]
        rows = [(t, 10 + t, 48 - t, 20, 2 * t, 1 + t, 5 - t) for t in times]
        points = ref_points(rows, 1.5)
        self.assertEqual([p[0] for p in points], [2, 3, 0.5, 4])
        run = self.run_calculator(control("data.txt", "1.5", PLAIN_LABELS), rows)
        # The heading is record 1: the time goes back at the fifth row.
        self.assert_report(run, time_back_note(6, 0.5, 3) + report(ref_results(points, 1.5)))

    def test_too_few_points_end_in_locate_with_status_1(self):
        rows = [(0, 1, 1, 1, 1, 1, 1), (1, 1, 1, 1, 1, 1, 1), (2, 1, 1, 1, 1, 1, 1)]
        cases = {"all before the start": (rows, "5"), "one point": (rows, "2"), "heading only": ([], "0"),
                 "a start time that is not a number": (rows, "nan")}
        for name, (data, t1) in cases.items():
            with self.subTest(name):
                run = self.run_in({"input.txt": control("data.txt", t1, PLAIN_LABELS), "data.txt": table(data)},
                                  stdin="\n\n", dir=self.folder(name))
                # A start time after the table's last time is named first.
                after = records(f" No report: the start time{real_field(5.0)} s is after the last time"
                                f"{real_field(2.0)} s of the table") if name == "all before the start" else b""
                self.assertEqual(run.stdout, BANNER + after + LOCATE_LINES)
                self.assertEqual(run.status, 1)
                self.assertEqual(run.stderr, b"")

    def test_more_points_than_the_reserved_tables_are_all_averaged(self):
        # Short lines: time, then V_sw V_bus V_load I_lo I_hi I_load. The bus
        # voltage of the last point and the low-side current of the last few
        # points only count when nothing beyond 899,999 points is dropped.
        n = 900_004
        last_quiet = 899_998
        lines = ["t vsw vbus vload ilo ihi iload"]
        rows = []
        for i in range(n):
            ilo = 0 if i < last_quiet else 2
            vbus = 100 if i == n - 1 else 0
            lines.append(f"{i} 10 {vbus} 1 {ilo} 1 1")
            rows.append((float(i), 10.0, float(vbus), 1.0, float(ilo), 1.0, 1.0))
        data = ("\n".join(lines) + "\n").encode()
        run = self.run_calculator(control("data.txt", "0", PLAIN_LABELS), data)
        results = ref_results(ref_points(rows, 0.0), 0.0)
        self.assertEqual(real_field(results[1]), "   90.0000000000000     ")
        self.assert_report(run, report(results))


class FailureReports(HblossTest):
    def test_reports_and_the_files_left(self):
        eof, syntax, conversion = "end-of-file during read", "free-format I/O syntax error", "input conversion error"
        good_table = table(DISTINCT_ROWS)
        # The routines active at the failure, innermost first.
        in_control_file = ("read_control_file llcloop", "llcloop          llcloop")
        opening_table = ("TextTable        text_table", "llcloop          llcloop")
        in_table = ("next_line        text_table", "read_table       llcloop", "report_runs      llcloop",
                    "llcloop          llcloop")
        cases = [
            # (name, files, report, message, unit, file named, diagnosis, routines,
            #  files left with their content)
            ("no input.txt", {}, 24, eof, 81, "input.txt", CREATED_INPUT_FILE, in_control_file, {"input.txt": b""}),
            ("empty input.txt", {"input.txt": b""}, 24, eof, 81, "input.txt", "the file of unit 81 holds no record",
             in_control_file, {"input.txt": b""}),
            ("input.txt without a start time", {"input.txt": control("data.txt")}, 24, eof, 81, "input.txt",
             "end of file after record 1 of unit 81", in_control_file, {"input.txt": control("data.txt")}),
            ("a remark as start time", {"input.txt": control("data.txt", "# 2e-6", PLAIN_LABELS)}, 59, syntax, 81,
             "input.txt", 'record 2 of unit 81: value "#"', in_control_file, {}),
            ("a truth value as start time", {"input.txt": control("data.txt", "t1=2e-6", PLAIN_LABELS)}, 64,
             conversion, 81, "input.txt", 'record 2 of unit 81: value "t1=2e-6"', in_control_file, {}),
            ("missing data file", {"input.txt": GOOD_CONTROL}, 24, eof, 192, "data.txt", CREATED_TABLE, opening_table,
             {"data.txt": b""}),
            ("empty data file", {"input.txt": GOOD_CONTROL, "data.txt": b""}, 24, eof, 192, "data.txt",
             "the file of unit 192 holds no record", opening_table, {"data.txt": b""}),
            ("data file in a missing folder", {"input.txt": control("nofolder/data.txt", "0", PLAIN_LABELS)}, 29,
             "file not found", 192, "nofolder/data.txt", "No such file or directory", ("llcloop          llcloop",),
             {}),
            ("a second heading line", {"input.txt": GOOD_CONTROL, "data.txt": good_table + b"V(a)\tV(b)\r\n"}, 59,
             syntax, 192, "data.txt", 'record 6 of unit 192: value "V(a)"', in_table, {}),
            ("a truth value in the table", {"input.txt": GOOD_CONTROL,
                                            "data.txt": good_table + b"4e-6 1 2 3 4 5 True\r\n"},
             64, conversion, 192, "data.txt", 'record 6 of unit 192: value "True"', in_table, {}),
            ("a number too large", {"input.txt": GOOD_CONTROL, "data.txt": good_table + b"1e400 1 2 3 4 5 6\r\n"},
             64, conversion, 192, "data.txt", 'record 6 of unit 192: value "1e400"', in_table, {}),
            # A CR is a line end only right before the LF: elsewhere it is part of the value.
            ("a CR after the last value", {"input.txt": GOOD_CONTROL,
                                           "data.txt": good_table + b"4e-6 1 2 3 4 5 6\rjunk\r\n"},
             59, syntax, 192, "data.txt", 'record 6 of unit 192: value "6?junk"', in_table, {}),
            ("a CR between values", {"input.txt": GOOD_CONTROL, "data.txt": good_table + b"4e-6 1 2\r3 4 5 6\r\n"},
             59, syntax, 192, "data.txt", 'record 6 of unit 192: value "2?3"', in_table, {}),
        ]
        for name, files, number, message, unit, named, diagnosis, routines, left in cases:
            with self.subTest(name):
                folder = self.folder(name)
                for attempt in (1, 2):  # a second start behaves the same, but finds the file the first created
                    run = self.run_in(files if attempt == 1 else {}, stdin="\n\n", dir=folder)
                    self.assertEqual(run.stdout, BANNER)
                    self.assertEqual(run.status, number, run.stderr)
                    created = attempt == 2 and diagnosis in (CREATED_INPUT_FILE, CREATED_TABLE)
                    shown = f"the file of unit {unit} holds no record" if created else diagnosis
                    self.assertEqual(run.stderr,
                                     failure_report(number, message, unit, self.abspath(named, dir=folder), shown,
                                                    TRACEBACK_HEADING, *("hbloss           " + r for r in routines)))
                    for left_name, content in left.items():
                        self.assertEqual(run.files.get(left_name), content, left_name)

    def test_end_of_console_input(self):
        def console_report(diagnosis):
            return failure_report(24, "end-of-file during read", 5, "stdin", diagnosis, TRACEBACK_HEADING,
                                  "hbloss           llcloop          llcloop")

        run = self.run_calculator(GOOD_CONTROL, stdin="")
        self.assertEqual((run.stdout, run.status), (BANNER, 24))
        self.assertEqual(run.stderr, console_report("the file of unit 5 holds no record"))
        # At the closing pause: the report is already on the console.
        run = self.run_calculator(GOOD_CONTROL, stdin="\n")
        self.assertEqual((run.stdout, run.status), (BANNER + GOOD_REPORT + CLOSING, 24))
        self.assertEqual(run.stderr, console_report("end of file after record 1 of unit 5"))


class ShippedExample(HblossTest):
    def test_the_example_table_runs_through(self):
        control_bytes = (EXAMPLES / "input.txt").read_bytes()
        lines = control_bytes.decode().split("\r\n")
        name, t1 = lines[0].strip(), float(lines[1].split()[0])
        labels = next(l for l in lines[2:] if l.strip() and not l.startswith("#"))
        self.assertEqual(labels, "time V_bus V_sw V_load I_hi I_lo I_load")
        data = (EXAMPLES / name).read_bytes()
        rows = [tuple(float(v) for v in line.split("\t")) for line in data.decode().split("\r\n")[1:] if line]
        self.assertGreater(len(rows), 1000)
        run = self.run_in({"input.txt": control_bytes, name: data}, stdin="\n\n")
        self.assert_report(run, report(ref_results(ref_points(rows, t1, (3, 2, 4, 6, 5, 7)), t1)))


if __name__ == "__main__":
    unittest.main()
