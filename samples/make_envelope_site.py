"""Generates samples/envelope.dxf: a site in millimetres for the envelope search TMaxShape - an
existing 6-storey housing block in the north whose south facade carries sunlight windows on three
floors, an existing tower in the south-west (both slab buildings: closed polylines with thickness
on SUN_BUILD), two proposed outlines (a bar and a square) between them, and the planning red line
around the proposed ones. samples/envelope.scr runs the search.
usage: /usr/bin/python3 samples/make_envelope_site.py [OUT.dxf]"""
import os
import sys

import ezdxf

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "envelope.dxf")
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.header["$LUPREC"] = 0
for name, colour in (("SUN_WINDOW", 3), ("SUN_BUILD", 4), ("拟建轮廓", 6), ("用地红线", 7)):
    doc.layers.add(name, color=colour)
doc.blocks.new("_SUNWD").add_lwpolyline([(-0.5, 0), (0.5, 0), (0.5, 1), (-0.5, 1)], close=True)
msp = doc.modelspace()


def rect(x0, y0, x1, y1, layer, thickness=0):
    return msp.add_lwpolyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], close=True,
                              dxfattribs={"layer": layer, "thickness": thickness})


# The existing housing block (18 m) with windows on its south facade (y = 40 m) on floors 1, 3, 5.
rect(0, 40000, 60000, 52000, "SUN_BUILD", 18000)
for x in range(5000, 60000, 10000):
    for floor in (0, 2, 4):
        msp.add_blockref("_SUNWD", (x, 40000, floor * 3000 + 900),
                         dxfattribs={"layer": "SUN_WINDOW", "xscale": 1500, "yscale": 200, "zscale": 1500})
# An existing tower to the south-west (45 m).
rect(-30000, -10000, -18000, 2000, "SUN_BUILD", 45000)
# The proposed outlines: a bar and a square, and the red line around them.
rect(0, 0, 30000, 12000, "拟建轮廓")
rect(38000, -5000, 56000, 13000, "拟建轮廓")
rect(-5000, -10000, 62000, 20000, "用地红线")
doc.saveas(out)
