"""hbloss on real raw files written by LTspice IV, LTspice XVII and ngspice
(the folder ../shared/samples beside the project; the project commits none of
them). The expected reports come from an independent reading of each file
with Python's struct (rawfiles.read_raw) and the reference averaging of
test_hbloss. Without the folder the tests report themselves skipped;
HBT_SAMPLES names another place for it.
"""

import os
import unittest
from pathlib import Path

import rawfiles as rf
from harness import records
from reference import ref_points, ref_results, report
from test_hbloss import BANNER, CLOSING, PLAIN_LABELS, control
from test_raw import NOTE, RawTest, log_note, position_note, run_blocks

SAMPLES = Path(os.environ.get("HBT_SAMPLES") or Path(__file__).resolve().parents[2].parent / "shared" / "samples")


def sample(name: str) -> bytes:
    path = SAMPLES / name
    if not path.is_file():
        raise unittest.SkipTest(f"{path} is not there")
    return path.read_bytes()


def transient_rows(data: bytes):
    """The transient plots' rows with the time as its magnitude, and whether
    any stored time is below zero."""
    plots = [p for p in rf.read_raw(data) if p[0]["Plotname"].strip() == "Transient Analysis"]
    negative = any(r[0] < 0 for p in plots for r in p[2])
    return [(p[0], [(abs(r[0]),) + tuple(r[1:]) for r in p[2]]) for p in plots], negative


def variable_names(data: bytes) -> list:
    """The variables of the file's first transient plot, the time first."""
    plot = next(p for p in rf.read_raw(data) if p[0]["Plotname"].strip() == "Transient Analysis")
    return plot[1]


def labels_note(data: bytes) -> bytes:
    """The note positional labels bring on a file of more than six traces."""
    names = variable_names(data)
    return position_note(names) if len(names) > 7 else b""


def note_due(data: bytes, negative: bool) -> bool:
    """Compressed waveforms: a time below zero, or an LTspice header in
    UTF-16 whose flags lack nocompression."""
    fields = rf.read_raw(data)[0][0]
    ltspice = "ltspice" in fields.get("Command", "").lower()
    return negative or (data[1:2] == b"\x00" and ltspice and "nocompression" not in fields["Flags"].split())


class RealFiles(RawTest):
    def expected_report(self, rows, t1):
        return report(ref_results(ref_points(rows, t1), t1))

    def test_files_of_one_run(self):
        # (file, whether the note is due: compressed LTspice XVII or times below zero)
        for name, note in [
            ("ngspice-generated/hb_ng_bin.raw", False),
            ("ngspice-generated/hb_ng_ascii.raw", False),
            ("ngspice-generated/hb_ng_batch_bin.raw", False),
            ("ngspice-generated/hb_ng_batch_ascii.raw", False),
            ("ltspice2matlab/IV_bin_tran.raw", False),
            ("ltspice2matlab/XVII_bin_tran.raw", False),
            ("ltspice2matlab/XVII_text_tran.raw", False),
            ("ltspice2matlab/XVII_bincompressed_tran.raw", True),
        ]:
            with self.subTest(name):
                data = sample(name)
                plots, negative = transient_rows(data)
                self.assertEqual(len(plots), 1)
                self.assertEqual(negative, "bincompressed" in name)
                rows = plots[0][1]
                t1 = rows[-1][0] * 0.3
                run = self.run_in({"input.txt": control("sample.raw", repr(t1), PLAIN_LABELS), "sample.raw": data},
                                  stdin="\n\n", dir=self.folder(name))
                self.assert_report(run, labels_note(data) + (records(NOTE.format("sample.raw")) if note else b"")
                                   + self.expected_report(rows, t1))

    def test_stepped_files_and_several_plots(self):
        # (file, whether it is LTspice's: its steps start where the time does again)
        for name, ltspice in [
            ("ltspice2matlab/IV_bin_tran_stepped.raw", True),
            ("ltspice2matlab/IV_text_tran_stepped.raw", True),
            ("ltspice2matlab/XVII_bin_tran_stepped.raw", True),
            ("ltspice2matlab/XVII_text_tran_stepped.raw", True),
            ("ltspice2matlab/XVII_bincompressed_tran_stepped.raw", True),
            ("ngspice-generated/hb_ng_sweep_bin.raw", False),
        ]:
            with self.subTest(name):
                data = sample(name)
                plots, negative = transient_rows(data)
                runs = []
                for fields, rows in plots:
                    if not ltspice:
                        runs.append(rows)
                        continue
                    starts = [0] + [k for k in range(1, len(rows))
                                    if rows[k][0] == rows[0][0] and rows[k][0] < rows[k - 1][0]]
                    for a, b in zip(starts, starts[1:] + [len(rows)]):
                        run = rows[a:b]
                        if len(run) >= 2 and run[1] == run[0]:
                            del run[1]  # LTspice IV writes a step's first point twice
                        runs.append(run)
                self.assertEqual(len(runs), 3 if not ltspice else 2)
                if name.startswith("ltspice2matlab/IV_bin"):
                    self.assertEqual(sum(len(r) for r in runs), 2084)  # 2085 points, one of them repeated
                t1 = runs[0][-1][0] * 0.3
                run = self.run_in({"input.txt": control("sample.raw", repr(t1), PLAIN_LABELS), "sample.raw": data},
                                  stdin="\n\n", dir=self.folder(name))
                note = labels_note(data) + (log_note("sample.raw", len(runs)) if ltspice else b"")
                note += records(NOTE.format("sample.raw")) if note_due(data, negative) else b""
                steps = [f"Step Information: (Run: {k + 1}/{len(runs)})" for k in range(len(runs))]
                self.assertEqual(run.stdout, BANNER + note + run_blocks(runs, t1, steps)
                                 + records(" Runs written to sample.raw.runs.csv") + CLOSING)

    def test_a_file_of_five_variables_read_by_name(self):
        labels = "time V_sw=V(n001,r1) V_bus=V(n001) V_load=V(r1) I_lo=I(L1) I_hi=I(R1) I_load=i(v1)"
        for name in ("ltspice_pytool/rl_circuit_tran.raw", "ltspice_pytool/rl_circuit_tran64b.raw"):
            with self.subTest(name):
                data = sample(name)
                plots, negative = transient_rows(data)
                # time, V(n001), V(r1), I(L1), I(R1), I(V1)
                rows = [(r[0], r[1] - r[2], r[1], r[2], r[3], r[4], r[5]) for r in plots[0][1]]
                t1 = rows[-1][0] * 0.5
                run = self.run_in({"input.txt": control("sample.raw", repr(t1), labels), "sample.raw": data},
                                  stdin="\n\n", dir=self.folder(name))
                self.assertTrue(negative)  # one compressed point in each (and a UTF-16 header without nocompression)
                self.assert_report(run, records(NOTE.format("sample.raw")) + self.expected_report(rows, t1))


if __name__ == "__main__":
    unittest.main()
