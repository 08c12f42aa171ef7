"""Reference of the measurements the command line asks for (--end, --periods
with --frequency, --currents, --efficiency, --per-period), in Python's IEEE
doubles in the program's operation order, from the stored points that
reference.ref_points gives: (t, vm, vdhi, vload, aid1, aid2, aiload).

The window is laid out first as a list of steps, each a pair of ends on the
line through two stored points, and then summed; the periods cut those steps
again at their boundaries. For tables whose times go up.
"""

import math

from harness import records
from reference import div, real_field
from test_hbloss_runs import shortest

T, VM, VDHI, VLOAD, AID1, AID2, AILOAD = range(7)
CURRENTS = (AID1, AID2, AILOAD)


class Asked:
    """The options of one run of the program, and the arguments that give them."""

    def __init__(self, end=None, periods=None, frequency=None, currents=False, efficiency=False, per_period=None):
        self.end, self.periods, self.frequency = end, periods, frequency
        self.currents, self.efficiency, self.per_period = currents, efficiency, per_period

    def args(self):
        a = []
        if self.end is not None:
            a += ["--end", repr(self.end)]
        if self.periods is not None:
            a += ["--periods", str(self.periods), "--frequency", repr(self.frequency)]
        if self.currents:
            a.append("--currents")
        if self.efficiency:
            a.append("--efficiency")
        if self.per_period is not None:
            a += [f"--per-period={self.per_period!r}"]
        return a

    def moves_window(self):
        return self.end is not None or self.periods is not None


def on_line(p, q, t):
    """The values at t on the line through stored points p and q (p's values
    when both have the same time), in the order of the averaging's start."""
    tfr = 0.0 if q[T] == p[T] else div(t - p[T], q[T] - p[T])
    return (t,) + tuple(p[k] + tfr * (q[k] - p[k]) for k in range(1, 7))


def first_at_or_after(points, t):
    for k, p in enumerate(points):
        if p[T] >= t:
            return k
    return None


class Window:
    """The steps of one run's window: `steps` holds (a, b, p, q), the ends a
    and b on the line through stored points p and q."""

    def __init__(self, points, t1, asked):
        self.fault = None
        last = points[-1]
        m = first_at_or_after(points, asked.end) if asked.end is not None else None
        self.reached = m is not None
        self.end_time = asked.end if self.reached else last[T]
        if self.reached:
            # The end's step: the start's own (up to point 2) when point 1 or
            # 2 is the first at or after T.
            p, q = (points[0], points[1]) if m <= 1 else (points[m - 1], points[m])
            end_point = points[m] if points[m][T] == asked.end else on_line(p, q, asked.end)
            self.vhi = end_point[VDHI]
        else:
            m = len(points) - 1
            end_point = last
            self.vhi = last[VDHI]

        if asked.periods is None:
            start_point = on_line(points[0], points[1], t1)
            s = 1  # the first stored point after the start
            self.start = t1
        else:
            span = asked.periods / asked.frequency
            start = self.end_time - span
            if start < points[0][T]:
                if points[0][T] - start > 1e-9 * span:
                    self.fault = f"No report for this run: the {asked.periods} periods reach before the start time"
                    return
                start = points[0][T]
            s = first_at_or_after(points, start)
            if points[s][T] == start:
                start_point = points[s]
                s += 1
            else:
                start_point = on_line(points[s - 1], points[s], start)
            self.start = start

        self.steps = []
        a = start_point
        if m < s:  # the end lies in the step that holds the start
            self.steps.append((a, end_point, points[max(s - 1, 0)], points[max(s, 1)]))
            return
        for k in range(s, m + 1):
            b = end_point if k == m else points[k]
            self.steps.append((a, b, points[k - 1], points[k]))
            a = b


def empty_sums():
    return {"power": [0.0, 0.0, 0.0, 0.0], "mean": [0.0] * 3, "square": [0.0] * 3, "peak": [0.0] * 3}


def add_peak(sums, point):
    for c, k in enumerate(CURRENTS):
        x = point[k]
        if math.isnan(sums["peak"][c]):
            continue
        if math.isnan(x):
            sums["peak"][c] = x
        elif abs(x) > sums["peak"][c]:
            sums["peak"][c] = abs(x)


def add_step(sums, a, b, vhi):
    ddt = b[T] - a[T]
    s = sums["power"]
    s[0] = s[0] + (a[AID1] + b[AID1]) * (a[VM] + b[VM]) * 0.25 * ddt
    s[1] = s[1] + (a[AID2] + b[AID2]) * ((vhi + vhi) - a[VM] - b[VM]) * 0.25 * ddt
    s[2] = s[2] + (a[AILOAD] + b[AILOAD]) * (a[VLOAD] + b[VLOAD]) * 0.25 * ddt
    s[3] = s[3] + ddt
    for c, k in enumerate(CURRENTS):
        x, y = a[k], b[k]
        sums["mean"][c] = sums["mean"][c] + (x + y) * 0.5 * ddt
        sums["square"][c] = sums["square"][c] + (x * x + x * y + y * y) / 3.0 * ddt
    add_peak(sums, b)


