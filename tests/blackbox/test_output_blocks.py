"""Output blocks written in the background: a write that fails while the next
records are laid out ends the run exactly as if it had been reported when its
block was handed over (the report, its traceback, the console, every file's
bytes), whatever the run does before it learns of it."""

import os
import subprocess
import unittest

from harness import (SINEPWM_RUN, TRACEBACK_HEADING, WRITING_A_PERIOD, ProgramTest, failure_report, limited, program,
                     records, skip_under_wine)
from test_sinepwm import MAIN_FILES, PULSE_FILES, RECORD_BYTES as RECORD

BLOCK = 1 << 16  # a file's records go out once they fill this many bytes
WRITE_ERROR = "error during write"
CLOSING_THE_PULSE_FILES = ("sinepwm          close_lo_hi_dp   sine_modulation", SINEPWM_RUN)


def parameters(freq="250000", vmax="6.0", deadt="4.0e-8", t_rf="5.0e-9", phi0_deg="-90", num_cyc="1"):
    return (f"{vmax} vmax\n{deadt} deadt\n{t_rf} t_rf\n60 freq_ac\n{phi0_deg} phi0_deg\n{freq} freq\n"
            f"{num_cyc} num_cyc\n1e-8 t_dp\n")


class LimitedRun(ProgramTest):
    def run_limited(self, args, files, stdin, max_file_bytes, dir=None):
        where = dir or self.dir
        for name, content in files.items():
            (where / name).write_bytes(content.encode() if isinstance(content, str) else content)
        proc = subprocess.run(limited(program(self.PROGRAM_ENV) + list(args), max_file_bytes), cwd=where,
                              input=stdin, capture_output=True, timeout=self.TIMEOUT)
        return proc, {p.name: p.read_bytes() for p in where.iterdir() if p.is_file()}


@skip_under_wine("limits the file size with ulimit")
class AfterAFailedWrite(LimitedRun):
    """freefmt_probe: a block of big.txt goes past the size limit; whatever the
    run does next must leave no trace, and the report is the write's."""

    PROGRAM_ENV = "FREEFMT_PROBE"
    LINE = "x" * 40  # 42 bytes a record: the first block (1,561 records) passes 64 KiB
    def test_each_next_step_reports_the_failed_write_first(self):
        steps = [  # what the run does after the failed block and one more record of other.txt
            ["free", "6", "shown"],  # console output
            ["open", "30", "new.txt"],  # an open that would create a file
            ["whole", "30", "new.csv"],
            ["reals", "81", "1"],  # a read that would end in report 24
            ["repeat", "21", "2000", self.LINE],  # another file's block handed over
            ["repeat", "20", "2000", self.LINE],  # the same file's next block
            ["close", "21"], ["close", "20"], ["end"], ["stop"], ["status", "1"], ["fail", "59", "81"],
        ]
        for step in steps:
            with self.subTest(step=step[:2]):
                where = self.folder(" ".join(step[:2]))
                proc, left = self.run_limited(
                    ["open", "81", "in.txt", "open", "21", "other.txt", "line", "21", "kept",
                     "open", "20", "big.txt", "repeat", "20", "1600", self.LINE, "line", "21", "after"] + step,
                    {}, b"", BLOCK, dir=where)
                self.assertEqual(proc.stderr, failure_report(38, WRITE_ERROR, 20, self.abspath("big.txt", dir=where),
                                                             "File too large", TRACEBACK_HEADING,
                                                             "freefmt_probe    main             freefmt_probe"))
                self.assertEqual((proc.returncode, proc.stdout), (38, b""))
                # big.txt up to the limit, other.txt as it was when the block went.
                self.assertEqual(left, {"in.txt": b"", "big.txt": records(*[self.LINE] * 1600)[:BLOCK],
                                        "other.txt": records("kept")})

    def test_a_file_written_whole_keeps_the_old_one_when_a_block_fails(self):
        proc, left = self.run_limited(["whole", "20", "out.csv", "repeat", "20", "1600", self.LINE, "end"],
                                      {"out.csv": "old\r\n"}, b"", BLOCK)
        self.assertEqual(proc.returncode, 38, proc.stderr)
        self.assertEqual(left, {"out.csv": b"old\r\n"})

    def test_blocks_in_flight_are_written_before_a_file_written_whole_takes_its_name(self):
        proc, left = self.run_limited(["whole", "20", "out.csv", "repeat", "20", "5000", self.LINE,
                                       "open", "21", "side.txt", "repeat", "21", "5000", "y", "close", "20", "end"],
                                      {"out.csv": "old\r\n"}, b"", 16 << 20)
        self.assertEqual((proc.returncode, proc.stderr), (0, b""))
        self.assertEqual(left, {"out.csv": records(*[self.LINE] * 5000), "side.txt": records(*["y"] * 5000)})


