"""hbloss sums a table as it reads it, keeping no points; the high side needs
the bus voltage of the last point from the first step on, so the program
guesses it from the table's last line and reads a run again where the guess
was wrong. These tables make the guess wrong in every way a table can (last
records before the start time, misaligned or incomplete, time going back,
runs of their own bus voltage) and are read from a regular file and from a
pipe; each report must be the one of the reference that stores every point.
"""

import math
import os
import random
import threading
import unittest

from harness import records, skip_under_wine
from reference import PLAIN_COLUMNS, ref_points, ref_results, report
from test_hbloss import BANNER, CLOSING, LOCATE_LINES, HblossTest, control, time_back_note
from test_hbloss_runs import NO_REPORT

LABELS = "time V_sw V_bus V_load I_lo I_hi I_load"
HEADING = "time\tV(sw)\tV(bus)\tV(load)\tIx(U2:D)\tIx(U1:D)\tI(R1)"


def text(x: float) -> str:
    return repr(float(x))


def rows_of(rng, count, t0=0.0):
    rows, t = [], t0
    for _ in range(count):
        t += rng.choice([1e-9, 3e-9, 2e-8])
        rows.append((t, rng.uniform(-1, 49), rng.uniform(40, 56), rng.uniform(20, 25), rng.uniform(-6, 6),
                     rng.uniform(-6, 6), rng.uniform(4, 6)))
    return rows


def records_read(lines, ends=None):
    """The complete records a free-format read of seven values takes from
    these lines (lists of value texts): values run on over lines, the rest of
    the line that completes a record is passed over, an incomplete last
    record is dropped. `ends`, when given, receives the index of the line
    that completes each record."""
    out, pending = [], []
    for n, line in enumerate(lines):
        for k, value in enumerate(line):
            pending.append(float(value))
            if len(pending) == 7:
                out.append(tuple(pending))
                if ends is not None:
                    ends.append(n)
                pending = []
                break
    return out


def time_back_note_of(lines, read=records_read) -> bytes:
    """The note before the report when the time of the rows that `read` takes
    from these lines (after the heading) goes back; none when it never does."""
    ends = []
    rows = read(lines, ends)
    for k in range(1, len(rows)):
        if rows[k][0] < rows[k - 1][0]:
            return time_back_note(ends[k] + 2, rows[k][0], rows[k - 1][0])
    return b""


def endings(rng, rows, t1):
    """(name, lines of value texts) for one set of rows: the table's last
    lines made to mislead the guess of the last bus voltage."""
    plain = [[text(v) for v in r] for r in rows]
    before = [[text(t1 * f)] + [text(rng.uniform(0, 99)) for _ in range(6)] for f in (0.5, 0.25)]
    return [
        ("plain", plain),
        ("last records before the start time", plain + before),
        ("last line of nine values", plain[:-1] + [plain[-1] + ["77", "88"]]),
        ("lines of five and nine values", plain + [plain[0][:5], plain[1][:2] + ["66"] * 7]),
        ("incomplete last record", plain + [[text(rows[-1][0] + 1e-9), "12.5", "99"]]),
        ("time going back and up again",
         plain + before + [[text(rows[-1][0] + 1e-6)] + [text(rng.uniform(0, 99)) for _ in range(6)]]),
        ("last bus voltage not a number", plain[:-1] + [plain[-1][:2] + ["nan"] + plain[-1][3:]]),
        ("last bus voltage minus zero", plain[:-1] + [plain[-1][:2] + ["-0.0"] + plain[-1][3:]]),
    ]


def rows_kept(lines, ends=None):
    """The rows a free-format read of seven values takes from these lines
    (lists of value texts), where a slash also ends a row: the values after
    it keep those of the row before (zeros before the first row). `ends` as
    for records_read."""
    out, values, k = [], [0.0] * 7, 0
    for n, line in enumerate(lines):
        for value in line:
            if value == "/":
                out.append(tuple(values))
                k = 0
                break
            values[k] = float(value.replace("D", "e"))
            k += 1
            if k == 7:
                out.append(tuple(values))
                k = 0
                break
        else:
            continue
        if ends is not None:
            ends.append(n)
    return out


# Ways to write a bus voltage: those of the simulators, which are checked
# but not converted on every line, and others read the general way (over 32
# characters, a D exponent, an exponent beyond 99).
BUS_SPELLINGS = [
    lambda v: f"{v:.6e}".replace("e+", "e+0"),  # 4.800012e+001
    repr,
    lambda v: f"{v / 100:.9f}"[1:] + "e2",  # .480001234e2
    lambda v: f"{v:.40e}",
    lambda v: f"{v:.6e}".replace("e", "D"),
    lambda v: f"{v * 1e150:.6e}",
]


