"""Prints every model-space entity of a DXF file as one line, after ezdxf's strict load and audit
(audit errors first, as lines beginning "AUDIT"). Numbers are written with %g. With --geometry, slabs
and lightweight polylines also list their vertices as x,y,bulge.
usage: /usr/bin/python3 dump_drawing.py FILE.dxf [--geometry]"""
import math
import sys

import ezdxf


def g(v):
    return "%g" % (0.0 if abs(v) < 5e-10 else v)


def xdata(e):
    if not e.has_xdata("_INSOLAR"):
        return ""
    items = []
    for code, value in e.get_xdata("_INSOLAR"):
        items.append("%d:%s" % (code, value if isinstance(value, str) else g(value)))
    return " xdata=[" + ",".join(items) + "]"


def bulge_area(points):
    """Signed area (counter-clockwise positive) of a closed run of (x, y, bulge) vertices."""
    area = 0.0
    n = len(points)
    for i in range(n):
        x1, y1, b = points[i]
        x2, y2, _ = points[(i + 1) % n]
        area += (x1 * y2 - x2 * y1) / 2
        if b:
            theta = 4 * math.atan(b)
            c = math.hypot(x2 - x1, y2 - y1)
            r = c / (2 * math.sin(abs(theta) / 2))
            seg = r * r / 2 * (abs(theta) - math.sin(abs(theta)))
            area += seg if b > 0 else -seg
    return area


GEOMETRY = "--geometry" in sys.argv[2:]


def vertices(points):
    return " pts=" + ";".join("%s,%s,%s" % (g(x), g(y), g(round(b, 9))) for x, y, b in points)


def subclass_values(e, name):
    """The (code, value) pairs of one subclass of an entity ezdxf does not model."""
    return [(t.code, t.value) for t in e.xtags.get_subclass(name)]


def elevation_symbol(e):
    v = dict(subclass_values(e, "TDbSymbElevation"))
    p = v[10]
    return "at=%s,%s text=%s flags=0x%x baselen=%s style=%s" % (
        g(p[0]), g(p[1]), v.get(2, ""), v.get(71, 0), g(v.get(42, 0)), v.get(7, ""))


def balcony(e):
    tags = subclass_values(e, "TDbBalcony")
    v = dict(tags)
    pts = []
    rails = []
    for code, value in tags:
        if code == 10:
            pts.append([value[0], value[1], 0.0])
        elif code == 42 and pts:
            pts[-1][2] = value
        elif code == 71:
            rails.append(value)
    # Edges past the filed rail list carry a rail.
    rails += [1] * (len(pts) - len(rails))
    return "elev=%s rail=%s railwidth=%s girder=%s slab=%s ref=%s rails=%s" % (
        g(v[38]), g(v[41]), g(v.get(43, 0)), g(v.get(44, 0)), g(v[40]), v.get(3, ""),
        "".join(str(r) for r in rails)) + vertices(pts)


def slab(e):
    tags = e.xtags.get_subclass("TDbSlab")
    elev = thick = 0.0
    pts = []
    for t in tags:
        if t.code == 148:
            elev = t.value
        elif t.code == 149:
            thick = t.value
        elif t.code == 10:
            pts.append([t.value[0], t.value[1], 0.0])
        elif t.code == 42 and pts:
            pts[-1][2] = t.value
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    if not pts:
        return "elev=%s height=%s nodes=0" % (g(elev), g(thick))
    return "elev=%s height=%s nodes=%d area=%d box=%s,%s,%s,%s" % (
        g(elev), g(thick), len(pts), round(bulge_area(pts)), g(min(xs)), g(min(ys)), g(max(xs)), g(max(ys))) + (
        vertices(pts) if GEOMETRY else "")


def common(e):
    """Layer and colour; entities ezdxf does not model keep them in their tags only."""
    if hasattr(e, "xtags") and e.dxftype().startswith("VSK_"):
        layer, colour = "0", 256
        for sub in e.xtags.subclasses:
            for t in sub:
                if t.code == 8:
                    layer = t.value
                elif t.code == 62:
                    colour = t.value
        return layer, colour
    return e.dxf.layer, e.dxf.get("color", 256)


def line(e):
    t = e.dxftype()
    head = "%s layer=%s colour=%d" % ((t,) + common(e))
    if t == "VSK_SLAB":
        return head + " " + slab(e) + xdata(e)
    if t == "LWPOLYLINE":
        shape = ""
        if GEOMETRY:
            shape = " closed=%d" % e.closed + vertices([(x, y, b) for x, y, b in e.get_points("xyb")])
        return head + " elev=%s thickness=%s" % (g(e.dxf.elevation), g(e.dxf.thickness)) + shape + xdata(e)
    if t == "VSK_BALCONY":
        return head + " " + balcony(e) + xdata(e)
    if t == "VSK_ELEVATION":
        return head + " " + elevation_symbol(e)
    if t == "CIRCLE":
        return head + " z=%s thickness=%s" % (g(e.dxf.center[2]), g(e.dxf.thickness)) + xdata(e)
    if t == "INSERT":
        att = ";".join("%s=%s@%s" % (a.dxf.tag, a.dxf.text, a.dxf.layer) + ("(hidden)" if a.is_invisible else "")
                       for a in e.attribs)
        p = e.dxf.insert
        return head + " block=%s at=%s,%s,%s rot=%s sx=%s sz=%s attribs=%s" % (
            e.dxf.name, g(p[0]), g(p[1]), g(p[2]), g(round(e.dxf.rotation, 6)), g(e.dxf.xscale), g(e.dxf.zscale),
            att) + xdata(e)
    if t in ("TEXT", "VSK_TEXT"):
        text = e.dxf.text if t == "TEXT" else "".join(str(x.value) for x in e.xtags.get_subclass("TDbText") if x.code == 1)
        return head + " text=" + text + xdata(e)
    return head + xdata(e)


doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
for err in auditor.errors:
    print("AUDIT %s" % (err.message,))
for e in doc.modelspace():
    print(line(e))
