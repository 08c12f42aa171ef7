"""Runs started the way a hostile or unlucky user would start them: with a
standard stream closed, an endless record, too little memory, a named pipe,
a very deep folder, two runs at once, parameters that overflow, control bytes
in a file name. No file of the user's is ever damaged, and every run ends in
a report or a stop of its own."""

import fcntl
import os
import re
import signal
import subprocess
import threading
import time
import unittest
from pathlib import Path

from harness import (SINEPWM_RUN, TRACEBACK_HEADING, WRITING_A_PERIOD, ProgramTest, failure_report, limited, program,
                     records, runs_under_wine, skip_under_wine)
from test_hbloss import CREATED_TABLE

LABELS = "time V_sw V_bus V_load I_load I_hi I_lo"
CONTROL = f"data.txt\n0\n{LABELS}\n"
TABLE = "time\ta\tb\tc\td\te\tf\n0 1 2 3 4 5 6\n1e-6 1 2 3 4 5 6\n2e-6 2 2 3 4 5 6\n"
PARAMETERS = ("6.0    vmax\n4.0e-8 deadt\n5.0e-9 t_rf\n6000   freq_ac\n-90    phi0_deg\n"
              "250000 freq\n1      num_cyc\n-9999  t_dp\n")  # 41 carrier periods
MAIN_FILES = ("ahi.txt", "alo.txt", "bhi.txt", "blo.txt")
PULSE_FILES = ("alo1.txt", "alo2.txt", "ahi1.txt", "ahi2.txt", "blo1.txt", "blo2.txt", "bhi1.txt", "bhi2.txt")
MAX_RECORD = 1 << 28
EOF, SYNTAX = "end-of-file during read", "free-format I/O syntax error"
# The traceback line of hbloss's outermost routine (sinepwm's is in harness).
HBLOSS_RUN = "hbloss           llcloop          llcloop"
# A closed standard output: the first console line is a refused write.
CLOSED_STDOUT_SINEPWM = failure_report(38, "error during write", 6, "stdout", "Bad file descriptor", TRACEBACK_HEADING,
                                       SINEPWM_RUN)
CLOSED_STDOUT_HBLOSS = failure_report(38, "error during write", 6, "stdout", "Bad file descriptor", TRACEBACK_HEADING,
                                      HBLOSS_RUN)
# Built with the address sanitizer: its allocator ends the process itself
# when memory runs out, and it needs far more address space than any limit.
SANITIZED = os.environ.get("HBT_SANITIZED") == "1"
# Address space a run may use, so that a regression cannot take the machine's
# memory (not under the sanitizers, which reserve terabytes of it).
SAFETY = "" if SANITIZED else "ulimit -v 2000000; "


class Attack(ProgramTest):
    """run_shell(script, ...) runs the program through /bin/sh, so that a test
    can close a stream or limit the process (script ends in `exec "$@"`)."""

    def run_shell(self, script: str, files=None, stdin=b"\n", dir=None, timeout=120):
        """stdin: the console input's bytes, or a file to read it from."""
        where = Path(dir) if dir else self.dir
        for name, content in (files or {}).items():
            (where / name).write_bytes(content.encode("latin-1") if isinstance(content, str) else content)
        console = {"input": stdin} if isinstance(stdin, bytes) else {"stdin": stdin}
        proc = subprocess.run(limited(["/bin/sh", "-c", script, "sh"] + program(self.PROGRAM_ENV)), cwd=where,
                              capture_output=True, timeout=timeout, **console)
        return proc, {p.name: p.read_bytes() for p in where.iterdir() if p.is_file()}

    def reference(self, files: dict, stdin=b"\n") -> dict:
        """The files a plain run leaves in a folder of its own."""
        run = self.run_in(files, stdin=stdin, dir=self.folder("reference"))
        self.assertEqual(run.status, 0, run.stderr[:300])
        return run.files


