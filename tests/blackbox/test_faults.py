"""Bad input and platform faults through the real programs: every run ends in
one of its defined ways, with the report naming the right unit and file, and
every record written before the end stays in its file. The same faults met
by the library alone are in test_freefmt_run_end; the reports of ordinary
bad input in each program's own suite."""

import os
import random
import shutil
import subprocess
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import rawfiles as rf
from harness import TRACEBACK_HEADING, ProgramTest, failure_report, limited, program, runs_under_wine, skip_under_wine
from test_raw import NAMES, runs_of_rows

# Exit statuses a run may end with: normal end or plain stop, the programs'
# own stop, and the report numbers of the failure catalogue.
DEFINED_STATUSES = {0, 1, 9, 24, 29, 30, 38, 39, 41, 42, 43, 59, 64}
MESSAGES = {
    9: "permission to access file denied", 24: "end-of-file during read", 29: "file not found",
    30: "open failure", 38: "error during write", 39: "error during read", 41: "insufficient virtual memory",
    43: "file name specification error", 59: "free-format I/O syntax error", 64: "input conversion error",
}

LABELS = "time V_sw V_bus V_load I_load I_hi I_lo"
CONTROL = f"data.txt\n0\n{LABELS}\n"
HEADING = "time\tV(nmid)\tV(n001)\tV(n008)\tI(R1)\tIx(U1:D)\tIx(U2:D)\n"
ROWS = ["0 1 2 3 4 5 6", "1e-6 1 2 3 4 5 6", "2e-6 2 2 3 4 5 6", "3e-6 1 2 3 4 5 6"]
TABLE = HEADING + "".join(r + "\n" for r in ROWS)
PARAMETERS = ("6.0    vmax\n4.0e-8 deadt\n5.0e-9 t_rf\n60     freq_ac\n-90    phi0_deg\n"
              "250000 freq\n1      num_cyc\n-9999  t_dp\n")
MAIN_FILES = ["ahi.txt", "alo.txt", "bhi.txt", "blo.txt"]
WAVEFORM_RECORD = 42 + 2


# The traceback lines of the routines active at a failure.
HBLOSS_RUN = ("hbloss           llcloop          llcloop",)
IN_CONTROL_FILE = ("hbloss           read_control_file llcloop",) + HBLOSS_RUN
IN_TABLE = ("hbloss           next_line        text_table", "hbloss           read_table       llcloop",
            "hbloss           report_runs      llcloop") + HBLOSS_RUN
SINEPWM_RUN = ("sinepwm          sinepwm          sine_modulation",)
WRITING_A_PERIOD = ("sinepwm          dp_eachswitch    sine_modulation",) + SINEPWM_RUN


def report(number: int, unit: int, path: str, diagnosis: str, routines: tuple) -> bytes:
    """The whole stderr of failure report `number`."""
    return failure_report(number, MESSAGES[number], unit, path, diagnosis, TRACEBACK_HEADING, *routines)


def shown_value(value: str) -> str:
    """A value as a report's diagnosis shows it: its first 40 characters,
    each one outside printable ASCII as ?, and ... after a longer one."""
    return "".join(c if " " <= c <= "~" else "?" for c in value[:40]) + ("..." if len(value) > 40 else "")


def assert_defined_end(test, status: int, stderr: bytes, what: str):
    """The run ended in a defined way: a status of the catalogue whose report
    line (if any) carries that number, and no sanitizer report."""
    test.assertIn(status, DEFINED_STATUSES, f"{what}: exit status {status}: {stderr[:400]!r}")
    test.assertNotIn(b"Sanitizer", stderr, what)
    test.assertNotIn(b"runtime error", stderr, what)
    if status in MESSAGES:
        test.assertTrue(stderr.startswith(f"runerr: severe ({status}): ".encode()), f"{what}: {stderr[:200]!r}")
    else:
        test.assertNotIn(b"runerr", stderr, what)


