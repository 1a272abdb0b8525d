"""Reads every REGION of a DXF file with ezdxf's ACIS reader and prints, after the audit's errors
("AUDIT ..."), one line "REGIONS count layer_of_first sum_of_areas union_area": each face is a
polygon of its loops' vertices (its largest loop the outline, the others holes; edges taken as
straight), the areas summed over the regions, and the area of their union by shapely.
usage: /usr/bin/python3 region_area.py FILE.dxf"""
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


def main(path):
    doc = ezdxf.readfile(path)
    for e in doc.audit().errors:
        print("AUDIT", e.message)
    polygons, total, layer, count = [], 0.0, "", 0
    for region in doc.modelspace().query("REGION"):
        if count == 0:
            layer = region.dxf.layer
        count += 1
        for body in acis.load_dxf(region):
            for lump in body.lumps():
                for shell in lump.shells():
                    for face in shell.faces():
                        rings = [Polygon(loop_points(l)) for l in face.loops()]
                        rings = [r for r in rings if len(r.exterior.coords) >= 4]
                        if not rings:
                            continue
                        rings.sort(key=lambda r: r.area, reverse=True)
                        poly = Polygon(rings[0].exterior.coords, [r.exterior.coords for r in rings[1:]])
                        total += poly.area
                        polygons.append(poly.buffer(0))
    union = unary_union(polygons).area if polygons else 0.0
    print("REGIONS %d %s %.6g %.6g" % (count, layer, total, union))


main(sys.argv[1])