@skip_under_wine("closes descriptors of the Linux process")
class ClosedStreamsSinepwm(Attack):
    PROGRAM_ENV = "SINEPWM"

    def test_a_closed_stream_loses_only_its_own_text(self):
        good = {"input_fullbr.txt": PARAMETERS}
        bad = {"input_fullbr.txt": "6.0\nx deadt\n"}
        reference = self.reference(good)
        no_console = failure_report(24, EOF, 5, "stdin", "the file of unit 5 holds no record", TRACEBACK_HEADING,
                                    SINEPWM_RUN)
        # stdout closed: the banner is a refused write. stderr closed: the
        # report is lost, and goes into no file either.
        for closed, files, status, stderr in (("0<&-", good, 24, no_console), ("1>&-", good, 38, CLOSED_STDOUT_SINEPWM),
                                              ("2>&-", bad, 59, b"")):
            with self.subTest(closed=closed):
                proc, left = self.run_shell(f'exec "$@" {closed}', files, dir=self.folder(closed))
                self.assertEqual((proc.returncode, proc.stderr), (status, stderr))
                self.assertEqual(left["input_fullbr.txt"], files["input_fullbr.txt"].encode())
                for name in MAIN_FILES:
                    self.assertEqual(left.get(name), reference[name] if status == 0 else None, name)


@skip_under_wine("closes descriptors of the Linux process")
class ClosedStreamsHbloss(Attack):
    PROGRAM_ENV = "HBLOSS"

    def test_a_closed_stream_leaves_the_input_files_as_they_were(self):
        bad_table = TABLE + "3e-6 x 2 3 4 5 6\n"
        no_console = failure_report(24, EOF, 5, "stdin", "the file of unit 5 holds no record", TRACEBACK_HEADING,
                                    HBLOSS_RUN)
        for closed, table, status, stderr in (("0<&-", TABLE, 24, no_console), ("1>&-", TABLE, 38, CLOSED_STDOUT_HBLOSS),
                                              ("2>&-", bad_table, 59, b"")):
            with self.subTest(closed=closed):
                files = {"input.txt": CONTROL, "data.txt": table}
                proc, left = self.run_shell(f'exec "$@" {closed}', files, stdin=b"\n\n", dir=self.folder(closed))
                self.assertEqual((proc.returncode, proc.stderr), (status, stderr))
                self.assertEqual(left, {name: content.encode() for name, content in files.items()})


@skip_under_wine("file names with control bytes")
class ControlBytesInNames(Attack):
    PROGRAM_ENV = "HBLOSS"

    def test_report_line_spells_out_control_bytes(self):
        name = b"a\tb\rc\x1bd\x7fe.txt"
        proc, left = self.run_shell('exec "$@"', {"input.txt": name + b"\n0\n" + LABELS.encode() + b"\n"},
                                    stdin=b"\n\n")
        self.assertEqual(proc.returncode, 24)
        self.assertEqual(proc.stderr, failure_report(24, EOF, 192, str(self.dir) + "/a\\tb\\rc\\x1bd\\x7fe.txt",
                                                     CREATED_TABLE, TRACEBACK_HEADING,
                                                     "hbloss           TextTable        text_table", HBLOSS_RUN))
        self.assertEqual(left[name.decode("latin-1")], b"")  # created empty, as any missing file