class Hbloss(ProgramTest):
    PROGRAM_ENV = "HBLOSS"

    def calculate(self, table: str | bytes, control: str | bytes = CONTROL, stdin=b"\n\n"):
        return self.run_in({"input.txt": control, "data.txt": table}, stdin=stdin)

    @skip_under_wine("needs a symbolic link of the Linux host")
    def test_data_file_that_is_a_link_to_itself(self):
        (self.dir / "data.txt").symlink_to("data.txt")
        run = self.run_in({"input.txt": CONTROL})
        self.assertEqual(run.status, 30)
        self.assertEqual(run.stderr, report(30, 192, self.abspath("data.txt"), "Too many levels of symbolic links",
                                            HBLOSS_RUN))
        self.assertTrue((self.dir / "data.txt").is_symlink())

    def test_odd_data_files_end_in_a_defined_way(self):
        plain = self.calculate(TABLE)
        self.assertEqual(plain.status, 0)
        long_remark = "x" * 100_000
        same_results = {
            "a last record cut in the middle": TABLE + "4e-6\t2\t3",
            "a heading of 100,000 characters": long_remark + "\n" + "".join(r + "\n" for r in ROWS),
            "a data line of 100,000 characters": TABLE.replace(ROWS[2], ROWS[2] + " " + long_remark),
            "blanks before a value, 100,000 of them": TABLE.replace(ROWS[1], " " * 100_000 + ROWS[1]),
            "a number of 10,000 digits": TABLE.replace("2e-6 2 ", "2e-6 2." + "0" * 9_998 + " "),
            "a negative exponent of 100000": TABLE.replace("0 1 2 3 4 5 6", "0 1 2 3 4 5 6e-100000"),
        }
        for case, table in same_results.items():
            with self.subTest(case=case):
                run = self.calculate(table)
                self.assertEqual((run.status, run.stderr), (0, b""))
                if "exponent" not in case:
                    self.assertEqual(run.stdout, plain.stdout)
        reports = {  # the table, the report, its record and the value it shows
            "a NUL byte inside a value": (TABLE.replace("2e-6 2 ", "2e-6 2\x005 "), 59, 4, "2\x005"),
            "a NUL byte alone": (TABLE + "\x00\n", 59, 6, "\x00"),
            "a value of 100,000 characters": (TABLE + "1" * 50_000 + "#" * 50_000 + "\n", 59, 6,
                                              "1" * 50_000 + "#" * 50_000),
            "a number of 10,000 digits, too large": (TABLE + "1" + "0" * 9_999 + " 1 2 3 4 5 6\n", 64, 6,
                                                     "1" + "0" * 9_999),
            "an exponent of 100000": (TABLE + "4e-6 1e100000 2 3 4 5 6\n", 64, 6, "1e100000"),
        }
        for case, (table, number, record, value) in reports.items():
            with self.subTest(case=case):
                run = self.calculate(table)
                self.assertEqual(run.status, number)
                self.assertEqual(run.stderr, report(number, 192, self.abspath("data.txt"),
                                                    f'record {record} of unit 192: value "{shown_value(value)}"',
                                                    IN_TABLE))

    def test_byte_order_mark_before_the_control_file(self):
        run = self.calculate(TABLE, control=b"\xef\xbb\xbf" + CONTROL.encode())
        self.assertEqual((run.status, run.stderr), (0, b""))
        self.assertIn(b"Percent power loss", run.stdout)
        self.assertEqual(sorted(run.files), ["data.txt", "input.txt"])
        # Only at the very start: elsewhere the bytes are part of the record.
        run = self.calculate(TABLE, control=b"data.txt\n\xef\xbb\xbf0\n" + LABELS.encode() + b"\n")
        self.assertEqual(run.status, 59)
        mark_and_value = "\xef\xbb\xbf0"
        self.assertEqual(run.stderr, report(59, 81, self.abspath("input.txt"),
                                            f'record 2 of unit 81: value "{shown_value(mark_and_value)}"',
                                            IN_CONTROL_FILE))


class Sinepwm(ProgramTest):
    PROGRAM_ENV = "SINEPWM"

    def reference(self, parameters=PARAMETERS) -> dict:
        run = self.run_in({"input_fullbr.txt": parameters}, dir=self.folder("reference"))
        self.assertEqual(run.status, 0)
        return run.files

    @skip_under_wine("needs /dev/full")
    def test_disk_full_keeps_the_records_of_the_other_files(self):
        full = self.reference()
        (self.dir / "alo.txt").symlink_to("/dev/full")
        run = self.run_in({"input_fullbr.txt": PARAMETERS})
        self.assertEqual(run.status, 38)
        self.assertEqual(run.stderr, report(38, 502, self.abspath("alo.txt"), "No space left on device",
                                            WRITING_A_PERIOD))
        counts = {}
        for name in ("ahi.txt", "bhi.txt", "blo.txt"):
            kept = run.files[name]
            self.assertEqual(len(kept) % WAVEFORM_RECORD, 0, name)
            self.assertEqual(kept, full[name][:len(kept)], name)
            counts[name] = len(kept) // WAVEFORM_RECORD
        # ahi.txt is written before alo.txt in every period, bhi.txt and blo.txt
        # after it: at the failure they hold every record up to that period.
        self.assertGreater(counts["bhi.txt"], 0)
        self.assertEqual(counts["bhi.txt"], counts["blo.txt"])
        self.assertIn(counts["ahi.txt"] - counts["bhi.txt"], range(0, 7))

    def test_byte_order_mark_before_the_parameters(self):
        parameters = PARAMETERS.replace("60     freq_ac", "6000   freq_ac")  # 41 periods
        full = self.reference(parameters)
        run = self.run_in({"input_fullbr.txt": b"\xef\xbb\xbf" + parameters.encode()})
        self.assertEqual((run.status, run.stderr), (0, b""))
        for name in MAIN_FILES:
            self.assertEqual(len(full[name]), (6 + 5 * 40) * WAVEFORM_RECORD, name)
            self.assertEqual(run.files[name], full[name], name)
        run = self.run_in({"input_fullbr.txt": "6.0\n\xef\xbb\xbf4.0e-8\n"}, dir=self.folder("mark inside"))
        self.assertEqual(run.status, 59)


