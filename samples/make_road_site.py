"""Generates samples/road.dxf: a residential site in millimetres drawn as an architect starts it -
buildings as plain closed polylines on the layer "建筑" (no height yet), their names and floor
counts as labels, roads and the site boundary. samples/road.scr turns them into slab buildings,
names and groups them and places sunlight windows on two facades.
usage: /usr/bin/python3 samples/make_road_site.py [OUT.dxf]"""
import os
import sys

import ezdxf
from ezdxf.enums import TextEntityAlignment

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "road.dxf")
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.header["$LUPREC"] = 0
for name, colour in (("建筑", 4), ("文字", 7), ("道路", 8), ("用地红线", 1)):
    doc.layers.add(name, color=colour)
doc.styles.add("HZ", font="simsun.ttc")
msp = doc.modelspace()

msp.add_lwpolyline([(-15000, -20000), (135000, -20000), (135000, 95000), (-15000, 95000)], close=True,
                   dxfattribs={"layer": "用地红线"})
for y in (-12000, 88000):
    msp.add_line((-15000, y), (135000, y), dxfattribs={"layer": "道路"})
msp.add_line((120000, -20000), (120000, 95000), dxfattribs={"layer": "道路"})
msp.add_text("滨河路", dxfattribs={"layer": "文字", "height": 2500, "style": "HZ"}).set_placement(
    (60000, -15500), align=TextEntityAlignment.MIDDLE_CENTER)

# Planned buildings in the south (group "规划"), existing housing in the north (group "现状") whose
# south facades get the sunlight windows. (label, x, y, width, depth, floors); 3 m a floor.
buildings = [
    ("1# 18F", 0, 0, 54000, 12000),
    ("2# 11F", 70000, 0, 36000, 13000),
    ("3# 6F", 0, 40000, 45000, 12000),
    ("4# 6F", 60000, 42000, 30000, 12000),
    ("5# 3F", 98000, 40000, 15000, 24000),
]
for label, x, y, w, d in buildings:
    # Clockwise, as many drawings have them: the command turns the outlines round.
    msp.add_lwpolyline([(x, y), (x, y + d), (x + w, y + d), (x + w, y)], close=True, dxfattribs={"layer": "建筑"})
    msp.add_text(label, dxfattribs={"layer": "文字", "height": 2000, "style": "HZ"}).set_placement(
        (x + w / 2, y + d + 2500), align=TextEntityAlignment.MIDDLE_CENTER)

msp.add_mtext("日照分析示例：多段线建模、命名分组、插入日照窗", dxfattribs={
    "layer": "文字", "char_height": 2500, "insert": (-12000, 93000), "style": "HZ", "width": 60000})
doc.saveas(out)
