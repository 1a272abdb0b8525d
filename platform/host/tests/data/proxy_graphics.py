"""Reads the proxy graphics of the custom entities in a DXF with ezdxf's ProxyGraphic decoder.

usage:
  proxy_graphics.py decode FILE.dxf
      One line per model-space entity that carries graphics ("ENTITY type handle bytes"), then one
      line per primitive decoded: kind, layer, colour, line type and its geometry.
  proxy_graphics.py compare OUT.dxf PLAIN.dxf
      Walks model space of both drawings side by side: an entity of a host kind appears in PLAIN
      under its own handle; a custom entity appears as the plain entities its graphics describe,
      in order, each of the kind the plain copy writes for that primitive (a flat polyline of
      three or more points is an LWPOLYLINE, any other one LINEs; a filled polygon a HATCH) and
      with the same coordinates within 1e-6 of the drawing's size. Prints per custom kind the
      number of entities and of primitives by kind, then every mismatch; exits 1 on any.
  proxy_graphics.py picture FILE.dxf OUT.png X0,Y0,X1,Y1 ...
      Renders FILE with ezdxf's drawing add-on (matplotlib) and prints, for each box in drawing
      units, the share of its pixels that are not background.
"""
import collections
import logging
import math
import sys

import ezdxf
from ezdxf.entities.dxfentity import DXFTagStorage
from ezdxf.proxygraphic import ProxyGraphic


def custom_entities(doc):
    return [e for e in doc.modelspace() if isinstance(e, DXFTagStorage)]


def decoded(doc, entity):
    if not entity.proxy_graphic:
        return []
    return list(ProxyGraphic(entity.proxy_graphic, doc).virtual_entities())


def fmt(v):
    return "(" + ",".join("%.6f" % c for c in v) + ")"


def describe(p):
    d = p.dxf
    head = "%s layer=%s colour=%s linetype=%s" % (p.dxftype(), d.layer, d.color, d.linetype)
    if d.hasattr("true_color"):
        head += " rgb=%06X" % d.true_color
    kind = p.dxftype()
    if kind == "CIRCLE":
        return head + " centre=%s r=%.6f" % (fmt(d.center), d.radius)
    if kind == "ARC":
        return head + " centre=%s r=%.6f angles=%.6f,%.6f" % (fmt(d.center), d.radius, d.start_angle, d.end_angle)
    if kind == "TEXT":
        return head + " at=%s h=%.6f rot=%.6f width=%.6f text=%s" % (fmt(d.insert), d.height, d.rotation, d.width, d.text)
    if kind == "HATCH":
        return head + " loops=" + ";".join(" ".join(fmt(v[:2]) for v in path.vertices) for path in p.paths)
    if kind == "POLYLINE" and p.is_poly_face_mesh:
        return head + " faces=" + ";".join(" ".join(fmt(v) for v in face) for face in faces_of(p))
    if kind == "POLYLINE":
        return head + (" closed" if p.is_closed else "") + " points=" + " ".join(fmt(v) for v in p.points())
    if kind == "POINT":
        return head + " at=" + fmt(d.location)
    return head


def faces_of(polyface):
    return [[v.dxf.location for v in face if not v.is_face_record] for face in polyface.faces()]


# --- compare ------------------------------------------------------------------------------------


def expected_plain(p):
    """What the plain copy writes for one decoded primitive: (kind, shape) items."""
    kind = p.dxftype()
    if kind in ("CIRCLE", "ARC", "TEXT"):
        return [(kind, p)]
    if kind == "HATCH" or (kind == "POLYLINE" and p.is_poly_face_mesh):
        return [("HATCH", p)]
    if kind == "POINT":
        pts = [p.dxf.location]
        return [("LINE", (pts[0], pts[0]))]
    pts = list(p.points())
    closed = p.is_closed
    flat = all(abs(v.z - pts[0].z) < 1e-9 for v in pts)
    if len(pts) > 2 and flat:
        return [("LWPOLYLINE", (pts, closed))]
    n = len(pts)
    return [("LINE", (pts[i], pts[(i + 1) % n])) for i in range(n - 1 + (1 if closed else 0))]


def loops_of(kind_entity):
    if kind_entity.dxftype() == "HATCH":
        elev = kind_entity.dxf.elevation.z
        return [[ezdxf.math.Vec3(v[0], v[1], elev) for v in path.vertices] for path in kind_entity.paths]
    return faces_of(kind_entity)


class Comparer:
    def __init__(self, tol):
        self.tol = tol
        self.problems = []

    def near(self, a, b, what):
        if ezdxf.math.Vec3(a).distance(ezdxf.math.Vec3(b)) > self.tol:
            self.problems.append("%s: %s != %s" % (what, fmt(a), fmt(b)))

    def close(self, a, b, what):
        if abs(a - b) > self.tol:
            self.problems.append("%s: %.9f != %.9f" % (what, a, b))

    def points(self, a, b, what):
        if len(a) != len(b):
            self.problems.append("%s: %d points != %d" % (what, len(a), len(b)))
            return
        for i, (p, q) in enumerate(zip(a, b)):
            self.near(p, q, "%s point %d" % (what, i))

    def check(self, kind, want, got, what):
        if got.dxftype() != kind:
            self.problems.append("%s: plain copy has %s where the graphics have %s" % (what, got.dxftype(), kind))
            return
        d = got.dxf
        if kind == "LINE":
            self.near(want[0], d.start, what + " start")
            self.near(want[1], d.end, what + " end")
        elif kind == "LWPOLYLINE":
            pts, closed = want
            if closed != got.closed:
                self.problems.append(what + ": closed flag differs")
            ocs = got.ocs()
            plain = [ocs.to_wcs(ezdxf.math.Vec3(x, y, d.elevation)) for x, y in got.get_points("xy")]
            self.points(pts, plain, what)
        elif kind == "CIRCLE":
            self.near(want.dxf.center, d.center, what + " centre")
            self.close(want.dxf.radius, d.radius, what + " radius")
        elif kind == "ARC":
            self.near(want.dxf.center, d.center, what + " centre")
            self.close(want.dxf.radius, d.radius, what + " radius")
            self.near(want.start_point, got.start_point, what + " start")
            self.near(want.end_point, got.end_point, what + " end")
        elif kind == "TEXT":
            self.near(want.dxf.insert, d.insert, what + " insert")
            self.close(want.dxf.height, d.height, what + " height")
            turn = math.radians(want.dxf.rotation - d.rotation)
            self.close(math.sin(turn) * d.height, 0.0, what + " rotation")
            self.close(want.dxf.width, d.width, what + " width factor")
            if want.dxf.text != d.text:
                self.problems.append("%s: text %r != %r" % (what, want.dxf.text, d.text))
        elif kind == "HATCH":
            a, b = loops_of(want), loops_of(got)
            if len(a) != len(b):
                self.problems.append("%s: %d loops != %d" % (what, len(a), len(b)))
            for i, (p, q) in enumerate(zip(a, b)):
                self.points(p, q, "%s loop %d" % (what, i))


