"""The ways a run ends, through freefmt_probe: exit status, the whole failure
report on stderr, and the files that stay behind with their records."""

import os
import unittest

from harness import TRACEBACK_HEADING, ProgramTest, failure_report, records, runs_under_wine

EOF_MESSAGE = "end-of-file during read"


def probe_report(number, message, unit, shown, diagnosis) -> bytes:
    """A failure report of the probe, whose only active routine is its main."""
    return failure_report(number, message, unit, shown, diagnosis, TRACEBACK_HEADING,
                          "freefmt_probe    main             freefmt_probe")


class RunEnd(ProgramTest):
    PROGRAM_ENV = "FREEFMT_PROBE"

    def test_normal_end_plain_stop_and_own_stop_keep_records(self):
        for end, status in (["end"], 0), (["stop"], 0), (["status", "1"], 1):
            with self.subTest(end=end):
                run = self.run_in(args=["open", "20", "out.txt", "line", "20", "kept", "free", "6", "shown"] + end)
                self.assertEqual(run.status, status)
                self.assertEqual(run.stdout, records(" shown"))
                self.assertEqual(run.stderr, b"")
                self.assertEqual(run.files["out.txt"], records("kept"))

    def test_failure_report_closes_files_with_their_records(self):
        run = self.run_in(args=["open", "20", "out.txt", "line", "20", "kept",
                                "open", "81", "input.txt", "reals", "81", "1"])
        self.assertEqual(run.status, 24)
        self.assertEqual(run.stderr, probe_report(24, EOF_MESSAGE, 81, self.abspath("input.txt"),
                                                  "the file of unit 81 holds no record"))
        self.assertEqual(run.files["out.txt"], records("kept"))
        self.assertEqual(run.files["input.txt"], b"")  # created empty by the open

    def test_a_file_written_whole_takes_its_name_only_when_closed(self):
        # Closed in order, or at any end but a failure report: the new file
        # replaces the old one; a failure report leaves the old one and no
        # other file.
        old = records("old", "content")
        for ops, status, content in ((["close", "20", "end"], 0, records("new")), (["end"], 0, records("new")),
                                     (["status", "1"], 1, records("new")), (["fail", "38", "20"], 38, old)):
            with self.subTest(ops=ops):
                run = self.run_in({"out.csv": old}, args=["whole", "20", " out.csv ", "line", "20", "new"] + ops,
                                  dir=self.folder(" ".join(ops)))
                self.assertEqual(run.status, status)
                self.assertEqual(run.files, {"out.csv": content})

    def test_value_errors_name_the_record(self):
        cases = [
            ("1.5#", 59), ("abc", 59), ("2.0x", 59), ("1.2.3", 59), ("--1", 59), ("#", 59), ("0*3", 59),
            ("2.5*2", 59), ("x*3", 59),  # not repeat counts: only a whole number stands before the asterisk
            ("time", 64), ("F", 64), (".true.", 64), ("1e400", 64),
        ]
        for value, report in cases:
            with self.subTest(value=value):
                run = self.run_in({"data.txt": f"1\n\n2 {value}\n"}, args=["open", "192", "data.txt", "reals", "192", "3"])
                self.assertEqual(run.status, report)
                messages = {59: "free-format I/O syntax error", 64: "input conversion error"}
                self.assertEqual(run.stderr, probe_report(report, messages[report], 192, self.abspath("data.txt"),
                                                          f'record 3 of unit 192: value "{value}"'))

    def test_first_text_read_of_an_empty_file_or_a_lone_byte_order_mark(self):
        # Also under the sanitizers: the first read once searched a block that
        # had no storage yet.
        for content in (b"", b"\xef\xbb\xbf"):
            with self.subTest(content=content):
                run = self.run_in({"in.txt": content}, args=["open", "40", "in.txt", "text", "40", "5"])
                self.assertEqual(run.status, 24)
                self.assertEqual(run.stderr, probe_report(24, EOF_MESSAGE, 40, self.abspath("in.txt"),
                                                          "the file of unit 40 holds no record"))

    def test_value_after_the_last_item_is_not_read(self):
        run = self.run_in({"data.txt": "1.5 #\n"}, args=["open", "192", "data.txt", "reals", "192", "1"])
        self.assertEqual((run.status, run.stdout), (0, records("   1.50000000000000     ")))

    def test_open_refusals(self):
        (self.dir / "regular").write_text("x")
        (self.dir / "folder").mkdir()
        cases = [  # name, report, message, the platform's reason
            ("missing/x.txt", 29, "file not found", "No such file or directory"),
            ("regular/x.txt", 29, "file not found",
             "No such file or directory" if runs_under_wine() else "Not a directory"),
            ("n" * 300, 43, "file name specification error", "File name too long"),
        ]
        for name, report, message, reason in cases:
            with self.subTest(name=name[:20]):
                run = self.run_in(args=["open", "192", name, "reals", "192", "1"])
                self.assertEqual(run.status, report)
                self.assertEqual(run.stderr, probe_report(report, message, 192, self.abspath(name), reason))
                self.assertEqual(sorted(os.listdir(self.dir)), ["folder", "regular"], "nothing is created")
                self.assertEqual((self.dir / "regular").read_text(), "x")

    def test_a_nul_byte_in_a_name_never_opens_the_file_before_it(self):
        run = self.run_in(args=["open", "192", "data\\0.txt", "end"])
        self.assertEqual(run.status, 43)
        self.assertEqual(run.stderr, probe_report(43, "file name specification error", 192,
                                                  self.abspath("data") + "\\0.txt", "the file name holds a NUL byte"))
        self.assertEqual(sorted(os.listdir(self.dir)), [])

    def test_a_folder_given_as_a_file_is_a_read_error(self):
        (self.dir / "folder").mkdir()
        run = self.run_in(args=["open", "192", "folder", "reals", "192", "1"])
        # Windows refuses to open a folder; Linux opens it and refuses the read.
        if runs_under_wine():
            report, message, diagnosis = 30, "open failure", "Is a directory"
        else:
            report, message, diagnosis = 39, "error during read", "record 1 of unit 192: Is a directory"
        self.assertEqual(run.status, report)
        self.assertEqual(run.stderr, probe_report(report, message, 192, self.abspath("folder"), diagnosis))

    @unittest.skipUnless(os.path.exists("/dev/full"), "needs /dev/full")
    def test_a_refused_write_is_report_38_when_the_buffer_goes_out(self):
        os.symlink("/dev/full", self.dir / "full.txt")
        for end in (["close", "501"], ["end"]):  # at the file's close, or at the end of the run
            with self.subTest(end=end[0]):
                run = self.run_in(args=["open", "20", "kept.txt", "line", "20", "kept",
                                        "open", "501", "full.txt", "line", "501", "lost"] + end)
                self.assertEqual(run.status, 38)
                # The reason is the host's: wine passes on its own errno for /dev/full.
                reason = run.stderr.split(b"\r\n")[1].decode() if runs_under_wine() else "No space left on device"
                self.assertEqual(run.stderr,
                                 probe_report(38, "error during write", 501, self.abspath("full.txt"), reason))
                self.assertEqual(run.files["kept.txt"], records("kept"))

    def test_end_of_console_input(self):
        cases = [(b"", "the file of unit 5 holds no record"), (b"1 2", "end of file after record 1 of unit 5")]
        for stdin, diagnosis in cases:
            with self.subTest(stdin=stdin):
                run = self.run_in(stdin=stdin, args=["reals", "5", "3"])
                self.assertEqual(run.status, 24)
                self.assertEqual(run.stderr, probe_report(24, EOF_MESSAGE, 5, "stdin", diagnosis))

    def test_console_free_read_waits_past_empty_lines(self):
        run = self.run_in(stdin=b"\n\n 4.5\n", args=["reals", "5", "1"])
        self.assertEqual((run.status, run.stdout), (0, records("   4.50000000000000     ")))

    def test_closing_a_unit_never_opened_does_nothing(self):
        run = self.run_in(args=["close", "99", "end"])
        self.assertEqual((run.status, run.stderr), (0, b""))

    def test_a_file_that_gets_no_record_keeps_its_content(self):
        run = self.run_in({"old.txt": "old\r\n"}, args=["open", "501", "old.txt", "close", "501", "end"])
        self.assertEqual(run.files["old.txt"], b"old\r\n")


if __name__ == "__main__":
    unittest.main()