@skip_under_wine("needs setpriv and Unix permissions")
class PermissionDenied(unittest.TestCase):
    """Report 9, run as an unprivileged user: root is never refused a file."""

    def setUp(self):
        if os.geteuid() == 0:
            if shutil.which("setpriv") is None:
                self.skipTest("running as root and setpriv is missing: cannot drop privileges")
            self.drop = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
        else:
            self.drop = []
        # A folder the unprivileged user may work in, holding copies of the
        # programs (the build folder may be out of that user's reach).
        self.dir = Path(tempfile.mkdtemp(prefix="bb-perm-"))
        self.addCleanup(shutil.rmtree, self.dir, True)
        os.chmod(self.dir, 0o777)

    def run_dropped(self, env_name: str, files: dict, locked: str, stdin=b"\n\n"):
        """locked: the file made unreadable, or "." for the run folder made
        read-only."""
        exe = self.dir / Path(program(env_name)[-1]).name
        shutil.copy(program(env_name)[-1], exe)
        os.chmod(exe, 0o755)
        work = self.dir / "work"
        work.mkdir(mode=0o777)
        os.chmod(work, 0o777)
        for name, content in files.items():
            (work / name).write_bytes(content if isinstance(content, bytes) else content.encode())
            os.chmod(work / name, 0o666)
        os.chmod(work / locked, 0o555 if locked == "." else 0)
        self.addCleanup(os.chmod, work, 0o777)
        proc = subprocess.run(limited(self.drop + [str(exe)]), cwd=work, input=stdin, capture_output=True, timeout=120)
        if b"setpriv" in proc.stderr:
            self.skipTest(f"cannot drop privileges here: {proc.stderr[:200]!r}")
        return proc, work

    def test_locked_data_file(self):
        proc, work = self.run_dropped("HBLOSS", {"input.txt": CONTROL, "data.txt": TABLE}, "data.txt")
        self.assertEqual(proc.returncode, 9)
        self.assertEqual(proc.stderr, report(9, 192, str(work / "data.txt"), "Permission denied", HBLOSS_RUN))

    def test_missing_data_file_in_a_folder_the_user_cannot_write(self):
        # Opening a missing file creates it empty: in a read-only folder that
        # is refused.
        proc, work = self.run_dropped("HBLOSS", {"input.txt": CONTROL}, ".")
        self.assertEqual(proc.returncode, 9)
        self.assertEqual(proc.stderr, report(9, 192, str(work / "data.txt"), "Permission denied", HBLOSS_RUN))
        self.assertEqual(os.listdir(work), ["input.txt"])

    def test_runs_csv_in_a_folder_the_user_cannot_write(self):
        # The CSV's new file cannot be made beside the table.
        stepped = HEADING + "Step Information: R=1  (Run: 1/1)\n" + "".join(r + "\n" for r in ROWS)
        proc, work = self.run_dropped("HBLOSS", {"input.txt": CONTROL, "data.txt": stepped}, ".")
        self.assertEqual(proc.returncode, 9)
        in_csv = ("hbloss           write_runs_csv   runs_csv", "hbloss           report_runs      llcloop") + HBLOSS_RUN
        self.assertEqual(proc.stderr, report(9, 193, str(work / "data.txt.runs.csv"), "Permission denied", in_csv))
        self.assertEqual(sorted(os.listdir(work)), ["data.txt", "input.txt"])

    def test_a_log_the_user_cannot_read_is_passed_over(self):
        runs = runs_of_rows([3, 4])
        raw = rf.ltspice_binary(NAMES, [r for x in runs for r in x], "real forward nocompression stepped")
        control = "sim.raw\n0\ntime V_sw V_bus V_load I_lo I_hi I_load\n"
        log = ".step r=1\r\n.step r=2\r\n"
        proc, work = self.run_dropped("HBLOSS", {"input.txt": control, "sim.raw": raw, "sim.log": log}, "sim.log")
        self.assertEqual((proc.returncode, proc.stderr), (0, b""))
        self.assertIn(b"\r\n Step Information: (Run: 1/2)\r\n", proc.stdout)
        self.assertIn(b"\r\n Step Information: (Run: 2/2)\r\n", proc.stdout)

    def test_locked_parameter_file(self):
        proc, work = self.run_dropped("SINEPWM", {"input_fullbr.txt": PARAMETERS}, "input_fullbr.txt", stdin=b"\n")
        self.assertEqual(proc.returncode, 9)
        self.assertEqual(proc.stderr, report(9, 15, str(work / "input_fullbr.txt"), "Permission denied", SINEPWM_RUN))
        self.assertFalse((work / "ahi.txt").exists())


