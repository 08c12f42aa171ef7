"""What the user is told about the mistakes users make in their input files:
a decimal comma, a start time after the table's end, positional labels on a
raw file of many traces, a stepped raw file without its log, and the many
ways line 1 of input.txt names the table. The numbers and the exit status
stay what they would be without the note.
"""

import unittest

import rawfiles as rf
from harness import ProgramTest, records, runs_under_wine
from reference import ref_points, ref_results, report
from test_hbloss import (BANNER, CLOSING, CREATED_TABLE, DISTINCT_ROWS, GOOD_REPORT, PLAIN_LABELS, HblossTest, control,
                         table)
from test_raw import NAMES, NOTE, ROWS, log_note, position_note, run_blocks, runs_of_rows
from test_sinepwm import parameter_file


def comma_note(name: str, before: str, record: str) -> bytes:
    return records(f' Note: {name} reads "{before}" from "{record}": a comma ends a value; write the decimal point as .')


class DecimalComma(HblossTest):
    def test_a_start_time_with_a_comma_reads_as_before_it_and_says_so(self):
        for t1, before in [("0,15e-3    $t1  start of the averaging   ", "0"), ("0.0,5", "0.0")]:
            with self.subTest(t1):
                files = {"input.txt": control("data.txt", t1 + "\r", PLAIN_LABELS), "data.txt": table(DISTINCT_ROWS)}
                run = self.run_in(files, stdin="\n\n", dir=self.folder(t1))
                self.assert_report(run, comma_note("t1", before, t1.rstrip()) + GOOD_REPORT)

    def test_commas_that_separate_or_stand_alone_bring_no_note(self):
        for t1 in ["0, 15", "0,", "0 ,5", ",0"]:
            with self.subTest(t1):
                files = {"input.txt": control("data.txt", t1, PLAIN_LABELS), "data.txt": table(DISTINCT_ROWS)}
                run = self.run_in(files, stdin="\n\n", dir=self.folder(t1))
                self.assertNotIn(b"Note:", run.stdout)
                self.assertEqual(run.status, 0, run.stderr)


class SinepwmComma(ProgramTest):
    PROGRAM_ENV = "SINEPWM"

    def test_each_parameter_with_a_comma_is_named_and_read_as_before_it(self):
        reference = self.run_in({"input_fullbr.txt": parameter_file(vmax="6", num_cyc="1")}, dir=self.folder("ref"))
        text = parameter_file(vmax="6,5", num_cyc="1,0")
        run = self.run_in({"input_fullbr.txt": text}, dir=self.folder("commas"))
        records_of = text.split("\n")
        notes = comma_note("vmax", "6", records_of[0].rstrip()) + comma_note("num_cyc", "1", records_of[6].rstrip())
        banner_end = reference.stdout.index(b"==> Please enter to generate data\r\n") + 35
        self.assertEqual(run.stdout, reference.stdout[:banner_end] + notes + reference.stdout[banner_end:])
        self.assertEqual((run.status, run.stderr), (0, b""))
        waves = {n: b for n, b in run.files.items() if n != "input_fullbr.txt"}
        self.assertEqual(waves, {n: b for n, b in reference.files.items() if n != "input_fullbr.txt"})


class StartAfterTheEnd(HblossTest):
    def test_a_stepped_table_keeps_its_own_line(self):
        rows = [(0, 1, 1, 1, 1, 1, 1), (1e-3, 1, 1, 1, 1, 1, 1)]
        data = records("time\ta\tb\tc\td\te\tf", "Step Information: R=1  (Run: 1/1)",
                       *("\t".join(repr(float(v)) for v in r) for r in rows))
        run = self.run_calculator(control("data.txt", "0.15", PLAIN_LABELS), data)
        self.assertIn(b"No report for this run: fewer than two points from the start time on", run.stdout)
        self.assertNotIn(b"No report: the start time", run.stdout)
        self.assertEqual(run.status, 1)


