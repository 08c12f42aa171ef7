"""Runs a built program the way a user does: in a fresh temporary directory,
with the given files and console input, and collects what it leaves behind.

The program under test comes from an environment variable (HBLOSS, SINEPWM,
FREEFMT_PROBE); EMULATOR, when set, is a command put in front of it (for
instance wine for a Windows build).
"""

import os
import shlex
import subprocess
import tempfile
import unittest
from dataclasses import dataclass, field
from pathlib import Path

CRLF = b"\r\n"


@dataclass
class Run:
    status: int
    stdout: bytes
    stderr: bytes
    dir: Path
    files: dict = field(default_factory=dict)

    @property
    def stderr_first_line(self) -> str:
        """The first line of stderr. Every line of it must end with one CR LF, as
        every record does: a stream in text mode on Windows would write CR CR LF."""
        assert_records(self.stderr)
        return self.stderr.decode("latin-1").split("\r\n", 1)[0]

    def text(self, name: str) -> bytes:
        return (self.dir / name).read_bytes()


def runs_under_wine() -> bool:
    """True when the programs are Windows executables run through wine."""
    prefix = shlex.split(os.environ.get("EMULATOR", ""))
    return bool(prefix) and os.path.basename(prefix[0]).startswith("wine")


def windows_path(path: Path) -> str:
    """The name wine gives a host path: drive Z: is the host's root folder."""
    return "Z:" + str(path).replace("/", "\\")


def skip_under_wine(reason: str):
    """Skips a test that needs a facility of the Linux host the Windows build
    cannot reach; the reason shows in the test output."""
    return unittest.skipIf(runs_under_wine(), f"not under wine: {reason}")


def program(env_name: str) -> list:
    exe = os.environ.get(env_name)
    if not exe:
        raise unittest.SkipTest(f"{env_name} is not set")
    prefix = shlex.split(os.environ.get("EMULATOR", ""))
    return prefix + [exe]


# The largest file a run may write, far above the largest any test expects
# (under 1 MB): a regression that writes without end stops with report 38
# instead of filling the disk.
MAX_FILE_BYTES = 16 << 20


def limited(cmd: list, max_file_bytes: int = MAX_FILE_BYTES) -> list:
    """`cmd` started through /bin/sh with the size of the files it writes
    limited: a write past the limit fails (SIGXFSZ is ignored, so the program
    sees the error) instead of growing the file."""
    blocks = max_file_bytes // 512  # the POSIX shell's ulimit -f counts 512-byte blocks
    return ["/bin/sh", "-c", f'trap "" XFSZ; ulimit -f {blocks}; exec "$@"', "sh"] + list(cmd)


def records(*lines) -> bytes:
    """The bytes of records as the programs write them: each ends with CR LF."""
    return b"".join((l.encode("latin-1") if isinstance(l, str) else l) + CRLF for l in lines)


def assert_records(data: bytes):
    """Fails unless `data` is whole records: every line ends with exactly one CR LF."""
    lines = data.split(CRLF)
    if lines[-1] != b"" or any(b"\r" in line or b"\n" in line for line in lines):
        raise AssertionError(f"not CR LF records: {data[:300]!r}")


# The traceback that follows a failure report's first line and its diagnosis.
TRACEBACK_HEADING = "Image            Routine          Source"
# Its lines for sinepwm's outermost routine, and for the writing of a carrier
# period's points below it (innermost first, as a traceback lists them).
SINEPWM_RUN = "sinepwm          sinepwm          sine_modulation"
WRITING_A_PERIOD = ("sinepwm          dp_eachswitch    sine_modulation", SINEPWM_RUN)


def failure_report(number: int, message: str, unit: int, shown: str, *lines) -> bytes:
    """The whole stderr of failure report `number` naming `unit` and `shown`
    (the file's absolute path in the platform's form, see ProgramTest.abspath,
    or "stdin"), then `lines`: the diagnosis, the traceback heading and one
    line per active routine."""
    return records(f"runerr: severe ({number}): {message}, unit {unit}, file {shown}", *lines)


class ProgramTest(unittest.TestCase):
    """Base class: self.run_in(files, stdin) runs the program in a fresh folder."""

    PROGRAM_ENV = ""
    TIMEOUT = 120

    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="bb-")
        self.addCleanup(self._tmp.cleanup)
        self.dir = Path(self._tmp.name)

    def run_in(self, files=None, stdin=b"\n", args=(), dir=None, console_stays_open=False) -> Run:
        """console_stays_open: the console input is written to a pipe that is
        not closed until the run has ended, as a user's console stays open
        after Enter; a run that waits for more than it is given fails the test."""
        where = Path(dir) if dir else self.dir
        for name, content in (files or {}).items():
            path = where / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(content.encode("latin-1") if isinstance(content, str) else content)
        cmd = limited(program(self.PROGRAM_ENV) + list(args))
        console = stdin.encode("latin-1") if isinstance(stdin, str) else stdin
        if console_stays_open:
            status, out, err = self._run_with_open_console(cmd, where, console)
        else:
            proc = subprocess.run(cmd, cwd=where, input=console, capture_output=True, timeout=self.TIMEOUT)
            status, out, err = proc.returncode, proc.stdout, proc.stderr
        left = {p.name: p.read_bytes() for p in where.iterdir() if p.is_file()}
        return Run(status, out, err, where, left)

    def _run_with_open_console(self, cmd: list, where: Path, console: bytes):
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            proc = subprocess.Popen(cmd, cwd=where, stdin=subprocess.PIPE, stdout=out, stderr=err)
            try:
                try:
                    proc.stdin.write(console)
                    proc.stdin.flush()
                except BrokenPipeError:
                    pass  # the run ended before it read its console; its status tells the rest
                try:
                    status = proc.wait(timeout=self.TIMEOUT)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
                    self.fail(f"the run did not end within {self.TIMEOUT} s of its console lines {console!r}")
            finally:
                try:
                    proc.stdin.close()
                except BrokenPipeError:
                    pass
            out.seek(0)
            err.seek(0)
            return status, out.read(), err.read()

    def folder(self, name: str) -> Path:
        """A fresh folder inside this test's folder for one case of a table
        (or one reference run), named after `name`; a second folder of the
        same name gets a number after it."""
        base = "".join(c if c.isalnum() else "_" for c in name) or "case"
        path, n = self.dir / base, 1
        while path.exists():
            n += 1
            path = self.dir / f"{base}-{n}"
        path.mkdir()
        return path

    def abspath(self, name: str, dir=None) -> str:
        """The absolute path that failure reports show for a file in the run folder
        (in its Windows form when the program runs under wine)."""
        path = (Path(dir) if dir else self.dir) / name
        return windows_path(path) if runs_under_wine() else str(path)