def mutated(rng: random.Random, text: bytes, edits: int) -> bytes:
    """Near-valid text: a few characters replaced, inserted or deleted, or a
    line doubled or dropped."""
    pieces = [b"0", b"9", b".", b"e", b"E", b"d", b"+", b"-", b",", b"/", b"*", b" ", b"\t", b"\r", b"\n",
              b"\x00", b"#", b"T", b"x", b"\xef\xbb\xbf", b"1e999", b"nan", b"V_", b"I_lo", b"\xff"]
    data = bytearray(text)
    for _ in range(edits):
        kind = rng.randrange(5)
        at = rng.randrange(len(data) + 1)
        if kind == 0 and data:
            data[at % len(data):at % len(data) + 1] = rng.choice(pieces)
        elif kind == 1:
            data[at:at] = rng.choice(pieces)
        elif kind == 2 and data:
            del data[at % len(data)]
        else:
            lines = bytes(data).split(b"\n")
            k = rng.randrange(len(lines))
            lines[k:k + 1] = [lines[k]] * 2 if kind == 3 else []
            data = bytearray(b"\n".join(lines))
    return bytes(data)


def garbage(rng: random.Random, valid: bytes) -> bytes:
    if rng.random() < 0.3:
        return bytes(rng.randrange(256) for _ in range(rng.randrange(600)))
    return mutated(rng, valid, rng.randrange(1, 12))


class RandomInput(unittest.TestCase):
    """Seeded random garbage, bytes and near-valid text, as each input file:
    every run ends with a defined status within the time bound."""

    RUNS = 20 if runs_under_wine() else 300
    TIME_BOUND = 120

    def run_all(self, env_name: str, cases: list, stdin: bytes):
        cmd = program(env_name)

        def one(case):
            seed, files = case
            with tempfile.TemporaryDirectory(prefix="bb-rnd-") as d:
                for name, content in files.items():
                    Path(d, name).write_bytes(content)
                # Output beyond 4 MiB ends in report 38, which keeps these runs
                # short: a random parameter file may ask for billions of points.
                try:
                    proc = subprocess.run(limited(cmd, 4 << 20), cwd=d, input=stdin,
                                          capture_output=True, timeout=self.TIME_BOUND)
                except subprocess.TimeoutExpired:
                    return seed, None, b"timed out"
                return seed, proc.returncode, proc.stderr

        with ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 2)) as pool:
            for seed, status, stderr in pool.map(one, cases):
                with self.subTest(seed=seed):
                    self.assertIsNotNone(status, f"seed {seed}: no end within {self.TIME_BOUND} s")
                    assert_defined_end(self, status, stderr, f"seed {seed}")

    @staticmethod
    def safe_name(control: bytes) -> bytes:
        # The first line names the data file: keep it inside the run folder.
        first, sep, rest = control.partition(b"\n")
        return first.replace(b"/", b"_").replace(b"\\", b"_") + sep + rest

    def test_control_file(self):
        rng = random.Random(5001)
        cases = [(s, {"input.txt": self.safe_name(garbage(rng, CONTROL.encode())), "data.txt": TABLE.encode()})
                 for s in range(self.RUNS)]
        self.run_all("HBLOSS", cases, b"\n\n")

    def test_data_table(self):
        rng = random.Random(5002)
        cases = [(s, {"input.txt": CONTROL.encode(), "data.txt": garbage(rng, TABLE.encode())})
                 for s in range(self.RUNS)]
        self.run_all("HBLOSS", cases, b"\n\n")

    def test_parameter_file(self):
        rng = random.Random(5003)
        valid = PARAMETERS.replace("1      num_cyc", "0.05   num_cyc").encode()
        cases = [(s, {"input_fullbr.txt": garbage(rng, valid)}) for s in range(self.RUNS)]
        self.run_all("SINEPWM", cases, b"\n")


if __name__ == "__main__":
    unittest.main()