def blocks_handed_over(records_in_file: int):
    """The byte counts at which a waveform file's blocks are handed over: a
    block goes once a record makes it reach 64 KiB."""
    ends, pending = [], 0
    for n in range(1, records_in_file + 1):
        pending += RECORD
        if pending >= BLOCK:
            ends.append(n * RECORD)
            pending = 0
    return ends


def records_up_to_period(p: int) -> int:
    """A waveform file's records after carrier period p: six in the first
    period, five in each later one."""
    return 0 if p < 1 else 6 + 5 * (p - 1)


def period_of_record(n: int) -> int:
    return 1 if n <= 6 else 2 + (n - 7) // 5


@skip_under_wine("limits the file size with ulimit")
class WaveformFilesPastALimit(LimitedRun):
    """sinepwm's twelve files fill their blocks in the same carrier period, so
    many blocks of many files are in flight when the first of them fails."""

    PROGRAM_ENV = "SINEPWM"

    def test_the_files_hold_what_the_synchronous_writes_left(self):
        full_run, full = self.run_limited([], {"input_fullbr.txt": parameters()}, b"\n", 16 << 20,
                                          dir=self.folder("full"))
        self.assertEqual(full_run.returncode, 0)
        total = len(full["ahi.txt"])
        per_file = total // RECORD
        ends = blocks_handed_over(per_file)
        # Every file has the same records, ahi.txt is the first one written in
        # each period and alo1.txt the first one closed.
        for limit in (300 * 1024, 640 * 512, 1760 * 512):
            with self.subTest(limit=limit):
                self.assertLess(limit, total)
                where = self.folder(str(limit))
                proc, left = self.run_limited([], {"input_fullbr.txt": parameters()}, b"\n", limit, dir=where)
                failing = next((end for end in ends if end > limit), None)
                if failing is not None:
                    # ahi.txt's block fails at the limit; the others then held
                    # every record of the periods before.
                    unit, name, routines = 501, "ahi.txt", WRITING_A_PERIOD
                    others = records_up_to_period(period_of_record(failing // RECORD) - 1) * RECORD
                else:
                    # Every block went through; the last records fail at the close.
                    unit, name, routines = 701, "alo1.txt", CLOSING_THE_PULSE_FILES
                    others = total
                self.assertEqual(proc.stderr, failure_report(38, WRITE_ERROR, unit, self.abspath(name, dir=where),
                                                             "File too large", TRACEBACK_HEADING, *routines))
                self.assertEqual(proc.returncode, 38)
                self.assertEqual(set(left), set(full))
                for f in MAIN_FILES + PULSE_FILES:
                    kept = limit if f == name else min(limit, others)
                    self.assertEqual(left[f], full[f][:kept], f)

    def test_a_stop_met_after_a_failed_write_reports_the_write(self):
        # At 20,160 Hz the carrier's half ends where the reference peaks and
        # period 336 finds no intercept (as in test_sinepwm's NoInterceptTest);
        # the first blocks go in period 298, bhi2.txt's last, on a full disk.
        sorry = parameters(freq="20160", vmax="15.0", deadt="0.0", t_rf="0.0", phi0_deg="90", num_cyc="2")
        plain_run, plain = self.run_limited([], {"input_fullbr.txt": sorry}, b"\n", 16 << 20, dir=self.folder("plain"))
        self.assertEqual(plain_run.returncode, 1)
        self.assertTrue(plain_run.stdout.endswith(b" Sorry, line does not intercept sine function\r\n"))
        self.assertEqual(len(plain["ahi.txt"]), records_up_to_period(335) * RECORD)
        self.assertEqual(period_of_record(blocks_handed_over(records_up_to_period(335))[0] // RECORD), 298)

        where = self.folder("full disk")
        os.symlink("/dev/full", where / "bhi2.txt")
        proc, left = self.run_limited([], {"input_fullbr.txt": sorry}, b"\n", 16 << 20, dir=where)
        self.assertEqual(proc.stderr, failure_report(38, WRITE_ERROR, 708, self.abspath("bhi2.txt", dir=where),
                                                     "No space left on device", TRACEBACK_HEADING, *WRITING_A_PERIOD))
        self.assertEqual(proc.returncode, 38)
        self.assertEqual(proc.stdout, plain_run.stdout.replace(b" Sorry, line does not intercept sine function\r\n",
                                                               b""))
        for f in MAIN_FILES + PULSE_FILES[:-1]:
            self.assertEqual(left[f], plain[f][:records_up_to_period(298) * RECORD], f)


if __name__ == "__main__":
    unittest.main()
