"""ezdxf side of the simulation scene tests: writes the fixture drawings.
usage: scene_peer.py slab FILE.dxf mm|m     one slab building (closed polyline 10 m by 8 m, 3 m
                                             thick, base at 1 m) on SUN_BUILD, a copy (the test hides it)
                                             beside it, a thin polyline, and a _SUNWD window at the
                                             origin (rotation 0, width 1.5 m, height 1.8 m)
       scene_peer.py faces FILE.dxf        3DFACEs on "3D_" layers: one whose fourth corner
                                             repeats the third, one with two distinct corners only,
                                             one on a layer the simulation does not take, and a
                                             3DSOLID (no body) on the roof layer
       scene_peer.py two FILE.dxf          two slab buildings, 10 m apart"""
import sys

import ezdxf

MM_INSUNITS, M_INSUNITS = 4, 6


def new_doc(metres):
    doc = ezdxf.new("R2010")
    doc.header["$INSUNITS"] = M_INSUNITS if metres else MM_INSUNITS
    for layer in ("SUN_BUILD", "SUN_WINDOW", "SUN_ROOF", "3D_ROOF", "3D_MESH", "OTHER"):
        doc.layers.add(layer)
    return doc


def box(msp, x, y, w, d, k, invisible=False, thickness=3000, elevation=1000):
    p = msp.add_lwpolyline([(x * k, y * k), ((x + w) * k, y * k), ((x + w) * k, (y + d) * k), (x * k, (y + d) * k)],
                           close=True, dxfattribs={"layer": "SUN_BUILD"})
    p.dxf.thickness = thickness * k
    p.dxf.elevation = elevation * k
    if invisible:
        p.dxf.invisible = 1
    return p


def slab(path, unit):
    metres = unit == "m"
    k = 0.001 if metres else 1.0
    doc = new_doc(metres)
    msp = doc.modelspace()
    box(msp, 0, 0, 10000, 8000, k)
    box(msp, 50000, 0, 10000, 8000, k, invisible=True)
    box(msp, 0, 30000, 10000, 8000, k, thickness=5)   # thinner than 10 mm: no building
    doc.blocks.new("_SUNWD")
    msp.add_blockref("_SUNWD", (0, 0), dxfattribs={"layer": "SUN_WINDOW", "xscale": 1500 * k, "yscale": 1 * k,
                                                    "zscale": 1800 * k, "rotation": 0})
    doc.saveas(path)


def faces(path):
    doc = new_doc(False)
    msp = doc.modelspace()
    msp.add_3dface([(0, 0, 5000), (4000, 0, 5000), (0, 3000, 5000), (0, 3000, 5000)], dxfattribs={"layer": "3D_ROOF"})
    msp.add_3dface([(0, 0, 0), (1000, 0, 0), (1000, 0, 0), (0, 0, 0)], dxfattribs={"layer": "3D_ROOF"})
    msp.add_3dface([(0, 0, 0), (1000, 0, 0), (0, 1000, 0), (0, 1000, 0)], dxfattribs={"layer": "OTHER"})
    msp.add_3dsolid(dxfattribs={"layer": "SUN_ROOF"})
    doc.saveas(path)


def two(path):
    doc = new_doc(False)
    msp = doc.modelspace()
    box(msp, 0, 0, 10000, 8000, 1.0)
    box(msp, 20000, 0, 6000, 6000, 1.0, elevation=0)
    doc.saveas(path)


if __name__ == "__main__":
    kind = sys.argv[1]
    if kind == "slab":
        slab(sys.argv[2], sys.argv[3])
    else:
        {"faces": faces, "two": two}[kind](sys.argv[2])
    sys.exit(0)
