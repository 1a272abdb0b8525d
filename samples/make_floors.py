"""Writes samples/floors/: three small floor plans (walls with windows, a roof, a balcony) and the
project file site.qpf that lists four floors of them, for TFloor2Build (see samples/floors.scr).

The plans hold the kernel's own entities (VSK_WALL, VSK_SLOPEROOF, VSK_BALCONY), which ezdxf does
not model: ezdxf writes the drawing with a placeholder POINT for each, and the placeholders are
then replaced by the kernel's records (same handle and owner), with their classes listed in the
CLASSES section as the kernel files them.
usage: /usr/bin/python3 samples/make_floors.py [OUT_DIR]"""
import math
import os
import sys

import ezdxf

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "floors")

CLASSES = {"VSK_WALL": "TDbWall", "VSK_SLOPEROOF": "TDbSlopeRoof", "VSK_BALCONY": "TDbBalcony"}


def tags(pairs):
    return "".join("%3d\n%s\n" % (code, value) for code, value in pairs)


def wall(x0, y0, x1, y1, openings=(), width=120, height=3000):
    """A straight wall 2 x `width` thick; openings are (offset, width, sill, height, kind 0 window / 1 door)."""
    body = [(10, x0), (20, y0), (30, 0.0), (11, x1), (21, y1), (31, 0.0), (42, 0.0), (40, float(width)),
            (38, 0.0), (41, float(height)), (90, 0), (91, len(openings))]
    for offset, w, sill, h, kind in openings:
        body += [(43, float(offset)), (44, float(w)), (45, float(sill)), (46, float(h)), (92, kind)]
    body += [(71, 1), (141, float(width)), (93, 0), (94, 0)]
    return "VSK_WALL", body


def slope_roof(x0, y0, x1, y1, eave, ridge):
    """Two roof planes from the long sides up to a ridge along the middle."""
    ym = (y0 + y1) / 2
    faces = [[(x0, y0, eave), (x1, y0, eave), (x1, ym, ridge), (x0, ym, ridge)],
             [(x1, y1, eave), (x0, y1, eave), (x0, ym, ridge), (x1, ym, ridge)]]
    body = [(90, len(faces))]
    for face in faces:
        for k, (x, y, z) in enumerate(face):
            body += [(10 + k, float(x)), (20 + k, float(y)), (30 + k, float(z))]
    return "VSK_SLOPEROOF", body


def balcony(points, elevation=0.0):
    body = [(38, elevation), (40, 100.0), (41, 1100.0), (90, len(points))]
    for x, y in points:
        body += [(10, float(x)), (20, float(y)), (30, 0.0), (42, 0.0)]
    body += [(43, 0.0), (44, 0.0), (91, 0), (3, "")]
    return "VSK_BALCONY", body


def box(w, h, south=(), east=(), north=(), west=()):
    """Four walls on the base rectangle 0..w x 0..h, counter-clockwise."""
    return [wall(0, 0, w, 0, south), wall(w, 0, w, h, east), wall(w, h, 0, h, north), wall(0, h, 0, 0, west)]


def write_plan(name, entities):
    doc = ezdxf.new("R2010")
    doc.header["$INSUNITS"] = 4
    msp = doc.modelspace()
    for i, _ in enumerate(entities):
        msp.add_point((i, 0), dxfattribs={"layer": "PLACEHOLDER%d" % i})
    path = os.path.join(OUT, name)
    doc.saveas(path)
    text = open(path, encoding="utf-8").read()
    for i, (dxftype, body) in enumerate(entities):
        start = text.index("  0\nPOINT\n")
        end = text.index("  0\n", start + 4)
        record = text[start:end].split("\n")
        handle = record[record.index("  5") + 1]
        owner = record[record.index("330") + 1]
        assert "PLACEHOLDER%d" % i in record
        text = text[:start] + tags([(0, dxftype), (5, handle), (330, owner), (100, "AcDbEntity"), (8, "0"),
                                    (100, CLASSES[dxftype]), (140, 1.0)] + body) + text[end:]
    classes = "".join(tags([(0, "CLASS"), (1, dxf), (2, cls), (3, "NEXCORE"), (90, 1), (91, 0), (280, 0), (281, 1)])
                      for dxf, cls in CLASSES.items())
    at = text.index("  2\nCLASSES\n") + len("  2\nCLASSES\n")
    text = text[:at] + classes + text[at:]
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


os.makedirs(OUT, exist_ok=True)
# Ground floor: a 24 x 12 m block, windows south and north, the entrance door south.
write_plan("F1.dxf", box(24000, 12000,
                         south=[(1500, 1800, 900, 1500, 0), (6000, 1800, 900, 1500, 0), (11000, 1500, 0, 2400, 1),
                                (16000, 1800, 900, 1500, 0), (20500, 1800, 900, 1500, 0)],
                         north=[(3000, 1200, 900, 1500, 0), (15000, 1200, 900, 1500, 0)]))
# Typical floor, three times above it: windows south, north and east, a balcony on the south.
write_plan("F2.dxf", box(24000, 12000,
                         south=[(1500, 1800, 900, 1500, 0), (6000, 1800, 900, 1500, 0), (11000, 1500, 600, 2100, 0),
                                (16000, 1800, 900, 1500, 0), (20500, 1800, 900, 1500, 0)],
                         east=[(5000, 1500, 900, 1500, 0)],
                         north=[(3000, 1200, 900, 1500, 0), (15000, 1200, 900, 1500, 0)])
           + [balcony([(10500, -120), (13500, -120), (13500, -1620), (10500, -1620)])])
# Top floor: set back to 18 m, under a pitched roof.
write_plan("F5.dxf", box(18000, 12000,
                         south=[(1500, 1800, 900, 1500, 0), (8000, 1800, 900, 1500, 0), (14500, 1800, 900, 1500, 0)])
           + [slope_roof(-120, -120, 18120, 12120, 3000, 6000)])
with open(os.path.join(OUT, "site.qpf"), "w", encoding="utf-8") as f:
    f.write("QPF 1\n# floor, height (mm), plan: plans without a folder lie beside this file\n")
    f.write("floor\t1\t3600\tF1.dwg\n")
    for n in (2, 3, 4):
        f.write("floor\t%d\t3000\tF2.dwg\n" % n)
    f.write("floor\t5\t3000\tF5.dwg\n")
print("wrote", OUT)