class Streaming(HblossTest):
    def run_table(self, data: bytes, t1: float, folder, through_pipe=False, labels=LABELS):
        files = {"input.txt": control("data.txt", repr(t1), labels)}
        if not through_pipe:
            files["data.txt"] = data
            return self.run_in(files, stdin="\n\n", dir=folder)
        os.mkfifo(folder / "data.txt")

        def feed():
            with open(folder / "data.txt", "wb") as pipe:
                pipe.write(data)

        writer = threading.Thread(target=feed)
        writer.start()
        try:
            return self.run_in(files, stdin="\n\n", dir=folder)
        finally:
            writer.join(timeout=60)

    def check(self, name, data, expected_stdout, expected_status, t1, labels=LABELS):
        for through_pipe in (False, True):
            if through_pipe and not hasattr(os, "mkfifo"):
                continue
            with self.subTest(name, pipe=through_pipe):
                run = self.run_table(data, t1, self.folder(name + (" pipe" if through_pipe else "")), through_pipe,
                                     labels)
                self.assertEqual(run.stdout, expected_stdout)
                self.assertEqual(run.status, expected_status, run.stderr)
                self.assertEqual(run.stderr, b"")

    @skip_under_wine("named pipes")
    def test_tables_that_mislead_the_guess_give_the_report_of_every_point_stored(self):
        for seed in range(4):
            rng = random.Random(seed)
            rows = rows_of(rng, rng.randint(3, 40))
            t1 = rows[rng.randrange(len(rows) - 2)][0]
            for name, lines in endings(rng, rows, t1):
                data = records(HEADING, *("\t".join(l) for l in lines))
                points = ref_points(records_read(lines), t1)
                self.check(f"{seed} {name}", data,
                           BANNER + time_back_note_of(lines) + report(ref_results(points, t1)) + CLOSING, 0, t1)

    @skip_under_wine("named pipes")
    def test_bus_voltages_in_any_spelling_and_kept_by_slashes_give_the_report_of_every_point_stored(self):
        # The bus voltage in the third column and in the last; a slash in the
        # first row, in one within and in the last keeps the values of the row
        # before; one row goes on over two lines, one has text after its last
        # value. Records before the start time at the end make the program
        # read the run a second time, which must begin as the first did.
        for seed in range(6):
            rng = random.Random(200 + seed)
            bus_last = seed % 2 == 1
            labels = "time V_sw V_load I_lo I_hi I_load V_bus" if bus_last else LABELS
            columns = (2, 7, 3, 4, 5, 6) if bus_last else PLAIN_COLUMNS
            rows = rows_of(rng, rng.randint(5, 30))
            t1 = rows[rng.randrange(len(rows) - 4)][0]
            lines = []
            for r in rows:
                line = [text(v) for v in r]
                line[2] = rng.choice(BUS_SPELLINGS)(r[2])
                if bus_last:
                    line.append(line.pop(2))
                lines.append(line)
            for k in (0, rng.randrange(1, len(lines) - 1), len(lines) - 1):
                lines[k] = lines[k][:rng.randint(1, 6)] + ["/"]
            k = rng.randrange(1, len(lines) - 1)
            lines[k:k + 1] = [lines[k][:3], lines[k][3:] + ["ignored"]]
            before = [[text(t1 * f)] + [text(rng.uniform(0, 99)) for _ in range(6)] for f in (0.5, 0.25)]
            for name, body in (("in order", lines), ("ending before the start time", lines + before)):
                data = records(HEADING, *("\t".join(l) for l in body))
                points = ref_points(rows_kept(body), t1, columns)
                note = time_back_note_of(body, rows_kept)
                self.check(f"{seed} {name}", data, BANNER + note + report(ref_results(points, t1)) + CLOSING, 0, t1,
                           labels)

    @skip_under_wine("named pipes")
    def test_a_line_before_the_start_time_anywhere_gives_the_report_of_every_point_stored(self):
        # The program takes the lines in batches of 256: a line before the
        # start time is stored when the time goes up again, also where it
        # begins a batch.
        rng = random.Random(11)
        rows = rows_of(rng, 600)
        t1 = rows[10][0]
        for k in [*range(250, 262), *range(508, 516)]:
            dipped = rows[:k] + [(t1 / 2,) + rows[k][1:]] + rows[k + 1:]
            lines = [[text(v) for v in r] for r in dipped]
            data = records(HEADING, *("\t".join(l) for l in lines))
            points = ref_points(records_read(lines), t1)
            self.check(f"line {k} before the start time", data,
                       BANNER + time_back_note_of(lines) + report(ref_results(points, t1)) + CLOSING, 0, t1)

    @skip_under_wine("named pipes")
    def test_a_run_too_short_still_ends_in_locate(self):
        rng = random.Random(7)
        rows = rows_of(rng, 5)
        lines = [[text(v) for v in r] for r in rows]
        self.check("one point", records(HEADING, *("\t".join(l) for l in lines)), BANNER + LOCATE_LINES, 1,
                   rows[-1][0])

    @skip_under_wine("named pipes")
    def test_stepped_runs_each_with_a_bus_voltage_of_its_own(self):
        for seed in range(3):
            rng = random.Random(100 + seed)
            t1 = 4e-8
            runs, lines, blocks, all_reported = [], [], b"", True
            for k in range(rng.randint(2, 5)):
                step = f"Step Information: Vbus={40 + k}  (Run: {k + 1}/5)"
                rows = rows_of(rng, rng.choice([1, 3, 12, 30]))
                run_lines = [[text(v) for v in r] for r in rows]
                if rng.random() < 0.5:
                    run_lines.append(run_lines[0][:4])  # cut by the next step line or the end
                lines.append([step])
                lines.extend(run_lines)
                points = ref_points(records_read(run_lines), t1)
                blocks += records(" " + step)
                if len(points) < 2:
                    blocks += records(NO_REPORT)
                    all_reported = False
                else:
                    blocks += report(ref_results(points, t1))
            data = records(HEADING, *("\t".join(l) for l in lines))
            expected = BANNER + blocks + records(" Runs written to data.txt.runs.csv") + CLOSING
            self.check(f"stepped {seed}", data, expected, 0 if all_reported else 1, t1)


class ReferenceReading(unittest.TestCase):
    def test_records_run_on_over_lines_and_drop_the_rest_of_the_last(self):
        lines = [["1", "2", "3", "4", "5"], ["6", "7", "8", "9"], ["1", "2", "3", "4", "5", "6", "7", "8"], ["9"]]
        self.assertEqual(records_read(lines), [(1, 2, 3, 4, 5, 6, 7), (1, 2, 3, 4, 5, 6, 7)])
        self.assertTrue(math.isnan(records_read([["nan"] * 7])[0][0]))


if __name__ == "__main__":
    unittest.main()
