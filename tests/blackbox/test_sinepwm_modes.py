"""Black-box runs of sinepwm's modes: the modulation index, the unipolar full
bridge, three legs, the third harmonic and regular sampling, each compared
whole, file by file, with the model of test_sinepwm.py; the modes line; and
the command line's refusals.
"""

import math
import subprocess
import unittest

from harness import TRACEBACK_HEADING, WRITING_A_PERIOD, failure_report, limited, program, skip_under_wine
from test_sinepwm import (BANNER, DEFAULTS, MAIN_FILES, PI, SinepwmTest, carrier, e21, model, parameter_file,
                          reference)

TWO_OVER_ROOT_3 = 2.0 / math.sqrt(3.0)
PULSES_ON = dict(t_dp=1.0e-8)
# 833 carrier periods a reference cycle: quick runs that still cover a whole cycle.
FEWER_PERIODS = dict(freq=50000.0)


def option_changes(args):
    """The model's arguments for a command line."""
    modes = {}
    args = [part for a in args for part in a.split("=", 1)]
    for i, a in enumerate(args):
        if a == "--mod-index":
            modes["mod_index"] = float(args[i + 1])
        elif a == "--unipolar":
            modes["bridge"] = "unipolar"
        elif a == "--legs" and args[i + 1] == "3":
            modes["bridge"] = "three legs"
        elif a == "--third-harmonic":
            modes["third"] = True
        elif a == "--sampling":
            modes["regular"] = args[i + 1] == "regular"
    return modes


def times_of(data: bytes, first: int, last: int):
    """The times of records first..last (from 1) of a waveform file."""
    lines = data.split(b"\r\n")[first - 1:last]
    return [float(line[:21]) for line in lines]


class ModesTest(SinepwmTest):
    def run_modes(self, args, folder=None, **changes):
        return self.run_in({"input_fullbr.txt": parameter_file(**{k: repr(v) for k, v in changes.items()})},
                           args=args, dir=self.folder(folder) if folder else None)


class WholeFilesTest(ModesTest):
    """Every mode and the combinations, file by file against the model."""

    CASES = [  # arguments, parameter changes
        (["--mod-index", "0.8"], {}),
        (["--mod-index", "0.001"], FEWER_PERIODS),
        (["--unipolar"], {}),
        (["--unipolar", "--mod-index=0.5"], {**FEWER_PERIODS, **PULSES_ON}),
        (["--legs", "3"], {}),
        (["--legs=3", "--mod-index", "0.9"], {**FEWER_PERIODS, **PULSES_ON}),
        (["--legs", "3", "--third-harmonic", "--mod-index", "1.15"], {}),
        (["--third-harmonic", "--mod-index", "1.1547005383792517", "--legs", "3"], PULSES_ON),
        (["--sampling", "regular"], {}),
        (["--sampling=regular", "--unipolar", "--mod-index", "0.7"], PULSES_ON),
        (["--sampling", "regular", "--legs", "3", "--third-harmonic", "--mod-index", "1.1547005383792517"],
         FEWER_PERIODS),
        (["--sampling", "natural", "--legs", "2"], FEWER_PERIODS),
        (["--legs", "3"], dict(phi0_deg=17.5, num_cyc=2, **FEWER_PERIODS)),
    ]

    def test_each_mode_writes_the_models_files(self):
        for i, (args, changes) in enumerate(self.CASES):
            with self.subTest(args=args, changes=changes):
                expected, gave_up = model(**option_changes(args), **changes)
                self.assertFalse(gave_up)
                run = self.run_modes(args, f"case{i}", **changes)
                self.assertEqual((run.status, run.stderr), (0, b""))
                self.assertEqual(sorted(self.waveform_files(run)), sorted(expected))
                for name, data in expected.items():
                    self.assertEqual(run.files[name], data, name)

    def test_index_1_writes_todays_files(self):
        for args in (["--mod-index", "1"], ["--mod-index=1e0", "--legs", "2", "--sampling", "natural"]):
            with self.subTest(args=args):
                plain = self.run_modes([], "plain", **PULSES_ON)
                with_index = self.run_modes(args, "index", **PULSES_ON)
                self.assertEqual(self.waveform_files(with_index), self.waveform_files(plain))
                self.assertEqual(len(self.waveform_files(plain)), 12)
                # Only the modes line differs on the console.
                self.assertEqual(with_index.stdout,
                                 plain.stdout + b" Modes: bipolar full bridge, modulation index 1 "
                                                b"(effective 0.975), natural sampling\r\n")

    def test_a_miss_in_any_leg_leaves_the_period_out_of_every_file(self):
        # Without dead time and edges the carrier spans exactly 0..vmax, which
        # the flattened references touch at the top index: in period 3125 the
        # falling half misses leg b's reference after a's two intercepts were
        # found, and a's files end with period 3124 as b's and c's do.
        changes = dict(deadt=0.0, t_rf=0.0)
        args = ["--legs", "3", "--third-harmonic", "--mod-index", "1.1547005383792517"]
        expected, gave_up = model(**option_changes(args), **changes)
        self.assertTrue(gave_up)
        run = self.run_modes(args, **changes)
        self.assertEqual(run.status, 1)
        self.assertTrue(run.stdout.endswith(b" Sorry, line does not intercept sine function\r\n"))
        records = {len(data) for data in expected.values()}
        self.assertEqual(len(records), 1, "every file holds the same periods")
        for name, data in expected.items():
            self.assertEqual(run.files[name], data, name)


