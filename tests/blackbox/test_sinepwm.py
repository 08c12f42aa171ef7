"""Black-box runs of sinepwm: the waveform files it leaves, its console
output, its failure reports and its own stops.

The expected waveform files come from a small model of the generator written
here in Python (its floats are the same 64-bit reals, its math.sin and
math.cos the same platform functions), with its own E21.12E3 field made from
exact decimal rounding; the model is checked first against values worked out
by hand (see ModelSelfCheck).
"""

import math
import unittest
from decimal import Decimal, ROUND_HALF_EVEN
from pathlib import Path

from harness import TRACEBACK_HEADING, ProgramTest, failure_report, records

EXAMPLE = Path(__file__).resolve().parents[2] / "examples" / "input_fullbr.txt"

MAIN_FILES = ("ahi.txt", "alo.txt", "bhi.txt", "blo.txt")
PULSE_FILES = ("alo1.txt", "alo2.txt", "ahi1.txt", "ahi2.txt",
               "blo1.txt", "blo2.txt", "bhi1.txt", "bhi2.txt")
RECORD_BYTES = 44  # two 21-character fields and CR LF

BANNER = (
    " ==>Quorvane sine wave modulation program<==",
    None,  # the support line: its address is a build setting
    " This program uses input_fullbr.txt as input",
    " Explanation is contained within the input file.",
    " The output is PWM waveform for two half-bridge a,b",
    " Output files: alo.txt, ahi.txt",
    " Output files: blo.txt, bhi.txt",
    "  ",
    " ==> Please enter to generate data",
)

DEFAULTS = dict(vmax=6.0, deadt=4.0e-8, t_rf=5.0e-9, freq_ac=60.0,
                phi0_deg=-90.0, freq=250000.0, num_cyc=1, t_dp=-9999.0)
ORDER = ("vmax", "deadt", "t_rf", "freq_ac", "phi0_deg", "freq", "num_cyc", "t_dp")


def parameter_file(**changes) -> str:
    """The eight records, each value followed by a remark."""
    values = {**{k: repr(v) for k, v in DEFAULTS.items()}, **changes}
    return "".join(f"{values[k]}   {k} remark\n" for k in ORDER)


# --- E21.12E3 field and records ---------------------------------------------

def e21(x: float) -> str:
    if x == 0:
        return "  0.000000000000E+000"
    if math.isnan(x):
        return "NaN".rjust(21)
    if math.isinf(x):
        return ("Infinity" if x > 0 else "-Infinity").rjust(21)
    d = abs(Decimal(x))
    n = d.adjusted() + 1                       # d = 0.d1d2... x 10^n
    m = d.scaleb(-n).quantize(Decimal("1e-12"), rounding=ROUND_HALF_EVEN)
    if m == 1:
        m, n = Decimal("0.100000000000"), n + 1
    text = f"{m:.12f}E{'+' if n >= 0 else '-'}{abs(n):03d}"
    return (("-" if x < 0 else "") + text).rjust(21)


def point(t: float, level: float) -> bytes:
    return (e21(t) + e21(level)).encode() + b"\r\n"


# --- model of the generator --------------------------------------------------

PI = 3.141592653589793


class NoIntercept(Exception):
    pass


def reference(phi, v0, vamp, third=False):
    """The reference at phase phi; `third`: with a sixth of its third harmonic."""
    if third:
        return v0 + vamp * (math.sin(phi) + math.sin(3.0 * phi) / 6.0)
    return v0 + vamp * math.sin(phi)


def reference_slope(phi, vamp, omega, third=False):
    if third:
        return (vamp * (math.cos(phi) + 0.5 * math.cos(3.0 * phi))) * omega
    return vamp * math.cos(phi) * omega