@skip_under_wine("uses /dev/zero")
class EndlessRecord(Attack):
    """A file without line ends: the record is cut off at its cap with report
    59, whether the read needs the whole record or only its start."""

    def assert_too_long(self, proc, unit: int, path: str, *routines):
        self.assertEqual(proc.returncode, 59, proc.stderr[:300])
        self.assertEqual(proc.stderr, failure_report(59, SYNTAX, unit, path,
                                                     f"record 1 of unit {unit} is longer than {MAX_RECORD} characters",
                                                     TRACEBACK_HEADING, *routines))

    def test_sinepwm_parameter_file_and_console(self):
        self.PROGRAM_ENV = "SINEPWM"
        (self.dir / "input_fullbr.txt").symlink_to("/dev/zero")
        proc, left = self.run_shell(SAFETY + 'exec "$@"')
        self.assert_too_long(proc, 15, self.abspath("input_fullbr.txt"), SINEPWM_RUN)
        self.assertEqual(os.listdir(self.dir), ["input_fullbr.txt"])
        with open("/dev/zero", "rb") as zero:
            proc, left = self.run_shell(SAFETY + 'exec "$@"', {"input_fullbr.txt": PARAMETERS}, stdin=zero,
                                        dir=self.folder("console"))
        self.assert_too_long(proc, 5, "stdin", SINEPWM_RUN)
        self.assertEqual(sorted(left), ["input_fullbr.txt"])

    def test_hbloss_data_table(self):
        self.PROGRAM_ENV = "HBLOSS"
        (self.dir / "data.txt").symlink_to("/dev/zero")
        proc, _ = self.run_shell(SAFETY + 'exec "$@"', {"input.txt": CONTROL}, stdin=b"\n\n")
        self.assert_too_long(proc, 192, self.abspath("data.txt"), "hbloss           TextTable        text_table",
                             HBLOSS_RUN)


PROBE_ROUTINE = "freefmt_probe    main             freefmt_probe"


class RecordCap(Attack):
    """The cap itself, through freefmt_probe, on sparse files of NUL bytes."""

    PROGRAM_ENV = "FREEFMT_PROBE"

    def file_with_record_of(self, length: int, line_end: bytes) -> str:
        with open(self.dir / "long.txt", "wb") as f:
            f.seek(length)
            f.write(line_end + b"next\n")
        return "long.txt"

    def test_a_record_of_the_cap_is_read_and_one_more_character_is_refused(self):
        for line_end in (b"\r\n", b"\n"):
            with self.subTest(line_end=line_end):
                name = self.file_with_record_of(MAX_RECORD, line_end)
                run = self.run_in(args=["open", "30", name, "text", "30", "3", "text", "30", "4"])
                self.assertEqual((run.status, run.stdout), (0, b"[\0\0\0]\r\n[next]\r\n"), run.stderr[:300])
        name = self.file_with_record_of(MAX_RECORD + 1, b"\n")
        for read in (["text", "30", "3"], ["skip", "30"], ["reals", "30", "1"]):
            with self.subTest(read=read[0]):
                run = self.run_in(args=["open", "30", name] + read)
                self.assertEqual(run.status, 59)
                diagnosis = f"record 1 of unit 30 is longer than {MAX_RECORD} characters"
                self.assertEqual(run.stderr, failure_report(59, SYNTAX, 30, self.abspath(name), diagnosis,
                                                            TRACEBACK_HEADING, PROBE_ROUTINE))


