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


def region_polygons(doc):
    """Every face of every REGION of the drawing as a shapely polygon, and the count of regions
    with the layer of the first."""
    polygons, layer, count = [], "", 0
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
                        polygons.append(Polygon(rings[0].exterior.coords, [r.exterior.coords for r in rings[1:]]))
    return polygons, count, layer


def main(path):
    doc = ezdxf.readfile(path)
    for e in doc.audit().errors:
        print("AUDIT", e.message)
    polygons, count, layer = region_polygons(doc)
    total = sum(p.area for p in polygons)
    union = unary_union([p.buffer(0) for p in polygons]).area if polygons else 0.0
    print("REGIONS %d %s %.12g %.12g" % (count, layer, total, union))


if __name__ == "__main__":
    main(sys.argv[1])
