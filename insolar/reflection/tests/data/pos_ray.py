"""Reads what TReflectPosRay leaves in a DXF file, after ezdxf's audit ("AUDIT ..." lines first):
  RAY handle colour layer bx by bz dx dy dz
  LINE handle colour layer sx sy sz ex ey ez
  TEXT handle colour layer x y z height scaled rotation text     kernel texts (VSK_TEXT)
  GROUP handle,handle,...
usage: /usr/bin/python3 pos_ray.py FILE.dxf"""
import sys

import ezdxf


def main(path):
    doc = ezdxf.readfile(path)
    for err in doc.audit().errors:
        print("AUDIT", err.message)
    for e in doc.modelspace():
        kind = e.dxftype()
        if kind == "RAY":
            b, d = e.dxf.start, e.dxf.unit_vector
            print("RAY %s %d %s %.6f %.6f %.6f %.9f %.9f %.9f" % (e.dxf.handle, e.dxf.color, e.dxf.layer,
                                                                  b.x, b.y, b.z, d.x, d.y, d.z))
        elif kind == "LINE":
            s, t = e.dxf.start, e.dxf.end
            print("LINE %s %d %s %.6f %.6f %.6f %.6f %.6f %.6f" % (e.dxf.handle, e.dxf.color, e.dxf.layer,
                                                                   s.x, s.y, s.z, t.x, t.y, t.z))
        elif kind == "VSK_TEXT":
            tags = {t.code: t.value for t in e.xtags.get_subclass("TDbText")}
            common = {t.code: t.value for t in e.xtags.get_subclass("AcDbEntity")}
            p = tags[10]
            print("TEXT %s %d %s %.6f %.6f %.6f %.9g %d %.9f %s" % (
                e.dxf.handle, common.get(62, 256), common[8], p[0], p[1], p[2], tags[40], tags.get(70, 1),
                tags.get(50, 0.0), tags[1]))
    for name, group in doc.groups:
        print("GROUP " + ",".join(e.dxf.handle for e in group))


main(sys.argv[1])