@skip_under_wine("limits the process with ulimit")
@unittest.skipIf(SANITIZED, "the address sanitizer's allocator ends the process itself when memory runs out")
class OutOfMemory(Attack):
    """An allocation that fails ends the run with report 41, naming what was
    being read; the files are closed as at any failure."""

    LIMIT = 'ulimit -v 65536; exec "$@"'  # 64 MiB of address space
    OUT_OF_MEMORY = "runerr: severe (41): insufficient virtual memory"  # names no file: none is at fault

    def sparse(self, name: str, start: bytes, size: int):
        with open(self.dir / name, "wb") as f:
            f.write(start)
            f.truncate(size)

    def test_a_record_larger_than_the_memory(self):
        self.PROGRAM_ENV = "SINEPWM"
        self.sparse("input_fullbr.txt", b"", 100 << 20)  # 100 MiB of NUL bytes without a line end
        proc, left = self.run_shell(self.LIMIT)
        self.assertEqual(proc.returncode, 41, proc.stderr[:300])
        reading = "while reading record 1 of unit 15, file " + self.abspath("input_fullbr.txt")
        self.assertEqual(proc.stderr, records(self.OUT_OF_MEMORY, reading, TRACEBACK_HEADING, SINEPWM_RUN))
        self.assertEqual(sorted(left), ["input_fullbr.txt"])

    def test_a_table_of_more_points_than_the_memory_holds(self):
        # Through a pipe, which cannot be read twice, every point is kept; a
        # regular file is summed as it is read and needs no room per point.
        self.PROGRAM_ENV = "HBLOSS"
        rows = "".join(f"{i}e-9 1 2 3 4 5 6\n" for i in range(20000)) * 100  # 2,000,000 points, 112 MB
        os.mkfifo(self.dir / "data.txt")
        proc, left = self.run_shell('cat rows.txt > data.txt & ' + self.LIMIT,
                                    {"input.txt": CONTROL, "rows.txt": LABELS + "\n" + rows}, stdin=b"\n\n")
        self.assertEqual(proc.returncode, 41, proc.stderr[:300])
        # The point the memory ran out at depends on the allocator.
        report = records(self.OUT_OF_MEMORY, "NUMBER points kept from the table", TRACEBACK_HEADING,
                         "hbloss           read_table       llcloop", "hbloss           report_runs      llcloop",
                         HBLOSS_RUN)
        self.assertRegex(proc.stderr, b"\\A" + re.escape(report).replace(b"NUMBER", rb"[1-9]\d*") + b"\\Z")

        folder = self.folder("enough memory")
        proc, _ = self.run_shell(self.LIMIT, {"input.txt": CONTROL, "data.txt": LABELS + "\n" + rows}, stdin=b"\n\n",
                                 dir=folder)
        self.assertEqual(proc.returncode, 0, proc.stderr[:300])
        self.assertIn(b" Power loss for low side (W)=", proc.stdout)


@skip_under_wine("limits the address space of the Linux process")
@unittest.skipIf(SANITIZED, "the sanitizers need far more address space than the limit")
class NoRoomForASecondThread(Attack):
    """sinepwm solves the carrier periods in a second thread where one can be
    started, and in its only thread where none can: the same files and the
    same console either way."""

    PROGRAM_ENV = "SINEPWM"

    def test_the_same_run_without_a_second_thread(self):
        # A thread's stack takes 64 MiB of the 32 MiB of address space.
        for args in ("", " --legs 3 --third-harmonic"):
            with self.subTest(args=args):
                files = {"input_fullbr.txt": PARAMETERS}
                free, free_files = self.run_shell('exec "$@"' + args, files, dir=self.folder("free" + args))
                one, one_files = self.run_shell('ulimit -s 65536; ulimit -v 32768; exec "$@"' + args, files,
                                                dir=self.folder("one thread" + args))
                self.assertEqual((one.returncode, one.stderr, one.stdout), (0, b"", free.stdout))
                self.assertEqual(one_files, free_files)
                self.assertEqual(len(one_files), 7 if args else 5)