def sine_int(t1, t2, y1, y2, v0, vamp, freq_ac, phi0_deg, max_it=1000, third=False):
    omega = freq_ac * 2.0 * PI
    phi0 = phi0_deg * PI / 180.0
    xp = 0.5 * (t1 + t2)
    sl = (y2 - y1) / (t2 - t1)
    f1 = reference(omega * t1 + phi0, v0, vamp, third) - y1
    y = y1 + sl * (t2 - t1)
    f2 = reference(omega * t2 + phi0, v0, vamp, third) - y
    if f1 * f2 > 0:
        raise NoIntercept
    it = 0
    while True:
        y = y1 + sl * (xp - t1)
        phi = omega * xp + phi0
        frhs = reference(phi, v0, vamp, third) - y
        dfdx = reference_slope(phi, vamp, omega, third) - sl
        xpnew = xp + -(frhs / dfdx)
        if xpnew > t2:
            xpnew = t2
        if xpnew < t1:
            xpnew = t1
        xp = xpnew
        it += 1
        if abs(frhs / vamp) < 1.0e-6 or it > max_it:
            return xp


def period_tables(w, d, r, p):
    """The six corner points of each waveform of one period (times, levels)."""
    tx = [0.0, (0.5 - w * 0.5) + d * 0.5, min(((0.5 - w * 0.5) + r) + d * 0.5, 0.5),
          max(((w * 0.5 + 0.5) - r) - d * 0.5, 0.5), (w * 0.5 + 0.5) - d * 0.5, 1.0]
    tl = [0.0, (0.5 - w * 0.5) - d * 0.5, ((0.5 - w * 0.5) + r) - d * 0.5,
          ((w * 0.5 + 0.5) - r) + d * 0.5, (w * 0.5 + 0.5) + d * 0.5, 1.0]
    centre, complement, pulse = [0, 0, 1, 1, 0, 0], [1, 1, 0, 0, 1, 1], [0, 0, 1, 1, 0, 0]

    def dead_pulse(s, e):
        fall = (e + p) + r
        return [0.0, s, e, e + p, fall, max(fall, 1.0)], pulse

    tables = {"ahi": (tl, complement), "alo": (tx, centre)}
    if p is not None:
        tables.update(alo1=dead_pulse(tl[1], tl[2]), alo2=dead_pulse(tl[3], tl[4]),
                      ahi1=dead_pulse(tx[3], tx[4]), ahi2=dead_pulse(tx[1], tx[2]))
    return tables


# Each file and the waveform it receives: half-bridge b is a crossed over.
SOURCE = {"ahi": "ahi", "alo": "alo", "bhi": "alo", "blo": "ahi",
          "alo1": "alo1", "alo2": "alo2", "ahi1": "ahi1", "ahi2": "ahi2",
          "blo1": "ahi1", "blo2": "ahi2", "bhi1": "alo1", "bhi2": "alo2"}


def carrier(mod_index=1.0, **changes):
    """The carrier's levels y10, y20, the references' offset v0 and amplitude
    vamp: a modulation index shrinks the reference inside the same carrier."""
    v = {**DEFAULTS, **changes}
    vmax, per_sw = v["vmax"], 1.0 / v["freq"]
    h = vmax * 0.5
    ddt = 0.5 * (v["deadt"] + (v["t_rf"] + v["t_rf"]))
    sl0 = vmax / (0.5 * per_sw)
    ddv = sl0 * ddt / (1.0 - 4.0 * ddt / per_sw)
    v0 = h
    return (v0 - h) - ddv, (v0 + h) + ddv, v0, mod_index * h


def leg_files(letters, pulses):
    """Each file of half-bridges written from their own tables, and the table
    of its leg it takes (the names of a's tables in period_tables)."""
    files = {f"{x}{s}": (k, "a" + s) for k, x in enumerate(letters) for s in ("hi", "lo")}
    if pulses:
        files.update({f"{x}{s}": (k, "a" + s) for k, x in enumerate(letters)
                      for s in ("lo1", "lo2", "hi1", "hi2")})
    return files