class RawNotes(HblossTest):
    def test_the_notes_in_their_order_before_the_first_block(self):
        # Positional labels on a stepped LTspice file of eight traces, stopped
        # before the simulator finished it, with compressed waveforms and no
        # log: four notes, in this order.
        names = NAMES + ["V(uc1)", "V(ue1)"]
        runs = runs_of_rows([4, 5], seed=2)
        rows = [r + (1.0, 2.0) for run in runs for r in run]
        held = [r + (1.0, 2.0) for r in runs_of_rows([3], seed=5)[0]]
        data = rf.ltspice_binary(names, rows + held, "real forward stepped", points=len(rows))
        run = self.run_in({"input.txt": control("sweep.raw", "0", PLAIN_LABELS), "sweep.raw": data}, stdin="\n\n")
        stopped = (f" Note: sweep.raw holds {3 * (8 + 8 * 4)} bytes after its {len(rows)} points (a run stopped "
                   "before the simulator finished the file); they are not read")
        notes = (records(stopped) + position_note(names) + log_note("sweep.raw", 2)
                 + records(NOTE.format("sweep.raw")))
        steps = [f"Step Information: (Run: {k + 1}/2)" for k in range(2)]
        self.assertEqual(run.stdout, BANNER + notes + run_blocks([rf.stored(r) for r in runs], 0.0, steps)
                         + records(" Runs written to sweep.raw.runs.csv") + CLOSING)

    def test_named_labels_and_six_traces_bring_no_note(self):
        named = "time V_sw=V(sw) V_bus=V(bus) V_load=V(out) I_lo=Ix(U2:D) I_hi=Ix(U1:D) I_load=I(Rload)"
        names = NAMES + ["V(uc1)"]
        for case, data, labels in [
            ("named labels", rf.ngspice_binary([(names, [r + (9.0,) for r in ROWS])]), named),
            ("six traces", rf.ngspice_binary([(NAMES, ROWS)]), PLAIN_LABELS),
        ]:
            with self.subTest(case):
                run = self.run_in({"input.txt": control("sim.raw", "0", labels), "sim.raw": data}, stdin="\n\n",
                                  dir=self.folder(case))
                self.assert_report(run, report(ref_results(ref_points(ROWS, 0.0), 0.0)))


class TableNames(HblossTest):
    """Line 1 of input.txt in the forms users write it: each reads the table."""

    def test_every_form_of_the_name_reads_the_table(self):
        long_folder = "simulations of the half bridge, stage 2, run with the new gate resistors"
        long_name = f"{long_folder}/table exported from the waveform viewer.txt"
        self.assertGreater(len(long_name), 68)
        padded = "data.txt".ljust(68) + "$ the table"
        cases = [
            # (case, line 1 as written, the table's name)
            ("a long path", long_name, long_name),
            ("in double quotes", '"my table.txt"', "my table.txt"),
            ("quotes and a long path", f'"{long_name}"', long_name),
            ("CR CR LF line end", "data.txt\r", "data.txt"),
            ("TAB and blanks after it", "data.txt\t  \t", "data.txt"),
            ("padded to column 68, a remark after", padded, "data.txt"),
        ]
        for case, line, name in cases:
            with self.subTest(case):
                folder = self.folder(case)
                files = {"input.txt": control(line, "0", PLAIN_LABELS), name: table(DISTINCT_ROWS)}
                run = self.run_in(files, stdin="\n\n", dir=folder)
                self.assert_report(run, GOOD_REPORT)
                self.assertEqual(sorted(run.files), sorted(n for n in files if "/" not in n), "no file created")

    def test_the_whole_name_comes_before_its_first_68_characters(self):
        padded = "data.txt".ljust(68) + "x"
        files = {"input.txt": control(padded, "0", PLAIN_LABELS), padded: table(DISTINCT_ROWS),
                 "data.txt": table(DISTINCT_ROWS[:1])}
        self.assert_report(self.run_in(files, stdin="\n\n"), GOOD_REPORT)

    def test_a_name_that_names_no_file_says_what_to_check(self):
        cases = [
            ("a remark after a short name", "data.txt   $ the table", "data.txt   $ the table"),
            ("a mistyped name", "dta.txt", "dta.txt"),
        ]
        if not runs_under_wine():  # Windows refuses a TAB in a name (report 43)
            cases.append(("a TAB and a remark", "data.txt\t# the table", "data.txt\t# the table"))
        for case, line, created in cases:
            with self.subTest(case):
                folder = self.folder(case)
                files = {"input.txt": control(line, "0", PLAIN_LABELS), "data.txt": table(DISTINCT_ROWS)}
                run = self.run_in(files, stdin="\n\n", dir=folder)
                self.assertEqual(run.status, 24)
                self.assertEqual(run.stderr.split(b"\r\n")[1].decode(), CREATED_TABLE)
                self.assertEqual(run.files[created], b"", "created empty, as it always was")


if __name__ == "__main__":
    unittest.main()