@skip_under_wine("named pipes of the Linux host")
class NamedPipes(Attack):
    """A named pipe is read to its writer's end, like any file."""

    def pipe(self, name: str, content: bytes) -> threading.Thread:
        path = self.dir / name
        os.mkfifo(path)

        def write():
            with open(path, "wb") as f:
                f.write(content)

        writer = threading.Thread(target=write, daemon=True)
        writer.start()
        # Should the program never open the pipe, the writer is let go.
        self.addCleanup(lambda: writer.is_alive() and os.close(os.open(path, os.O_RDONLY | os.O_NONBLOCK)))
        return writer

    def test_a_parameter_file_that_ends_early(self):
        self.PROGRAM_ENV = "SINEPWM"
        writer = self.pipe("input_fullbr.txt", b"6.0 vmax\n")
        proc, left = self.run_shell('exec "$@"', timeout=30)
        writer.join(5)
        self.assertEqual(proc.returncode, 24, proc.stderr[:300])
        self.assertEqual(proc.stderr, failure_report(24, EOF, 15, self.abspath("input_fullbr.txt"),
                                                     "end of file after record 1 of unit 15", TRACEBACK_HEADING,
                                                     SINEPWM_RUN))
        self.assertTrue((self.dir / "input_fullbr.txt").is_fifo())
        self.assertEqual(left, {})

    def test_a_control_file_and_a_data_table_read_to_their_ends(self):
        self.PROGRAM_ENV = "HBLOSS"
        plain = self.run_in({"input.txt": CONTROL, "data.txt": TABLE}, stdin=b"\n\n", dir=self.folder("plain"))
        writers = [self.pipe("input.txt", CONTROL.encode()), self.pipe("data.txt", TABLE.encode())]
        proc, _ = self.run_shell('exec "$@"', stdin=b"\n\n", timeout=30)
        for writer in writers:
            writer.join(5)
        self.assertEqual((proc.returncode, proc.stderr), (0, b""))
        self.assertEqual(proc.stdout, plain.stdout)


    def test_an_empty_table_through_a_pipe_ends_the_file(self):
        self.PROGRAM_ENV = "HBLOSS"
        writer = self.pipe("data.txt", b"")
        proc, _ = self.run_shell('exec "$@"', {"input.txt": CONTROL}, stdin=b"\n\n", timeout=30)
        writer.join(5)
        self.assertEqual(proc.returncode, 24)
        self.assertEqual(proc.stderr, failure_report(24, EOF, 192, self.abspath("data.txt"),
                                                     "the file of unit 192 holds no record", TRACEBACK_HEADING,
                                                     "hbloss           TextTable        text_table", HBLOSS_RUN))

    def test_a_stepped_table_through_a_pipe_keeps_its_blocks(self):
        # Beside a named pipe in a folder the CSV is written as beside a file;
        # beside /dev/fd/N it cannot be, and the console says so.
        self.PROGRAM_ENV = "HBLOSS"
        table = stepped_table(3).encode()
        plain = self.run_in({"input.txt": CONTROL, "data.txt": table}, stdin=b"\n\n", dir=self.folder("plain"))
        writer = self.pipe("data.txt", table)
        proc, left = self.run_shell('exec "$@"', {"input.txt": CONTROL}, stdin=b"\n\n", timeout=30)
        writer.join(5)
        self.assertEqual((proc.returncode, proc.stderr, proc.stdout), (0, b"", plain.stdout))
        self.assertEqual(left["data.txt.runs.csv"], plain.files["data.txt.runs.csv"])

        folder = self.folder("descriptor")
        read_end, write_end = os.pipe()
        (folder / "input.txt").write_bytes(CONTROL.replace("data.txt", f"/dev/fd/{read_end}").encode())
        feeder = threading.Thread(target=lambda: (os.write(write_end, table), os.close(write_end)), daemon=True)
        feeder.start()
        try:
            proc = subprocess.run(limited(program(self.PROGRAM_ENV)), cwd=folder, input=b"\n\n", capture_output=True,
                                  timeout=30, pass_fds=(read_end,))
        finally:
            os.close(read_end)
        feeder.join(5)
        note = plain.stdout.replace(b" Runs written to data.txt.runs.csv", b" Note: no runs CSV for a table read from a pipe")
        self.assertNotEqual(note, plain.stdout)
        self.assertEqual((proc.returncode, proc.stderr, proc.stdout), (0, b"", note))
        self.assertEqual(os.listdir(folder), ["input.txt"])