def model(max_it=1000, mod_index=1.0, bridge="bipolar", third=False, regular=False, **changes):
    """The files a run writes: {name: bytes}, and whether the solver gave up.
    max_it: the solver's cap on its steps; the modes: the modulation index,
    the bridge ("bipolar", "unipolar" or "three legs"), the third harmonic
    and regular sampling."""
    v = {**DEFAULTS, **changes}
    vmax, freq, freq_ac, phi0_deg = v["vmax"], v["freq"], v["freq_ac"], v["phi0_deg"]
    per_sw = 1.0 / freq
    d, r = v["deadt"] / per_sw, v["t_rf"] / per_sw
    p = v["t_dp"] / per_sw if v["t_dp"] > 0 else None
    y10, y20, v0, vamp = carrier(mod_index, **changes)
    num_cut = int(float(int(v["num_cyc"])) * (freq / freq_ac))
    legs = {"bipolar": [(vamp, phi0_deg)],
            "unipolar": [(vamp, phi0_deg), (-vamp, phi0_deg)],
            "three legs": [(vamp, phi0_deg), (vamp, phi0_deg - 120.0), (vamp, phi0_deg - 240.0)]}[bridge]
    if bridge == "bipolar":
        names = [n[:-4] for n in MAIN_FILES + (PULSE_FILES if p is not None else ())]
        files = {n: (0, SOURCE[n]) for n in names}
    else:
        files = leg_files("abc"[:len(legs)], p is not None)
    out = {n: bytearray() for n in files}
    for icut in range(1, num_cut + 1):
        t00 = per_sw * (icut - 1)
        widths = []
        for amp, phase in legs:
            if regular:
                ref = reference(freq_ac * 2.0 * PI * t00 + phase * PI / 180.0, v0, amp, third)
                widths.append((ref - y10) / (y20 - y10))
                continue
            args = (v0, amp, freq_ac, phase, max_it, third)
            try:
                xp1 = sine_int(t00, t00 + per_sw * 0.5, y20, y10, *args)
                t1 = per_sw * (icut - 1) + per_sw * 0.5
                xp2 = sine_int(t1, t1 + per_sw * 0.5, y10, y20, *args)
            except NoIntercept:
                return {n + ".txt": bytes(b) for n, b in out.items()}, True
            widths.append((xp2 - xp1) / per_sw)
        tables = [period_tables(w, d, r, p) for w in widths]
        for n, (leg, waveform) in files.items():
            times, levels = tables[leg][waveform]
            for j in range(0 if icut == 1 else 1, 6):
                out[n] += point(t00 + times[j] * per_sw, levels[j] * vmax)
    return {n + ".txt": bytes(b) for n, b in out.items()}, False


class ModelSelfCheck(unittest.TestCase):
    """The model and the field agree with values worked out by hand: fields
    from the E21.12E3 rules (ties to even, the carry into the exponent), the
    intercepts of the first default period (the carrier from 6 + 1/13 down to
    -1/13 V crosses 0 V at 1.975 us and again 25 ns after 2 us, and the
    reference, still under 1 uV there, moves each by under 0.3 ps), and the
    corners of a half-width period (sinepwm/sine_modulation_test.cpp derives
    them)."""

    def test_fields(self):
        for x, field in [(1.0, "  0.100000000000E+001"), (-1.0, " -0.100000000000E+001"),
                         (1.0e-6, "  0.100000000000E-005"), (2.5e-6, "  0.250000000000E-005"),
                         (0.99999999999995, "  0.100000000000E+001"),
                         (1.7976931348623157e308, "  0.179769313486E+309"),
                         (1234567890125.0, "  0.123456789012E+013"),
                         (1234567890135.0, "  0.123456789014E+013"), (-0.0, "  0.000000000000E+000"),
                         (-2.5e-8, " -0.250000000000E-007")]:
            self.assertEqual(e21(x), field, x)

    def test_intercepts_of_the_first_default_period(self):
        args = (3.0, 3.0, 60.0, -90.0)
        self.assertAlmostEqual(sine_int(0.0, 2.0e-6, 6.076923076923077, -0.07692307692307693, *args),
                               1.97499973e-6, delta=1e-14)
        self.assertAlmostEqual(sine_int(2.0e-6, 4.0e-6, -0.07692307692307693, 6.076923076923077, *args),
                               2.02500028e-6, delta=1e-14)

    def test_switching_points_at_half_width(self):
        tables = period_tables(0.5, 0.01, 0.00125, 0.0025)
        expected = {"alo": [0, 0.255, 0.25625, 0.74375, 0.745, 1],
                    "ahi": [0, 0.245, 0.24625, 0.75375, 0.755, 1],
                    "ahi2": [0, 0.255, 0.25625, 0.25875, 0.26, 1],
                    "alo1": [0, 0.245, 0.24625, 0.24875, 0.25, 1],
                    "ahi1": [0, 0.74375, 0.745, 0.7475, 0.74875, 1],
                    "alo2": [0, 0.75375, 0.755, 0.7575, 0.75875, 1]}
        for name, times in expected.items():
            for got, want in zip(tables[name][0], times):
                self.assertAlmostEqual(got, want, delta=1e-15, msg=name)


