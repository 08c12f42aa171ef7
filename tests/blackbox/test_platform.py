"""Bytes and names where Windows and Linux differ underneath, through
freefmt_probe: the Windows build (run under wine) must give the same console
and file bytes, and report paths in the Windows form."""

import unittest

from harness import TRACEBACK_HEADING, ProgramTest, failure_report, records, runs_under_wine

PROBE_ROUTINE = "freefmt_probe    main             freefmt_probe"


class PlatformBytes(ProgramTest):
    PROGRAM_ENV = "FREEFMT_PROBE"

    def test_records_end_with_one_cr_lf_on_the_console_and_in_files(self):
        run = self.run_in(args=["line", "6", "a", "free", "6", "b", "open", "20", "out.txt", "line", "20", "c", "end"])
        self.assertEqual(run.status, 0)
        self.assertEqual(run.stdout, b"a\r\n b\r\n")
        self.assertEqual(run.files["out.txt"], b"c\r\n")

    def test_cr_lf_and_lf_read_alike_and_other_bytes_stand(self):
        # A CR inside a record and a 0x1A byte are data, not line end or file end.
        data = b"x\r\ny\n\x1a z\na\rb\r\nlast"
        run = self.run_in({"data.txt": data}, args=["open", "30", "data.txt"] + ["text", "30", "4"] * 5)
        self.assertEqual(run.status, 0)
        self.assertEqual(run.stdout, records("[x   ]", "[y   ]", b"[\x1a z ]", b"[a\rb ]", "[last]"))

    def test_console_input_with_cr_lf(self):
        run = self.run_in(stdin=b"ab\r\n1.5\r\n", args=["text", "5", "3", "reals", "5", "1"])
        self.assertEqual(run.status, 0)
        self.assertEqual(run.stdout, records("[ab ]", "   1.50000000000000     "))

    def test_an_absolute_name_is_shown_as_an_absolute_path(self):
        name = str(self.dir / "missing" / "x.txt")
        run = self.run_in(args=["open", "192", name, "end"])
        self.assertEqual(run.status, 29)
        self.assertEqual(run.stderr, failure_report(29, "file not found", 192, self.abspath("missing/x.txt"),
                                                    "No such file or directory", TRACEBACK_HEADING, PROBE_ROUTINE))


@unittest.skipUnless(runs_under_wine(), "Windows file names: only for the Windows build under wine")
class WindowsNames(ProgramTest):
    PROGRAM_ENV = "FREEFMT_PROBE"

    def test_open_refusals_of_windows_names(self):
        cases = [  # name, report, message, path shown, the platform's reason
            ("a?b.txt", 43, "file name specification error", self.abspath("a?b.txt"), "Invalid argument"),
            ("a<b.txt", 43, "file name specification error", self.abspath("a<b.txt"), "Invalid argument"),
            ("Q:\\x.txt", 42, "no such device", "Q:\\x.txt", "No such device"),
            ("Q:/x.txt", 42, "no such device", "Q:\\x.txt", "No such device"),
        ]
        for name, report, message, shown, reason in cases:
            with self.subTest(name=name):
                run = self.run_in(args=["open", "192", name, "end"])
                self.assertEqual(run.status, report)
                self.assertEqual(run.stderr,
                                 failure_report(report, message, 192, shown, reason, TRACEBACK_HEADING, PROBE_ROUTINE))

    def test_a_name_with_a_drive_is_shown_as_given(self):
        name = "Z:" + str(self.dir / "out.txt").replace("/", "\\")
        run = self.run_in(args=["open", "192", name, "line", "192", "kept", "fail", "30", "192"])
        self.assertEqual(run.status, 30)
        self.assertEqual(run.stderr, failure_report(30, "open failure", 192, name, TRACEBACK_HEADING, PROBE_ROUTINE))
        self.assertEqual(run.files["out.txt"], records("kept"))


if __name__ == "__main__":
    unittest.main()
