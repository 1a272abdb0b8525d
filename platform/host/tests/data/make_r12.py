"""Writes an R12 drawing with ezdxf (no handles on tables, no subclass markers, non-Latin text
escaped): lines, circles, texts, a closed 2D polyline, faces, solids and a block with an attribute.
usage: make_r12.py OUT.dxf"""
import sys

import ezdxf

doc = ezdxf.new("R12")
msp = doc.modelspace()
doc.layers.add("WALLS", color=2)
msp.add_line((0, 0), (5, 5), dxfattribs={"layer": "WALLS"})
msp.add_circle((1, 1), 2)
msp.add_text("R12 文字", dxfattribs={"height": 1})
msp.add_polyline2d([(0, 0), (3, 0), (3, 3)], close=True)
msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1)])
msp.add_solid([(0, 0), (1, 0), (0, 1)])
block = doc.blocks.new("B")
block.add_attdef("T", (0, 0))
block.add_circle((0, 0), 1)
msp.add_blockref("B", (10, 10)).add_attrib("T", "val", (10, 10))
doc.saveas(sys.argv[1])
