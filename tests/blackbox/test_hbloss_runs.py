"""Black-box runs of hbloss on the tables engineers export: traces found by
name in the heading, any number of columns in any order, and stepped tables
whose runs each get their own report block and a line of the runs' CSV file.

The expected reports come from the reference averaging of test_hbloss (Python
doubles in the program's operation order), applied to each run's rows as the
test made them, not to anything the program read.
"""

import math
import os
import random
import stat
import subprocess
import unittest
from pathlib import Path

from harness import TRACEBACK_HEADING, failure_report, limited, program, records, runs_under_wine, skip_under_wine
from reference import ref_points, ref_results, report
from test_hbloss import BANNER, CLOSING, LOCATE_LINES, HblossTest, control

NAMED_LABELS = "time V_sw=V(nsw) V_bus=V(nbus) V_load=V(nout) I_lo=Ix(U2:D) I_hi=Ix(U1:D) I_load=-I(Rload)"
# The seven columns in the order of a mapped line: time, V_sw, V_bus, V_load, I_lo, I_hi, I_load.
TRACES = ["time", "V(nsw)", "V(nbus)", "V(nout)", "Ix(U2:D)", "Ix(U1:D)", "-I(Rload)"]
NO_REPORT = " No report for this run: fewer than two points from the start time on"


# The traceback lines of a failure report while a data row is read, and while
# the runs' CSV file is written.
HBLOSS_RUN = ("hbloss           llcloop          llcloop",)
IN_TABLE = ("hbloss           next_line        text_table", "hbloss           read_table       llcloop",
            "hbloss           report_runs      llcloop") + HBLOSS_RUN
IN_CSV = ("hbloss           write_runs_csv   runs_csv", "hbloss           report_runs      llcloop") + HBLOSS_RUN
MESSAGES = {30: "open failure", 38: "error during write", 59: "free-format I/O syntax error",
            64: "input conversion error"}


def value_report(number_: int, path: str, record: int, value: str, unit: int = 192, routines=IN_TABLE) -> bytes:
    """The whole stderr of a value that cannot be read, in record `record`."""
    return failure_report(number_, MESSAGES[number_], unit, path, f'record {record} of unit {unit}: value "{value}"',
                          TRACEBACK_HEADING, *routines)


def number(x: float) -> str:
    """A value as a table holds it; the shortest text that reads back the same double."""
    return repr(float(x))


def rows_of(seed: int, count: int, t0: float = 0.0):
    """Rows of seven distinct-looking values (time ascending)."""
    rnd = random.Random(seed)
    t = t0
    rows = []
    for _ in range(count):
        t += rnd.choice([1e-9, 2.5e-9, 1e-7]) * rnd.randint(1, 9)
        rows.append((t, rnd.uniform(-1, 49), rnd.uniform(47, 49), rnd.uniform(20, 25), rnd.uniform(-6, 6),
                     rnd.uniform(-6, 6), rnd.uniform(4, 6)))
    return rows


def wide_table(rows, seed: int, separator="\t", extra=5, line_end="\r\n") -> bytes:
    """The rows as a table of the seven traces and `extra` other ones, in a
    shuffled order after the time."""
    rnd = random.Random(seed)
    others = [f"V(n{k:03d})" for k in range(extra)]
    order = TRACES[1:] + others
    rnd.shuffle(order)
    heading = ["time"] + order
    lines = [separator.join(heading)]
    for row in rows:
        value = dict(zip(TRACES, row))
        lines.append(separator.join(number(value[name]) if name in value else number(rnd.uniform(-1e3, 1e3))
                                    for name in heading))
    return "".join(l + line_end for l in lines).encode()


def shortest(x: float) -> str:
    """std::to_chars' shortest form: the shortest digits that read back, laid
    out fixed or in scientific form (exponent of two digits at least),
    whichever is shorter, fixed on a tie."""
    if math.isnan(x):
        return "nan"
    if math.isinf(x):
        return "inf" if x > 0 else "-inf"
    if x == 0:
        return "-0" if math.copysign(1, x) < 0 else "0"
    sign = "-" if x < 0 else ""
    mantissa, exponent = f"{abs(x):.17e}".split("e")
    digits = None
    for precision in range(1, 18):
        candidate = f"{abs(x):.{precision - 1}e}"
        if float(candidate) == abs(x):
            mantissa, exponent = candidate.split("e")
            digits = mantissa.replace(".", "")
            break
    e = int(exponent)
    scientific = digits[0] + ("." + digits[1:] if len(digits) > 1 else "") + "e" + ("-" if e < 0 else "+") + \
        f"{abs(e):02d}"
    if e >= len(digits) - 1:
        fixed = digits + "0" * (e - len(digits) + 1)
    elif e >= 0:
        fixed = digits[:e + 1] + "." + digits[e + 1:]
    else:
        fixed = "0." + "0" * (-e - 1) + digits
    return sign + (fixed if len(fixed) <= len(scientific) else scientific)