@skip_under_wine("a folder deeper than Linux paths reach")
class DeepFolder(Attack):
    """A folder whose absolute path is longer than the platform's paths: the
    old content of a waveform file is cut through the open file."""

    PROGRAM_ENV = "SINEPWM"

    def test_waveform_files_in_a_folder_beyond_4095_bytes(self):
        fd = os.open(self.dir, os.O_RDONLY | os.O_DIRECTORY)
        for _ in range(22):  # 22 names of 200 characters
            os.mkdir("d" * 200, dir_fd=fd)
            inner = os.open("d" * 200, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = inner
        self.addCleanup(os.close, fd)

        def put(name: str, content: bytes):
            f = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644, dir_fd=fd)
            os.write(f, content)
            os.close(f)

        def get(name: str) -> bytes:
            f = os.open(name, os.O_RDONLY, dir_fd=fd)
            content = b""
            while chunk := os.read(f, 1 << 20):
                content += chunk
            os.close(f)
            return content

        put("input_fullbr.txt", PARAMETERS.encode())
        for name in MAIN_FILES:
            put(name, b"old content\n" * 10000)
        proc = subprocess.run(program(self.PROGRAM_ENV), preexec_fn=lambda: os.fchdir(fd), input=b"\n",
                              capture_output=True, timeout=120)
        self.assertEqual(proc.returncode, 0, proc.stderr[:300])
        reference = self.reference({"input_fullbr.txt": PARAMETERS})
        for name in MAIN_FILES:
            self.assertEqual(len(reference[name]), (6 + 5 * 40) * 44, name)
            self.assertEqual(get(name), reference[name], name)


@skip_under_wine("a sealed memory file of the Linux host")
@unittest.skipUnless(hasattr(os, "memfd_create") and hasattr(fcntl, "F_SEAL_SHRINK"), "needs sealed memory files")
class RefusedCut(Attack):
    """A waveform file whose old content cannot be cut: the report gives the
    reason of the call that failed, and no file loses its old content."""

    PROGRAM_ENV = "SINEPWM"
    OLD = b"old content\n" * 100

    def sealed_file(self, name: str) -> int:
        """A memory file holding OLD, sealed against shrinking, reached as
        `name` through a link: it opens for writing like any file, but refuses
        to be cut. Its descriptor, to read what it holds at the end."""
        sealed = os.memfd_create(name, os.MFD_ALLOW_SEALING)
        self.addCleanup(os.close, sealed)
        os.write(sealed, self.OLD)
        fcntl.fcntl(sealed, fcntl.F_ADD_SEALS, fcntl.F_SEAL_SHRINK)
        (self.dir / name).symlink_to(f"/proc/{os.getpid()}/fd/{sealed}")
        return sealed

    def test_the_reason_of_a_refused_cut_is_reported(self):
        old = self.OLD
        sealed = self.sealed_file("ahi.txt")
        proc, left = self.run_shell('exec "$@"', {"input_fullbr.txt": PARAMETERS, "alo.txt": old})
        self.assertEqual(proc.returncode, 38, proc.stderr[:300])
        self.assertEqual(proc.stderr, failure_report(38, "error during write", 501, self.abspath("ahi.txt"),
                                                     "Operation not permitted", TRACEBACK_HEADING,
                                                     *WRITING_A_PERIOD))
        self.assertEqual(os.pread(sealed, 2 * len(old), 0), old)
        self.assertEqual(left["alo.txt"], old)

    def test_a_later_file_refusing_its_cut_ends_the_run_at_the_first_period(self):
        # alo2.txt (702) is the sixth file of the first period: the five before
        # it are cut and hold that period's six records, those after it keep
        # their old content, however far the run got before the refusal was
        # seen (4,166 periods: blocks of every file would follow).
        parameters = PARAMETERS.replace("6000   freq_ac", "60     freq_ac").replace("-9999  t_dp", "1.0e-8 t_dp")
        old = self.OLD
        sealed = self.sealed_file("alo2.txt")
        later = PULSE_FILES[2:]
        proc, left = self.run_shell('exec "$@"', {"input_fullbr.txt": parameters, **{n: old for n in later}})
        self.assertEqual(proc.returncode, 38, proc.stderr[:300])
        self.assertEqual(proc.stderr, failure_report(38, "error during write", 702, self.abspath("alo2.txt"),
                                                     "Operation not permitted", TRACEBACK_HEADING,
                                                     *WRITING_A_PERIOD))
        reference = self.reference({"input_fullbr.txt": parameters})
        for name in MAIN_FILES + PULSE_FILES[:1]:
            self.assertGreater(len(reference[name]), 8 << 16, name)  # eight blocks and more
            self.assertEqual(left[name], reference[name][:6 * 44], name)
        self.assertEqual(os.pread(sealed, 2 * len(old), 0), old)
        for name in later:
            self.assertEqual(left[name], old, name)


