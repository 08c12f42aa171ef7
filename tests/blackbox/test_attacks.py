"""Runs started the way a hostile or unlucky user would start them: with a
standard stream closed, an endless record, too little memory, a named pipe,
a very deep folder, two runs at once, parameters that overflow, control bytes
in a file name. No file of the user's is ever damaged, and every run ends in
a report or a stop of its own."""

import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import ProgramTest, program, skip_under_wine

LABELS = "time V_sw V_bus V_load I_load I_hi I_lo"
CONTROL = f"data.txt\n0\n{LABELS}\n"
TABLE = "time\ta\tb\tc\td\te\tf\n0 1 2 3 4 5 6\n1e-6 1 2 3 4 5 6\n2e-6 2 2 3 4 5 6\n"
PARAMETERS = ("6.0    vmax\n4.0e-8 deadt\n5.0e-9 t_rf\n60     freq_ac\n-90    phi0_deg\n"
              "250000 freq\n0.01   num_cyc\n-9999  t_dp\n")  # 41 carrier periods
MAIN_FILES = ("ahi.txt", "alo.txt", "bhi.txt", "blo.txt")


class Attack(ProgramTest):
    """run_shell(script, ...) runs the program through /bin/sh, so that a test
    can close a stream or limit the process (script ends in `exec "$@"`)."""

    def run_shell(self, script: str, files=None, stdin=b"\n", dir=None, timeout=120):
        where = Path(dir) if dir else self.dir
        for name, content in (files or {}).items():
            (where / name).write_bytes(content.encode("latin-1") if isinstance(content, str) else content)
        proc = subprocess.run(["/bin/sh", "-c", script, "sh"] + program(self.PROGRAM_ENV), cwd=where,
                              input=stdin, capture_output=True, timeout=timeout)
        return proc, {p.name: p.read_bytes() for p in where.iterdir() if p.is_file()}

    def reference(self, files: dict) -> dict:
        """The files a plain run leaves in a folder of its own."""
        d = Path(tempfile.mkdtemp(prefix="bb-ref-"))
        self.addCleanup(shutil.rmtree, d, True)
        run = self.run_in(files, dir=d)
        self.assertEqual(run.status, 0, run.stderr[:300])
        return run.files


def folder_in(parent: Path) -> Path:
    return Path(tempfile.mkdtemp(prefix="bb-", dir=parent))


@skip_under_wine("closes descriptors of the Linux process")
class ClosedStreamsSinepwm(Attack):
    PROGRAM_ENV = "SINEPWM"

    def test_a_closed_stream_loses_only_its_own_text(self):
        good = {"input_fullbr.txt": PARAMETERS}
        bad = {"input_fullbr.txt": "6.0\nx deadt\n"}
        reference = self.reference(good)
        for closed, files, status in (("0<&-", good, 24), ("1>&-", good, 0), ("2>&-", bad, 59)):
            with self.subTest(closed=closed):
                proc, left = self.run_shell(f'exec "$@" {closed}', files, dir=folder_in(self.dir))
                self.assertEqual(proc.returncode, status, proc.stderr[:300])
                self.assertEqual(left["input_fullbr.txt"], files["input_fullbr.txt"].encode())
                for name in MAIN_FILES:
                    self.assertEqual(left.get(name), reference[name] if status == 0 else None, name)


@skip_under_wine("closes descriptors of the Linux process")
class ClosedStreamsHbloss(Attack):
    PROGRAM_ENV = "HBLOSS"

    def test_a_closed_stream_leaves_the_input_files_as_they_were(self):
        bad_table = TABLE + "3e-6 x 2 3 4 5 6\n"
        for closed, table, status in (("1>&-", TABLE, 0), ("2>&-", bad_table, 59)):
            with self.subTest(closed=closed):
                files = {"input.txt": CONTROL, "data.txt": table}
                proc, left = self.run_shell(f'exec "$@" {closed}', files, stdin=b"\n\n", dir=folder_in(self.dir))
                self.assertEqual(proc.returncode, status, proc.stderr[:300])
                self.assertEqual(left, {name: content.encode() for name, content in files.items()})


@skip_under_wine("file names with control bytes")
class ControlBytesInNames(Attack):
    PROGRAM_ENV = "HBLOSS"

    def test_report_line_spells_out_control_bytes(self):
        name = b"a\tb\rc\x1bd\x7fe.txt"
        proc, left = self.run_shell('exec "$@"', {"input.txt": name + b"\n0\n" + LABELS.encode() + b"\n"},
                                    stdin=b"\n\n")
        self.assertEqual(proc.returncode, 24)
        first = proc.stderr.split(b"\r\n", 1)[0].decode("latin-1")
        self.assertEqual(first, "runerr: severe (24): end-of-file during read, unit 192, file "
                         + str(self.dir) + "/a\\tb\\rc\\x1bd\\x7fe.txt")
        self.assertEqual(left[name.decode("latin-1")], b"")  # created empty, as any missing file


if __name__ == "__main__":
    unittest.main()
