"""Writes a drawing full of things the host keeps as read: 3DSOLID, SPLINE, ELLIPSE, DIMENSION,
IMAGE, a custom entity whose class no plug-in defines (VSK_SLAB) and an unknown OBJECTS-section
object (VSK_CONFIG). usage: make_opaque.py OUT.dxf"""
import re
import sys

import ezdxf

doc = ezdxf.new("R2010", setup=True)
msp = doc.modelspace()
solid = msp.add_3dsolid()
solid.sat = ["400 0 1 0", "16 ASM-BODY 1.0 ...", "body $-1 -1 $-1 $1 $-1 $-1 #", "End-of-ACIS-data"]
msp.add_spline([(0, 0), (10, 10), (20, 0), (30, 10)])
msp.add_ellipse((5, 5), major_axis=(10, 0), ratio=0.5)
dim = msp.add_linear_dim(base=(0, 5), p1=(0, 0), p2=(10, 0))
dim.render()
imagedef = doc.add_image_def(filename="site.png", size_in_pixel=(640, 480))
msp.add_image(imagedef, insert=(0, 0), size_in_units=(6.4, 4.8))
msp.add_line((0, 0), (1, 1))
doc.saveas(out := sys.argv[1])

text = open(out, encoding="utf8").read()
custom_class = ("  0\nCLASS\n  1\nVSK_SLAB\n  2\nTDbSlab\n  3\nnexcore\n 90\n1\n 91\n1\n280\n0\n281\n1\n"
                "  0\nCLASS\n  1\nVSK_CONFIG\n  2\nTDbConfig\n  3\nnexcore\n 90\n1\n 91\n1\n280\n0\n281\n0\n")
custom_entity = ("  0\nVSK_SLAB\n  5\nF001\n330\n{ms}\n100\nAcDbEntity\n  8\n0\n100\nTDbEntity\n 90\n3\n"
                 "100\nTDbSlab\n148\n3000.0\n149\n120.0\n 10\n0.0\n 20\n0.0\n 10\n10.0\n 20\n0.0\n 10\n10.0\n 20\n5.0\n"
                 "1001\nACAD\n1000\nkept\n")
custom_object = ("  0\nVSK_CONFIG\n  5\nF002\n330\n{root}\n100\nTDbConfig\n 90\n128\n  1\n日照配置\n")
ms = doc.block_records.get("*Model_Space").dxf.handle
root = doc.rootdict.dxf.handle
text = text.replace("  0\nENDSEC\n  0\nSECTION\n  2\nTABLES\n", custom_class + "  0\nENDSEC\n  0\nSECTION\n  2\nTABLES\n", 1)
entities_end = text.index("  0\nENDSEC\n", text.index("  2\nENTITIES\n"))
text = text[:entities_end] + custom_entity.format(ms=ms) + text[entities_end:]
objects_end = text.index("  0\nENDSEC\n", text.index("  2\nOBJECTS\n"))
text = text[:objects_end] + custom_object.format(root=root) + text[objects_end:]
text = re.sub(r"\$HANDSEED\n  5\n[0-9A-F]+\n", "$HANDSEED\n  5\nF100\n", text, count=1)
open(out, "w", encoding="utf8").write(text)
