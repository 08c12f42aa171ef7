"""The reference arithmetic of the black-box suites: the report's 24-character
real field and the averaging of a table's rows, each written out operation by
operation in the program's order, so that a report can be compared byte for
byte with the one a suite expects."""
import math
from decimal import ROUND_HALF_EVEN, Decimal, localcontext

from harness import records


# ---- reference layout of the 24-character real field ---------------------

def real_field(x: float) -> str:
    if math.isnan(x):
        return "NaN".rjust(24)
    if math.isinf(x):
        return ("Infinity" if x > 0 else "-Infinity").rjust(24)
    if x == 0:
        return "  0.000000000000000E+000"
    sign = "-" if x < 0 else ""
    with localcontext() as exact:
        exact.prec = 800  # room for the exact decimal value of any double
        d = Decimal(abs(x))  # the exact binary value
        if abs(x) < 1e15 and d.quantize(Decimal("1e-15"), ROUND_HALF_EVEN) >= Decimal("0.1"):
            k = 0 if d < 1 else len(str(int(d)))
            text = format(d.quantize(Decimal(1).scaleb(k - 15), ROUND_HALF_EVEN), "f")
            if "." not in text:
                text += "."
            return (sign + text).rjust(19) + "     "
    mantissa, exponent = f"{abs(x):.15E}".split("E")
    return (sign + mantissa + "E" + exponent[0] + exponent[1:].rjust(3, "0")).rjust(24)


# ---- reference averaging ---------------------------------------------------

def div(a: float, b: float) -> float:
    """IEEE division (Python raises on a zero divisor)."""
    if b != 0 or math.isnan(b):
        return a / b
    if a == 0 or math.isnan(a):
        return math.nan
    return math.copysign(math.inf, a) * math.copysign(1.0, b)


def ref_locate(xx, value):
    n = len(xx)
    if value <= xx[0]:
        return 1
    if value >= xx[n - 1]:
        return n - 1
    jl, ju = 0, n + 1
    while ju - jl >= 2:
        jm = (jl + ju) // 2
        if (xx[0] < xx[n - 1]) == (xx[jm - 1] < value):
            jl = jm
        else:
            ju = jm
    return jl


PLAIN_COLUMNS = (2, 3, 4, 5, 6, 7)  # columns of vm, vdhi, vload, aid1, aid2, aiload


def ref_points(rows, t1, columns=PLAIN_COLUMNS):
    """The stored points (t, vm, vdhi, vload, aid1, aid2, aiload) of complete data rows."""
    def point(v):
        return (v[0],) + tuple(v[c - 1] for c in columns)
    points, previous = [], [0.0] * 7
    for var in rows:
        if var[0] >= t1:
            if len(points) >= 2 and previous[0] < t1:
                points.append(point(previous))
            points.append(point(var))
        previous = var
    return points


def ref_results(points, t1):
    """Low-side loss, high-side loss, load power and percentage, in the program's operation order."""
    tim, vm, vdhi, vload, aid1, aid2, aiload = (list(c) for c in zip(*points))
    npt = len(tim)
    vhi = vdhi[npt - 1]
    a = ref_locate(tim, t1) - 1
    b = a + 1
    tfr = 0.0 if tim[b] == tim[a] else div(t1 - tim[a], tim[b] - tim[a])
    vl1 = vload[a] + tfr * (vload[b] - vload[a])
    vs1 = vm[a] + tfr * (vm[b] - vm[a])
    ais1 = aid1[a] + tfr * (aid1[b] - aid1[a])
    ais2 = aid2[a] + tfr * (aid2[b] - aid2[a])
    ail = aiload[a] + tfr * (aiload[b] - aiload[a])
    ddt = tim[b] - t1
    fsum1 = 0.0 + (ais1 + aid1[b]) * (vs1 + vm[b]) * 0.25 * ddt
    fsum2 = 0.0 + (ais2 + aid2[b]) * ((vhi + vhi) - vs1 - vm[b]) * 0.25 * ddt
    fsuml = 0.0 + (ail + aiload[b]) * (vl1 + vload[b]) * 0.25 * ddt
    fsumt = 0.0 + ddt
    for k in range(b, npt - 1):
        ddt = tim[k + 1] - tim[k]
        fsum1 = fsum1 + (aid1[k] + aid1[k + 1]) * (vm[k] + vm[k + 1]) * 0.25 * ddt
        fsum2 = fsum2 + (aid2[k] + aid2[k + 1]) * ((vhi + vhi) - vm[k] - vm[k + 1]) * 0.25 * ddt
        fsuml = fsuml + (aiload[k] + aiload[k + 1]) * (vload[k] + vload[k + 1]) * 0.25 * ddt
        fsumt = fsumt + ddt
    fsum1, fsum2, fsuml = abs(fsum1), abs(fsum2), abs(fsuml)
    return (div(fsum1, fsumt), div(fsum2, fsumt), abs(div(fsuml, fsumt)),
            div(fsum1 + fsum2, abs(fsuml)) * 100.0)


def report(results) -> bytes:
    lo, hi, load, percent = results
    return records(
        " -->> Average Vd*Id power loss:",
        " Power loss for low side (W)=" + real_field(lo),
        " Power loss for hi side (W)=" + real_field(hi),
        " Average load power (W)=" + real_field(load),
        " Percent power loss=" + real_field(percent),
        " -->>",
    )
