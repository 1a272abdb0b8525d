"""Compares the model-space entities of two DXF files (expected, actual): kinds, layers, colours,
geometry attributes, vertices, hatch paths, attributes and extended data. Prints the differences
and exits 1 when there are any. usage: compare_dxf.py EXPECTED.dxf ACTUAL.dxf"""
import math
import sys

import ezdxf

TOL = 1e-9
IGNORED = {"handle", "owner", "reactors", "xdict_handle"}


def same(a, b):
    if a is None or b is None:
        return a is None and b is None
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return math.isclose(a, b, rel_tol=1e-9, abs_tol=TOL)
    if hasattr(a, "isclose") and hasattr(b, "__len__"):
        return a.isclose(b, abs_tol=1e-7)
    if isinstance(a, (tuple, list)) and isinstance(b, (tuple, list)):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return a == b


def attribs(e):
    out = {}
    for key in set(e.dxf.all_existing_dxf_attribs()) - IGNORED:
        out[key] = e.dxf.get(key)
    return out


def value(e, key):
    v = e.dxf.get(key)
    if v is None:
        try:
            v = e.dxf.get_default(key)
        except Exception:
            v = None
    return v


def details(e):
    t = e.dxftype()
    if t == "LWPOLYLINE":
        return [tuple(p) for p in e.get_points("xyseb")]
    if t == "POLYLINE":
        return [tuple(v.dxf.location) + (v.dxf.get("bulge", 0), v.dxf.flags) for v in e.vertices]
    if t == "INSERT":
        return [(a.dxf.tag, a.dxf.text, tuple(a.dxf.insert)) for a in e.attribs]
    if t == "HATCH":
        return [[tuple(v) for v in p.vertices] for p in e.paths]
    if t == "MTEXT":
        return e.text
    return None


def xdata(e):
    if not e.xdata:
        return {}
    return {app: [(c, tuple(v) if hasattr(v, "__len__") and not isinstance(v, str) else v) for c, v in tags]
            for app, tags in e.xdata.data.items()}


def main():
    a = list(ezdxf.readfile(sys.argv[1]).modelspace())
    b = list(ezdxf.readfile(sys.argv[2]).modelspace())
    problems = []
    if [e.dxftype() for e in a] != [e.dxftype() for e in b]:
        problems.append(f"kinds differ: {[e.dxftype() for e in a]} vs {[e.dxftype() for e in b]}")
    for ea, eb in zip(a, b):
        where = f"{ea.dxftype()} {ea.dxf.handle}"
        aa, ab = attribs(ea), attribs(eb)
        for key in sorted(set(aa) | set(ab)):
            va, vb = value(ea, key), value(eb, key)
            if not same(va, vb):
                problems.append(f"{where}: {key}: {va!r} vs {vb!r}")
        if not same(details(ea), details(eb)):
            problems.append(f"{where}: details {details(ea)!r} vs {details(eb)!r}")
        if not same(sorted(xdata(ea).items()), sorted(xdata(eb).items())):
            problems.append(f"{where}: xdata {xdata(ea)!r} vs {xdata(eb)!r}")
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)


main()
