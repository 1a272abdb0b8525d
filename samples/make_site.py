"""Generates samples/site.dxf: a small residential site in millimetres - buildings as closed
polylines with thickness (their height) carrying their name and group as extended data, Chinese
labels, roads, the site boundary, and sunlight windows as block references with attributes.
usage: /usr/bin/python3 samples/make_site.py [OUT.dxf]"""
import os
import sys

import ezdxf
from ezdxf.enums import TextEntityAlignment

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "site.dxf")
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.header["$LUPREC"] = 0
doc.appids.new("_INSOLAR")
for name, colour in (("建筑", 4), ("文字", 7), ("道路", 8), ("用地红线", 1), ("LAY_SUN_WINDOW", 2), ("LAY_SUN_WINDOW_TEXT", 3)):
    doc.layers.add(name, color=colour)
doc.styles.add("HZ", font="simsun.ttc")
msp = doc.modelspace()

# Site boundary and roads.
msp.add_lwpolyline([(-10000, -12000), (130000, -12000), (130000, 98000), (-10000, 98000)], close=True,
                   dxfattribs={"layer": "用地红线"})
for y in (-6000, 92000):
    msp.add_line((-10000, y), (130000, y), dxfattribs={"layer": "道路"})
msp.add_text("小区南路", dxfattribs={"layer": "文字", "height": 2500, "style": "HZ"}).set_placement(
    (60000, -9500), align=TextEntityAlignment.MIDDLE_CENTER)

# Buildings: (name, group, x, y, width, depth, floors); 3 m a floor.
buildings = [
    ("1号楼", "南区", 0, 0, 36000, 12000, 6),
    ("2号楼", "南区", 48000, 0, 36000, 12000, 11),
    ("3号楼", "北区", 0, 40000, 36000, 12000, 18),
    ("4号楼", "北区", 48000, 40000, 36000, 12000, 18),
    ("幼儿园", "配套", 96000, 10000, 24000, 18000, 3),
]
for name, group, x, y, w, d, floors in buildings:
    outline = msp.add_lwpolyline([(x, y), (x + w, y), (x + w, y + d), (x, y + d)], close=True,
                                 dxfattribs={"layer": "建筑", "thickness": floors * 3000})
    outline.set_xdata("_INSOLAR", [(1000, name), (1000, group)])
    msp.add_text(f"{name} {floors}F", dxfattribs={"layer": "文字", "height": 2000, "style": "HZ"}).set_placement(
        (x + w / 2, y + d / 2), align=TextEntityAlignment.MIDDLE_CENTER)
# A rounded corner pavilion: bulges.
msp.add_lwpolyline([(96000, 50000, 0, 0, 0.4142), (108000, 50000), (108000, 62000, 0, 0, 0.4142), (96000, 62000)],
                   close=True, dxfattribs={"layer": "建筑", "thickness": 6000})

# Sunlight window block: a unit box scaled by width/thickness/height, two attributes.
blk = doc.blocks.new("_SUNWD")
blk.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True, dxfattribs={"layer": "0"})
blk.add_attdef("FLOOR-WIN", (0.5, 0.5), dxfattribs={"prompt": "层号-窗号", "height": 0.3})
blk.add_attdef("WIN", (0.5, -0.5), dxfattribs={"prompt": "窗号", "height": 0.3})
for k, x in enumerate((3000, 15000, 27000), start=1):
    ref = msp.add_blockref("_SUNWD", (x, 12000), dxfattribs={"layer": "LAY_SUN_WINDOW", "xscale": 1500,
                                                              "yscale": 200, "zscale": 1500})
    ref.add_attrib("FLOOR-WIN", f"1-{k}", (x + 750, 12800), dxfattribs={"layer": "LAY_SUN_WINDOW_TEXT", "height": 700})
    ref.add_attrib("WIN", str(k), (x + 750, 14000), dxfattribs={"layer": "LAY_SUN_WINDOW_TEXT", "height": 700})
    ref.set_xdata("_INSOLAR", [(1000, "3号楼"), (1000, "北区")])

msp.add_mtext("日照分析示例\\P冬至日 8:00-16:00", dxfattribs={"layer": "文字", "char_height": 2500, "insert": (-8000, 96000),
                                                          "style": "HZ", "width": 40000})
doc.saveas(out)
