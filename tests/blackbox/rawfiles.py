"""Writers of the simulators' raw waveform files, one per layout, from known
values: the bytes LTspice and ngspice write (see FORMATS.md beside the project
for the layouts and their sources), so that every layout and fault can be made
without outside files.

Each writer takes the variable names (the first is the time) and the points
(one tuple of values per point) and returns the file's bytes. The values a
reader gets back are `stored(...)` of what was written: LTspice keeps its
traces as 4-byte floats in binary files.
"""

import re
import struct

LTSPICE_XVII = "Linear Technology Corporation LTspice XVII"
LTSPICE_IV = "Linear Technology Corporation LTspice IV"
NGSPICE_DATE = "Mon Dec 21 09:34:55  2026"


def float32(x: float) -> float:
    return struct.unpack("<f", struct.pack("<f", x))[0]


def stored(rows, single=True):
    """The values an LTspice binary file holds for `rows`: the time as written,
    every other value rounded to a 4-byte float (unless `single` is false)."""
    if not single:
        return [tuple(r) for r in rows]
    return [(r[0],) + tuple(float32(v) for v in r[1:]) for r in rows]


def e15(x: float, exponent_digits=2) -> str:
    """printf's %.15e, with the exponent in `exponent_digits` digits or more."""
    text = f"{x:.15e}"
    mantissa, exponent = text.split("e")
    return f"{mantissa}e{exponent[0]}{exponent[1:].rjust(exponent_digits, '0')}"


def variable_type(name: str) -> str:
    if name.lower() == "time":
        return "time"
    return "device_current" if name.lower().startswith("i") else "voltage"


# ---- LTspice -------------------------------------------------------------

def ltspice_header(names, points, flags, *, command=LTSPICE_XVII, marker="Binary:",
                   title="* C:\\sims\\halfbridge.asc", extra=(), newline="\n", date="Wed Aug  9 21:46:52 2023",
                   plotname="Transient Analysis", types=None):
    types = types or [variable_type(name) for name in names]
    lines = [
        f"Title: {title}",
        f"Date: {date}",
        f"Plotname: {plotname}",
        f"Flags: {flags}",
        f"No. Variables: {len(names)}",
        f"No. Points: {points:>12}",
        "Offset:   0.0000000000000000e+000",
        f"Command: {command}",
        *extra,
        "Variables:",
        *(f"\t{i}\t{name}\t{kind}" for i, (name, kind) in enumerate(zip(names, types))),
        marker,
    ]
    return "".join(line + newline for line in lines)


def encode_header(text: str, utf16: bool, bom=False) -> bytes:
    if utf16:
        return (b"\xff\xfe" if bom else b"") + text.encode("utf-16-le")
    return text.encode("latin-1")


def ltspice_binary(names, rows, flags="real forward nocompression", *, utf16=True, bom=False,
                   command=LTSPICE_XVII, points=None, extra=()):
    """Binary data after a header in UTF-16LE (XVII and later) or 8-bit (IV):
    the time as an 8-byte float, every other value as a 4-byte float, or all
    8-byte with the flag `double`; column after column with `fastaccess`."""
    words = flags.split()
    header = ltspice_header(names, len(rows) if points is None else points, flags, command=command, extra=extra)
    double = "double" in words
    trace = "<d" if double else "<f"
    if "fastaccess" in words:
        data = b"".join(struct.pack("<d", r[0]) for r in rows)
        for k in range(1, len(names)):
            data += b"".join(struct.pack(trace, r[k]) for r in rows)
    else:
        data = b"".join(struct.pack("<d", r[0]) + b"".join(struct.pack(trace, v) for v in r[1:]) for r in rows)
    return encode_header(header, utf16, bom) + data


def ltspice_text(names, rows, flags="real forward", *, command=LTSPICE_XVII, exponent_digits=3, newline="\r\n",
                 points=None, utf16=False, **header):
    """The ASCII variant (`Values:`): 8-bit header and CR LF; per point its
    index, two TABs and the time, then one TAB-led line per further value.
    With `utf16` the header and the values are UTF-16LE, as in the `.log.raw`
    of a stepped run."""
    count = len(rows) if points is None else points
    out = [ltspice_header(names, count, flags, command=command, marker="Values:", newline=newline, **header)]
    for i, row in enumerate(rows):
        out.append(f"{i}\t\t{e15(row[0], exponent_digits)}{newline}")
        out.extend(f"\t{e15(v, exponent_digits)}{newline}" for v in row[1:])
    return encode_header("".join(out), utf16)


def ltspice_log_raw(parameter, measurements, rows):
    """`<name>.log.raw`, which LTspice XVII writes beside a stepped run's log:
    the `.meas` results of each step (one row per step: the parameter, then
    the measurements), header and values in UTF-16LE; no transient analysis."""
    names = [parameter] + list(measurements)
    return ltspice_text(names, rows, utf16=True, title="* .step'ed log file data", date="N/A", plotname="unknown",
                        types=["step"] + ["unknown"] * len(measurements))