@skip_under_wine("holds a lock of the Linux host")
class TwoRunsAtOnce(Attack):
    """A waveform file that another run holds ends the second run with
    report 30 before it cuts any file."""

    PROGRAM_ENV = "SINEPWM"

    def test_a_held_waveform_file_is_refused_before_any_file_is_cut(self):
        old = {name: f"old {name}\n".encode() for name in MAIN_FILES + PULSE_FILES}
        with_pulses = PARAMETERS.replace("-9999  t_dp", "1e-8   t_dp")
        for name, content in old.items():
            (self.dir / name).write_bytes(content)
        # Held as the first run holds it; blo.txt is the last file opened.
        with open(self.dir / "blo.txt", "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            proc, left = self.run_shell('exec "$@"', {"input_fullbr.txt": with_pulses})
        self.assertEqual(proc.returncode, 30, proc.stderr[:300])
        self.assertEqual(proc.stderr, failure_report(30, "open failure", 504, self.abspath("blo.txt"),
                                                     "the file is locked by another run", TRACEBACK_HEADING,
                                                     "sinepwm          open_lo_hi       sine_modulation", SINEPWM_RUN))
        self.assertEqual(left, {"input_fullbr.txt": with_pulses.encode(), **old})

    def test_a_finished_run_holds_nothing(self):
        first = self.run_in({"input_fullbr.txt": PARAMETERS})
        second = self.run_in()
        self.assertEqual((first.status, second.status), (0, 0))
        self.assertEqual(first.files, second.files)


def stepped_table(runs: int) -> str:
    """A table of `runs` runs of three rows, each after its step line."""
    lines = ["time\ta\tb\tc\td\te\tf"]
    for k in range(runs):
        lines.append(f"Step Information: R={k}  (Run: {k + 1}/{runs})")
        lines += [f"{t}e-6 {1 + k % 7 + t} 2 {3 + k % 5} 4 5 6" for t in range(3)]
    return "\n".join(lines) + "\n"


class RunsCsv(Attack):
    """The runs CSV is written whole to a new file and renamed over its name:
    a link of that name is replaced, never followed; a killed run leaves the
    old CSV or the whole new one; two runs each leave a whole one."""

    PROGRAM_ENV = "HBLOSS"

    def test_links_of_the_csv_name_are_replaced_never_followed(self):
        files = {"input.txt": CONTROL, "data.txt": stepped_table(3)}
        csv = self.reference(files, b"\n\n")["data.txt.runs.csv"]
        cases = [("symbolic", "data.txt"), ("symbolic", "input.txt"), ("hard", "data.txt"), ("hard", "input.txt")]
        if not runs_under_wine():
            cases.append(("symbolic", "/dev/full"))
        for kind, target in cases:
            with self.subTest(kind=kind, target=target):
                folder = self.folder(f"{kind} {target}")
                for name, content in files.items():
                    (folder / name).write_bytes(content.encode())
                link = folder / "data.txt.runs.csv"
                if kind == "symbolic":
                    link.symlink_to(target)
                else:
                    os.link(folder / target, link)
                proc, left = self.run_shell('exec "$@"', stdin=b"\n\n", dir=folder)
                self.assertEqual((proc.returncode, proc.stderr), (0, b""))
                self.assertFalse(link.is_symlink())
                self.assertEqual(left, {**{name: content.encode() for name, content in files.items()},
                                        "data.txt.runs.csv": csv})
                self.assertEqual(os.stat(folder / "data.txt").st_nlink, 1)

    @skip_under_wine("kills the Linux process")
    def test_a_killed_run_leaves_the_old_csv_or_the_whole_new_one(self):
        files = {"input.txt": CONTROL, "data.txt": stepped_table(20000)}
        new = self.reference(files, b"\n\n")["data.txt.runs.csv"]
        old = b"run,R,loss_lo_W\r\n1,0,old\r\n"
        started = time.monotonic()
        self.run_in(files, stdin=b"\n\n", dir=self.folder("timing"))
        duration = time.monotonic() - started
        outcomes = set()
        for k in range(16):
            with self.subTest(kill=k):
                folder = self.folder(f"kill {k}")
                for name, content in files.items():
                    (folder / name).write_bytes(content.encode())
                (folder / "data.txt.runs.csv").write_bytes(old)
                proc = subprocess.Popen(program(self.PROGRAM_ENV), cwd=folder, stdin=subprocess.PIPE,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                proc.stdin.write(b"\n\n")
                proc.stdin.flush()
                time.sleep(duration * (k + 1) / 16)
                proc.kill()
                proc.wait()
                proc.stdin.close()
                csv = (folder / "data.txt.runs.csv").read_bytes()
                self.assertTrue(csv in (old, new), f"a CSV of {len(csv)} bytes")
                outcomes.add(csv == new)
                # A new file the run could not remove is the only other file left.
                others = {p.name for p in folder.iterdir()} - {"input.txt", "data.txt", "data.txt.runs.csv"}
                self.assertTrue(all(re.fullmatch(r"data\.txt\.runs\.csv\.\d+-\d+\.new", n) for n in others), others)
                self.assertEqual((folder / "data.txt").read_bytes(), files["data.txt"].encode())
        # The CSV is written after the last run: an early kill leaves the old one.
        self.assertIn(False, outcomes)

    @skip_under_wine("pauses the Linux process")
    def test_two_runs_at_once_each_leave_a_whole_csv(self):
        shared = self.folder("shared")
        (shared / "data.txt").write_bytes(stepped_table(20000).encode())
        controls = {"a": "../shared/data.txt\n0\n" + LABELS + "\n", "b": "../shared/data.txt\n1e-6\n" + LABELS + "\n"}
        whole = {}
        for name, control in controls.items():
            folder = self.folder(name)
            (folder / "input.txt").write_bytes(control.encode())
            self.run_in(stdin=b"\n\n", dir=folder)
            whole[name] = (shared / "data.txt.runs.csv").read_bytes()
        self.assertTrue(whole["a"] != whole["b"])
        for pause in (0.0, 0.05, 0.1, 0.2):
            with self.subTest(pause=pause):
                runs = {name: subprocess.Popen(program(self.PROGRAM_ENV), cwd=self.dir / name, stdin=subprocess.PIPE,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                        for name in controls}
                for proc in runs.values():
                    proc.stdin.write(b"\n\n")
                    proc.stdin.flush()
                # One run paused while the other goes on to its end.
                time.sleep(pause)
                runs["a"].send_signal(signal.SIGSTOP)
                runs["b"].wait(timeout=120)
                runs["a"].send_signal(signal.SIGCONT)
                runs["a"].wait(timeout=120)
                for proc in runs.values():
                    proc.stdin.close()
                    self.assertEqual((proc.returncode, proc.stderr.read()), (0, b""))
                    proc.stderr.close()
                csv = (shared / "data.txt.runs.csv").read_bytes()
                self.assertTrue(csv in (whole["a"], whole["b"]), f"a CSV of {len(csv)} bytes")
                self.assertEqual(sorted(p.name for p in shared.iterdir()), ["data.txt", "data.txt.runs.csv"])


if __name__ == "__main__":
    unittest.main()