def drawing_size(doc):
    lo = [math.inf] * 3
    hi = [-math.inf] * 3
    for e in doc.modelspace():
        for attr in ("start", "end", "center", "insert", "location"):
            if e.dxf.hasattr(attr):
                v = e.dxf.get(attr)
                for k in range(3):
                    lo[k] = min(lo[k], v[k])
                    hi[k] = max(hi[k], v[k])
        if e.dxftype() == "LWPOLYLINE":
            for x, y in e.get_points("xy"):
                for k, c in enumerate((x, y)):
                    lo[k] = min(lo[k], c)
                    hi[k] = max(hi[k], c)
    return math.dist(lo[:2], hi[:2]) if lo[0] <= hi[0] else 1.0


def compare(out_path, plain_path):
    out = ezdxf.readfile(out_path)
    plain = ezdxf.readfile(plain_path)
    plain_list = list(plain.modelspace())
    cmp = Comparer(1e-6 * drawing_size(plain))
    counts = collections.OrderedDict()
    at = 0
    for e in out.modelspace():
        if not isinstance(e, DXFTagStorage):
            if at >= len(plain_list) or plain_list[at].dxf.handle != e.dxf.handle:
                cmp.problems.append("%s %s: not next in the plain copy" % (e.dxftype(), e.dxf.handle))
            at += 1
            continue
        count = counts.setdefault(e.dxftype(), collections.Counter())
        count["entities"] += 1
        if not e.proxy_graphic:
            cmp.problems.append("%s %s: no proxy graphics" % (e.dxftype(), e.dxf.handle))
        for n, prim in enumerate(decoded(out, e)):
            count[prim.dxftype()] += 1
            for kind, want in expected_plain(prim):
                what = "%s %s primitive %d (%s)" % (e.dxftype(), e.dxf.handle, n, prim.dxftype())
                if at >= len(plain_list):
                    cmp.problems.append(what + ": the plain copy ends")
                    continue
                cmp.check(kind, want, plain_list[at], what)
                at += 1
    if at != len(plain_list):
        cmp.problems.append("the plain copy has %d more entities" % (len(plain_list) - at))
    for kind, count in counts.items():
        print(kind, " ".join("%s=%d" % (k, count[k]) for k in sorted(count)))
    for p in cmp.problems[:50]:
        print("MISMATCH", p)
    return 1 if cmp.problems else 0


# --- picture ------------------------------------------------------------------------------------


def picture(path, png, boxes):
    import matplotlib

    matplotlib.use("Agg")
    logging.getLogger("matplotlib.font_manager").setLevel(logging.ERROR)   # no CJK font: glyphs are boxes
    import matplotlib.pyplot as plt
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend

    doc = ezdxf.readfile(path)
    fig = plt.figure(figsize=(12, 12), dpi=100)
    ax = fig.add_axes([0, 0, 1, 1])
    Frontend(RenderContext(doc), MatplotlibBackend(ax)).draw_layout(doc.modelspace(), finalize=True)
    fig.canvas.draw()
    image = fig.canvas.buffer_rgba()
    import numpy

    pixels = numpy.asarray(image)[:, :, :3].astype(int)
    height = pixels.shape[0]
    background = pixels[0, 0]
    fig.savefig(png, dpi=fig.dpi)
    to_pixels = ax.transData
    for box in boxes:
        x0, y0, x1, y1 = (float(v) for v in box.split(","))
        (px0, py0), (px1, py1) = to_pixels.transform([(x0, y0), (x1, y1)])
        c0, c1 = sorted((int(px0), int(px1)))
        r0, r1 = sorted((height - int(py0), height - int(py1)))
        region = pixels[max(r0, 0) : max(r1, 0), max(c0, 0) : max(c1, 0)]
        ink = (abs(region - background).sum(axis=2) > 30).mean() if region.size else 0.0
        print("%s %.4f" % (box, ink))
    return 0


def main(argv):
    if len(argv) >= 3 and argv[1] == "decode":
        doc = ezdxf.readfile(argv[2])
        for e in doc.modelspace():
            if e.proxy_graphic:
                print("ENTITY %s %s %d" % (e.dxftype(), e.dxf.handle, len(e.proxy_graphic)))
                for p in decoded(doc, e):
                    print(" ", describe(p))
        return 0
    if len(argv) == 4 and argv[1] == "compare":
        return compare(argv[2], argv[3])
    if len(argv) >= 4 and argv[1] == "picture":
        return picture(argv[2], argv[3], argv[4:])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
