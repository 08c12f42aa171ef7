"""Edges of the text table read by trace names and of its stepped runs: a
bus voltage that is a node difference, headings with blanks inside their
TAB-separated names, and a run whose first record leaves values out.
"""

from harness import records
from reference import ref_points, ref_results, report
from test_hbloss import BANNER, CLOSING, PLAIN_LABELS, HblossTest, control
from test_hbloss_runs import NAMED_LABELS, TRACES, SteppedTest, number, rows_of

DIFFERENCE_LABELS = NAMED_LABELS.replace("V_bus=V(nbus)", "V_bus=V(nbus,nout)")


def bus_minus_load(rows):
    """The rows as V_bus=V(nbus,nout) reads them: column 3 less column 4."""
    return [r[:2] + (r[2] - r[3],) + r[3:] for r in rows]


def line(values, separator="\t"):
    return separator.join(number(v) for v in values)


class NamedHeadings(HblossTest):
    def run_table(self, data, labels, t1, name):
        return self.run_in({"input.txt": control("data.txt", repr(t1), labels), "data.txt": data}, stdin="\n\n",
                           dir=self.folder(name))

    def test_the_bus_voltage_as_a_node_difference(self):
        rows = rows_of(41, 30)
        t1 = rows[4][0] + 1e-10
        data = records("\t".join(TRACES), *(line(r) for r in rows))
        run = self.run_table(data, DIFFERENCE_LABELS, t1, "difference")
        self.assert_report(run, report(ref_results(ref_points(bus_minus_load(rows), t1), t1)))

    def test_a_tab_separated_heading_with_blanks_after_its_names(self):
        rows = rows_of(42, 12)
        cases = [
            ("a blank after one name", "\t".join(TRACES).replace("V(nbus)\t", "V(nbus) \t")),
            ("blanks after every name", " \t".join(TRACES) + " "),
            ("a TAB and blanks before the first name", "\t  " + "\t".join(TRACES)),
        ]
        for case, heading in cases:
            with self.subTest(case):
                run = self.run_table(records(heading, *(line(r) for r in rows)), NAMED_LABELS, 0.0, case)
                self.assert_report(run, report(ref_results(ref_points(rows, 0.0), 0.0)))


class SteppedBusDifference(SteppedTest):
    def test_each_run_takes_the_difference_of_its_own_last_line(self):
        runs = [rows_of(43, 9), rows_of(44, 14)]
        steps = ["Step Information: Rload=5  (Run: 1/2)", "Step Information: Rload=10  (Run: 2/2)"]
        data = records("\t".join(TRACES), steps[0], *(line(r) for r in runs[0]), steps[1],
                       *(line(r) for r in runs[1]))
        run = self.run_in({"input.txt": control("data.txt", "0", DIFFERENCE_LABELS), "data.txt": data}, stdin="\n\n")
        expected = b"".join(records(" " + s) + report(ref_results(ref_points(bus_minus_load(r), 0.0), 0.0))
                            for s, r in zip(steps, runs))
        self.assertEqual(run.stdout, BANNER + expected + records(" Runs written to data.txt.runs.csv") + CLOSING)
        self.assertEqual(run.status, 0, run.stderr)


class RunsStartAfresh(SteppedTest):
    def test_values_left_out_of_a_runs_first_record_read_zero(self):
        first, second = rows_of(45, 6), rows_of(46, 7)
        steps = ["Step Information: Rload=5  (Run: 1/2)", "Step Information: Rload=10  (Run: 2/2)"]
        head = second[0]
        cases = [
            # (case, first record of run 2 as written, as read)
            ("a null value", f"{number(head[0])},,{line(head[2:], ',')}", (head[0], 0.0) + head[2:]),
            ("null values at the end", f"{line(head[:4], ',')},,,,", head[:4] + (0.0, 0.0, 0.0)),
            ("a slash", f"{line(head[:5])} /", head[:5] + (0.0, 0.0)),
        ]
        for case, record, read in cases:
            for form, labels in [("positional", PLAIN_LABELS), ("named", NAMED_LABELS)]:
                with self.subTest(case=case, form=form):
                    data = records("\t".join(TRACES), steps[0], *(line(r) for r in first), steps[1], record,
                                   *(line(r) for r in second[1:]))
                    run = self.run_in({"input.txt": control("data.txt", "0", labels), "data.txt": data},
                                      stdin="\n\n", dir=self.folder(case + form))
                    expected = b"".join(records(" " + s) + report(ref_results(ref_points(r, 0.0), 0.0))
                                        for s, r in zip(steps, [first, [read] + second[1:]]))
                    self.assertEqual(run.stdout,
                                     BANNER + expected + records(" Runs written to data.txt.runs.csv") + CLOSING)
                    self.assertEqual(run.status, 0, run.stderr)


if __name__ == "__main__":
    import unittest
    unittest.main()