class ShortestReference(unittest.TestCase):
    def test_known_forms(self):
        for x, text in [(22.0, "22"), (127.5, "127.5"), (1e-4, "1e-04"), (0.001, "0.001"), (1e16, "1e+16"),
                        (123456789012345680.0, "123456789012345680"), (0.1, "0.1"), (1.5e-7, "1.5e-07"),
                        (-2.25, "-2.25"), (100.0, "100"), (1e22, "1e+22"), (math.inf, "inf")]:
            self.assertEqual(shortest(x), text, x)


class Run:
    """One run of a stepped table as the test makes it: its step line as
    written (None for rows before the first step), its complete rows, and the
    bytes that stand for it in the table."""

    def __init__(self, step, rows, cut=""):
        self.step, self.rows, self.cut = step, rows, cut

    def text(self, line_end):
        lines = ([self.step] if self.step is not None else []) + ["\t".join(number(v) for v in r) for r in self.rows]
        if self.cut:
            lines.append(self.cut)  # a record the next step line leaves incomplete
        return "".join(l + line_end for l in lines)


def stepped_table(runs, heading="\t".join(TRACES), line_end="\r\n") -> bytes:
    return (heading + line_end + "".join(r.text(line_end) for r in runs)).encode("latin-1")


def as_utf8(text: str) -> str:
    """A step line's bytes (a str of latin-1 bytes) as the program shows and
    writes them: UTF-8 as it stands, anything else read as Windows-1252 (whose
    five undefined bytes stand for the control characters of their numbers)."""
    raw = text.encode("latin-1")
    try:
        raw.decode("utf-8")
        return text
    except UnicodeDecodeError:
        decoded = "".join(chr(b) if b in (0x81, 0x8D, 0x8F, 0x90, 0x9D) else bytes([b]).decode("cp1252") for b in raw)
        return decoded.encode("utf-8").decode("latin-1")


def spelled_out(text: str) -> str:
    """Control bytes as console lines and failure reports spell them."""
    named = {"\0": "\\0", "\t": "\\t", "\r": "\\r", "\n": "\\n"}
    return "".join(named.get(c, f"\\x{ord(c):02x}") if ord(c) < 0x20 or c == "\x7f" else c for c in text)


def expected_blocks(runs, t1):
    """The console lines of each run's block and the reference results (None without a report)."""
    out, results = b"", []
    for r in runs:
        if r.step is None and not r.rows:
            continue
        if r.step is not None:
            out += records(" " + spelled_out(as_utf8(r.step.strip(" \t"))))
        points = ref_points(r.rows, t1)
        if len(points) < 2:
            out += records(NO_REPORT)
            results.append(None)
        else:
            res = ref_results(points, t1)
            out += report(res)
            results.append(res)
    return out, results


