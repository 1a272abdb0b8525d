"""Unites polygons with shapely and compares the union with one given as faces. The file holds one
loop a line: "IN x0 y0 x1 y1 ..." an input polygon, "FACE ..." an outline of the given union and
"HOLE ..." a hole of the FACE before it. With --clean W, parts and holes of shapely's union that
vanish when shrunk by W (narrower than 2 W) are left out of it. Prints
  UNION parts holes area      shapely's union of the inputs
  GIVEN parts holes area      the given union
  SYMDIFF area                the area of their symmetric difference
  HAUSDORFF distance          between their boundaries
usage: /usr/bin/python3 union_peer.py FILE [--clean W]"""
import sys

from shapely.geometry import MultiPolygon, Polygon
from shapely.ops import unary_union


def ring(numbers):
    values = [float(v) for v in numbers]
    return list(zip(values[0::2], values[1::2]))


def counts(geometry):
    parts = list(geometry.geoms) if hasattr(geometry, "geoms") else [geometry]
    parts = [p for p in parts if not p.is_empty]
    return len(parts), sum(len(p.interiors) for p in parts)


def cleaned(geometry, width):
    """`geometry` less its parts narrower than 2 `width`, with its holes that narrow filled."""
    parts = list(geometry.geoms) if hasattr(geometry, "geoms") else [geometry]
    kept = []
    for part in parts:
        if part.is_empty or part.buffer(-width).is_empty:
            continue
        holes = [h for h in part.interiors if not Polygon(h).buffer(-width).is_empty]
        kept.append(Polygon(part.exterior, holes))
    return MultiPolygon(kept)


def main(path, width):
    inputs, faces = [], []
    with open(path) as f:
        for line in f:
            kind, *numbers = line.split()
            if kind == "IN":
                inputs.append(Polygon(ring(numbers)))
            elif kind == "FACE":
                faces.append((ring(numbers), []))
            elif kind == "HOLE":
                faces[-1][1].append(ring(numbers))
    union = unary_union(inputs)
    if width > 0:
        union = cleaned(union, width)
    given = MultiPolygon([Polygon(outer, holes) for outer, holes in faces])
    for name, g in (("UNION", union), ("GIVEN", given)):
        parts, holes = counts(g)
        print("%s %d %d %.12g" % (name, parts, holes, g.area))
    print("SYMDIFF %.12g" % union.symmetric_difference(given).area)
    print("HAUSDORFF %.12g" % union.boundary.hausdorff_distance(given.boundary))


if __name__ == "__main__":
    main(sys.argv[1], float(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[2] == "--clean" else 0.0)
