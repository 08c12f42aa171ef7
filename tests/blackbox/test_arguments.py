"""The command line of both programs: --help, -h and --version are answered
and any other argument is refused, in each case before a file is touched;
without arguments the programs run as before."""

import re
import unittest
from pathlib import Path

from harness import ProgramTest

ROOT = Path(__file__).resolve().parents[2]
VERSION = re.search(r"project\(\w+ VERSION ([\d.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)

# A folder as the user has it: the input files, and waveform files of an
# earlier run that must survive.
FOLDER = {
    "input.txt": (ROOT / "examples" / "input.txt").read_bytes(),
    "input_fullbr.txt": (ROOT / "examples" / "input_fullbr.txt").read_bytes(),
    "ahi.txt": b"earlier run\r\n",
}

REFUSED = [  # arguments, the fault line's text
    (["--helpme"], 'unknown argument "--helpme"'),
    (["--HELP"], 'unknown argument "--HELP"'),
    (["-v"], 'unknown argument "-v"'),
    (["input.txt"], 'unknown argument "input.txt"'),
    ([""], 'unknown argument ""'),
]


class Arguments:
    """The cases, run for each program by the subclasses below."""

    NAME = ""
    REFUSED = []

    def assert_untouched(self, run):
        self.assertEqual(run.files, FOLDER, "the folder must be left as it was")

    def help_text(self) -> bytes:
        run = self.run_in(FOLDER, args=["--help"])
        self.assertEqual((run.status, run.stderr), (0, b""))
        return run.stdout

    def test_help_and_h_print_the_usage_text_on_stdout(self):
        text = self.help_text()
        self.assertTrue(text.startswith(f"Usage: {self.NAME} ".encode()), text[:80])
        self.assertIn(f"man {self.NAME}".encode(), text)
        self.assertIn(b"Exit status", text)
        lines = text.split(b"\r\n")
        self.assertEqual(lines[-1], b"", "every line ends with CR LF")
        for line in lines:
            self.assertNotIn(b"\r", line)
            self.assertNotIn(b"\n", line)
            self.assertLessEqual(len(line), 79, line)
        for args in (["--help"], ["-h"]):
            with self.subTest(args=args):
                run = self.run_in(FOLDER, args=args, stdin=b"")
                self.assertEqual((run.status, run.stdout, run.stderr), (0, text, b""))
                self.assert_untouched(run)

    def test_version(self):
        run = self.run_in(FOLDER, args=["--version"], stdin=b"")
        self.assertEqual((run.status, run.stdout, run.stderr), (0, f"{self.NAME} {VERSION}\r\n".encode(), b""))
        self.assert_untouched(run)

    def test_other_arguments_are_refused_with_status_2_before_any_file(self):
        usage = self.help_text()
        for args, fault in REFUSED + self.REFUSED:
            with self.subTest(args=args):
                run = self.run_in(FOLDER, args=args)
                self.assertEqual(run.status, 2)
                self.assertEqual(run.stdout, b"")
                self.assertEqual(run.stderr, f"{self.NAME}: {fault}\r\n".encode() + usage)
                self.assert_untouched(run)

    def test_an_argument_in_an_empty_folder_creates_no_file(self):
        for args in (["--help"], ["--version"], ["--nope"]):
            with self.subTest(args=args):
                run = self.run_in(args=args, dir=self.dir)
                self.assertEqual(run.files, {})


class HblossArguments(Arguments, ProgramTest):
    PROGRAM_ENV = "HBLOSS"
    NAME = "hbloss"
    # Without options of its own, hbloss takes one argument at most.
    REFUSED = [(["--help", "--version"], "takes at most one argument")]


class SinepwmArguments(Arguments, ProgramTest):
    PROGRAM_ENV = "SINEPWM"
    NAME = "sinepwm"
    # With options, --help, -h and --version stand alone, and the refusal
    # names the one given with others (the options' own refusals are in
    # test_sinepwm_modes.py).
    REFUSED = [(["--help", "--version"], "--help stands alone, with no other argument"),
               (["--legs", "3", "-h"], "-h stands alone, with no other argument"),
               (["--version", "--unipolar"], "--version stands alone, with no other argument"),
               (["--version=1"], "--version takes no value")]


if __name__ == "__main__":
    unittest.main()