# --- runs of the program -------------------------------------------------------

class SinepwmTest(ProgramTest):
    PROGRAM_ENV = "SINEPWM"

    def assert_banner_then(self, run, *lines):
        """stdout is the banner followed by `lines`."""
        out = run.stdout.split(b"\r\n")
        self.assertTrue(out[1].startswith(b" For tech support: ") and len(out[1]) > 19, out[1])
        banner = [b if b is not None else out[1].decode("latin-1") for b in BANNER]
        self.assertEqual(run.stdout, records(*banner, *lines))

    def waveform_files(self, run):
        return {n: b for n, b in run.files.items() if n != "input_fullbr.txt"}


class DefaultsTest(SinepwmTest):
    """Every way of asking for the defaults writes the same four files."""

    def test_default_parameters(self):
        expected, gave_up = model()
        self.assertFalse(gave_up)
        cases = {
            "written out": parameter_file(),
            "null values": ",\n" * 8,
            "the example file": EXAMPLE.read_bytes(),
            "CR LF, blank records, commas, records after the eighth":
                "6.0, vmax\r\n\r\n   \r\n4.0e-8\r\n5e-9,x\r\n,\r\n-90\r\n2.5E+05\r\n1.0\r\n-9999\r\n7\r\nmore\r\n",
            "slashes keep the defaults": "/\n" * 8,
        }
        for name, content in cases.items():
            with self.subTest(name):
                run = self.run_in({"input_fullbr.txt": content}, dir=self.folder(name))
                self.assertEqual(run.status, 0, run.stderr)
                self.assertEqual(run.stderr, b"")
                self.assert_banner_then(run)
                self.assertEqual(sorted(self.waveform_files(run)), sorted(MAIN_FILES))
                for f in MAIN_FILES:
                    self.assertEqual(len(run.files[f]), 20831 * RECORD_BYTES, f)
                    self.assertEqual(run.files[f], expected[f], f)
                self.assertEqual(run.files["bhi.txt"], run.files["alo.txt"])
                self.assertEqual(run.files["blo.txt"], run.files["ahi.txt"])

    def test_first_and_last_records(self):
        run = self.run_in({"input_fullbr.txt": parameter_file()})
        zero, six = "  0.000000000000E+000", "  0.600000000000E+001"
        # The last record is at the end of period 4166: 4166 x 4.0e-6 s.
        end = "  0.166640000000E-001"
        for name, level in [("ahi.txt", six), ("alo.txt", zero)]:
            lines = run.files[name].split(b"\r\n")
            self.assertEqual(lines[0], (zero + level).encode(), name)
            self.assertEqual(lines[-2], (end + level).encode(), name)
            self.assertEqual(lines[-1], b"")
            self.assertTrue(all(len(l) == 42 for l in lines[:-1]))
            times = [float(l[:21]) for l in lines[:-1]]
            self.assertEqual(times, sorted(times), "times ascend")
        # Near the reference minimum the centre pulse is narrowest: it starts
        # rising at xp1 + deadt/2, about 1.995e-6 s.
        rise = float(run.files["alo.txt"].split(b"\r\n")[1][:21])
        self.assertAlmostEqual(rise, 1.97499973e-6 + 2.0e-8, delta=5e-14)