class NamedTraces(HblossTest):
    def test_labels_with_names_read_the_columns_of_their_traces(self):
        rows = rows_of(1, 12)
        seven = records("\t".join(TRACES), *("\t".join(number(v) for v in r) for r in rows))
        expected = report(ref_results(ref_points(rows, 5e-8), 5e-8))
        cases = {
            "the example line": (NAMED_LABELS, seven),
            "blanks and TABs around =, names in other case":
                ("V_sw = v(NSW)\tV_bus\t=V(nbus) V_load= v(nout) I_lo =ix(u2:d) I_hi=\tIX(U1:D) I_load=-i(rload)",
                 seven),
            "labels in another order, other words passed over":
                ("I_load=-I(Rload) V_gate=V(g) time I_hi=Ix(U1:D) V_load=V(nout) x=y I_lo=Ix(U2:D) V_sw=V(nsw) "
                 "V_bus=V(nbus)", seven),
            "a label given twice: the last stands":
                (NAMED_LABELS.replace("V_sw=V(nsw)", "V_sw=V(nbus) V_sw=V(nsw)"), seven),
            "a name the heading holds twice: its first column":
                (NAMED_LABELS, records("\t".join(TRACES + ["V(nsw)"]),
                                       *("\t".join(number(v) for v in r + (99.0,)) for r in rows))),
            "a labels line longer than 168 characters": (" " * 150 + NAMED_LABELS, seven),
            "a heading split at blanks": (NAMED_LABELS, records("  ".join(TRACES) + "  ",
                                                                *(" ".join(number(v) for v in r) for r in rows))),
            "more columns in a shuffled order": (NAMED_LABELS, wide_table(rows, 7)),
            "LF line ends, blank-separated heading": (NAMED_LABELS, wide_table(rows, 8, separator=" ", line_end="\n")),
        }
        for name, (labels, data) in cases.items():
            with self.subTest(name):
                run = self.run_in({"input.txt": control("data.txt", "5e-8", labels), "data.txt": data},
                                  stdin="\n\n", dir=self.folder(name))
                self.assert_report(run, expected)

    def test_extra_shuffled_columns_give_the_report_of_the_seven_column_table(self):
        for seed in range(6):
            with self.subTest(seed=seed):
                rng = random.Random(seed)
                rows = rows_of(100 + seed, rng.randint(2, 60))
                t1 = rows[rng.randrange(len(rows) - 1)][0]
                folder = self.folder(f"seven{seed}")
                seven = self.run_in({"input.txt": control("data.txt", repr(t1), "time V_sw V_bus V_load I_lo I_hi I_load"),
                                     "data.txt": records("\t".join(TRACES),
                                                         *("\t".join(number(v) for v in r) for r in rows))},
                                    stdin="\n\n", dir=folder)
                wide = self.run_in({"input.txt": control("data.txt", repr(t1), NAMED_LABELS),
                                    "data.txt": wide_table(rows, seed, extra=rng.randint(0, 30))},
                                   stdin="\n\n", dir=self.folder(f"wide{seed}"))
                self.assertEqual(wide.stdout, seven.stdout)
                self.assertEqual((wide.status, seven.status), (0, 0))
                self.assert_report(seven, report(ref_results(ref_points(rows, t1), t1)))

    def test_faults_of_the_named_form_end_the_run_with_their_lines(self):
        heading_list = ": time V(nsw) V(nbus) V(nout) Ix(U2:D) Ix(U1:D) -I(Rload)"
        garbage_rows = records("\t".join(TRACES), "not a number at all")
        cases = [
            # (name, labels line, table or None when the data file is never opened, console lines)
            ("some labels without a name",
             "time V_sw=V(nsw) V_bus V_load=V(nout) I_lo=Ix(U2:D) I_load=-I(Rload)", None,
             [" Label V_bus has no trace name: write it as V_bus=<trace name>, like the other labels in input.txt",
              " Label I_hi has no trace name: write it as I_hi=<trace name>, like the other labels in input.txt"]),
            ("a name given last without its trace", NAMED_LABELS + " I_lo", None,
             [" Label I_lo has no trace name: write it as I_lo=<trace name>, like the other labels in input.txt"]),
            ("a mistyped name, before any row is read", NAMED_LABELS.replace("V(nbus)", "V(nbsu)"), garbage_rows,
             [" Trace V(nbsu) of label V_bus is not in the heading line of the table" + heading_list]),
            ("a name with control bytes, spelled out", NAMED_LABELS.replace("V(nbus)", "V(n\x1b[2J\x7fbus)"),
             garbage_rows, [" Trace V(n\\x1b[2J\\x7fbus) of label V_bus is not in the heading line of the table"
                            + heading_list]),
            ("two names missing", NAMED_LABELS.replace("V(nsw)", "V(sw)").replace("-I(Rload)", "I(Rload)"),
             garbage_rows,
             [" Trace V(sw) of label V_sw is not in the heading line of the table" + heading_list,
              " Trace I(Rload) of label I_load is not in the heading line of the table" + heading_list]),
            ("a heading of one name", NAMED_LABELS, records("time", "1", "2"),
             [" The heading line of the table holds fewer than two names: no trace can be found by name"]),
            ("an empty heading", NAMED_LABELS, records("", "1 2", "3 4"),
             [" The heading line of the table holds fewer than two names: no trace can be found by name"]),
        ]
        for name, labels, data, lines in cases:
            with self.subTest(name):
                files = {"input.txt": control("data.txt", "0", labels)}
                if data is not None:
                    files["data.txt"] = data
                run = self.run_in(files, stdin="\n\n", dir=self.folder(name))
                self.assertEqual(run.stdout, BANNER + records(*lines))
                self.assertEqual(run.status, 1)
                self.assertEqual(run.stderr, b"")
                self.assertEqual(set(run.files), set(files), "no file is made")

    def test_a_bad_value_anywhere_in_a_wide_record_is_reported_with_its_record(self):
        rows = rows_of(3, 4)
        data = wide_table(rows, 3, extra=4).decode().split("\r\n")
        cells = data[3].split("\t")
        for bad, number_ in [("1.#IND", 59), ("1e999", 64)]:
            with self.subTest(bad):
                cells[-1] = bad  # the last column: none of the six signals
                broken = "\r\n".join(data[:3] + ["\t".join(cells)] + data[4:]).encode()
                run = self.run_in({"input.txt": control("data.txt", "0", NAMED_LABELS), "data.txt": broken},
                                  stdin="\n\n", dir=self.folder(bad))
                self.assertEqual((run.stdout, run.status), (BANNER, number_))
                self.assertEqual(run.stderr, value_report(number_, self.abspath("data.txt", dir=run.dir), 4, bad))

    def test_the_simulators_nan_and_infinity_spellings_in_both_forms(self):
        rows = [(0.0, 10.0, 48.0, 20.0, 1.0, 2.0, 4.0), (1.0, 12.0, 48.0, 21.0, 1.5, 2.5, 4.5),
                (2.0, 11.0, 48.0, 19.0, 1.0, 2.0, 3.5), (3.0, 11.0, 48.0, 19.0, 1.0, 2.0, 3.5)]
        nan, inf = math.nan, math.inf
        cases = [("-1.#IND00e+000", nan), ("1.#QNAN0e+000", nan), ("-1.#QNAN0e+000", nan), ("1.#INF00e+000", inf),
                 ("-1.#INF00e+000", -inf), ("-nan(ind)", nan)]
        for spelling, value in cases:
            # In the load current of the last point, so that only the load power and percentage change.
            rows_as_read = rows[:3] + [rows[3][:6] + (value,)]
            texts = ["\t".join(number(v) for v in r) for r in rows[:3]]
            texts.append("\t".join(number(v) for v in rows[3][:6]) + "\t" + spelling)
            expected = report(ref_results(ref_points(rows_as_read, 0.0), 0.0))
            for form, labels in [("positional", "time V_sw V_bus V_load I_lo I_hi I_load"), ("named", NAMED_LABELS)]:
                with self.subTest(spelling=spelling, form=form):
                    run = self.run_in({"input.txt": control("data.txt", "0", labels),
                                       "data.txt": records("\t".join(TRACES), *texts)},
                                      stdin="\n\n", dir=self.folder(spelling + form))
                    self.assert_report(run, expected)
        # Other spellings still fail as before, and so does the start time in input.txt.
        for unit, files, named, value, routines in [
                (81, {"input.txt": control("data.txt", "-1.#IND00e+000", NAMED_LABELS),
                      "data.txt": records("\t".join(TRACES))}, "input.txt", "-1.#IND00e+000",
                 ("hbloss           read_control_file llcloop",) + HBLOSS_RUN),
                (192, {"input.txt": control("data.txt", "0", NAMED_LABELS),
                       "data.txt": records("\t".join(TRACES), "\t".join(["1.#IND"] * 7))}, "data.txt", "1.#IND",
                 IN_TABLE)]:
            with self.subTest(unit=unit):
                run = self.run_in(files, stdin="\n\n", dir=self.folder(f"other spellings {unit}"))
                self.assertEqual(run.status, 59)
                self.assertEqual(run.stderr,
                                 value_report(59, self.abspath(named, dir=run.dir), 2, value, unit, routines))


