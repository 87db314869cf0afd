#!/usr/bin/env python3
"""Independent DataFlash reader for the log window's statistics checks.

Reads a plain DataFlash log with the standard library only (FMT, FMTU, UNIT,
MULT records; a multiplier logged as the single-precision image of a power of
ten is that power), aligns log time to UTC time of day from the first GPS row
of instance 0 that carries a time, and prints, for a key range, the minimum,
maximum and mean of each field path over the samples with
lower <= key <= upper (NaN samples left out; no sample: 0, 0, 0).

usage: dfreader.py LOG LOWER UPPER PATH...     (LOWER/UPPER as float.hex or decimal)
Prints one JSON object: offset, per path the sample count in range, all
numbers as float.hex, and the label text the window should show.

usage: dfreader.py LOG --counts
Prints the rows per type as one JSON object (types without rows left out).
A later FMT record of a type id holds for the rows after it; a format with a
character no reader knows, or whose length is not what its fields take,
describes no row (its records are skipped byte by byte, as any unknown type).

usage: dfreader.py LOG --rows
Prints every row per type as one JSON object (types without rows left out):
each row is the list of its values in field order, integers as numbers,
floating-point values as float.hex, texts as the hex of all their bytes.

usage: dfreader.py LOG --trail
Prints the flight path as one JSON object: the position type (the first GPS
or GPS_RAW_INT format of the log), and the positions in degrees (float.hex)
of instance 0, fixes the receiver did not mark 3D (status below 3) and
fixes that are not finite, off the earth or (0, 0) left out,
a position equal to the one before left out.
"""

import json
import math
import struct
import sys

SYNC = b"\xa3\x95"
FMT_TYPE = 128
GPS_EPOCH_UNIX = 315964800
GPS_LEAP_SECONDS = 18

# DataFlash format characters: struct code, default scale without FMTU.
FIELD = {
    "a": ("64s", None), "b": ("b", None), "B": ("B", None), "h": ("h", None), "H": ("H", None),
    "i": ("i", None), "I": ("I", None), "f": ("f", None), "d": ("d", None), "n": ("4s", None),
    "N": ("16s", None), "Z": ("64s", None), "c": ("h", 0.01), "C": ("H", 0.01), "e": ("i", 0.01),
    "E": ("I", 0.01), "L": ("i", 1e-7), "M": ("B", None), "q": ("q", None), "Q": ("Q", None),
}
TEXT = set("nNZa")


def exact_multiplier(m):
    """The power of ten whose single-precision image m is, else m."""
    if not (math.isfinite(m) and m > 0):
        return m
    k = round(math.log10(m))
    if abs(k) > 38:
        return m
    power = float("1e%d" % k)
    return power if struct.unpack("<f", struct.pack("<f", power))[0] == m else m


def text(raw):
    return raw.split(b"\0", 1)[0].decode("latin-1")


def read_log(path):
    data = open(path, "rb").read()
    formats = {}      # type id -> dict(name, fmt, labels, struct)
    rows = {}         # name -> list of value tuples
    units, mults, fmtu = {}, {}, {}
    pos = 0
    while pos + 3 <= len(data):
        if data[pos:pos + 2] != SYNC:
            pos += 1
            continue
        msg_type = data[pos + 2]
        if msg_type == FMT_TYPE:
            body = data[pos + 3:pos + 89]
            if len(body) < 86:
                break
            type_id, length = body[0], body[1]
            name, fmt, labels = text(body[2:6]), text(body[6:22]), text(body[22:86])
            if any(c not in FIELD for c in fmt):
                formats.pop(type_id, None)
                pos += 89
                continue
            code = "<" + "".join(FIELD[c][0] for c in fmt)
            if type_id not in formats:
                order = len(formats)
            else:
                order = formats[type_id]["order"]
            formats[type_id] = dict(name=name, fmt=fmt, labels=labels.split(","), struct=code,
                                    length=length, order=order)
            rows.setdefault(name, [])
            pos += 89
            continue
        f = formats.get(msg_type)
        if f is None:
            pos += 1
            continue
        size = struct.calcsize(f["struct"])
        if size + 3 != f["length"]:
            pos += 1
            continue
        if pos + 3 + size > len(data):
            break
        values = struct.unpack_from(f["struct"], data, pos + 3)
        rows[f["name"]].append(values)
        name = f["name"]
        if name == "UNIT":
            units[chr(values[1] & 0xff)] = text(values[2])
        elif name == "MULT":
            mults[chr(values[1] & 0xff)] = exact_multiplier(values[2])
        elif name == "FMTU":
            fmtu[values[1]] = (text(values[2]), text(values[3]))
        pos += 3 + size
    return formats, rows, units, mults, fmtu