def stopped_run(finished, held):
    """The rows of a run stopped in the simulator: the `finished` ones that
    "No. Points" counts, then the `held` rows it still kept for compression,
    going on in time, and then its working buffer going back in time."""
    last = finished[-1]
    step = last[0] - finished[-2][0]
    going_on = [(last[0] + (k + 1) * step,) + tuple(v + 0.25 * (k % 3) for v in last[1:]) for k in range(held)]
    going_back = [(finished[k][0],) + finished[k][1:] for k in range(min(len(finished), held // 2))]
    return finished + going_on + going_back


# ---- ngspice -------------------------------------------------------------

def ngspice_header(names, points, marker="Binary:", plotname="Transient Analysis", flags="real",
                   points_field=None):
    lines = [
        "Title: half-bridge (ngspice)",
        f"Date: {NGSPICE_DATE}",
        f"Plotname: {plotname}",
        f"Flags: {flags}",
        f"No. Variables: {len(names)}",
        f"No. Points: {points if points_field is None else points_field}",
        "Variables:",
        *(f"\t{i}\t{name}\t{variable_type(name).replace('device_', '')}" for i, name in enumerate(names)),
        marker,
    ]
    return "".join(line + "\n" for line in lines)


def ngspice_binary(plots):
    """Plots back to back, each (names, rows[, plotname]): 8-bit header, every
    value an 8-byte float, point after point."""
    out = b""
    for plot in plots:
        names, rows = plot[0], plot[1]
        plotname = plot[2] if len(plot) > 2 else "Transient Analysis"
        out += ngspice_header(names, len(rows), plotname=plotname).encode("latin-1")
        out += b"".join(struct.pack(f"<{len(r)}d", *r) for r in rows)
    return out


def ngspice_text(plots, writer="write"):
    """The ASCII form of ngspice's two writers: `write` (" 0\\t<time>", a blank
    line after each point) or the batch writer -r ("0\\t\\t<time>", no blank
    lines, and the count padded with blanks)."""
    out = []
    for plot in plots:
        names, rows = plot[0], plot[1]
        plotname = plot[2] if len(plot) > 2 else "Transient Analysis"
        padded = f"{len(rows):<8}" if writer == "batch" else None
        out.append(ngspice_header(names, len(rows), marker="Values:", plotname=plotname, points_field=padded))
        for i, row in enumerate(rows):
            if writer == "write":
                out.append(f" {i}\t{e15(row[0])}\n" + "".join(f"\t{e15(v)}\n" for v in row[1:]) + "\n")
            else:
                out.append(f"{i}\t\t{e15(row[0])}\n" + "".join(f"\t{e15(v)}\n" for v in row[1:]))
    return "".join(out).encode("latin-1")


# ---- an independent reader, for the real files of ../shared/samples -----

def read_raw(data: bytes):
    """The plots of a raw file as (header fields, names, rows): a few lines of
    struct, written from the byte layouts alone."""
    plots, at = [], 0
    while at < len(data):
        utf16 = data[at + 1:at + 2] == b"\x00"
        unit = 2 if utf16 else 1
        for marker in ("Binary:\n", "Values:\n", "Values:\r\n"):
            encoded = marker.encode("utf-16-le" if utf16 else "latin-1")
            end = data.find(encoded, at)
            if end >= 0:
                break
        header = data[at:end].decode("utf-16-le" if utf16 else "latin-1")
        fields = dict(line.split(":", 1) for line in header.splitlines() if ":" in line and not line.startswith("\t"))
        names = [line.split("\t")[2] for line in header.splitlines() if line.startswith("\t")]
        points = int(fields["No. Points"])
        flags = fields["Flags"].split()
        ltspice = "ltspice" in fields.get("Command", "").lower()
        at = end + len(encoded)
        rows = []
        if marker.startswith("Binary"):
            single = ltspice and "double" not in flags
            sizes = [8] + [4 if single else 8] * (len(names) - 1)
            if "fastaccess" in flags:
                columns, offset = [], at
                for size in sizes:
                    columns.append(struct.unpack_from(f"<{points}{'f' if size == 4 else 'd'}", data, offset))
                    offset += size * points
                rows = list(zip(*columns))
            else:
                form = "<d" + ("f" if single else "d") * (len(names) - 1)
                rows = [struct.unpack_from(form, data, at + k * sum(sizes)) for k in range(points)]
            at += points * sum(sizes)
        else:
            following = data.find(b"\nTitle:", at)
            stop = len(data) if following < 0 else following + 1
            numbers = re.findall(r"\S+", data[at:stop].decode("latin-1"))
            per_point = len(names) + 1
            for k in range(points):
                rows.append(tuple(float(v) for v in numbers[k * per_point + 1:(k + 1) * per_point]))
            at = stop
        plots.append((fields, names, rows))
    return plots
