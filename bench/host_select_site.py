"""Writes a generated site and a cadhost script that works on it with the commands whose time goes
mostly into whole-drawing selections: slab buildings from closed polylines (TPoly2Build), a row
of window stacks along each south facade (TSeqSunWin), then a name for every building
(TBuildName, which selects by window through the building-model filter).
usage: /usr/bin/python3 bench/host_select_site.py OUT_DIR [COLUMNS ROWS]   (default 12 x 10)
writes OUT_DIR/site.dxf and OUT_DIR/site.scr"""
import os
import sys

import ezdxf

out = sys.argv[1]
cols = int(sys.argv[2]) if len(sys.argv) > 2 else 12
rows = int(sys.argv[3]) if len(sys.argv) > 3 else 10
W, D, DX, DY = 36000, 12000, 48000, 40000   # building width and depth, grid steps (mm)
os.makedirs(out, exist_ok=True)

doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
doc.layers.add("建筑", color=4)
doc.layers.add("道路", color=8)
msp = doc.modelspace()
for r in range(rows):
    for c in range(cols):
        x, y = c * DX, r * DY
        msp.add_lwpolyline([(x, y), (x + W, y), (x + W, y + D), (x, y + D)], close=True, dxfattribs={"layer": "建筑"})
    msp.add_line((-5000, r * DY - 8000), (cols * DX, r * DY - 8000), dxfattribs={"layer": "道路"})
doc.saveas(os.path.join(out, "site.dxf"))

lines = [f"TPoly2Build", f"W -1000,-1000 {cols * DX},{rows * DY}", "", "18000", "0"]
for r in range(rows):
    for c in range(cols):
        x, y = c * DX, r * DY
        # Five windows 1800 wide, 1500 apart, from the west end of the south facade, six floors.
        lines += ["TSeqSunWin", f"{x + 1000},{y}", "@重复层数=6", "@窗宽=1800", "1500", "L", "L", "L", "L", ""]
for r in range(rows):
    for c in range(cols):
        x, y = c * DX, r * DY
        lines += ["TBuildName", f"{r * cols + c + 1}#", f"W {x - 1000},{y - 1000} {x + W + 1000},{y + D + 1000}", "",
                  f"{x + W // 2},{y + D // 2}"]
with open(os.path.join(out, "site.scr"), "w", encoding="utf8") as f:
    f.write("\n".join(lines) + "\n")