class SteppedTest(HblossTest):
    def run_stepped(self, runs, t1=0.0, labels=NAMED_LABELS, line_end="\r\n", name="data.txt", folder=None):
        return self.run_in({"input.txt": control(name, repr(t1), labels),
                            name.strip(): stepped_table(runs, line_end=line_end)},
                           stdin="\n\n", dir=folder)

    def assert_blocks(self, run, runs, t1, csv_name="data.txt.runs.csv"):
        blocks, results = expected_blocks(runs, t1)
        self.assertEqual(run.stdout, BANNER + blocks + records(" Runs written to " + csv_name) + CLOSING)
        self.assertEqual(run.stderr, b"")
        self.assertEqual(run.status, 0 if all(r is not None for r in results) else 1)
        return results


class SteppedRuns(SteppedTest):
    def test_each_run_gets_the_report_of_its_rows_as_a_table_of_their_own(self):
        for seed in range(8):
            with self.subTest(seed=seed):
                rng = random.Random(seed)
                runs = []
                if rng.random() < 0.5:
                    runs.append(Run(None, rows_of(seed, rng.randint(2, 30))))
                for k in range(rng.randint(1, 5)):
                    step = f"Step Information: Rload={rng.choice(['5', '10', '20K', '400m'])}  (Run: {k + 1}/5)"
                    runs.append(Run(step, rows_of(10 * seed + k, rng.randint(2, 40))))
                t1 = 2e-8 * rng.randint(0, 20)
                for form, labels in [("named", NAMED_LABELS), ("positional", "time V_sw V_bus V_load I_lo I_hi I_load")]:
                    run = self.run_stepped(runs, t1, labels, folder=self.folder(f"{seed}{form}"))
                    self.assert_blocks(run, runs, t1)

    def test_short_runs_rows_before_the_first_step_and_cut_records(self):
        good = rows_of(5, 6)
        cases = {
            "a short run between two good ones":
                [Run("Step Information: R=1  (Run: 1/3)", good), Run("Step Information: R=2  (Run: 2/3)", good[:1]),
                 Run("Step Information: R=3  (Run: 3/3)", good)],
            "a run with no rows at all": [Run("Step Information: R=1  (Step: 1/2)", []),
                                          Run("Step Information: R=2  (Step: 2/2)", good)],
            "rows before the first step line": [Run(None, good), Run("Step Information: R=1  (Run: 1/1)", good[2:])],
            "one row before the first step line": [Run(None, good[:1]), Run("Step Information: R=1  (Run: 1/1)", good)],
            "records cut by a step line":
                [Run(None, good, cut="9e-6 1 2 3"), Run("  \tStep Information: R=1 \t (Run: 1/2) \t ", good, cut="1e-5"),
                 Run("Step Information: R=2  (Run: 2/2)", good)],
            "a step line longer than a console record":
                [Run("Step Information: " + " ".join(f"p{k}={k}.5m" for k in range(30)) + "  (Run: 1/1)", good)],
            "µ as one byte and as UTF-8": [Run("Step Information: C=50\xb5  (Run: 1/2)", good),
                                          Run("Step Information: C=47\xc2\xb5  (Run: 2/2)", good)],
        }
        for name, runs in cases.items():
            with self.subTest(name):
                run = self.run_stepped(runs, folder=self.folder(name))
                self.assert_blocks(run, runs, 0.0)

    def test_lf_and_cr_lf_tables_give_the_same_console_and_csv(self):
        runs = [Run(None, rows_of(1, 5)), Run("Step Information: Vin=36 D=400m  (Step: 1/2)", rows_of(2, 7)),
                Run("Step Information: Vin=48 D=500m  (Step: 2/2)", rows_of(3, 3))]
        crlf = self.run_stepped(runs, line_end="\r\n", folder=self.folder("crlf"))
        lf = self.run_stepped(runs, line_end="\n", folder=self.folder("lf"))
        self.assert_blocks(crlf, runs, 0.0)
        self.assertEqual(lf.stdout, crlf.stdout)
        self.assertEqual(lf.files["data.txt.runs.csv"], crlf.files["data.txt.runs.csv"])

    def test_the_csv_of_the_runs(self):
        good = rows_of(9, 5)
        runs = [Run(None, good),
                Run("Step Information: Rload=5 Rload=7 C=1,2 Tag=\"a\" lonely =x  (Run: 1/4)", good),
                Run("Step Information: Rload=10  (Run: 2/4) more=words", good[:1]),
                Run("Step Information: L=50\xb5 Rload=20  (Run: 3/4)", good[1:]),
                Run("Step Information:  (Run: 4/4)", [(0.0, 1, 1, 1, 1, 1, 0), (1.0, 1, 1, 1, 1, 1, 0)])]
        run = self.run_stepped(runs, name="  sweep table.txt ", folder=self.folder("csv"))
        results = self.assert_blocks(run, runs, 0.0, csv_name="sweep table.txt.runs.csv")
        fields = [None if r is None else ",".join(shortest(x) for x in r) for r in results]
        self.assertEqual(run.files["sweep table.txt.runs.csv"], records(
            "run,Rload,C,Tag,L,loss_lo_W,loss_hi_W,load_W,loss_percent",
            f"1,,,,,{fields[0]}",
            f'2,5,"1,2","""a""",,{fields[1]}',
            "3,10,,,,,,,",
            f"4,20,,,50\xc2\xb5,{fields[3]}",
            f"5,,,,,{fields[4]}",
        ))
        self.assertIn(",inf", run.files["sweep table.txt.runs.csv"].decode("latin-1").split("\r\n")[5])

    def test_a_csv_left_by_an_earlier_run_is_replaced(self):
        runs = [Run("Step Information: R=1  (Run: 1/1)", rows_of(4, 3))]
        folder = self.folder("again")
        (folder / "data.txt.runs.csv").write_bytes(b"old content that is longer than the new one\r\n" * 50)
        run = self.run_stepped(runs, folder=folder)
        results = self.assert_blocks(run, runs, 0.0)
        self.assertEqual(run.files["data.txt.runs.csv"], records(
            "run,R,loss_lo_W,loss_hi_W,load_W,loss_percent", "1,1," + ",".join(shortest(x) for x in results[0])))

    def test_a_failure_in_a_later_run_comes_after_the_blocks_before_it(self):
        good = rows_of(6, 4)
        runs = [Run("Step Information: R=1  (Run: 1/2)", good),
                Run("Step Information: R=2  (Run: 2/2)", good, cut="1e-5 1 2 x 4 5 6")]
        folder = self.folder("late")
        run = self.run_stepped(runs, folder=folder)
        blocks, _ = expected_blocks(runs[:1], 0.0)
        self.assertEqual(run.stdout, BANNER + blocks)
        self.assertEqual(run.status, 59)
        # The heading, a run's step line and its four rows, the next step line and rows, then the bad one.
        self.assertEqual(run.stderr,
                         value_report(59, self.abspath("data.txt", dir=folder), 1 + 1 + 4 + 1 + 4 + 1, "x"))
        self.assertNotIn("data.txt.runs.csv", run.files)

    def test_a_table_without_steps_keeps_its_old_ends(self):
        cases = {"no rows": [Run(None, [])], "one row": [Run(None, rows_of(1, 1))]}
        for name, runs in cases.items():
            with self.subTest(name):
                run = self.run_stepped(runs, folder=self.folder(name))
                self.assertEqual((run.stdout, run.status), (BANNER + LOCATE_LINES, 1))
                self.assertEqual(set(run.files), {"input.txt", "data.txt"})

    def test_a_csv_name_no_file_can_take_is_refused_before_any_block(self):
        runs = [Run("Step Information: R=1  (Run: 1/1)", rows_of(4, 3))]
        pipe_or_device = "the name is a named pipe or a device, not a file"
        cases = {"a folder": (lambda path: path.mkdir(), "Is a directory")}
        if hasattr(os, "mkfifo") and not runs_under_wine():
            cases["a named pipe"] = (os.mkfifo, pipe_or_device)
        if hasattr(os, "mknod") and os.geteuid() == 0 and not runs_under_wine():
            cases["a device"] = (lambda path: os.mknod(path, stat.S_IFCHR | 0o666, os.makedev(1, 3)), pipe_or_device)
        for name, (make, reason) in cases.items():
            with self.subTest(name):
                folder = self.folder(name)
                make(folder / "data.txt.runs.csv")
                run = self.run_stepped(runs, folder=folder)
                self.assertEqual((run.stdout, run.status), (BANNER, 30))
                csv = self.abspath("data.txt.runs.csv", dir=folder)
                self.assertEqual(run.stderr, failure_report(30, MESSAGES[30], 193, csv, reason, TRACEBACK_HEADING,
                                                            "hbloss           report_runs      llcloop", *HBLOSS_RUN))
                self.assertEqual(sorted(p.name for p in folder.iterdir()), ["data.txt", "data.txt.runs.csv", "input.txt"])

    def test_step_values_with_line_ends_and_control_bytes(self):
        # A lone CR (which ends no record) and an ESC in step values: quoted
        # in the CSV, spelled out on the console.
        good = rows_of(8, 4)
        runs = [Run("Step Information: Tag=a\rb C=x,y Esc=\x1b[2J  (Run: 1/1)", good)]
        run = self.run_stepped(runs, folder=self.folder("bytes"))
        results = self.assert_blocks(run, runs, 0.0)
        self.assertIn(b" Step Information: Tag=a\\rb C=x,y Esc=\\x1b[2J  (Run: 1/1)\r\n", run.stdout)
        self.assertEqual(run.files["data.txt.runs.csv"], records(
            "run,Tag,C,Esc,loss_lo_W,loss_hi_W,load_W,loss_percent",
            '1,"a\rb","x,y",\x1b[2J,' + ",".join(shortest(x) for x in results[0])))

    @skip_under_wine("limits the file size with ulimit")
    def test_a_write_refused_while_the_csv_is_written_leaves_the_old_one(self):
        # The file size limit stands for a full disk: the CSV of 40 runs is
        # larger than one 512-byte block.
        runs = [Run(f"Step Information: R={k}  (Run: {k}/40)", rows_of(k, 3)) for k in range(1, 41)]
        folder = self.folder("full")
        old = b"old,csv\r\n"
        files = {"input.txt": control("data.txt", "0.0", NAMED_LABELS), "data.txt": stepped_table(runs),
                 "data.txt.runs.csv": old}
        for name, content in files.items():
            (folder / name).write_bytes(content)
        proc = subprocess.run(limited(program(self.PROGRAM_ENV), max_file_bytes=512), cwd=folder, input=b"\n\n",
                              capture_output=True, timeout=self.TIMEOUT)
        blocks, _ = expected_blocks(runs, 0.0)
        self.assertEqual((proc.stdout, proc.returncode), (BANNER + blocks, 38))
        csv = self.abspath("data.txt.runs.csv", dir=folder)
        self.assertEqual(proc.stderr, failure_report(38, MESSAGES[38], 193, csv, "File too large", TRACEBACK_HEADING,
                                                     *IN_CSV))
        self.assertEqual({p.name: p.read_bytes() for p in folder.iterdir()}, files)