def figures(sums):
    """Losses, load power, percentage, efficiency, then (mean, RMS, peak) of each current."""
    f1, f2, fl, ft = sums["power"]
    f1, f2, fl = abs(f1), abs(f2), abs(fl)
    results = (div(f1, ft), div(f2, ft), abs(div(fl, ft)), div(f1 + f2, abs(fl)) * 100.0)
    efficiency = div(fl, fl + f1 + f2) * 100.0
    currents = []
    for c in range(3):
        rms_square = div(sums["square"][c], ft)
        rms = math.nan if math.isnan(rms_square) or rms_square < 0 else math.sqrt(rms_square)
        currents.append((div(sums["mean"][c], ft), rms, sums["peak"][c]))
    return results, efficiency, currents


def boundaries(start, end, frequency):
    """The ends of the whole periods from the start: start + j / F, the one
    within 1e-9 / F of the window's end taken as its end."""
    out, j = [], 1
    while True:
        b = start + j / frequency
        if abs(b - end) <= 1e-9 * (1.0 / frequency):
            b = end
        if not b <= end:
            return out
        out.append(b)
        j += 1


def measure(points, t1, asked):
    """(report figures, window start, window end, periods, fault) of one run
    with two points or more: the periods are (start, end, figures)."""
    w = Window(points, t1, asked)
    if w.fault:
        return None, None, None, [], w.fault
    sums = empty_sums()
    add_peak(sums, w.steps[0][0])
    for a, b, _, _ in w.steps:
        add_step(sums, a, b, w.vhi)
    periods = []
    if asked.per_period is not None:
        cuts = boundaries(w.start, w.end_time, asked.per_period)
        period, start, j = empty_sums(), w.steps[0][0], 0
        add_peak(period, start)
        for a, b, p, q in w.steps:
            if j == len(cuts):
                break
            ends_on_b = False
            while j < len(cuts) and cuts[j] <= b[T]:
                ends_on_b = cuts[j] == b[T]
                x = b if ends_on_b else on_line(p, q, cuts[j])
                add_step(period, a, x, w.vhi)
                periods.append((start[T], cuts[j], figures(period)))
                period, start, a, j = empty_sums(), x, x, j + 1
                add_peak(period, x)
            if j < len(cuts) and not ends_on_b:
                add_step(period, a, b, w.vhi)
    return figures(sums), w.start, w.end_time, periods, None


# ---- what the program writes -------------------------------------------

CURRENT_TEXTS = [("Mean current low side (A)=", "RMS current low side (A)=", "Peak current low side (A)="),
                 ("Mean current hi side (A)=", "RMS current hi side (A)=", "Peak current hi side (A)="),
                 ("Mean load current (A)=", "RMS load current (A)=", "Peak load current (A)=")]


def report_lines(figs, asked):
    (lo, hi, load, percent), efficiency, currents = figs
    lines = [" -->> Average Vd*Id power loss:",
             " Power loss for low side (W)=" + real_field(lo),
             " Power loss for hi side (W)=" + real_field(hi),
             " Average load power (W)=" + real_field(load),
             " Percent power loss=" + real_field(percent)]
    if asked.efficiency:
        lines.append(" Efficiency (%)=" + real_field(efficiency))
    if asked.currents:
        for texts, values in zip(CURRENT_TEXTS, currents):
            lines += [" " + text + real_field(v) for text, v in zip(texts, values)]
    return records(*lines, " -->>")


def end_note(window_end, asked):
    return records(" Note: the run ends at" + real_field(window_end) + " s, before the end time" +
                   real_field(asked.end) + " s")


def figure_headings(asked):
    h = ["loss_lo_W", "loss_hi_W", "load_W", "loss_percent"]
    if asked.efficiency:
        h.append("efficiency_percent")
    if asked.currents:
        h += [f"i_{c}_{f}_A" for c in ("lo", "hi", "load") for f in ("mean", "rms", "peak")]
    return h


def figure_fields(figs, asked):
    count = len(figure_headings(asked))
    if figs is None:
        return [""] * count
    results, efficiency, currents = figs
    values = list(results)
    if asked.efficiency:
        values.append(efficiency)
    if asked.currents:
        values += [v for c in currents for v in c]
    return [shortest(v) for v in values]


def periods_csv(runs_periods, asked):
    """runs_periods: (run number, periods) for each run with a report."""
    lines = [",".join(["run", "period", "start_s", "end_s"] + figure_headings(asked))]
    for run, periods in runs_periods:
        for k, (start, end, figs) in enumerate(periods):
            lines.append(",".join([str(run), str(k + 1), shortest(start), shortest(end)] + figure_fields(figs, asked)))
    return records(*lines)


def block(points, t1, asked, no_report):
    """The console lines of a run's report block (after its step line), its
    figures (None without a report), window and periods."""
    if len(points) < 2:
        return records(no_report), None, None, []
    figs, start, end, periods, fault = measure(points, t1, asked)
    if fault:
        return records(" " + fault), None, None, []
    out = b""
    if asked.end is not None and end != asked.end:
        out += end_note(end, asked)
    return out + report_lines(figs, asked), figs, (start, end), periods