class PulseFilesTest(SinepwmTest):
    OLD = b"old pulse file\r\n"

    def test_pulse_files_on_and_off(self):
        cases = [  # t_dp, pulse files written
            ("1.0e-8", True),
            ("2.0e-6", True),  # pulses that run past the end of their period
            ("0", False),
            ("-1e-9", False),
        ]
        for t_dp, on in cases:
            with self.subTest(t_dp=t_dp):
                where = self.folder(t_dp)
                (where / "ahi1.txt").write_bytes(self.OLD)
                run = self.run_in({"input_fullbr.txt": parameter_file(t_dp=t_dp)}, dir=where)
                self.assertEqual(run.status, 0, run.stderr)
                expected, _ = model(t_dp=float(t_dp))
                if on:
                    self.assertEqual(sorted(self.waveform_files(run)), sorted(MAIN_FILES + PULSE_FILES))
                    for f in MAIN_FILES + PULSE_FILES:
                        self.assertEqual(len(run.files[f]), 20831 * RECORD_BYTES, f)
                        self.assertEqual(run.files[f], expected[f], f)
                    for a, b in [("blo1.txt", "ahi1.txt"), ("blo2.txt", "ahi2.txt"),
                                 ("bhi1.txt", "alo1.txt"), ("bhi2.txt", "alo2.txt")]:
                        self.assertEqual(run.files[a], run.files[b])
                else:
                    self.assertEqual(sorted(self.waveform_files(run)), sorted(MAIN_FILES + ("ahi1.txt",)))
                    self.assertEqual(run.files["ahi1.txt"], self.OLD)
                    self.assertEqual(run.files["alo.txt"], expected["alo.txt"])

    def test_a_pulse_past_the_period_end_is_written_in_point_order(self):
        run = self.run_in({"input_fullbr.txt": parameter_file(t_dp="2.0e-6")})
        lines = run.files["alo2.txt"].split(b"\r\n")
        # The second low-side pulse of period 1 ends after period 2 has begun
        # at 4.0e-6 s: its last point moves out with it, and period 2's points
        # follow from its second point on.
        self.assertGreater(float(lines[5][:21]), 4.0e-6)
        self.assertEqual(lines[5][21:], b"  0.000000000000E+000")
        self.assertEqual(len(lines), 20831 + 1)


class PeriodCountTest(SinepwmTest):
    OLD = b"kept from before\r\n"

    def test_num_cyc(self):
        cases = [  # num_cyc as written, records per main file (None: no record)
            ("2.7", 6 + 5 * (8333 - 1)),  # read as 2: 2 x 250000/60 = 8333.3 periods
            ("2", 6 + 5 * (8333 - 1)),
            ("0", None),
            ("-3", None),
        ]
        for written, count in cases:
            with self.subTest(num_cyc=written):
                where = self.folder(written)
                (where / "ahi.txt").write_bytes(self.OLD)
                run = self.run_in({"input_fullbr.txt": parameter_file(num_cyc=written)}, dir=where)
                self.assertEqual(run.status, 0, run.stderr)
                self.assert_banner_then(run)
                self.assertEqual(sorted(self.waveform_files(run)), sorted(MAIN_FILES))
                if count is None:
                    self.assertEqual(run.files["ahi.txt"], self.OLD, "a file given no record keeps its content")
                    for f in ("alo.txt", "bhi.txt", "blo.txt"):
                        self.assertEqual(run.files[f], b"", f)
                else:
                    expected, _ = model(num_cyc=2)
                    for f in MAIN_FILES:
                        self.assertEqual(len(run.files[f]), count * RECORD_BYTES, f)
                        self.assertEqual(run.files[f], expected[f], f)

    def test_one_period_and_just_past_whole_blocks_of_periods(self):
        # A 60 Hz reference and a carrier of 60 N Hz: N periods exactly.
        for periods in (1, 1025):
            with self.subTest(periods=periods):
                changes = dict(freq=60.0 * periods, num_cyc=1, t_dp=1e-8)
                expected, gave_up = model(**changes)
                self.assertFalse(gave_up)
                run = self.run_in({"input_fullbr.txt": parameter_file(**{k: repr(v) for k, v in changes.items()})},
                                  dir=self.folder(str(periods)))
                self.assertEqual((run.status, run.stderr), (0, b""))
                self.assertEqual(len(run.files["ahi.txt"]), (1 + 5 * periods) * RECORD_BYTES)
                self.assertEqual(self.waveform_files(run), expected)

    def test_no_period_with_pulses_on_opens_all_twelve(self):
        run = self.run_in({"input_fullbr.txt": parameter_file(num_cyc="0", t_dp="1e-8")})
        self.assertEqual(run.status, 0, run.stderr)
        self.assertEqual(self.waveform_files(run), {f: b"" for f in MAIN_FILES + PULSE_FILES})


