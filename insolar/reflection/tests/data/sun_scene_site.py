"""Writes the sun scene tests' site as DXF: python3 sun_scene_site.py OUT.dxf UNIT [tower]

With "tower" the drawing holds one tower only: a closed 20 x 20 m outline at the origin on
SUN_BUILD, 60 m thick. With "glass" it holds glass that is no straight wall, beside a building:
  0  a closed 20 x 10 m outline on SUN_BUILD from (-30, 0) m, 20 m thick (the building)
  1  the same outline at x + 40 m on SUN_CURTWALL (a slab made a curtain wall)
  2  an arc curtain wall (VSK_WALL on SUN_CURTWALL) of radius 10 m about (0, 30) m, 20 m high,
     counter-clockwise from (-10, 30) m through (0, 20) m to (10, 30) m: its glass looks south
  3  a straight glass 3D face on SUN_CURTWALL, 10 x 4 m, facing south at y = -10 m (glass as
     the scene has always shown it)
Otherwise:

UNIT is mm or m; the metre site is the millimetre site with every length divided by 1000.
Entities, in this order:
  0  a sunlight-window block (_SUNWD) on SUN_WINDOW at the origin, rotated 90 degrees, x scale
     1500, z scale 1800 (the block's own height is 1)
  1  a closed 4-sided outline 20 x 10 m, counter-clockwise, on SUN_BUILD, thickness 30 m
  2  the same outline clockwise on SUN_BALCONY at x + 40 m, elevation 3 m, thickness 1 m
  3  an open 3-node polyline with thickness 5 m on SUN_BUILD at y - 30 m
  4  a 3D face on 3D_MODEL at height 12 m (a canopy)
  5  a second sunlight-window block at (60, 0, 0) m (the tests hide it)
  6  a curtain-wall glass 3D face on SUN_CURTWALL, 10 x 10 m, facing south at y = -50 m
"""
import sys

import ezdxf

out, unit = sys.argv[1], sys.argv[2]
k = 1.0 if unit == "mm" else 0.001
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4 if unit == "mm" else 6
if len(sys.argv) > 3 and sys.argv[3] == "glass":
    import math
    import os
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import wall_fixture
    for name in ("SUN_BUILD", "SUN_CURTWALL"):
        doc.layers.add(name)
    msp = doc.modelspace()
    box = [(-30000, 0), (-10000, 0), (-10000, 10000), (-30000, 10000)]
    msp.add_lwpolyline([(x * k, y * k) for x, y in box], close=True,
                       dxfattribs={"layer": "SUN_BUILD", "thickness": 20000 * k})
    msp.add_lwpolyline([((x + 40000) * k, y * k) for x, y in box], close=True,
                       dxfattribs={"layer": "SUN_CURTWALL", "thickness": 20000 * k})
    msp.add_3dface([(-5000 * k, -10000 * k, 0), (5000 * k, -10000 * k, 0), (5000 * k, -10000 * k, 4000 * k),
                    (-5000 * k, -10000 * k, 4000 * k)], dxfattribs={"layer": "SUN_CURTWALL"})
    wall_fixture.save(doc, out, [dict(start=(-10000 * k, 30000 * k), end=(10000 * k, 30000 * k), bulge=1.0,
                                      height=20000 * k, layer="SUN_CURTWALL")])
    sys.exit(0)
if len(sys.argv) > 3 and sys.argv[3] == "tower":
    doc.layers.add("SUN_BUILD")
    square = [(-10000, -10000), (10000, -10000), (10000, 10000), (-10000, 10000)]
    doc.modelspace().add_lwpolyline([(x * k, y * k) for x, y in square], close=True,
                                    dxfattribs={"layer": "SUN_BUILD", "thickness": 60000 * k})
    doc.saveas(out)
    sys.exit(0)
for name in ("SUN_WINDOW", "SUN_BUILD", "SUN_BALCONY", "3D_MODEL", "SUN_CURTWALL"):
    doc.layers.add(name)
block = doc.blocks.new("_SUNWD")
block.add_line((0, 0, 0), (1, 0, 0))
msp = doc.modelspace()
msp.add_blockref("_SUNWD", (0, 0, 0), dxfattribs={
    "layer": "SUN_WINDOW", "rotation": 90, "xscale": 1500 * k, "yscale": 1, "zscale": 1800 * k})
ccw = [(0, 0), (20000, 0), (20000, 10000), (0, 10000)]
msp.add_lwpolyline([(x * k, y * k) for x, y in ccw], close=True,
                   dxfattribs={"layer": "SUN_BUILD", "thickness": 30000 * k})
cw = [(40000 + x, y) for x, y in reversed(ccw)]
msp.add_lwpolyline([(x * k, y * k) for x, y in cw], close=True,
                   dxfattribs={"layer": "SUN_BALCONY", "thickness": 1000 * k, "elevation": 3000 * k})
msp.add_lwpolyline([(0, -30000 * k), (10000 * k, -30000 * k), (10000 * k, -20000 * k)], close=False,
                   dxfattribs={"layer": "SUN_BUILD", "thickness": 5000 * k})
z = 12000 * k
msp.add_3dface([(-5000 * k, -5000 * k, z), (-1000 * k, -5000 * k, z), (-1000 * k, -1000 * k, z), (-5000 * k, -1000 * k, z)],
               dxfattribs={"layer": "3D_MODEL"})
msp.add_blockref("_SUNWD", (60000 * k, 0, 0), dxfattribs={
    "layer": "SUN_WINDOW", "xscale": 1500 * k, "zscale": 1800 * k})
msp.add_3dface([(0, -50000 * k, 0), (10000 * k, -50000 * k, 0), (10000 * k, -50000 * k, 10000 * k),
                (0, -50000 * k, 10000 * k)], dxfattribs={"layer": "SUN_CURTWALL"})
doc.saveas(out)
