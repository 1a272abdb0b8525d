"""Prints the walls (VSK_WALL) of a DXF file after ezdxf's strict load and audit (audit errors first,
as lines beginning "AUDIT"), one line each, in drawing order:
WALL layer x1 y1 x2 y2 bulge width0 width1 elevation height flags glass outer-sides
and one line "OTHER type layer" for every other model-space entity, followed for a kernel text by
"TEXT x y text height style alignment-modes" and, for an entity with curtain-wall data, by
"XDATA item|item|...". Numbers are written with %.6g.
usage: /usr/bin/python3 curtain_walls.py FILE.dxf"""
import sys

import ezdxf


def g(v):
    return "%.6g" % (0.0 if abs(v) < 5e-10 else v)


def glass(e):
    if not e.has_xdata("_VSK_TLEA"):
        return "-"
    items = [str(value) for _, value in e.get_xdata("_VSK_TLEA")]
    return items[0] if items and items[0] else "-"


def layer(e):
    """Entities ezdxf does not model keep their layer in their tags only."""
    for sub in e.xtags.subclasses:
        for t in sub:
            if t.code == 8:
                return t.value
    return "0"


doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
for error in auditor.errors:
    print("AUDIT", error.code, error.message)
for e in doc.modelspace():
    if e.dxftype() != "VSK_WALL":
        print("OTHER", e.dxftype(), layer(e) if e.dxftype().startswith("VSK_") else e.dxf.layer)
        if e.dxftype() == "VSK_TEXT":
            t = dict((t.code, t.value) for t in e.xtags.get_subclass("TDbText"))
            print("TEXT", g(t[10][0]), g(t[10][1]), t.get(1, ""), g(t.get(40, 0)), t.get(7, ""),
                  "%d,%d" % (t.get(72, 0), t.get(73, 0)))
        if e.has_xdata("_VSK_TLEA"):
            print("XDATA " + "|".join(str(v) for _, v in e.get_xdata("_VSK_TLEA")))
        continue
    v = dict((t.code, t.value) for t in e.xtags.get_subclass("TDbWall"))
    start, end = v[10], v[11]
    print("WALL", layer(e), g(start[0]), g(start[1]), g(end[0]), g(end[1]), "%.15g" % v.get(42, 0), g(v[40]),
          g(v.get(141, v[40])), g(v[38]), g(v[41]), "0x%x" % v[90], glass(e), v.get(94, 0))