class FailureReportTest(SinepwmTest):
    def test_reports(self):
        param = self.abspath("input_fullbr.txt")
        eof, syntax, conversion = "end-of-file during read", "free-format I/O syntax error", "input conversion error"
        cases = [  # name, files, console input, report, message, unit, file shown, diagnosis
            ("no parameter file", {}, b"\n", 24, eof, 15, param,
             "the file did not exist and was created empty: copy the example from share/halfbridge-tools/examples "
             "(on Windows, from the programs' folder)"),
            ("empty parameter file", {"input_fullbr.txt": ""}, b"\n", 24, eof, 15, param,
             "the file of unit 15 holds no record"),
            ("seven values", {"input_fullbr.txt": "".join(f"{v}\n" for v in "6 4e-8 5e-9 60 -90 250000 1".split())},
             b"\n", 24, eof, 15, param, "end of file after record 7 of unit 15"),
            ("console closed", {"input_fullbr.txt": parameter_file()}, b"", 24, eof, 5, "stdin",
             "the file of unit 5 holds no record"),
            ("remark before value", {"input_fullbr.txt": parameter_file(t_rf="edge 5e-9")}, b"\n", 59, syntax, 15,
             param, 'record 3 of unit 15: value "edge"'),
            ("bad number", {"input_fullbr.txt": parameter_file(freq="2.5e5x")}, b"\n", 59, syntax, 15, param,
             'record 6 of unit 15: value "2.5e5x"'),
            ("truth value", {"input_fullbr.txt": parameter_file(vmax="True")}, b"\n", 64, conversion, 15, param,
             'record 1 of unit 15: value "True"'),
            ("too large", {"input_fullbr.txt": parameter_file(num_cyc="1e400")}, b"\n", 64, conversion, 15, param,
             'record 7 of unit 15: value "1e400"'),
        ]
        for name, files, stdin, number, message, unit, shown, diagnosis in cases:
            with self.subTest(name):
                for p in self.dir.iterdir():
                    p.unlink()
                run = self.run_in(files, stdin=stdin)
                self.assertEqual(run.status, number)
                self.assertEqual(run.stderr, failure_report(number, message, unit, shown, diagnosis, TRACEBACK_HEADING,
                                                            "sinepwm          sinepwm          sine_modulation"))
                self.assert_banner_then(run)
                self.assertEqual(self.waveform_files(run), {}, "no waveform file is opened")
                if name == "no parameter file":
                    self.assertEqual(run.files["input_fullbr.txt"], b"", "left behind, empty")
                if name == "console closed":
                    self.assertEqual(run.files["input_fullbr.txt"], parameter_file().encode())


