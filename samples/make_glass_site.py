"""Generates samples/glass.dxf: a site in millimetres for the curtain-wall reflection analyses - a
60 m glass tower whose four facades are numbered glass faces (3D faces) on the curtain-wall layer,
each with its glass type and number under "_VSK_TLEA", and two neighbours drawn as plain closed
polylines on the layer "建筑". samples/glass.scr makes the neighbours named, grouped buildings with
sunlight windows facing the tower.
usage: /usr/bin/python3 samples/make_glass_site.py [OUT.dxf]"""
import os
import sys

import ezdxf
from ezdxf.enums import TextEntityAlignment

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "glass.dxf")
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.header["$LUPREC"] = 0
for name, colour in (("SUN_CURTWALL", 5), ("建筑", 4), ("文字", 7)):
    doc.layers.add(name, color=colour)
doc.appids.add("_VSK_TLEA")
doc.styles.add("HZ", font="simsun.ttc")
msp = doc.modelspace()

# The tower: 30 x 20 m, 60 m high; facades counter-clockwise from the south, numbered M-1 to M-4.
# The south and north facades are coated glass, the east and west ones plain glass.
HEIGHT = 60000
corners = [(0, 0), (30000, 0), (30000, 20000), (0, 20000)]
glass = ["镀膜玻璃", "普通玻璃", "镀膜玻璃", "普通玻璃"]
for i, (a, b) in enumerate(zip(corners, corners[1:] + corners[:1])):
    face = msp.add_3dface([(*a, 0), (*b, 0), (*b, HEIGHT), (*a, HEIGHT)], dxfattribs={"layer": "SUN_CURTWALL"})
    face.set_xdata("_VSK_TLEA", [(1000, glass[i]), (1000, f"M-{i + 1}")])
msp.add_text("玻璃塔楼 60m", dxfattribs={"layer": "文字", "height": 2000, "style": "HZ"}).set_placement(
    (15000, 10000), align=TextEntityAlignment.MIDDLE_CENTER)

# Neighbours: housing east of the tower and north of it (label, x, y, width, depth).
for label, x, y, w, d in (("6# 9F", 45000, 0, 30000, 12000), ("7# 6F", 0, 40000, 30000, 12000)):
    msp.add_lwpolyline([(x, y), (x + w, y), (x + w, y + d), (x, y + d)], close=True, dxfattribs={"layer": "建筑"})
    msp.add_text(label, dxfattribs={"layer": "文字", "height": 2000, "style": "HZ"}).set_placement(
        (x + w / 2, y + d + 2500), align=TextEntityAlignment.MIDDLE_CENTER)
doc.saveas(out)
