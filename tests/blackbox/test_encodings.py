"""Control files and tables saved as UTF-16 (Windows Notepad's "Unicode" and
"Unicode big endian"): each reads as its UTF-8 form does, with the same
console, the same files and the same reports, natively and under wine.
"""

import unittest
from pathlib import Path

from harness import ProgramTest, skip_under_wine

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"

# Each form of a UTF-8 text: the byte-order mark first, then the text.
FORMS = {
    "utf-16le": lambda text: b"\xff\xfe" + text.encode("utf-16-le"),
    "utf-16be": lambda text: b"\xfe\xff" + text.encode("utf-16-be"),
}


def line_ends(text: str, crlf: bool) -> str:
    text = text.replace("\r\n", "\n")
    return text.replace("\n", "\r\n") if crlf else text


class Hbloss(ProgramTest):
    PROGRAM_ENV = "HBLOSS"

    def same_run(self, files: dict, converted: tuple, stdin="\n\n"):
        """Runs hbloss on `files` as UTF-8 and then with the files named in
        `converted` in each UTF-16 form, with LF and with CR LF line ends:
        every run prints and leaves what the UTF-8 run does."""
        reference = self.run_in({n: t.encode() for n, t in files.items()}, stdin=stdin, dir=self.folder("utf-8"))
        for form, encode in FORMS.items():
            for crlf in (False, True):
                with self.subTest(form=form, crlf=crlf):
                    where = self.folder(f"{form}-{crlf}")
                    given = {
                        n: encode(line_ends(t, crlf)) if n in converted else line_ends(t, crlf).encode()
                        for n, t in files.items()
                    }
                    run = self.run_in(given, stdin=stdin, dir=where)
                    self.assertEqual(run.status, reference.status, run.stderr)
                    self.assertEqual(run.stdout, reference.stdout)
                    self.assertEqual(
                        run.stderr.replace(self.abspath("", where).encode(), b"DIR"),
                        reference.stderr.replace(self.abspath("", reference.dir).encode(), b"DIR"),
                    )
                    written = {n: b for n, b in run.files.items() if n not in given}
                    self.assertEqual(written, {n: b for n, b in reference.files.items() if n not in files})
        return reference

    def test_the_example_table_and_its_control_file(self):
        files = {
            "input.txt": (EXAMPLES / "input.txt").read_text(),
            "halfbridge_table.txt": (EXAMPLES / "halfbridge_table.txt").read_text(),
        }
        reference = self.same_run(files, ("input.txt", "halfbridge_table.txt"))
        self.assertEqual(reference.status, 0)
        self.assertIn(b"Power loss for low side (W)=", reference.stdout)

    def test_a_stepped_table_by_trace_names_with_its_csv(self):
        table = (EXAMPLES / "sweep" / "sweep_table.txt").read_text()
        # A step parameter beyond ASCII, for the CSV's column name.
        table = table.replace("Rload=", "R\u00b5=")
        files = {"input.txt": (EXAMPLES / "sweep" / "input.txt").read_text(), "sweep_table.txt": table}
        reference = self.same_run(files, ("input.txt", "sweep_table.txt"))
        self.assertEqual(reference.status, 0)
        self.assertIn("R\u00b5".encode(), reference.files["sweep_table.txt.runs.csv"])

    TABLE = "time a b c d e f\n0 48 1 2 3 4 5\n1e-3 48 1 2 3 4 5\n"
    CONTROL = "{name}\n{t1}\ntime V_bus V_sw V_load I_hi I_lo I_load\n"

    @skip_under_wine("a file name beyond ASCII goes through the Windows code page")
    def test_a_name_beyond_ascii(self):
        name = "table \u00b5.txt"
        ok = self.same_run({"input.txt": self.CONTROL.format(name=name, t1="0"), name: self.TABLE}, ("input.txt",))
        self.assertEqual(ok.status, 0)

    def test_a_value_that_is_no_number(self):
        control = self.CONTROL.format(name="table.txt", t1="0\u00b5s")
        bad = self.same_run({"input.txt": control, "table.txt": self.TABLE}, ("input.txt",))
        self.assertEqual(bad.status, 59)
        self.assertIn(b'value "0??s"', bad.stderr)


class Sinepwm(ProgramTest):
    PROGRAM_ENV = "SINEPWM"

    def test_the_example_parameters(self):
        text = (EXAMPLES / "input_fullbr.txt").read_text()
        reference = self.run_in({"input_fullbr.txt": text.encode()}, dir=self.folder("utf-8"))
        self.assertEqual(reference.status, 0, reference.stderr)
        for form, encode in FORMS.items():
            for crlf in (False, True):
                with self.subTest(form=form, crlf=crlf):
                    run = self.run_in({"input_fullbr.txt": encode(line_ends(text, crlf))}, dir=self.folder(form))
                    self.assertEqual((run.status, run.stdout, run.stderr), (0, reference.stdout, b""))
                    waves = {n: b for n, b in run.files.items() if n != "input_fullbr.txt"}
                    self.assertEqual(waves, {n: b for n, b in reference.files.items() if n != "input_fullbr.txt"})


if __name__ == "__main__":
    unittest.main()
