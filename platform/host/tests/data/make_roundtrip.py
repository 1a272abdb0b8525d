"""Writes a drawing with every entity kind the host models, Chinese texts, extended data under two
applications and a block with attributes: the input of the DXF round-trip test.
usage: make_roundtrip.py OUT.dxf [DXFVERSION]"""
import sys

import ezdxf
from ezdxf.enums import TextEntityAlignment

out = sys.argv[1]
doc = ezdxf.new(sys.argv[2] if len(sys.argv) > 2 else "R2010")
doc.appids.new("APP_ONE")
doc.appids.new("APP_TWO")
doc.layers.add("建筑", color=3)
doc.layers.add("TEXTS", color=1)
msp = doc.modelspace()

line = msp.add_line((0, 0, 0), (100, 50, 5), dxfattribs={"layer": "建筑", "color": 2})
line.set_xdata("APP_ONE", [(1000, "楼栋A"), (1000, "分组1"), (1070, 12), (1040, 3.5)])
line.set_xdata("APP_TWO", [(1000, "two"), (1010, (1.0, 2.0, 3.0)), (1071, 70000)])
msp.add_arc((10, 10), 5, 30, 200)
msp.add_circle((20, 20, 1), 7.5, dxfattribs={"thickness": 2})
msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (40, 0), (40, 30, 0, 0, -0.25), (0, 30)],
                   dxfattribs={"closed": True, "elevation": 3.0, "thickness": 9.0, "layer": "建筑"})
p2 = msp.add_polyline2d([(0, 0), (10, 0), (10, 10)], dxfattribs={"thickness": 4.0, "closed": True})
msp.add_polyline3d([(0, 0, 0), (1, 2, 3), (4, 5, 6)])
mesh = msp.add_polyface()
mesh.append_face([(0, 0, 0), (10, 0, 0), (10, 10, 0), (0, 10, 0)])
mesh.append_face([(10, 0, 0), (20, 0, 0), (20, 10, 5)])
face = msp.add_3dface([(0, 0, 0), (5, 0, 0), (5, 5, 2), (0, 5, 2)])
face.dxf.invisible = 5
msp.add_text("日照分析", dxfattribs={"height": 3.5, "layer": "TEXTS", "rotation": 30}).set_placement(
    (50, 60), align=TextEntityAlignment.MIDDLE_CENTER)
msp.add_text("left text", dxfattribs={"height": 2.0}).set_placement((5, -10))
note = msp.add_mtext("第一行\\P第二行 line", dxfattribs={"char_height": 2.5, "insert": (70, 70), "width": 40})
note.set_bg_color(2, scale=1.5)   # background fill: groups the host keeps as read
blk = doc.blocks.new("_SUNWD")
blk.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True)
blk.add_attdef("FLOORWIN", (0, 0), dxfattribs={"prompt": "层号-窗号", "height": 0.5})
blk.add_attdef("WIN", (0, -1), dxfattribs={"prompt": "窗号", "height": 0.5})
ref = msp.add_blockref("_SUNWD", (30, 40), dxfattribs={"xscale": 1200, "yscale": 200, "zscale": 1500, "rotation": 90})
ref.add_attrib("FLOORWIN", "3-12", (30, 40))
ref.add_attrib("WIN", "12", (30, 41))
ref.set_xdata("APP_ONE", [(1000, "窗")])
msp.add_point((1, 2, 3))
msp.add_ray((0, 0, 0), (0, 1, 0))
msp.add_leader([(0, 0), (10, 10), (20, 10)])
msp.add_solid([(0, 0), (5, 0), (0, 5), (5, 5)], dxfattribs={"color": 5})
hatch = msp.add_hatch(color=4)
hatch.paths.add_polyline_path([(0, 0), (10, 0), (10, 10), (0, 10)], is_closed=True)
hatch.paths.add_polyline_path([(2, 2, 0.3), (8, 2), (8, 8), (2, 8)], is_closed=True)
doc.saveas(out)