class FailedWriteTest(ModesTest):
    @skip_under_wine("limits the file size with ulimit")
    def test_a_write_refused_mid_run_ends_with_its_report_and_earlier_periods_kept(self):
        # The size limit stands for a full disk: ahi.txt, the first file a
        # period's points go to, reaches it after about 1,300 of 4,166
        # periods, while the pulse widths of later periods are being solved.
        changes = dict(num_cyc=1, **PULSES_ON)
        limit = 1 << 16
        for args in ([], ["--legs", "3", "--third-harmonic", "--mod-index", "1.15"]):
            with self.subTest(args=args):
                folder = self.folder(" ".join(args) or "plain")
                (folder / "input_fullbr.txt").write_text(parameter_file(**{k: repr(v) for k, v in changes.items()}))
                proc = subprocess.run(limited(program(self.PROGRAM_ENV) + args, max_file_bytes=limit), cwd=folder,
                                      input=b"\n", capture_output=True, timeout=self.TIMEOUT)
                self.assertEqual(proc.returncode, 38)
                self.assertEqual(proc.stderr, failure_report(
                    38, "error during write", 501, self.abspath("ahi.txt", dir=folder), "File too large",
                    TRACEBACK_HEADING, *WRITING_A_PERIOD))
                expected, _ = model(**option_changes(args), **changes)
                left = {p.name: p.read_bytes() for p in folder.iterdir() if p.name != "input_fullbr.txt"}
                self.assertEqual(sorted(left), sorted(expected))
                self.assertEqual(len(left["ahi.txt"]), limit)
                for name, data in left.items():
                    self.assertGreater(len(data), limit // 2, name)
                    self.assertEqual(data, expected[name][:len(data)], name)


class ByHandTest(ModesTest):
    """Periods worked out by hand, which the model must give too."""

    def test_regular_sampling_at_index_half_and_phase_90(self):
        # Period 1 samples at T = 0, where sin(pi/2) = 1 exactly: the width is
        # (3 + 1.5 + 1/13) / (6 + 2/13) = 0.74375, and alo.txt's centre pulse
        # falls at (0.5 - w/2 + d/2) and rises at (w/2 + 0.5 - d/2) periods,
        # d = 0.01: 0.133125 and 0.866875 of 4 us.
        y10, y20, v0, vamp = carrier(0.5)
        self.assertEqual(reference(0.0 + 90.0 * PI / 180.0, v0, vamp), 4.5)
        self.assertAlmostEqual((4.5 - y10) / (y20 - y10), 0.74375, delta=1e-16)
        run = self.run_modes(["--sampling", "regular", "--mod-index", "0.5"], phi0_deg=90.0)
        self.assertEqual(run.status, 0, run.stderr)
        self.assertEqual(run.files["alo.txt"].split(b"\r\n")[1], (e21(5.325e-7) + e21(0.0)).encode())
        self.assertEqual(run.files["alo.txt"].split(b"\r\n")[4], (e21(3.4675e-6) + e21(0.0)).encode())
        expected, _ = model(mod_index=0.5, regular=True, phi0_deg=90.0)
        self.assertEqual(run.files["alo.txt"], expected["alo.txt"])

    def test_unipolar_b_follows_the_negated_reference(self):
        # At t = 0 a's reference is at its trough 0 and b's, negated, at its
        # top 6 V: the carrier passes 6 V 25 ns after the period's start and
        # before its end, so b's width is 1 - 2 * 25 ns / 4 us = 0.9875
        # (a's 0.0125) to within the reference's change over the period (3 V *
        # (1 - cos(2 pi 60 Hz 4 us)), under 4 uV: under 1.2 ps at the
        # carrier's 3.08 V/us). b's files come from b's own tables: blo.txt
        # the centre pulse, bhi.txt the complementary one.
        run = self.run_modes(["--unipolar"])
        self.assertEqual(run.status, 0, run.stderr)
        d = 0.01
        for name, w, point_times in [("alo.txt", 0.0125, (0.5 - 0.0125 / 2 + d / 2, 0.5 + 0.0125 / 2 - d / 2)),
                                     ("blo.txt", 0.9875, (0.5 - 0.9875 / 2 + d / 2, 0.5 + 0.9875 / 2 - d / 2)),
                                     ("bhi.txt", 0.9875, (0.5 - 0.9875 / 2 - d / 2, 0.5 + 0.9875 / 2 + d / 2))]:
            with self.subTest(name):
                got = times_of(run.files[name], 2, 5)
                self.assertAlmostEqual(got[0], point_times[0] * 4e-6, delta=1.2e-12)
                self.assertAlmostEqual(got[3], point_times[1] * 4e-6, delta=1.2e-12)
        self.assertEqual(run.files["ahi.txt"][:44], (e21(0.0) + e21(6.0)).encode() + b"\r\n")
        self.assertEqual(run.files["bhi.txt"][:44], (e21(0.0) + e21(6.0)).encode() + b"\r\n")
        self.assertEqual(run.files["blo.txt"][:44], (e21(0.0) + e21(0.0)).encode() + b"\r\n")

    def test_three_legs_references_at_time_0(self):
        # phi0_deg = -90: a at sin(-90) = -1 (0 V), b at sin(-210) and c at
        # sin(-330) = 1/2 (4.5 V), sampled at T = 0: widths 0.0125, 0.74375,
        # 0.74375, whose centre pulses fall 0.49875, 0.133125, 0.133125 of a
        # period in.
        run = self.run_modes(["--sampling", "regular", "--legs", "3"])
        self.assertEqual(run.status, 0, run.stderr)
        for name, fall in [("alo.txt", 0.49875), ("blo.txt", 0.133125), ("clo.txt", 0.133125)]:
            with self.subTest(name):
                self.assertAlmostEqual(times_of(run.files[name], 2, 2)[0], fall * 4e-6, delta=1e-15)

    def test_third_harmonic_at_the_top_index_stays_inside_the_carrier(self):
        # sin x + sin(3x)/6 peaks at sqrt(3)/2 (x = 60 degrees): times 2/sqrt(3)
        # the reference reaches vmax exactly, up to one rounding, over a whole
        # cycle, and never leaves the carrier's span.
        y10, y20, v0, vamp = carrier(TWO_OVER_ROOT_3)
        refs = [reference(2 * PI * k / 7200, v0, vamp, third=True) for k in range(7200)]
        self.assertAlmostEqual(max(refs), 6.0, delta=1e-14)
        self.assertAlmostEqual(min(refs), 0.0, delta=1e-14)
        self.assertTrue(y10 < min(refs) and max(refs) < y20)
        args = ["--legs", "3", "--third-harmonic", "--mod-index", "1.1547005383792517"]
        run = self.run_modes(args)
        self.assertEqual((run.status, run.stderr), (0, b""))
        expected, _ = model(**option_changes(args))
        for name in ("ahi.txt", "bhi.txt", "chi.txt"):
            self.assertEqual(run.files[name], expected[name], name)
            self.assertEqual(len(run.files[name]), (6 + 5 * 4165) * 44)


class ModesLineTest(ModesTest):
    CASES = [
        (["--unipolar", "--mod-index", "0.8"],
         "unipolar full bridge, modulation index 0.8 (effective 0.780), natural sampling"),
        (["--mod-index", "8d-1"], "bipolar full bridge, modulation index 0.8 (effective 0.780), natural sampling"),
        (["--legs", "2"], "bipolar full bridge, modulation index 1 (effective 0.975), natural sampling"),
        (["--legs", "3", "--sampling", "regular"],
         "three legs, modulation index 1 (effective 0.975), regular sampling"),
        (["--legs", "3", "--third-harmonic", "--mod-index", "1.1547005383792517"],
         "three legs with third harmonic, modulation index 1.1547005383792517 (effective 1.126), natural sampling"),
        (["--mod-index", ".001"], "bipolar full bridge, modulation index 0.001 (effective 0.001), natural sampling"),
    ]

    def test_one_line_after_the_banner_names_every_mode(self):
        for i, (args, modes) in enumerate(self.CASES):
            with self.subTest(args=args):
                run = self.run_modes(args, f"case{i}", num_cyc=0)
                self.assertEqual(run.status, 0, run.stderr)
                self.assert_banner_then(run, " Modes: " + modes)

    def test_effective_index_follows_the_dead_time(self):
        # 200 ns of dead time: y20 - y10 = 6 / (1 - 4 * 0.105 / 4) = 6.7039, so
        # 0.8 * 6 / 6.7039 = 0.716.
        run = self.run_modes(["--mod-index", "0.8"], deadt=2.0e-7, num_cyc=0)
        self.assert_banner_then(run, " Modes: bipolar full bridge, modulation index 0.8 (effective 0.716), "
                                     "natural sampling")

    def test_a_parameter_refused_prints_no_modes_line(self):
        run = self.run_modes(["--legs", "3"], vmax=-1.0)
        self.assertEqual(run.status, 1)
        self.assert_banner_then(run, " Parameter check: vmax = -1, must be above 0")
        self.assertEqual(self.waveform_files(run), {})

    def test_a_vamp_that_underflows_stops_as_the_check_does(self):
        run = self.run_modes(["--mod-index", "0.001"], vmax=5e-324)
        self.assertEqual(run.status, 1)
        self.assert_banner_then(run, " Parameter check: vamp = 0, must be above 0")
        self.assertEqual(self.waveform_files(run), {})


class RefusalTest(ModesTest):
    """Each refusal: status 2, the first stderr line naming the option as
    typed and the reason, the usage text, and no file touched."""

    CASES = [
        (["--mod-index", "0"], "--mod-index 0 is below 0.001"),
        (["--mod-index", "0.0005"], "--mod-index 0.0005 is below 0.001"),
        (["--mod-index", "-1"], "--mod-index -1 is below 0.001"),
        (["--mod-index", "1e-400"], "--mod-index 1e-400 is below 0.001"),
        (["--mod-index", "1.1"], "--mod-index 1.1 is above 1 (up to 2/sqrt(3) with --third-harmonic)"),
        (["--mod-index=1.0000000000000002"],
         "--mod-index=1.0000000000000002 is above 1 (up to 2/sqrt(3) with --third-harmonic)"),
        (["--legs", "3", "--third-harmonic", "--mod-index", "1.2"],
         "--mod-index 1.2 is above 2/sqrt(3) = 1.1547005383792517"),
        (["--legs", "3", "--third-harmonic", "--mod-index", "1.1547005383792519"],
         "--mod-index 1.1547005383792519 is above 2/sqrt(3) = 1.1547005383792517"),
        (["--mod-index", "inf"], "--mod-index inf is not a finite number"),
        (["--mod-index", "NaN"], "--mod-index NaN is not a finite number"),
        (["--mod-index", "1e400"], "--mod-index 1e400 is not a number"),
        (["--mod-index", ","], "--mod-index , is not a number"),
        (["--mod-index", ""], "--mod-index  is not a number"),
        (["--mod-index", "2*0.5"], "--mod-index 2*0.5 is not a number"),
        (["--mod-index", "0.5,"], "--mod-index 0.5, is not a number"),
        (["--mod-index", "0.5 x"], "--mod-index 0.5 x is not a number"),
        (["--mod-index", "/"], "--mod-index / is not a number"),
        (["--mod-index", "T"], "--mod-index T is not a number"),
        (["--mod-index", "--legs"], "--mod-index --legs is not a number"),
        (["--mod-index"], "--mod-index needs a value"),
        (["--unipolar", "--legs", "3"], "--unipolar is a full bridge's mode, not one of --legs 3"),
        (["--legs", "4"], "--legs 4 must be 2 or 3"),
        (["--legs", "1"], "--legs 1 must be 2 or 3"),
        (["--legs", "3.0"], "--legs 3.0 is not an integer (digits alone, no sign or leading zero, at most 2147483647)"),
        (["--legs", "03"], "--legs 03 is not an integer (digits alone, no sign or leading zero, at most 2147483647)"),
        (["--legs", "+3"], "--legs +3 is not an integer (digits alone, no sign or leading zero, at most 2147483647)"),
        (["--legs=2147483648"],
         "--legs=2147483648 is not an integer (digits alone, no sign or leading zero, at most 2147483647)"),
        (["--legs", "2147483647"], "--legs 2147483647 must be 2 or 3"),
        (["--third-harmonic"], "--third-harmonic needs --legs 3"),
        (["--third-harmonic", "--legs", "2"], "--third-harmonic needs --legs 3"),
        (["--sampling", "other"], "--sampling other must be natural or regular"),
        (["--sampling", "Regular"], "--sampling Regular must be natural or regular"),
        (["--unipolar=1"], "--unipolar takes no value"),
        (["--third-harmonic=", "--legs", "3"], "--third-harmonic takes no value"),
        (["--unipolar", "--unipolar"], "--unipolar is given more than once"),
        (["--mod-index", "0.5", "--mod-index=0.5"], "--mod-index is given more than once"),
        (["--mod"], 'unknown argument "--mod"'),
        (["--legs3"], 'unknown argument "--legs3"'),
        (["-l", "3"], 'unknown argument "-l"'),
        (["--unipolar", "input_fullbr.txt"], 'unknown argument "input_fullbr.txt"'),
        (["--legs", "3", "--help"], "--help stands alone, with no other argument"),
    ]

    def test_refused_before_anything_is_touched(self):
        usage = self.run_in(args=["--help"]).stdout
        folder = {"input_fullbr.txt": parameter_file(), "ahi.txt": b"earlier run\r\n"}
        for i, (args, fault) in enumerate(self.CASES):
            with self.subTest(args=args):
                run = self.run_in(folder, args=args, dir=self.folder(f"case{i}"))
                self.assertEqual((run.status, run.stdout), (2, b""))
                self.assertEqual(run.stderr, f"sinepwm: {fault}\r\n".encode() + usage)
                self.assertEqual(run.files, {k: v.encode() if isinstance(v, str) else v for k, v in folder.items()})


if __name__ == "__main__":
    unittest.main()
