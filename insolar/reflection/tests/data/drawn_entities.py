"""Reads the lines, polylines and kernel texts of a DXF file, after ezdxf's audit ("AUDIT ..."
lines first), one line each in drawing order:
  LINE handle colour layer sx sy sz ex ey ez
  PLINE handle colour layer closed elevation x1 y1 x2 y2 ...            (LWPOLYLINE)
  TEXT handle colour layer x y z height scaled rotation hmode vmode text   (VSK_TEXT)
  GROUP handle,handle,...
usage: /usr/bin/python3 drawn_entities.py FILE.dxf"""
import sys

import ezdxf


def main(path):
    doc = ezdxf.readfile(path)
    for err in doc.audit().errors:
        print("AUDIT", err.message)
    for e in doc.modelspace():
        kind = e.dxftype()
        if kind == "LINE":
            s, t = e.dxf.start, e.dxf.end
            print("LINE %s %d %s %.6f %.6f %.6f %.6f %.6f %.6f" % (e.dxf.handle, e.dxf.color, e.dxf.layer,
                                                                   s.x, s.y, s.z, t.x, t.y, t.z))
        elif kind == "LWPOLYLINE":
            points = " ".join("%.6f %.6f" % (p[0], p[1]) for p in e.get_points("xy"))
            print("PLINE %s %d %s %d %.6f %s" % (e.dxf.handle, e.dxf.color, e.dxf.layer, 1 if e.closed else 0,
                                                 e.dxf.elevation, points))
        elif kind == "VSK_TEXT":
            tags = {t.code: t.value for t in e.xtags.get_subclass("TDbText")}
            common = {t.code: t.value for t in e.xtags.get_subclass("AcDbEntity")}
            p = tags[10]
            print("TEXT %s %d %s %.6f %.6f %.6f %.9g %d %.9f %d %d %s" % (
                e.dxf.handle, common.get(62, 256), common[8], p[0], p[1], p[2], tags[40], tags.get(70, 1),
                tags.get(50, 0.0), tags.get(72, 0), tags.get(73, 0), tags[1]))
    for name, group in doc.groups:
        print("GROUP " + ",".join(e.dxf.handle for e in group))


main(sys.argv[1])