class ShippedSweep(SteppedTest):
    def test_the_sweep_example_runs_through(self):
        folder = Path(__file__).resolve().parents[2] / "examples" / "sweep"
        control_bytes = (folder / "input.txt").read_bytes()
        lines = control_bytes.decode().split("\r\n")
        name, t1 = lines[0].strip(), float(lines[1].split()[0])
        labels = next(l for l in lines[2:] if l.strip() and not l.startswith("#"))
        wanted = dict(word.split("=") for word in labels.split() if "=" in word)
        data = (folder / name).read_bytes()
        table_lines = data.decode().split("\r\n")
        heading = table_lines[0].split("\t")
        self.assertGreater(len(heading), 7)
        columns = [heading.index(wanted[label]) for label in ("V_sw", "V_bus", "V_load", "I_lo", "I_hi", "I_load")]
        runs = []
        for line in table_lines[1:]:
            if line.startswith("Step Information:"):
                runs.append(Run(line, []))
            elif line:
                values = [float(v) for v in line.split("\t")]
                runs[-1].rows.append(tuple([values[0]] + [values[c] for c in columns]))
        self.assertEqual([r.step for r in runs], [f"Step Information: Rload={r}  (Run: {k}/3)"
                                                  for k, r in ((1, 5), (2, 10), (3, 20))])
        run = self.run_in({"input.txt": control_bytes, name: data}, stdin="\n\n")
        results = self.assert_blocks(run, runs, t1, csv_name=name + ".runs.csv")
        self.assertEqual(run.status, 0)
        self.assertEqual(run.files[name + ".runs.csv"], records(
            "run,Rload,loss_lo_W,loss_hi_W,load_W,loss_percent",
            *(f"{k},{r},{','.join(shortest(x) for x in res)}" for k, r, res in zip((1, 2, 3), (5, 10, 20), results))))


if __name__ == "__main__":
    unittest.main()
