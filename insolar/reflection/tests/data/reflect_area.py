"""Reads what TReflectArea leaves in a DXF file, after ezdxf's audit ("AUDIT ..." lines first):
  REGION handle colour layer time area x,y;x,y;...   each host region (ezdxf's ACIS reader), its
                                                      "_INSOLAR" time, its area by shapely and the
                                                      vertices of its outer loops
  TEXT handle colour layer x y height scaled rotation halign valign text   each kernel text (VSK_TEXT)
  GROUP handle,handle,...                             each group of the drawing
usage: /usr/bin/python3 reflect_area.py FILE.dxf"""
import sys

import ezdxf
from ezdxf.acis import api as acis
from shapely.geometry import Polygon
from shapely.ops import unary_union


def loop_points(loop):
    pts = []
    for coedge in loop.coedges():
        edge = coedge.edge
        v = edge.end_vertex if coedge.sense else edge.start_vertex
        p = v.point.location
        pts.append((p[0], p[1]))
    return pts


def region_line(e):
    polygons, outer = [], []
    for body in acis.load_dxf(e):
        for lump in body.lumps():
            for shell in lump.shells():
                for face in shell.faces():
                    rings = [Polygon(loop_points(l)) for l in face.loops()]
                    rings = [r for r in rings if len(r.exterior.coords) >= 4]
                    if not rings:
                        continue
                    rings.sort(key=lambda r: r.area, reverse=True)
                    outer.extend(rings[0].exterior.coords[:-1])
                    polygons.append(Polygon(rings[0].exterior.coords, [r.exterior.coords for r in rings[1:]]).buffer(0))
    time = ""
    if e.has_xdata("_INSOLAR"):
        items = [v for c, v in e.get_xdata("_INSOLAR")]
        time = "=".join(str(v) for v in items)
    area = unary_union(polygons).area if polygons else 0.0
    pts = ";".join("%.6f,%.6f" % p for p in outer)
    return "REGION %s %d %s %s %.9g %s" % (e.dxf.handle, e.dxf.color, e.dxf.layer, time or "-", area, pts)


def main(path):
    doc = ezdxf.readfile(path)
    for err in doc.audit().errors:
        print("AUDIT", err.message)
    for e in doc.modelspace():
        if e.dxftype() == "REGION":
            print(region_line(e))
        elif e.dxftype() == "VSK_TEXT":
            tags = {t.code: t.value for t in e.xtags.get_subclass("TDbText")}
            common = {t.code: t.value for t in e.xtags.get_subclass("AcDbEntity")}
            p = tags[10]
            print("TEXT %s %d %s %.6f %.6f %.9g %d %.9f %d %d %s" % (
                e.dxf.handle, common.get(62, 256), common[8], p[0], p[1], tags[40], tags.get(70, 1),
                tags.get(50, 0.0), tags.get(72, 0), tags.get(73, 0), tags[1]))
    for name, group in doc.groups:
        print("GROUP " + ",".join(e.dxf.handle for e in group))


main(sys.argv[1])
