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
from test_hbloss import PLAIN_LABELS, control, ref_points, ref_results, report
from test_raw import NOTE, RawTest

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
                self.assert_report(run, (records(NOTE.format("sample.raw")) if note else b"")
                                   + self.expected_report(rows, t1))


if __name__ == "__main__":
    unittest.main()