class ParameterCheckTest(SinepwmTest):
    """Parameters outside the meaningful bounds end the run with status 1
    before any waveform file is opened."""

    OLD = b"earlier run\r\n"

    def test_rejected(self):
        cases = [  # changes, console line
            (dict(vmax="0"), "Parameter check: vmax = 0, must be above 0"),
            (dict(vmax="-6"), "Parameter check: vmax = -6, must be above 0"),
            (dict(vmax="nan"), "Parameter check: vmax = nan, must be a finite number"),
            (dict(phi0_deg="inf"), "Parameter check: phi0_deg = inf, must be a finite number"),
            (dict(t_dp="-Infinity"), "Parameter check: t_dp = -inf, must be a finite number"),
            (dict(deadt="-1e-9"), "Parameter check: deadt = -1e-09, must be at least 0"),
            (dict(t_rf="-5e-9"), "Parameter check: t_rf = -5e-09, must be at least 0"),
            (dict(freq_ac="0"), "Parameter check: freq_ac = 0, must be above 0"),
            (dict(freq="-250000"), "Parameter check: freq = -250000, must be above 0"),
            (dict(freq="0"), "Parameter check: freq = 0, must be above 0"),
            (dict(deadt="2e-6", t_rf="0"),
             "Parameter check: deadt + 2*t_rf = 2e-06, must be below per_sw/2 = 2e-06"),
            (dict(deadt="0", t_rf="1e-6"),
             "Parameter check: deadt + 2*t_rf = 2e-06, must be below per_sw/2 = 2e-06"),
            # 250000/62.5 = 4000 periods per cycle: 536871 cycles are 2147484000.
            (dict(freq_ac="62.5", num_cyc="536871"),
             "Parameter check: num_cut = 2147484000, must be below 2147483648"),
            (dict(freq_ac="62.5", num_cyc="-536871"),
             "Parameter check: num_cut = -2147484000, must be above -2147483649"),
            (dict(deadt="0", t_rf="0", freq="1e300", freq_ac="1e-10", num_cyc="0"),
             "Parameter check: num_cut = nan, must be a number"),
            # Within the bounds, but a value made from them overflows or
            # underflows: the waveforms would hold NaN or infinite times.
            (dict(vmax="1e303"), "Parameter check: sl0 = inf, must be a finite number"),
            (dict(vmax="4.9e-324"), "Parameter check: vamp = 0, must be above 0"),
            (dict(t_dp="1e308"), "Parameter check: t_dp_n = inf, must be a finite number"),
            (dict(vmax="1e300", deadt="1.999999999e-6", t_rf="0"),
             "Parameter check: ddv = inf, must be a finite number"),
            (dict(freq="5e-324", freq_ac="5e-324"), "Parameter check: per_sw = inf, must be a finite number"),
            (dict(freq="1e-300", freq_ac="1e-309"), "Parameter check: t_end = inf, must be a finite number"),
            (dict(vmax="1e-300", deadt="0", t_rf="0", freq="1.5e308", freq_ac="1e308"),
             "Parameter check: phi(t_end) = inf, must be a finite number"),
            (dict(vmax="1e-300", freq="1e-30", freq_ac="1e-30"), "Parameter check: sl = 0, must be above 0"),
        ]
        for changes, line in cases:
            with self.subTest(**changes):
                for p in self.dir.iterdir():
                    p.unlink()
                files = {"input_fullbr.txt": parameter_file(**{"t_dp": "1e-8", **changes}),
                         "ahi.txt": self.OLD, "alo1.txt": self.OLD}
                run = self.run_in(files)
                self.assertEqual(run.status, 1, run.stderr)
                self.assertEqual(run.stderr, b"")
                self.assert_banner_then(run, " " + line)
                self.assertEqual(self.waveform_files(run), {"ahi.txt": self.OLD, "alo1.txt": self.OLD})

    def test_accepted_at_the_bounds(self):
        # Just inside: the run goes on (no period is asked for, so the files
        # are only opened) and a zero dead time and edge time are allowed.
        for changes in [dict(deadt="1.99e-6", t_rf="0"), dict(deadt="0", t_rf="0")]:
            with self.subTest(**changes):
                for p in self.dir.iterdir():
                    p.unlink()
                run = self.run_in({"input_fullbr.txt": parameter_file(num_cyc="0", **changes)})
                self.assertEqual(run.status, 0, run.stdout)
                self.assert_banner_then(run)
                self.assertEqual(sorted(self.waveform_files(run)), sorted(MAIN_FILES))


