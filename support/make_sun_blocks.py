"""Writes the block drawings _SUNWD.dxf (sunlight window) and _SUNPT.dxf (analysis point) that
cadhost's INSERT loads from the support path. Both are drawn in unit size: the insertion scales
them (window: X width, Y thickness, Z height; point: X and Y the window thickness). Each holds
exactly two attribute definitions, prompted in this order: the "floor-window" text (tag LAYER,
which the facade commands look up) and the window number (tag NO).
usage: /usr/bin/python3 make_sun_blocks.py [FOLDER]   (default: the folder of this script)"""
import os
import sys

import ezdxf


def add_number_attdefs(msp, at_first, at_second):
    msp.add_attdef("LAYER", at_first, dxfattribs={"prompt": "层号-窗号", "height": 0.2})
    msp.add_attdef("NO", at_second, dxfattribs={"prompt": "窗号", "height": 0.2})


def window(path):
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    # Plan of the opening: the sill line from (0,0) to (1,0), the wall thickness toward +Y.
    msp.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True)
    # The glass in the facade plane, standing on the sill.
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 0, 1), (0, 0, 1)])
    add_number_attdefs(msp, (0.5, 0, 0.5), (0.5, -0.5, 0))
    doc.saveas(path)


def point(path):
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    # The analysed point lies half the X scale along the rotation from the insertion point.
    msp.add_circle((0.5, 0), 0.5)
    msp.add_line((0, 0), (1, 0))
    msp.add_line((0.5, -0.5), (0.5, 0.5))
    add_number_attdefs(msp, (0, 0, 0.5), (0.5, -0.75, 0))
    doc.saveas(path)


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    window(os.path.join(folder, "_SUNWD.dxf"))
    point(os.path.join(folder, "_SUNPT.dxf"))