class Log:
    def __init__(self, path):
        self.formats, self.rows, self.units, self.mults, self.fmtu = read_log(path)
        self.by_name = {f["name"]: (tid, f) for tid, f in self.formats.items()}

    def field_info(self, type_name):
        tid, f = self.by_name[type_name]
        unit_ids, mult_ids = self.fmtu.get(tid, ("", ""))
        labels = f["labels"]
        if mult_ids:
            scale = []
            for i in range(len(labels)):
                m = mult_ids[i] if i < len(mult_ids) else "-"
                scale.append(None if m in "-?" or m not in self.mults else self.mults[m])
        elif any(c in "cCeEL" for c in f["fmt"]):
            scale = [FIELD[c][1] for c in f["fmt"]]
        else:
            scale = [None] * len(labels)
        instance = unit_ids.find("#") if unit_ids else -1
        return f, scale, instance

    def series(self, path):
        """(log seconds, value) of a path TYPE[.INSTANCE].FIELD [unit]."""
        unit_at = path.rfind(" [") if path.endswith("]") else -1
        head = path[:unit_at] if unit_at >= 0 else path
        parts = head.split(".")
        type_name, field = parts[0], parts[-1]
        f, scale, instance = self.field_info(type_name)
        k = f["labels"].index(field)
        want = int(parts[1].split(":")[1]) if len(parts) == 3 else None
        t = f["labels"].index("TimeUS")
        out = []
        for values in self.rows[type_name]:
            if want is not None and instance >= 0 and values[instance] != want:
                continue
            v = float(values[k])
            if scale[k] is not None:
                v = v * scale[k]
            out.append((values[t] / 1e6, v))
        return out

    def clock_offset(self):
        if "GPS" not in self.by_name:
            return 0
        f, _, instance = self.field_info("GPS")
        labels = f["labels"]
        if "GMS" not in labels or "GWk" not in labels:
            return 0
        t, ms, wk = labels.index("TimeUS"), labels.index("GMS"), labels.index("GWk")
        for values in self.rows["GPS"]:
            if instance >= 0 and values[instance] != 0:
                continue
            if values[ms] > 0 or values[wk] > 0:
                unix = GPS_EPOCH_UNIX + values[wk] * 604800 + values[ms] // 1000 - GPS_LEAP_SECONDS
                tod = unix % 86400
                return math.trunc(tod - values[t] / 1e6)
        return 0


def trail(log):
    names = [f["name"] for _, f in sorted(log.formats.items(), key=lambda kv: kv[1]["order"])]
    kind = next((n for n in names if n in ("GPS", "GPS_RAW_INT")), None)
    if kind is None:
        return {"type": "", "points": []}
    f, scale, instance = log.field_info(kind)
    lower = [label.lower() for label in f["labels"]]
    lat_at = lower.index("lat")
    lon_at = next(i for i, label in enumerate(lower) if label in ("lng", "lon"))

    def degrees(values, k):
        v = float(values[k])
        if scale[k] is not None:
            return v * scale[k]
        if f["fmt"][k] in "iILeE":  # an unscaled 32-bit integer counts 1e-7 degree
            return v / 1e7
        return v

    status_at = next((i for i, label in enumerate(lower) if label in ("status", "fix_type")), None)
    points = []
    for values in log.rows[kind]:
        if instance >= 0 and values[instance] != 0:
            continue
        if status_at is not None and values[status_at] < 3:  # no 3D fix
            continue
        lat, lon = degrees(values, lat_at), degrees(values, lon_at)
        if not (math.isfinite(lat) and math.isfinite(lon)) or abs(lat) > 90 or abs(lon) > 180:
            continue
        if lat == 0 and lon == 0:
            continue
        if points and points[-1] == (lat, lon):
            continue
        points.append((lat, lon))
    return {"type": kind, "points": [[a.hex(), b.hex()] for a, b in points]}


def plain(value):
    if isinstance(value, float):
        return value.hex()
    if isinstance(value, bytes):
        return value.hex()
    return value


def number(s):
    return float.fromhex(s) if "0x" in s else float(s)


def main():
    if len(sys.argv) == 3 and sys.argv[2] == "--counts":
        _, rows, _, _, _ = read_log(sys.argv[1])
        print(json.dumps({name: len(r) for name, r in rows.items() if r}, sort_keys=True))
        return
    if len(sys.argv) == 3 and sys.argv[2] == "--rows":
        _, rows, _, _, _ = read_log(sys.argv[1])
        shown = {name: [[plain(v) for v in values] for values in r] for name, r in rows.items() if r}
        print(json.dumps(shown, sort_keys=True))
        return
    if len(sys.argv) == 3 and sys.argv[2] == "--trail":
        print(json.dumps(trail(Log(sys.argv[1]))))
        return
    path, lower, upper = sys.argv[1], number(sys.argv[2]), number(sys.argv[3])
    log = Log(path)
    offset = log.clock_offset()
    result = {"offset": offset, "paths": {}}
    label = "Range Values:\n"
    for field_path in sorted(sys.argv[4:]):
        points = [(t + offset, v) for t, v in log.series(field_path)]
        points.sort(key=lambda p: p[0])  # stable: equal keys keep log order
        inside = [v for k, v in points if lower <= k <= upper and not math.isnan(v)]
        nan_inside = sum(1 for k, v in points if lower <= k <= upper and math.isnan(v))
        if inside:
            lo, hi, mean = min(inside), max(inside), sum_in_order(inside) / len(inside)
        else:
            lo = hi = mean = 0.0
        result["paths"][field_path] = {
            "points": len(points), "count": len(inside), "nan": nan_inside,
            "min": lo.hex(), "max": hi.hex(), "mean": mean.hex(),
        }
        if inside:
            label += "%s min: %s  max: %s  mean: %s\n" % (field_path, "%g" % lo, "%g" % hi, "%g" % mean)
        else:
            label += "%s: no samples between the cursors\n" % field_path
    result["label"] = label
    print(json.dumps(result))


def sum_in_order(values):
    # Plain left-to-right double additions, the order in which an operator's
    # tool walks the samples; no compensated summation.
    total = 0.0
    for v in values:
        total += v
    return total


if __name__ == "__main__":
    main()