class NoInterceptTest(SinepwmTest):
    def test_sorry_keeps_earlier_periods_and_ends_with_status_one(self):
        # With no dead time and no edges the carrier spans exactly 0..vmax;
        # where the reference peaks at a carrier half's end, the line's value
        # there, taken from its slope, falls short of the reference, and
        # period 12 of 24 finds no intercept.
        changes = dict(vmax=15.0, deadt=0.0, t_rf=0.0, freq=720.0, phi0_deg=90.0, num_cyc=2, t_dp=1e-8)
        expected, gave_up = model(**changes)
        self.assertTrue(gave_up)
        run = self.run_in({"input_fullbr.txt": parameter_file(**{k: repr(v) for k, v in changes.items()})})
        self.assertEqual(run.status, 1, run.stderr)
        self.assertEqual(run.stderr, b"")
        self.assert_banner_then(run, " Sorry, line does not intercept sine function")
        self.assertEqual(sorted(self.waveform_files(run)), sorted(MAIN_FILES + PULSE_FILES))
        for f in MAIN_FILES + PULSE_FILES:
            self.assertEqual(len(run.files[f]), (6 + 5 * 10) * RECORD_BYTES, f)
            self.assertEqual(run.files[f], expected[f], f)


    def test_sorry_in_a_late_period_keeps_exactly_the_periods_before(self):
        # The same carrier at 72 kHz from 30 degrees: period 1400 of 3600, in
        # the sixth block of 256 periods, finds no intercept.
        changes = dict(vmax=15.0, deadt=0.0, t_rf=0.0, freq=72000.0, phi0_deg=30.0, num_cyc=3, t_dp=1e-8)
        expected, gave_up = model(**changes)
        self.assertTrue(gave_up)
        run = self.run_in({"input_fullbr.txt": parameter_file(**{k: repr(v) for k, v in changes.items()})})
        self.assertEqual((run.status, run.stderr), (1, b""))
        self.assert_banner_then(run, " Sorry, line does not intercept sine function")
        self.assertEqual(self.waveform_files(run), expected)
        self.assertEqual(len(run.files["ahi.txt"]), (6 + 5 * 1398) * RECORD_BYTES)


class SolverCapTest(SinepwmTest):
    def test_a_period_whose_intercept_never_converges_still_ends(self):
        # In one of these two periods the Newton steps settle into a cycle
        # that never meets the tolerance: the solver stops at its cap of
        # 1000 steps (a cap of 999 would leave another intercept) and the
        # run goes on to a normal end.
        changes = dict(freq=50000.0, freq_ac=75721.116, phi0_deg=-170.84, num_cyc=4)
        expected, gave_up = model(**changes)
        self.assertFalse(gave_up)
        self.assertNotEqual(model(max_it=999, **changes)[0], expected)
        run = self.run_in({"input_fullbr.txt": parameter_file(**{k: repr(v) for k, v in changes.items()})})
        self.assertEqual((run.status, run.stderr), (0, b""))
        self.assert_banner_then(run)
        self.assertEqual(self.waveform_files(run), expected)


class GateLevelTest(SinepwmTest):
    def test_a_level_other_than_the_default_is_written_in_every_record(self):
        run = self.run_in({"input_fullbr.txt": parameter_file(vmax="2.125", freq_ac="600.0")})
        self.assertEqual((run.status, run.stderr), (0, b""))
        expected, _ = model(vmax=2.125, freq_ac=600.0)
        self.assertEqual(self.waveform_files(run), expected)
        for name in MAIN_FILES:
            levels = {line[21:] for line in run.files[name].split(b"\r\n")[:-1]}
            self.assertEqual(levels, {b"  0.000000000000E+000", b"  0.212500000000E+001"}, name)


class ConsoleTest(SinepwmTest):
    def test_the_run_goes_on_at_enter_while_the_console_stays_open(self):
        # The console is read a line at a time: the run must not wait for
        # more input, or for the end of it, after the Enter it asks for.
        run = self.run_in({"input_fullbr.txt": parameter_file(freq_ac="600.0")}, stdin=b"\n",
                          console_stays_open=True)
        self.assertEqual((run.status, run.stderr), (0, b""))
        self.assert_banner_then(run)
        self.assertEqual(self.waveform_files(run), model(freq_ac=600.0)[0])


if __name__ == "__main__":
    unittest.main()
